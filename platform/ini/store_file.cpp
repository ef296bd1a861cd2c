#include "platform/ini/store_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ini {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

StoreFile unreadable(const QString &why)
{
    StoreFile file;
    file.state = StoreFile::State::Unreadable;
    file.error = why;
    return file;
}

QString tooLarge()
{
    return QStringLiteral("larger than %1 bytes, so not a store").arg(MaximumStoreSize);
}

QString aLink()
{
    return QStringLiteral("a symbolic link, which a store never is: reading and writing it "
                          "would reach whatever it names");
}

// Why what fstat or lstat saw at a store's name is not this user's store; nullopt when it is.
std::optional<QString> whyNotOwnStore(const struct stat &info)
{
    if (S_ISLNK(info.st_mode))
        return aLink();
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("owned by user %1, not by this user (%2)")
            .arg(info.st_uid)
            .arg(::geteuid());
    return std::nullopt;
}

// Closes the descriptor on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

StoreFile readStoreFile(const QString &path)
{
    // Without blocking: opening a named pipe for reading waits for a writer otherwise. For a
    // regular file the flag changes nothing. Without following a link at the name, which
    // O_NOFOLLOW refuses with ELOOP.
    const QByteArray name = QFile::encodeName(path);
    const Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return StoreFile{};
        struct stat link
        {
        };
        if (code == ELOOP && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return unreadable(aLink());
        return unreadable(systemError(code));
    }
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0)
        return unreadable(systemError(errno));
    if (const auto why = whyNotOwnStore(info))
        return unreadable(*why);
    if (info.st_size > MaximumStoreSize)
        return unreadable(tooLarge());

    // Room for one byte more than fstat saw tells a file that grew since; it may grow up to
    // one byte beyond what a store may hold, which tells a file that is too large.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > MaximumStoreSize)
                return unreadable(tooLarge());
            bytes.resize(std::min<qsizetype>(2 * filled, MaximumStoreSize + 1));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return unreadable(systemError(errno));
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);

    StoreFile file;
    file.state = StoreFile::State::Read;
    file.bytes = std::move(bytes);
    return file;
}

bool saveStoreFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // What is at the name is looked at, not what it may name: a link, or a file that is not
    // this user's, is refused before anything is written.
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    mode_t mode = 0600;
    if (::lstat(name.constData(), &info) == 0) {
        if (const auto why = whyNotOwnStore(info))
            return fail(*why);
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(systemError(errno));
    }

    // A new file beside the old one, renamed over it: rename(2) replaces the name itself, so
    // a reader sees the old store whole or the new one whole. It takes the permissions of the
    // file it replaces, or its user's alone, whatever the umask took from mkstemp's 0600.
    const QFileInfo where(path);
    QByteArray temporary =
        QFile::encodeName(where.path() + QStringLiteral("/.") + where.fileName()) + ".XXXXXX";
    const Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return fail(systemError(errno));
    const auto discard = [&](int code) {
        ::unlink(temporary.constData());
        return fail(systemError(code));
    };
    if (::fchmod(fd.get(), mode) != 0)
        return discard(errno);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd.get(), bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return discard(n < 0 ? errno : EIO);
        written += n;
    }
    // On disk before it takes the name, so a crash cannot leave the name on a cut file.
    if (::fsync(fd.get()) != 0)
        return discard(errno);
    if (::rename(temporary.constData(), name.constData()) != 0)
        return discard(errno);
    return true;
}

bool makeStoreFolder(const QString &path, QString *error)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(absolute).isDir())
        return true;
    // From the top down, so that every folder made is made inside one that is there.
    qsizetype at = 0;
    while (at >= 0) {
        at = absolute.indexOf(u'/', at + 1);
        const QString folder = at < 0 ? absolute : absolute.left(at);
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), 0700) == 0) {
            // The umask may have taken bits from 0700 too.
            if (::chmod(name.constData(), 0700) != 0) {
                *error = folder + QStringLiteral(": ") + systemError(errno);
                return false;
            }
            continue;
        }
        const int code = errno;
        struct stat info
        {
        };
        if (code == EEXIST && ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        *error = folder + QStringLiteral(": ") + systemError(code == EEXIST ? ENOTDIR : code);
        return false;
    }
    return true;
}

} // namespace ini
