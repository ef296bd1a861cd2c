#include "platform/ini/store_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
    // regular file the flag changes nothing.
    const Descriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return StoreFile{};
        return unreadable(systemError(code));
    }
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0)
        return unreadable(systemError(errno));
    if (!S_ISREG(info.st_mode))
        return unreadable(QStringLiteral("not a regular file"));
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
    struct stat info
    {
    };
    const bool isNew = ::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT;
    QSaveFile file(path);
    // The new file takes the permissions of the one it replaces; a new store gets its user's
    // alone before anything is written to it. Flushed before the commit: Qt 6.4 renames the
    // new file into place even when the flush inside commit() wrote only part of it, which
    // would trade a whole store for a cut one.
    if (!file.open(QIODevice::WriteOnly) ||
        (isNew && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) ||
        file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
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
