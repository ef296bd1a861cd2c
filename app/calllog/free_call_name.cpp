#include "app/calllog/free_call_name.h"

#include "app/calllog/call_file_name.h"
#include "app/calllog/call_lease_file.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/studio_host.h"
#include "app/log_categories.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How many seconds ahead a claim looks before it gives up: a folder where a whole day of start
// names is taken is not one that a second more will help.
constexpr int ClaimTries = 24 * 60 * 60;

QByteArray pathOf(const QString &folder, const QString &name)
{
    return QFile::encodeName(folder) + '/' + name.toUtf8();
}

// Makes the empty file at path only where nothing stands there: done, or the system's reason.
files::SystemDone makeExclusive(const QByteArray &path)
{
    for (;;) {
        const int fd =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
        if (fd >= 0) {
            ::close(fd);
            return {};
        }
        if (errno != EINTR)
            return files::SystemError::last();
    }
}

} // namespace

ClaimedStartName claimCallStartName(const QString &folder, const QDateTime &start,
                                    const QString &spool)
{
    QDateTime at = start;
    for (int tries = 0; tries < ClaimTries; ++tries, at = at.addSecs(1)) {
        const QString name = CallStartName(at);
        const QByteArray path = pathOf(folder, name);
        if (const files::SystemDone made = makeExclusive(path); !made) {
            if (made.error().code() == EEXIST)
                continue;
            return {QString(), made.error().code()};
        }
        if (spool.isEmpty())
            return {name, 0};
        if (const files::SystemDone made = makeExclusive(pathOf(spool, name)); !made) {
            // The name is ours in the folder but not in the spool (a call from before waiting
            // there under it): let it go again and go on.
            if (::unlink(path.constData()) != 0)
                qCWarning(lcCallLog)
                    << "cannot let go of the start name" << path << ":" << std::strerror(errno);
            if (made.error().code() == EEXIST)
                continue;
            return {QString(), made.error().code()};
        }
        return {name, 0};
    }
    return {QString(), EEXIST};
}

files::SystemResult<QString> nameFinishedCall(const QString &folder, const QString &startName,
                                              quint32 recordedMs)
{
    // The rename itself tells a taken name, so no other call can take it in between; and the
    // folder holds finitely many names, so some length ahead is free.
    for (quint32 ms = recordedMs;; ++ms) {
        const QString finalName = CallFinalName(startName, ms);
        if (renameCallFile(folder, startName, finalName))
            return finalName;
        if (errno != EEXIST)
            return files::SystemError::last();
    }
}

std::optional<QString> giveCallFinalName(const QString &folder, const QString &startName,
                                         quint32 recordedMs)
{
    const files::SystemResult<QString> named = nameFinishedCall(folder, startName, recordedMs);
    if (!named) {
        errno = named.error().code();
        return std::nullopt;
    }
    return *named;
}

bool letGoOfLeftStartName(const QString &folder, const QString &startName)
{
    const QByteArray path = pathOf(folder, startName);
    struct stat info;
    const bool nameThere = ::lstat(path.constData(), &info) == 0;
    if (!nameThere && errno != ENOENT)
        return false;
    // Only the empty file a claim made: anything else under the name is a call.
    if (nameThere && (!S_ISREG(info.st_mode) || info.st_size != 0))
        return false;
    const QByteArray leasePath = pathOf(folder, callLeaseName(startName));
    const LeaseRead lease = readLeaseFile(leasePath);
    if (lease.found == LeaseRead::Found::Unreadable ||
        (lease.found == LeaseRead::Found::Text && !leaseHolderEnded(lease.text, studioHostName()) &&
         !leaseHeldBy(lease.text, studioHostName(), qint64(::getpid()))))
        return false;
    if (nameThere && ::unlink(path.constData()) != 0 && errno != ENOENT) {
        qCWarning(lcCallLog) << "cannot let go of the start name" << path << ":"
                             << std::strerror(errno);
        return false;
    }
    // The name goes before the lease, so that no other studio sees the name without it.
    if (lease.found == LeaseRead::Found::Text && ::unlink(leasePath.constData()) != 0 &&
        errno != ENOENT) {
        qCWarning(lcCallLog) << "cannot remove the lease" << leasePath
                             << "its recorder left:" << std::strerror(errno);
        return false;
    }
    if (nameThere)
        qCInfo(lcCallLog) << "let go of the start name" << startName
                          << "a recording that ended held in" << folder;
    return true;
}
