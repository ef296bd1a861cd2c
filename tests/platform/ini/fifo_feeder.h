#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe in place of a file, with a writer that hands the first reader who opens it the
// given text and then closes. A reader that waits on the pipe is served instead of hanging the
// test; when nobody opens it, the writer waits until the feeder goes, which releases it by
// opening the pipe itself.
class FifoFeeder
{
public:
    FifoFeeder(const QString &path, QByteArray text)
        : m_path(QFile::encodeName(path)), m_text(std::move(text))
    {
        std::signal(SIGPIPE, SIG_IGN);
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_made)
            m_writer = std::thread([this] { feed(); });
    }
    ~FifoFeeder()
    {
        if (!m_made)
            return;
        m_stop = true;
        // A writer waiting for a reader gets one, sees the stop and ends.
        const int release = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (release >= 0)
            ::close(release);
    }
    FifoFeeder(const FifoFeeder &) = delete;
    FifoFeeder &operator=(const FifoFeeder &) = delete;

    bool made() const { return m_made; }
    // Whether a reader took some of the text out of the pipe.
    bool served() const { return m_served; }

private:
    void feed()
    {
        const int fd = ::open(m_path.constData(), O_WRONLY);
        if (fd < 0)
            return;
        // A reader that opens the pipe without blocking and closes it unread also lets the
        // write through, so being served means the text was taken out of the pipe: wait until
        // it is (then closing gives the reader its end of file), or until the readers are gone
        // or the feeder goes, and see what is left in it.
        if (!m_stop && ::write(fd, m_text.constData(), size_t(m_text.size())) > 0) {
            for (;;) {
                pollfd gone{fd, 0, 0};
                ::poll(&gone, 1, 10);
                int unread = 0;
                if (::ioctl(fd, FIONREAD, &unread) != 0)
                    break;
                if (unread < m_text.size() || (gone.revents & POLLERR) || m_stop) {
                    m_served = unread < m_text.size();
                    break;
                }
            }
        }
        ::close(fd);
    }

    QByteArray m_path;
    QByteArray m_text;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_served{false};
    std::thread m_writer;
};
