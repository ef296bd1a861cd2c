// Opening a sound file away from the calling thread within a deadline: an open that stalls
// costs its caller the deadline, is refused with its reason, and is not tried again while it
// still hangs.
#include "platform/player/sound_file.h"
#include "platform/player/timed_open.h"

#include "tests/platform/player/wave_files.h"
#include "tests/support/hang_guard.h"
#include "tests/support/log_capture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace player;
using namespace std::chrono_literals;

// An opener that holds every open until it is released, as a disk that stopped answering or a
// decoder gone round in circles holds it.
class StallingOpener
{
public:
    std::unique_ptr<SoundFile> operator()(const QString &path, QString *error)
    {
        ++calls;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_released; });
        }
        auto file = SoundFile::open(path, error);
        ++finished;
        return file;
    }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

    std::atomic<int> calls{0};
    std::atomic<int> finished{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
};

class TimedOpenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        call = dir.filePath(QStringLiteral("call.wav"));
        ASSERT_TRUE(testwave::writeRamp(call, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 8000));
    }

    QTemporaryDir dir;
    QString call;
};

TEST_F(TimedOpenTest, AnOpenThatFinishesInTimeGivesItsFileOrItsReason)
{
    QString error;
    std::unique_ptr<SoundFile> file = openWithin(call, OpenDeadline, &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_EQ(file->frames(), 8000);

    const QString missing = dir.filePath(QStringLiteral("missing.wav"));
    EXPECT_FALSE(openWithin(missing, OpenDeadline, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("does not exist"))) << error.toStdString();
}

TEST_F(TimedOpenTest, AnOpenThatStallsIsRefusedAndNotTriedAgainUntilItEnds)
{
    const HangGuard guard("an open that stalled");
    auto opener = std::make_shared<StallingOpener>();
    const FileOpener open = [opener](const QString &path, QString *error) {
        return (*opener)(path, error);
    };

    QString error;
    {
        LogCapture log("platform.player");
        EXPECT_FALSE(openWithin(call, 50ms, &error, open));
        EXPECT_EQ(opener->finished, 0) << "the caller did not wait for the open";
        EXPECT_TRUE(error.startsWith(call)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("did not open within 50 ms")))
            << error.toStdString();
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_EQ(log.lines()[0], QStringLiteral("Not opened: ") + error);

        // Tried again while the first open still hangs, the file is refused at once.
        EXPECT_FALSE(openWithin(call, 50ms, &error, open));
        EXPECT_EQ(opener->calls, 1);
        EXPECT_TRUE(error.contains(QStringLiteral("still"))) << error.toStdString();
        EXPECT_EQ(log.lines().size(), 2);
    }
    // Another file is not held up by it.
    const QString other = dir.filePath(QStringLiteral("other.wav"));
    ASSERT_TRUE(testwave::writeRamp(other, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 800));
    std::unique_ptr<SoundFile> file = openWithin(other, OpenDeadline, &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_EQ(file->frames(), 800);

    // Once the stalled open has ended, the file is tried again.
    opener->release();
    while (opener->finished == 0)
        std::this_thread::yield();
    for (;;) {
        file = openWithin(call, OpenDeadline, &error);
        if (file || !error.contains(QStringLiteral("still")))
            break;
        // The thread clears the path just after the open returns: a moment's wait, not a
        // measure.
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_EQ(file->frames(), 8000);
}

} // namespace
