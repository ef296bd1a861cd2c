/*
 * Rewrites a held lock file at intervals from a second thread. The constructor makes an eventfd
 * and starts beat(), which waits on it between writes; the destructor signals it and joins.
 * Without an eventfd no thread starts, and a failed write is only logged, so the next beat tries
 * again.
 */
#include "app/calllog/rename_lock_heartbeat.h"

#include "app/log_categories.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

void beat(int fd, const QByteArray &owner, std::chrono::milliseconds every, int stop)
{
    for (unsigned count = 1;; ++count) {
        pollfd told{stop, POLLIN, 0};
        // The wait is both timer and stop signal: 0 means `every` has passed and a beat is due.
        const int ready = ::poll(&told, 1, int(every.count()));
        // A signal restarts the full wait and skips a count; the next text still differs from the
        // last.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready != 0)
            return;
        if (const files::SystemDone written =
                RenameLockHeartbeat::writeBeat(fd, RenameLockHeartbeat::beatText(owner, count));
            !written)
            qCWarning(lcCallLog) << "cannot rewrite the rename lock:" << written.error();
    }
}

} // namespace

RenameLockHeartbeat::RenameLockHeartbeat(int fd, QByteArray owner, std::chrono::milliseconds every)
    : m_stop(::eventfd(0, EFD_CLOEXEC))
{
    if (m_stop < 0) {
        qCWarning(lcCallLog) << "cannot keep the rename lock alive:" << std::strerror(errno);
        return;
    }
    m_thread = std::thread(beat, fd, std::move(owner), every, m_stop);
}

RenameLockHeartbeat::~RenameLockHeartbeat()
{
    // No thread was started, and joining one that never ran would throw.
    if (m_stop < 0)
        return;
    // An eventfd takes writes of eight bytes, hence the fixed-width type.
    const std::uint64_t one = 1;
    if (::write(m_stop, &one, sizeof one) != ssize_t(sizeof one))
        qCWarning(lcCallLog) << "cannot stop the rename lock's beats:" << std::strerror(errno);
    // Joined before the close, since the thread polls this descriptor until it ends.
    m_thread.join();
    ::close(m_stop);
}

files::SystemDone RenameLockHeartbeat::writeBeat(int fd, const QByteArray &text)
{
    const ssize_t put = ::pwrite(fd, text.constData(), size_t(text.size()), 0);
    if (put < 0)
        return files::SystemError::last();
    // Cut short, the lock holds part of a beat; only a full disk does that.
    if (put != ssize_t(text.size()))
        return files::SystemError(ENOSPC);
    // Flushed, so that a studio reading over NFS sees the change before this one closes.
    if (::fdatasync(fd) != 0)
        return files::SystemError::last();
    return {};
}

QByteArray RenameLockHeartbeat::beatText(const QByteArray &owner, unsigned beat)
{
    // Beat 42 ends in 00000042; beat 100000000 wraps to 00000000 rather than growing a ninth
    // digit.
    return owner + QByteArray::number(beat % 100000000u).rightJustified(8, '0') + '\n';
}
