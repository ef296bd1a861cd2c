#include "app/calllog/calls_folder.h"

#include "app/calllog/call_file_in_use.h"
#include "app/calllog/rename_lock.h"
#include "app/calllog/shared_folder.h"
#include "app/log_categories.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool endsWithWav(const char *name, size_t length)
{
    if (length < 4)
        return false;
    const char *e = name + length - 4;
    return e[0] == '.' && (e[1] | 0x20) == 'w' && (e[2] | 0x20) == 'a' && (e[3] | 0x20) == 'v';
}

bool isRegularFile(int folder, const dirent &entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_REG;
    // File systems that do not report the type in the listing.
    struct stat info;
    return fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// Decodes names into one buffer, kept from name to name.
class NameDecoder
{
public:
    // The name as text; none when its bytes are not UTF-8: decoding would put U+FFFD in, and
    // the name made of that would name another file or none.
    std::optional<QStringView> decode(const char *name, size_t length)
    {
        const QByteArrayView bytes(name, qsizetype(length));
        m_decoder.resetState();
        m_text.resize(m_decoder.requiredSpace(bytes.size()));
        QChar *end = m_decoder.appendToBuffer(m_text.data(), bytes);
        if (m_decoder.hasError())
            return std::nullopt;
        return QStringView(m_text.constData(), end - m_text.constData());
    }

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QString m_text;
};

QByteArray pathOf(const QString &folder, const QString &name)
{
    return QFile::encodeName(folder) + '/' + name.toUtf8();
}

// A file a recorder is writing is refused as busy, as a file in use is.
bool refusedInUse(const QByteArray &path)
{
    if (!callFileInUse(path))
        return false;
    errno = EBUSY;
    return true;
}

bool renameByLink(const QByteArray &from, const QByteArray &to)
{
    if (linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) != 0)
        return false;
    if (unlinkat(AT_FDCWD, from.constData(), 0) != 0) {
        // Both names would stand for one call: the new one goes again.
        const int why = errno;
        unlinkat(AT_FDCWD, to.constData(), 0);
        errno = why;
        return false;
    }
    return true;
}

// How a file system says it has no links: EPERM is Linux's word for it (FAT, and SMB and
// some FUSE mounts), the others that of network file systems.
bool hasNoLinks(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

enum class Links { Only, WhereKept, Never };

// With the folder's rename lock held by everyone who renames there, no other program renames
// onto `to` between the look and the rename. 0 when renamed, otherwise why not.
int renameHolding(const RenameLock &lock, const QByteArray &from, const QByteArray &to, Links links)
{
    if (!lock.held())
        return lock.error();
    struct stat info;
    if (::lstat(to.constData(), &info) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    // A holder that stalled past the lock's stale time may have lost it to another studio.
    if (!lock.stillOwn()) {
        qCWarning(lcCallLog) << "the rename lock over" << to << "was taken over; not renaming";
        return EAGAIN;
    }
    if (links != Links::Never) {
        if (renameByLink(from, to))
            return 0;
        if (links == Links::Only || !hasNoLinks(errno))
            return errno;
    }
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

bool renameUnderLock(const QByteArray &folder, const QByteArray &from, const QByteArray &to,
                     std::chrono::milliseconds lockWait, Links links)
{
    int error = 0;
    {
        const RenameLock lock(folder, lockWait);
        error = renameHolding(lock, from, to, links);
    } // letting go of the lock touches errno
    errno = error;
    return error == 0;
}

// The checks every way of renaming makes first; the paths of both names when they pass.
std::optional<std::pair<QByteArray, QByteArray>>
renamePaths(const QString &folder, const QString &oldName, const QString &newName)
{
    if (!isPlainFileName(oldName) || !isPlainFileName(newName)) {
        errno = EINVAL;
        return std::nullopt;
    }
    QByteArray from = pathOf(folder, oldName);
    if (refusedInUse(from))
        return std::nullopt;
    return std::pair{std::move(from), pathOf(folder, newName)};
}

} // namespace

QString CallFilePath(const QString &programFolder, const QString &name)
{
    return CallsFolder(programFolder) + u'/' + name;
}

void listCallFiles(const QString &folder, const std::function<void(QStringView name)> &take,
                   int limit)
{
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int fd = dirfd(dir);
    NameDecoder decoder;
    int counted = 0;
    while (counted < limit) {
        const dirent *entry = readdir(dir);
        if (!entry)
            break;
        const char *name = entry->d_name;
        const size_t length = strlen(name);
        if (name[0] == '.' || !endsWithWav(name, length) || !isRegularFile(fd, *entry))
            continue;
        ++counted;
        if (const std::optional<QStringView> text = decoder.decode(name, length))
            take(*text);
    }
    closedir(dir);
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

bool renameCallFile(const QString &folder, const QString &oldName, const QString &newName,
                    std::chrono::milliseconds lockWait)
{
    const auto paths = renamePaths(folder, oldName, newName);
    if (!paths)
        return false;
    const auto &[from, to] = *paths;
    if (!isSharedFileSystem(folder)) {
        if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return true;
        // EINVAL, for these names, is a file system that cannot rename without replacing.
        if (errno != EINVAL && errno != ENOSYS)
            return false;
    }
    return renameUnderLock(QFile::encodeName(folder), from, to, lockWait, Links::WhereKept);
}

bool renameCallFileByLink(const QString &folder, const QString &oldName, const QString &newName,
                          std::chrono::milliseconds lockWait)
{
    const auto paths = renamePaths(folder, oldName, newName);
    return paths && renameUnderLock(QFile::encodeName(folder), paths->first, paths->second,
                                    lockWait, Links::Only);
}

bool renameCallFileUnderLock(const QString &folder, const QString &oldName, const QString &newName,
                             std::chrono::milliseconds lockWait)
{
    const auto paths = renamePaths(folder, oldName, newName);
    return paths && renameUnderLock(QFile::encodeName(folder), paths->first, paths->second,
                                    lockWait, Links::Never);
}

bool removeCallFile(const QString &folder, const QString &name)
{
    if (!isPlainFileName(name)) {
        errno = EINVAL;
        return false;
    }
    const QByteArray path = pathOf(folder, name);
    return !refusedInUse(path) && unlinkat(AT_FDCWD, path.constData(), 0) == 0;
}
