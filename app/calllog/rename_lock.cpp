#include "app/calllog/rename_lock.h"

#include "app/calllog/studio_host.h"

#include "app/calllog/rename_lock_heartbeat.h"
#include "app/log_categories.h"
#include "platform/files/system_result.h"

#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Between the tries of a wait; a rename under the lock takes milliseconds.
constexpr std::chrono::milliseconds RetryPause{20};
// Tries that follow at once on one that could not decide, a lock let go or broken meanwhile;
// past them the lock counts as busy.
constexpr int QuickTries = 8;

// The lock's content; none when there is no lock file (any more).
std::optional<QByteArray> readLock(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    return got > 0 ? QByteArray(text, qsizetype(got)) : QByteArray();
}

// Whether the owner the lock names is a process of this host that has ended.
bool ownerEnded(const QByteArray &content)
{
    const QList<QByteArray> parts = content.trimmed().split(' ');
    if (parts.size() < 2 || parts[0] != studioHostName())
        return false;
    bool isNumber = false;
    const long pid = parts[1].toLong(&isNumber);
    return isNumber && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool folderIsThere(const QByteArray &folder)
{
    struct stat info;
    return ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool hasNoLinks(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// Moves the lock at aside back to path, never over a lock at path: done, or why not (EEXIST
// where a lock has been made there since).
files::SystemDone moveBack(const QByteArray &aside, const QByteArray &path)
{
    if (::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return files::SystemError::last();
    if (::link(aside.constData(), path.constData()) == 0) {
        ::unlink(aside.constData());
        return {};
    }
    if (!hasNoLinks(errno))
        return files::SystemError::last();
    if (::access(path.constData(), F_OK) == 0)
        return files::SystemError(EEXIST);
    if (errno != ENOENT)
        return files::SystemError::last();
    if (::rename(aside.constData(), path.constData()) != 0)
        return files::SystemError::last();
    return {};
}

// Puts another holder's lock, moved aside by mistake, back at its name, unless a lock has been
// made there since.
void putBack(const QByteArray &aside, const QByteArray &path)
{
    const files::SystemDone back = moveBack(aside, path);
    if (back) {
        qCWarning(lcCallLog) << "put back the rename lock" << path << "of another holder";
        return;
    }
    // Its holder finds its lock gone at the name before it renames anything, and gives up.
    if (back.error().code() == EEXIST)
        qCDebug(lcCallLog) << "the rename lock" << path << "of another holder is not put back:"
                           << "a lock has been made there since";
    else
        qCWarning(lcCallLog) << "cannot put back the rename lock" << path
                             << "of another holder:" << back.error();
    ::unlink(aside.constData());
}

enum class Moved { Expected, Other, Gone, Failed };

// Renames the lock at path to `aside`, a name nobody else uses, so that only one program can
// have moved that lock file; then reads what it moved. The expected lock is removed; another is
// put back.
Moved moveAside(const QByteArray &path, const QByteArray &aside,
                const std::function<bool(const QByteArray &)> &expected)
{
    if (::rename(path.constData(), aside.constData()) != 0) {
        if (errno == ENOENT)
            return Moved::Gone;
        qCWarning(lcCallLog) << "cannot move the rename lock" << path
                             << "aside:" << std::strerror(errno);
        return Moved::Failed;
    }
    const std::optional<QByteArray> moved = readLock(aside);
    if (moved && !expected(*moved)) {
        qCWarning(lcCallLog) << "moved aside the rename lock" << path << "of" << moved->trimmed()
                             << "instead of the one expected";
        putBack(aside, path);
        return Moved::Other;
    }
    if (::unlink(aside.constData()) != 0 && errno != ENOENT)
        qCWarning(lcCallLog) << "cannot remove the rename lock moved aside to" << aside << ":"
                             << std::strerror(errno);
    return Moved::Expected;
}

} // namespace

QByteArray RenameLock::ownerText()
{
    return studioHostName() + ' ' + QByteArray::number(qint64(::getpid())) + ' ';
}

RenameLock::RenameLock(const QByteArray &folder, std::chrono::milliseconds waitLimit,
                       RenameLockWatch &watch)
    : m_folder(folder), m_path(folder + '/' + RenameLockName),
      m_owner(ownerText() + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ' ')
{
    // Trying once reads no clock but the watch's judging.
    const bool waits = waitLimit > NoWait;
    const auto until = waits ? watch.now() + waitLimit : std::chrono::steady_clock::time_point();
    int quickTries = QuickTries;
    for (;;) {
        const Attempt attempt = this->attempt(watch);
        if (attempt == Attempt::Taken || attempt == Attempt::Failed)
            return;
        if (attempt == Attempt::Again && quickTries-- > 0)
            continue;
        if (!waits || watch.now() >= until) {
            qCDebug(lcCallLog) << "the rename lock" << m_path << "is taken by"
                               << readLock(m_path).value_or(QByteArray()).trimmed();
            m_error = EAGAIN;
            return;
        }
        // Only a wait, which the GUI thread never asks for, pauses.
        std::this_thread::sleep_for(RetryPause);
    }
}

RenameLock::~RenameLock()
{
    if (!held())
        return;
    m_heartbeat.reset();
    // Closed before the lock is removed: a FUSE mount keeps a file removed while open as a
    // hidden one of its own until it is closed.
    ::close(m_fd);
    m_fd = -1;
    // Moved aside before it is removed, and read there, so that a lock another program took
    // over between the look and the removal is put back instead of removed.
    const QByteArray aside = m_path + ".released." + m_owner.trimmed().replace(' ', '.');
    if (!readLock(m_path).value_or(QByteArray()).startsWith(m_owner) ||
        moveAside(m_path, aside, [this](const QByteArray &content) {
            return content.startsWith(m_owner);
        }) != Moved::Expected)
        qCWarning(lcCallLog) << "the rename lock" << m_path
                             << "was taken over while this program held it";
}

bool RenameLock::stillOwn() const
{
    return held() && readLock(m_path).value_or(QByteArray()).startsWith(m_owner);
}

RenameLock::Attempt RenameLock::attempt(RenameLockWatch &watch)
{
    const int fd =
        ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd >= 0) {
        own(fd, watch);
        return Attempt::Taken;
    }
    // SFTP can answer the exclusive create of a lock that another program is making or letting
    // go of just then with ENOENT, although the folder is there.
    if (errno == ENOENT && folderIsThere(m_folder))
        return Attempt::Again;
    if (errno != EEXIST) {
        m_error = errno;
        qCWarning(lcCallLog) << "cannot make the rename lock" << m_path << ":"
                             << std::strerror(m_error);
        return Attempt::Failed;
    }
    const std::optional<QByteArray> content = readLock(m_path);
    if (!content)
        return Attempt::Again; // let go of meanwhile
    if (!ownerEnded(*content) && !watch.seenUnchangedFor(m_path, *content, StaleAfter))
        return Attempt::Busy;
    watch.forget(m_path);
    return breakStale(*content) ? Attempt::Again : Attempt::Busy;
}

void RenameLock::own(int fd, RenameLockWatch &watch)
{
    m_fd = fd;
    watch.forget(m_path);
    // Flushed, so that a studio reading over NFS sees who holds it; a lock left empty by a
    // failed write is still a lock, and goes stale.
    if (const files::SystemDone written =
            RenameLockHeartbeat::writeBeat(fd, RenameLockHeartbeat::beatText(m_owner, 0));
        !written)
        qCWarning(lcCallLog) << "cannot write the owner of the rename lock" << m_path << ":"
                             << written.error();
    m_heartbeat = std::make_unique<RenameLockHeartbeat>(fd, m_owner, HeartbeatEvery);
}

bool RenameLock::breakStale(const QByteArray &judged)
{
    const QByteArray aside = m_path + ".broken." + m_owner.trimmed().replace(' ', '.');
    const Moved moved = moveAside(
        m_path, aside, [&judged](const QByteArray &content) { return content == judged; });
    // Told after the break, so that the lock judged stale is moved as soon after as can be.
    if (moved == Moved::Expected)
        qCWarning(lcCallLog) << "broke the stale rename lock" << m_path << "of" << judged.trimmed();
    return moved == Moved::Expected || moved == Moved::Gone;
}
