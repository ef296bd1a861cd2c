#include "app/calllog/call_lease.h"

#include "app/calllog/call_lease_file.h"
#include "app/calllog/studio_host.h"
#include "app/log_categories.h"
#include "platform/files/regular_file.h"

#include <QDateTime>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Call files are 0640: whoever may read the calls may read their leases.
constexpr mode_t LeaseMode = 0640;

// Writes text over the file at path from its start and cuts the file to it, opening it with
// `flags` besides: 0 or the errno value that says why not. In place, so a reader meets the old
// text or the new one, never an empty file.
int writeLease(const QByteArray &path, const QByteArray &text, int flags)
{
    const files::SystemResult<int> opened =
        files::openRegular(path, O_WRONLY | O_NOFOLLOW | flags, LeaseMode);
    if (!opened)
        return opened.error().code();
    const int fd = *opened;
    int error = 0;
    for (qsizetype done = 0; done < text.size() && error == 0;) {
        const ssize_t put =
            ::pwrite(fd, text.constData() + done, size_t(text.size() - done), off_t(done));
        if (put < 0 && errno != EINTR)
            error = errno;
        else if (put > 0)
            done += put;
    }
    // Every lease text is one size, so only a file left longer by something else is cut: some
    // mounts (smbnetfs) refuse a truncate outright.
    struct stat info;
    if (error == 0 && ::fstat(fd, &info) == 0 && info.st_size > off_t(text.size()) &&
        ::ftruncate(fd, off_t(text.size())) != 0)
        error = errno;
    // NFS tells of a failed write at the close.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// Rewrites one lease with a new count, on its own thread.
class LeaseRewriter : public QObject
{
public:
    LeaseRewriter(QByteArray path, QByteArray host, QDateTime start,
                  std::chrono::milliseconds every)
        : m_path(std::move(path)), m_host(std::move(host)), m_start(std::move(start)),
          m_every(every)
    {
    }

    QByteArray text() const { return callLeaseText(m_host, ::getpid(), m_start, m_count); }

    // On the rewriter's thread, as it starts.
    void begin()
    {
        m_timer = new QTimer(this);
        m_timer->setInterval(m_every);
        connect(m_timer, &QTimer::timeout, this, &LeaseRewriter::rewrite);
        m_timer->start();
    }

    // On the rewriter's thread: no more rewrites, and the thread ends.
    void finish()
    {
        m_timer->stop();
        thread()->quit();
    }

private:
    void rewrite()
    {
        ++m_count;
        // Never made here: a rewrite under way as the lease ends must not bring it back.
        const int error = writeLease(m_path, text(), 0);
        if (error != 0 && !m_failing)
            qCWarning(lcCallLog) << "cannot rewrite the lease" << m_path
                                 << "; other studios will take its call for one cut off:"
                                 << std::strerror(error);
        else if (error == 0 && m_failing)
            qCInfo(lcCallLog) << "the lease" << m_path << "is rewritten again";
        m_failing = error != 0;
    }

    QByteArray m_path;
    QByteArray m_host;
    QDateTime m_start;
    std::chrono::milliseconds m_every;
    quint64 m_count = 0;
    QTimer *m_timer = nullptr;
    bool m_failing = false;
};

} // namespace

CallLease::Taken CallLease::take(const QString &folder, const QString &startName,
                                 std::chrono::milliseconds every)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + callLeaseName(startName).toUtf8();
    auto rewriter = std::make_unique<LeaseRewriter>(path, studioHostName(),
                                                    QDateTime::currentDateTimeUtc(), every);
    if (const int error = writeLease(path, rewriter->text(), O_CREAT | O_EXCL); error != 0) {
        qCDebug(lcCallLog) << "cannot take the lease" << path << ":" << std::strerror(error);
        return Taken{nullptr, error};
    }
    std::unique_ptr<CallLease> lease(new CallLease(path));
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("call lease"));
    LeaseRewriter *r = rewriter.release();
    r->moveToThread(thread);
    QObject::connect(thread, &QThread::started, r, &LeaseRewriter::begin);
    QObject::connect(thread, &QThread::finished, r, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    lease->m_thread = thread;
    lease->m_rewriter = r;
    return Taken{std::move(lease), 0};
}

CallLease::CallLease(QByteArray path) : m_path(std::move(path)) {}

CallLease::~CallLease()
{
    end();
}

void CallLease::end()
{
    if (!m_thread)
        return;
    auto *r = static_cast<LeaseRewriter *>(m_rewriter);
    QMetaObject::invokeMethod(
        r, [r] { r->finish(); }, Qt::QueuedConnection);
    m_thread = nullptr;
    m_rewriter = nullptr;
    if (::unlink(m_path.constData()) == 0)
        return;
    const files::SystemError error = files::SystemError::last();
    // Gone already: let go of with its start name (letGoOfLeftStartName()), or with the share.
    if (error.code() == ENOENT)
        qCDebug(lcCallLog) << "the lease" << m_path << "was gone already";
    else
        qCWarning(lcCallLog) << "cannot remove the lease" << m_path << ":" << error;
}
