/*
 * Checks a folder on a detached thread and hands the answer back to the probe's own thread as a
 * queued call. The thread holds copies of the path and the flag, plus the shared Pending, whose
 * pointer the destructor clears, so a late answer is dropped. The other fields have no lock:
 * ask(), take() and state() must run on the probe's thread.
 */
#include "platform/files/folder_probe.h"

#include "platform/files/shared_file_system.h"

#include <QFile>
#include <QPointer>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace files {

// What an ask that is out shares with its probe: the probe is told of the answer only while it
// still exists, and a thread held up by a hung share outlives it harmlessly.
struct FolderProbe::Pending
{
    std::mutex mutex;
    FolderProbe *probe = nullptr;
};

struct FolderProbe::Answer
{
    State state = State::Refuses;
    QString reason;
    Seen seen;
};

namespace {

// The first check that fails gives the reason. For a share, a file system whose type cannot be
// read counts as not mounted.
FolderProbe::Answer askFolder(const QByteArray &path, bool shareOnly)
{
    using State = FolderProbe::State;
    FolderProbe::Answer answer;
    struct stat info;
    if (::stat(path.constData(), &info) != 0) {
        answer.reason = QString::fromLocal8Bit(std::strerror(errno));
        return answer;
    }
    // Filled before the checks below, so a refused folder, or a plain file at the path, is still
    // reported as there.
    answer.seen = FolderProbe::Seen{true, info.st_ino, info.st_mtim, info.st_ctim};
    if (!S_ISDIR(info.st_mode))
        answer.reason = QStringLiteral("not a folder");
    // Asked of the system, so a read-only mount counts as well as the folder's mode.
    else if (::access(path.constData(), W_OK | X_OK) != 0)
        answer.reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (shareOnly && !onSharedFileSystem(QFile::decodeName(path)).value_or(false))
        answer.reason = QStringLiteral("the share is not mounted");
    else
        answer.state = State::Answers;
    return answer;
}

} // namespace

FolderProbe::FolderProbe(const QString &folder, QObject *parent, Clock clock, bool shareOnly)
    : QObject(parent), m_folder(folder),
      m_clock(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }),
      m_shareOnly(shareOnly), m_pending(std::make_shared<Pending>())
{
    m_pending->probe = this;
}

FolderProbe::~FolderProbe()
{
    // The asking thread holds this mutex while it posts, so the probe cannot go between its null
    // check and the call. Qt drops calls still queued for a destroyed object.
    const std::lock_guard<std::mutex> hold(m_pending->mutex);
    m_pending->probe = nullptr;
}

void FolderProbe::ask()
{
    if (m_out)
        return;
    m_out = true;
    m_askedAt = m_clock();
    std::thread([pending = m_pending, path = QFile::encodeName(m_folder), shareOnly = m_shareOnly] {
        const Answer answer = askFolder(path, shareOnly);
        const std::lock_guard<std::mutex> hold(pending->mutex);
        if (FolderProbe *probe = pending->probe)
            QMetaObject::invokeMethod(
                probe, [probe, answer] { probe->take(answer); }, Qt::QueuedConnection);
    }).detach();
}

void FolderProbe::take(const Answer &answer)
{
    m_out = false;
    m_state = answer.state;
    m_reason = answer.reason;
    m_seen = answer.seen;
    emit answered();
}

FolderProbe::State FolderProbe::state() const
{
    // At 2999 ms the previous state still stands; from 3000 ms it is Silent, until take() clears
    // m_out.
    if (m_out && m_clock() - m_askedAt >= SilentAfter)
        return State::Silent;
    return m_state;
}

bool FolderProbe::away() const
{
    const State now = state();
    return now == State::Refuses || now == State::Silent;
}

} // namespace files
