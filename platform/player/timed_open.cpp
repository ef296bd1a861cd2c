#include "platform/player/timed_open.h"

#include "platform/player/player_log.h"
#include "platform/player/sound_file.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <thread>

namespace player {
namespace {

// One open on its thread. Shared by the thread and the caller, since either may be the last
// to let go of it.
struct Attempt
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false; // the caller has stopped waiting
    std::unique_ptr<SoundFile> file;
    QString error;
};

// The paths whose open did not finish by its deadline and still has not. Never destroyed: a
// thread left to finish may do so while the process ends.
struct Stalled
{
    std::mutex mutex;
    std::set<QString> paths;
};

Stalled &stalled()
{
    static auto *s = new Stalled;
    return *s;
}

std::unique_ptr<SoundFile> refuse(const QString &text, QString *error)
{
    qCWarning(lcPlayer).noquote() << QStringLiteral("Not opened: %1").arg(text);
    if (error)
        *error = text;
    return nullptr;
}

// A thread that is left spinning takes only what nothing else wants of the processor.
void lowerToIdle(std::thread &thread)
{
    sched_param param{};
    if (const int rc = pthread_setschedparam(thread.native_handle(), SCHED_IDLE, &param))
        qCWarning(lcPlayer).noquote()
            << QStringLiteral("Cannot lower the stalled open's priority: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(rc)));
}

} // namespace

std::unique_ptr<SoundFile> openWithin(const QString &path, std::chrono::milliseconds deadline,
                                      QString *error, const FileOpener &opener)
{
    {
        std::lock_guard lock(stalled().mutex);
        if (stalled().paths.count(path))
            return refuse(QStringLiteral("%1 is still being opened since an earlier open of it "
                                         "stalled; it is not tried again until that one ends")
                              .arg(path),
                          error);
    }

    auto attempt = std::make_shared<Attempt>();
    std::thread thread([attempt, path, open = opener ? opener : FileOpener(&SoundFile::open)] {
        QString why;
        std::unique_ptr<SoundFile> file = open(path, &why);
        bool abandoned = false;
        {
            std::lock_guard lock(attempt->mutex);
            abandoned = attempt->abandoned;
            if (!abandoned) {
                attempt->file = std::move(file);
                attempt->error = why;
            }
            attempt->done = true;
        }
        attempt->finished.notify_all();
        if (abandoned) {
            {
                std::lock_guard lock(stalled().mutex);
                stalled().paths.erase(path);
            }
            qCInfo(lcPlayer).noquote()
                << QStringLiteral("The stalled open of %1 has ended").arg(path);
        }
        // A file opened too late is closed here, by the thread that opened it.
    });

    std::unique_lock lock(attempt->mutex);
    if (!attempt->finished.wait_for(lock, deadline, [&] { return attempt->done; })) {
        attempt->abandoned = true;
        {
            // Still under the attempt's lock, so the thread cannot end and clear the path
            // before it is set.
            std::lock_guard stalledLock(stalled().mutex);
            stalled().paths.insert(path);
        }
        lock.unlock();
        lowerToIdle(thread);
        thread.detach();
        return refuse(QStringLiteral("%1 did not open within %2 ms; the open is left to finish "
                                     "on its own")
                          .arg(path)
                          .arg(deadline.count()),
                      error);
    }
    std::unique_ptr<SoundFile> file = std::move(attempt->file);
    if (!file && error)
        *error = attempt->error;
    lock.unlock();
    thread.join();
    return file;
}

} // namespace player
