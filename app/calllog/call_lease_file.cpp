#include "app/calllog/call_lease_file.h"

#include "app/log_categories.h"

#include <QDateTime>
#include <QList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Larger than any lease: a host name has 64 bytes at most.
constexpr qsizetype MaxLeaseBytes = 512;

} // namespace

QString callLeaseName(const QString &startName)
{
    return u'.' + startName + QStringLiteral(".live");
}

QByteArray callLeaseText(const QByteArray &host, qint64 process, const QDateTime &start,
                         quint64 count)
{
    return "host " + host + "\nprocess " + QByteArray::number(process) + "\nstart " +
           start.toUTC().toString(Qt::ISODateWithMs).toLatin1() + "\ncount " +
           QByteArray::number(count).rightJustified(20, '0') + '\n';
}

namespace {

struct LeaseHolder
{
    QByteArray host;
    long process = 0;
};

LeaseHolder holderOf(QByteArrayView text)
{
    LeaseHolder holder;
    for (const QByteArray &line : text.toByteArray().split('\n')) {
        if (line.startsWith("host "))
            holder.host = line.mid(5);
        else if (line.startsWith("process "))
            holder.process = line.mid(8).toLong();
    }
    return holder;
}

} // namespace

bool leaseHolderEnded(QByteArrayView text, const QByteArray &thisHost)
{
    const LeaseHolder holder = holderOf(text);
    return holder.host == thisHost && holder.process > 0 && ::kill(pid_t(holder.process), 0) != 0 &&
           errno == ESRCH;
}

bool leaseHeldBy(QByteArrayView text, const QByteArray &host, qint64 process)
{
    const LeaseHolder holder = holderOf(text);
    return holder.host == host && holder.process > 0 && holder.process == process;
}

LeaseRead readLeaseFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // ELOOP: a link at the name, which O_NOFOLLOW refuses.
        if (error == ENOENT || error == ENOTDIR || error == ELOOP)
            return LeaseRead{LeaseRead::Found::Absent, {}, error};
        return LeaseRead{LeaseRead::Found::Unreadable, {}, error};
    }
    LeaseRead read;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        read = LeaseRead{LeaseRead::Found::Unreadable, {}, errno};
    } else if (!S_ISREG(info.st_mode)) {
        read = LeaseRead{LeaseRead::Found::Absent, {}, 0};
    } else {
        QByteArray text(MaxLeaseBytes, Qt::Uninitialized);
        const ssize_t got = ::read(fd, text.data(), size_t(text.size()));
        if (got < 0) {
            read = LeaseRead{LeaseRead::Found::Unreadable, {}, errno};
        } else {
            text.truncate(got);
            read = LeaseRead{LeaseRead::Found::Text, text, 0};
        }
    }
    ::close(fd);
    return read;
}
