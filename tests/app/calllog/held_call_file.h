#pragma once

// A call file held as the recorder holds the file it writes, by an exclusive flock: through a
// second open file description in this process, or from another process, as a second program
// over the same calls folder holds it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

class HeldCallFile
{
public:
    enum class By { OpenFileDescription, OtherProcess };

    HeldCallFile(const QString &path, By by)
    {
        const QByteArray name = QFile::encodeName(path);
        if (by == By::OpenFileDescription) {
            m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
            return;
        }
        int ready[2];
        int release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        if (::pipe2(release, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        m_child = ::fork();
        if (m_child == 0) {
            // Only calls that are safe after a fork: the lock is held until the test lets go,
            // which closes the last write end of `release`.
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(name.constData(), O_RDONLY);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            (void)!::write(ready[1], &held, 1);
            char byte;
            (void)!::read(release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char held = 0;
        m_held = m_child > 0 && ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
    }
    ~HeldCallFile() { letGo(); }
    HeldCallFile(const HeldCallFile &) = delete;
    HeldCallFile &operator=(const HeldCallFile &) = delete;

    // Whether the lock was taken.
    bool held() const { return m_held; }
    void letGo()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (m_release >= 0)
            ::close(m_release);
        m_release = -1;
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
        m_child = -1;
        m_held = false;
    }

private:
    int m_fd = -1;
    int m_release = -1;
    pid_t m_child = -1;
    bool m_held = false;
};

inline const char *heldByName(HeldCallFile::By by)
{
    return by == HeldCallFile::By::OpenFileDescription ? "OpenFileDescription" : "OtherProcess";
}
