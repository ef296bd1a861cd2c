#include "app/calllog/publish_call.h"

#include "app/calllog/call_file_name.h"
#include "app/calllog/calls_folder.h"
#include "app/log_categories.h"

#include "platform/files/regular_file.h"

#include <QByteArray>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes copied between two reports of progress: often enough for a bar, seldom enough that
// the reports cost nothing beside the copy.
constexpr qint64 ProgressStep = 8 * 1024 * 1024; // bytes
// The buffer of a copy by read and write: what a FUSE mount takes in one write by default, and
// what cp uses. Larger buffers came out slower over sshfs, not faster.
constexpr qint64 CopyBuffer = 128 * 1024; // bytes

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a failure of the shared folder means to the operator.
QString shareReason(int error)
{
    QString what;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        what = QStringLiteral("The calls folder cannot be reached");
        break;
    case EROFS:
    case EACCES:
    case EPERM:
        what = QStringLiteral("The calls folder cannot be written");
        break;
    case ENOSPC:
    case EDQUOT:
        what = QStringLiteral("The calls folder is full");
        break;
    case EIO:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNABORTED:
    case ECONNRESET:
    case ESTALE:
        what = QStringLiteral("The calls folder does not answer");
        break;
    default:
        what = QStringLiteral("The calls folder refuses the call");
    }
    return what + QStringLiteral(" (") + systemReason(error) + QStringLiteral(").");
}

PublishResult shareFailure(int error)
{
    return PublishResult{QString(), error, shareReason(error), false};
}

PublishResult spoolFailure(int error)
{
    return PublishResult{QString(), error,
                         QStringLiteral("The call cannot be read on this studio's disk (%1).")
                             .arg(systemReason(error)),
                         true};
}

QByteArray pathOf(const QString &folder, const QString &name)
{
    return QFile::encodeName(folder) + '/' + name.toUtf8();
}

// A descriptor closed when it goes out of scope, for the paths that give up.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Closes it now, for a close whose error counts (a network file system reports a failed
    // write there): 0 or the errno value.
    int close()
    {
        if (fd < 0)
            return 0;
        const int result = ::close(fd);
        fd = -1;
        return result == 0 ? 0 : errno;
    }
};

// Opens a regular file, or gives the reason it cannot: a name that is no file gives EINVAL.
int openFile(const QByteArray &path, int flags, mode_t mode, int *error)
{
    errno = 0;
    const int fd = files::openRegularFile(path, flags, mode);
    if (fd < 0)
        *error = errno != 0 ? errno : EINVAL;
    return fd;
}

// Copies size bytes from in to out, in the kernel where it can (copy_file_range, which a FUSE
// or a network file system beside a local one may refuse), else through a buffer. 0, or the
// errno value with spoolFailed saying which side failed.
int copyBytes(int in, int out, qint64 size, const PublishProgress &progress, bool *spoolFailed)
{
    bool inKernel = true;
    std::unique_ptr<char[]> buffer;
    qint64 copied = 0;
    qint64 reported = 0;
    qint64 flushed = 0;
    while (copied < size) {
        if (inKernel) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr,
                                                size_t(std::min(size - copied, ProgressStep)), 0);
            if (n > 0) {
                copied += n;
            } else if (n == 0 || errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                       errno == EINVAL || errno == EBADF) {
                // Refused before a byte was written, the offsets stand where they were.
                inKernel = false;
                buffer = std::make_unique<char[]>(CopyBuffer);
                continue;
            } else if (errno != EINTR) {
                // Which side failed is not said; the spool's disk is the one that seldom does.
                return errno;
            }
        } else {
            const ssize_t got =
                ::read(in, buffer.get(), size_t(std::min(size - copied, CopyBuffer)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                *spoolFailed = true;
                // A spool file shorter than it was: the size check says so.
                return got < 0 ? errno : 0;
            }
            for (ssize_t done = 0; done < got;) {
                const ssize_t n = ::write(out, buffer.get() + done, size_t(got - done));
                if (n < 0 && errno != EINTR)
                    return errno;
                if (n > 0)
                    done += n;
            }
            copied += got;
        }
        // The disk starts on what is written while the copy goes on, so the flush at the end
        // has little left to wait for. Only a hint: a file system without it flushes at the end.
        if (copied - flushed >= ProgressStep || copied == size) {
            ::sync_file_range(out, flushed, copied - flushed, SYNC_FILE_RANGE_WRITE);
            flushed = copied;
        }
        if (progress && copied - reported >= std::min(ProgressStep, size - reported)) {
            reported = copied;
            if (!progress(copied, size))
                return ECANCELED;
        }
    }
    return 0;
}

// Whether the file at path holds exactly the bytes of the open file `call` of `size`: a call
// published before, whose spool file a crash kept.
bool holdsCall(const QByteArray &path, int call, qint64 size)
{
    int error = 0;
    Descriptor other{openFile(path, O_RDONLY | O_NOFOLLOW, 0, &error)};
    struct stat info;
    if (other.fd < 0 || ::fstat(other.fd, &info) != 0 || info.st_size != size)
        return false;
    auto mine = std::make_unique<char[]>(CopyBuffer);
    auto theirs = std::make_unique<char[]>(CopyBuffer);
    for (qint64 at = 0; at < size;) {
        const size_t want = size_t(std::min(size - at, CopyBuffer));
        if (::pread(call, mine.get(), want, at) != ssize_t(want) ||
            ::pread(other.fd, theirs.get(), want, at) != ssize_t(want) ||
            std::memcmp(mine.get(), theirs.get(), want) != 0)
            return false;
        at += qint64(want);
    }
    return true;
}

// The final name one millisecond longer; none for a name with no length to step.
std::optional<QString> nextFinalName(const QString &name)
{
    if (!hasFinalName(name))
        return std::nullopt;
    const std::optional<qint32> ms = ParseCallFileName(name).LengthMs;
    if (!ms)
        return std::nullopt;
    const QString startName = name.left(name.indexOf(StampEnd)) + QStringLiteral(".wav");
    return CallFinalName(startName, quint32(*ms) + 1);
}

// Flushes the folder, so the rename outlives a crash of the server or of this machine. Not
// every network file system flushes a folder; the rename is then as durable as it makes it.
void flushFolder(const QString &folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        qCDebug(lcCallLog) << "the folder" << folder << "was not flushed:" << systemReason(errno);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

QString publishPartName(const QString &name)
{
    QString host = QSysInfo::machineHostName();
    host.replace(u'/', u'_');
    if (host.isEmpty())
        host = QStringLiteral("studio");
    return u'.' + name + u'.' + host + QStringLiteral(".part");
}

PublishResult publishCall(const QString &spoolFile, const QString &sharedFolder,
                          const QString &name, const PublishProgress &progress)
{
    int error = 0;
    const Descriptor call{openFile(QFile::encodeName(spoolFile), O_RDONLY | O_NOFOLLOW, 0, &error)};
    struct stat info;
    if (call.fd < 0)
        return spoolFailure(error);
    if (::fstat(call.fd, &info) != 0)
        return spoolFailure(errno);
    const qint64 size = info.st_size;
    ::posix_fadvise(call.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    // This studio's part file of an earlier try goes first; there is only ever one.
    const QString partName = publishPartName(name);
    const QByteArray partPath = pathOf(sharedFolder, partName);
    if (::unlink(partPath.constData()) != 0 && errno != ENOENT)
        return shareFailure(errno);
    Descriptor part{openFile(partPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0640, &error)};
    if (part.fd < 0)
        return shareFailure(error);
    const auto removePart = [&] {
        part.close();
        if (::unlink(partPath.constData()) != 0)
            qCDebug(lcCallLog) << "the part file" << partName << "stays in" << sharedFolder << ":"
                               << systemReason(errno);
    };
    const auto fail = [&](PublishResult result) {
        removePart();
        return result;
    };
    // Call files are 0640 whatever the umask; a share that keeps modes of its own refuses.
    if (::fchmod(part.fd, 0640) != 0)
        qCDebug(lcCallLog) << "the share keeps its own mode for" << partName << ":"
                           << systemReason(errno);

    bool spoolFailed = false;
    if (const int copyError = copyBytes(call.fd, part.fd, size, progress, &spoolFailed))
        return fail(spoolFailed ? spoolFailure(copyError) : shareFailure(copyError));
    if (::fsync(part.fd) != 0)
        return fail(shareFailure(errno));
    struct stat written;
    if (::fstat(part.fd, &written) != 0)
        return fail(shareFailure(errno));
    if (written.st_size != size)
        return fail(
            PublishResult{QString(), EIO,
                          QStringLiteral("The copy in the calls folder came out at %1 of %2 bytes.")
                              .arg(written.st_size)
                              .arg(size),
                          spoolFailed});
    if (const int closeError = part.close())
        return fail(shareFailure(closeError));

    std::optional<QString> finalName = name;
    // Off the GUI thread: the folder's rename lock may be waited for here.
    while (finalName &&
           !renameCallFile(sharedFolder, partName, *finalName, RenameLock::DefaultWaitLimit)) {
        if (errno != EEXIST)
            return fail(shareFailure(errno));
        if (holdsCall(pathOf(sharedFolder, *finalName), call.fd, size)) {
            qCInfo(lcCallLog) << "the calls folder holds" << *finalName << "already";
            removePart();
            break;
        }
        finalName = nextFinalName(*finalName);
    }
    if (!finalName)
        return fail(shareFailure(EEXIST));
    flushFolder(sharedFolder);

    // Published: a spool file that cannot go now is found in the folder at the next try.
    if (::unlink(QFile::encodeName(spoolFile).constData()) != 0)
        qCWarning(lcCallLog) << "published" << *finalName << "but cannot remove" << spoolFile
                             << "from the spool:" << systemReason(errno);
    return PublishResult{*finalName, 0, QString(), false};
}
