#include "platform/files/folder_probe.h"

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

namespace {

struct Answer
{
    FolderProbe::State state;
    QString reason;
};

Answer askFolder(const QByteArray &path)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return {FolderProbe::State::Refuses, QString::fromLocal8Bit(std::strerror(errno))};
    if (!S_ISDIR(info.st_mode))
        return {FolderProbe::State::Refuses, QStringLiteral("not a folder")};
    // Asked of the system, so a read-only mount counts as well as the folder's mode.
    if (::access(path.constData(), W_OK | X_OK) != 0)
        return {FolderProbe::State::Refuses, QString::fromLocal8Bit(std::strerror(errno))};
    return {FolderProbe::State::Answers, QString()};
}

} // namespace

FolderProbe::FolderProbe(const QString &folder, QObject *parent, Clock clock)
    : QObject(parent), m_folder(folder),
      m_clock(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }),
      m_pending(std::make_shared<Pending>())
{
    m_pending->probe = this;
}

FolderProbe::~FolderProbe()
{
    const std::lock_guard<std::mutex> hold(m_pending->mutex);
    m_pending->probe = nullptr;
}

void FolderProbe::ask()
{
    if (m_out)
        return;
    m_out = true;
    m_askedAt = m_clock();
    std::thread([pending = m_pending, path = QFile::encodeName(m_folder)] {
        const Answer answer = askFolder(path);
        const std::lock_guard<std::mutex> hold(pending->mutex);
        if (FolderProbe *probe = pending->probe)
            QMetaObject::invokeMethod(
                probe, [probe, answer] { probe->take(answer.state, answer.reason); },
                Qt::QueuedConnection);
    }).detach();
}

void FolderProbe::take(State state, const QString &reason)
{
    m_out = false;
    m_state = state;
    m_reason = reason;
    emit answered();
}

FolderProbe::State FolderProbe::state() const
{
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
