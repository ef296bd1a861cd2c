/*
 * Serialises renames in one calls folder through a lock file that exists while the lock is held.
 * The constructor loops: it tries to create the file, breaks one found stale, or pauses and tries
 * again until the wait limit has passed. The destructor removes the file only if this object made
 * it. The owner text written on taking the lock is what another process reads back to judge
 * whether the holder is still running.
 */
#include "app/calllog/rename_lock.h"

#include "app/log_categories.h"

#include <QList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds RetryPause{20};

QByteArray hostName()
{
    // Zero-filled, with the last byte kept out of the call, so a name cut to fit still ends in a
    // null.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        qCWarning(lcCallLog) << "cannot read the host name:" << std::strerror(errno);
        return QByteArrayLiteral("unknown");
    }
    return QByteArray(name);
}

QByteArray readSmallFile(const QByteArray &path)
{
    // O_NOFOLLOW refuses a symbolic link at the path, and O_NONBLOCK keeps the open from hanging
    // if a FIFO stands there.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    return got > 0 ? QByteArray(text, qsizetype(got)) : QByteArray();
}

// Whether the owner the lock file names is a process of this host that has ended.
bool ownerEnded(const QByteArray &owner)
{
    // "studio1 4242\n" gives the two parts "studio1" and "4242". An empty or half-written owner
    // fails this test, so such a lock goes stale by age alone, as does one from another host,
    // whose process ids mean nothing here.
    const QList<QByteArray> parts = owner.trimmed().split(' ');
    if (parts.size() != 2 || parts[0] != hostName())
        return false;
    bool isNumber = false;
    const long pid = parts[1].toLong(&isNumber);
    // Signal 0 delivers nothing and only asks whether the process exists. A failure with EPERM
    // means it runs under another user, so only ESRCH counts as ended. Zero and negative ids would
    // address process groups.
    return isNumber && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

QByteArray RenameLock::ownerText()
{
    return hostName() + ' ' + QByteArray::number(qint64(::getpid())) + '\n';
}

RenameLock::RenameLock(const QByteArray &folder, std::chrono::milliseconds waitLimit,
                       std::chrono::seconds staleAfter)
    : m_path(folder + '/' + RenameLockName)
{
    // Measured on the steady clock, so setting the system time neither cuts the wait short nor
    // stretches it.
    const auto until = std::chrono::steady_clock::now() + waitLimit;
    for (;;) {
        if (tryTake())
            return;
        if (errno != EEXIST)
            return;
        if (breakIfStale(staleAfter))
            continue;
        // Tested after the attempt, so even a wait limit of zero tries once.
        if (std::chrono::steady_clock::now() >= until) {
            qCWarning(lcCallLog) << "the rename lock" << m_path << "stayed taken by"
                                 << readSmallFile(m_path).trimmed();
            // Set last, because reading the owner and logging can change errno.
            errno = EAGAIN;
            return;
        }
        std::this_thread::sleep_for(RetryPause);
    }
}

RenameLock::~RenameLock()
{
    if (m_held && ::unlink(m_path.constData()) != 0)
        qCWarning(lcCallLog) << "cannot remove the rename lock" << m_path << ":"
                             << std::strerror(errno);
}

bool RenameLock::tryTake()
{
    const int fd =
        ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0) {
        if (errno != EEXIST)
            qCWarning(lcCallLog) << "cannot make the rename lock" << m_path << ":"
                                 << std::strerror(errno);
        return false;
    }
    // Set before the owner is written, so the destructor removes the file even when that write
    // fails.
    m_held = true;
    // The owner is for breaking a lock its process left behind; a lock without it is still a
    // lock, and goes stale with time.
    const QByteArray owner = ownerText();
    if (::write(fd, owner.constData(), size_t(owner.size())) != ssize_t(owner.size()))
        qCWarning(lcCallLog) << "cannot write the owner of the rename lock" << m_path << ":"
                             << std::strerror(errno);
    ::close(fd);
    return true;
}

bool RenameLock::breakIfStale(std::chrono::seconds staleAfter)
{
    struct stat info;
    if (::lstat(m_path.constData(), &info) != 0)
        return errno == ENOENT; // let go of meanwhile: try again at once
    const QByteArray owner = readSmallFile(m_path);
    // Strictly older: with a limit of 30 seconds, a lock 30 seconds old stands and one of 31 is
    // broken.
    const bool old = std::time(nullptr) - info.st_mtime > staleAfter.count();
    if (!old && !ownerEnded(owner))
        return false;
    qCWarning(lcCallLog) << "breaking the stale rename lock" << m_path << "of" << owner.trimmed();
    // ENOENT means the file has gone already, which serves as well. After another failure the
    // caller goes on waiting until its limit.
    if (::unlink(m_path.constData()) != 0 && errno != ENOENT) {
        qCWarning(lcCallLog) << "cannot remove the stale rename lock" << m_path << ":"
                             << std::strerror(errno);
        return false;
    }
    return true;
}
