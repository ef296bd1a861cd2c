#include "app/calllog/calls_folder.h"

#include "app/calllog/call_file_in_use.h"
#include "app/calllog/call_stamp.h"
#include "app/calllog/rename_lock.h"
#include "app/calllog/shared_folder.h"
#include "app/log_categories.h"

#include <QDate>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// The names a listing read, their bytes one after another in one buffer.
class ListedNames
{
public:
    void add(const char *name, std::size_t length)
    {
        m_bytes.append(name, length);
        m_ends.push_back(m_bytes.size());
    }
    std::size_t size() const { return m_ends.size(); }
    // Name i as text; none when it is not UTF-8. Valid until the next call.
    std::optional<QStringView> text(std::size_t i)
    {
        const std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
        return m_decoder.decode(m_bytes.data() + begin, m_ends[i] - begin);
    }

    // A name that is text, by its place in the listing, with its stamp as stampMoment() reads
    // it: 0, the oldest, for a name without one.
    struct Stamped
    {
        quint64 moment;
        std::size_t index;
    };
    std::vector<Stamped> stamped()
    {
        const int thisYear = QDate::currentDate().year();
        std::vector<Stamped> out;
        out.reserve(size());
        for (std::size_t i = 0; i < size(); ++i) {
            if (const std::optional<QStringView> name = text(i))
                out.push_back(Stamped{
                    stampMoment(callNameStamp(*name).value_or(QStringView()), thisYear), i});
        }
        return out;
    }

private:
    std::string m_bytes;
    std::vector<std::size_t> m_ends;
    NameDecoder m_decoder;
};

// Keeps the `kept` newest, the first listed among equal stamps, in the order listed: a bounded
// selection, not a sort of the whole folder.
void keepNewest(std::vector<ListedNames::Stamped> &names, std::size_t kept)
{
    if (names.size() > kept) {
        const auto newer = [](const ListedNames::Stamped &a, const ListedNames::Stamped &b) {
            return a.moment > b.moment || (a.moment == b.moment && a.index < b.index);
        };
        std::nth_element(names.begin(), names.begin() + std::ptrdiff_t(kept), names.end(), newer);
        names.resize(kept);
    }
    std::sort(names.begin(), names.end(),
              [](const auto &a, const auto &b) { return a.index < b.index; });
}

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

int listCallFiles(const QString &folder, const std::function<void(QStringView name)> &take,
                  int limit)
{
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    // The names are read whole before any is handed on: which are kept is known only at the
    // end of the listing.
    const int fd = dirfd(dir);
    ListedNames names;
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        const size_t length = strlen(name);
        if (name[0] != '.' && endsWithWav(name, length) && isRegularFile(fd, *entry))
            names.add(name, length);
    }
    closedir(dir);

    const std::size_t kept = std::size_t(std::max(limit, 0));
    if (names.size() <= kept) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (const std::optional<QStringView> text = names.text(i))
                take(*text);
        return 0;
    }
    std::vector<ListedNames::Stamped> stamped = names.stamped();
    const int leftOut = int(stamped.size() - std::min(stamped.size(), kept));
    keepNewest(stamped, kept);
    for (const ListedNames::Stamped &s : stamped)
        take(*names.text(s.index));
    return leftOut;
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
