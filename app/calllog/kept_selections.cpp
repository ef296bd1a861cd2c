#include "app/calllog/kept_selections.h"

#include "app/calllog/call_file_name.h"
#include "platform/files/regular_file.h"

#include <QFile>
#include <QHashFunctions>
#include <QList>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

using files::SystemDone;
using files::SystemError;
using files::SystemResult;

namespace {

// How much of a call file its content hash reads: the header and the first moments of sound,
// which two different calls do not share.
constexpr qsizetype HashedBytes = 4096;

// One name of the hidden folder, cut into what it says.
struct KeptName
{
    KeptCallKey key;
    KeptSelection selection;
    quint64 generation = 0;
};

QString keptName(KeptCallKey key, const KeptSelection &selection, quint64 generation)
{
    return QStringLiteral("%1_%2_%3_%4_%5_%6")
        .arg(key.stamp, 12, 10, QChar(u'0'))
        .arg(key.lengthMs)
        .arg(selection.contentHash, 16, 16, QChar(u'0'))
        .arg(generation)
        .arg(selection.start)
        .arg(selection.end);
}

std::optional<KeptName> parseKeptName(QStringView name)
{
    const QList<QStringView> parts = name.split(u'_');
    if (parts.size() != 6 || parts[0].size() != 12)
        return std::nullopt;
    bool ok[6] = {};
    KeptName kept;
    kept.key.stamp = parts[0].toLongLong(&ok[0]);
    kept.key.lengthMs = parts[1].toInt(&ok[1]);
    kept.selection.contentHash = parts[2].toULongLong(&ok[2], 16);
    kept.generation = parts[3].toULongLong(&ok[3]);
    kept.selection.start = parts[4].toInt(&ok[4]);
    kept.selection.end = parts[5].toInt(&ok[5]);
    for (bool each : ok)
        if (!each)
            return std::nullopt;
    return kept;
}

// Of two names of one call and content, the one that stands: the later generation, and of two
// written at once the greater selection, so that every studio takes the same one.
bool standsOver(const KeptName &a, const KeptName &b)
{
    if (a.generation != b.generation)
        return a.generation > b.generation;
    if (a.selection.start != b.selection.start)
        return a.selection.start > b.selection.start;
    return a.selection.end > b.selection.end;
}

// The hidden folder, opened as a folder and never through a link; made first when `make`.
SystemResult<int> openKeptFolder(const QString &callsFolder, bool make)
{
    const QByteArray path = QFile::encodeName(callsFolder + u'/' + KeptSelections::folderName());
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && make) {
        if (::mkdir(path.constData(), 0750) != 0 && errno != EEXIST)
            return SystemError::last();
        fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
        return SystemError::last();
    return fd;
}

// Every name the folder lists that says a kept selection.
SystemResult<QList<std::pair<QString, KeptName>>> listKeptNames(int folderFd)
{
    const int listFd = ::dup(folderFd);
    if (listFd < 0)
        return SystemError::last();
    DIR *dir = ::fdopendir(listFd);
    if (!dir) {
        const SystemError error = SystemError::last();
        ::close(listFd);
        return error;
    }
    QList<std::pair<QString, KeptName>> names;
    errno = 0;
    while (const dirent *each = ::readdir(dir)) {
        if (each->d_type != DT_REG && each->d_type != DT_UNKNOWN)
            continue;
        QString name = QFile::decodeName(each->d_name);
        if (std::optional<KeptName> kept = parseKeptName(name))
            names.append({std::move(name), *kept});
        errno = 0;
    }
    const SystemError error = SystemError::last();
    ::closedir(dir);
    if (error.code() != 0)
        return error;
    return names;
}

// Closes a descriptor when it goes.
struct FdCloser
{
    int fd;
    ~FdCloser() { ::close(fd); }
};

} // namespace

std::optional<KeptCallKey> KeptCallKey::of(QStringView callFileName)
{
    const CallFileParts parts = parseCallFileParts(callFileName);
    if (!parts.Stamp || !parts.LengthMs)
        return std::nullopt;
    const std::optional<qint64> stamp = stampNumber(*parts.Stamp);
    if (!stamp)
        return std::nullopt;
    return KeptCallKey{*stamp, *parts.LengthMs};
}

std::optional<qint64> KeptCallKey::stampNumber(QStringView stamp)
{
    if (stamp.size() != 12)
        return std::nullopt;
    qint64 number = 0;
    for (const QChar c : stamp) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

size_t qHash(KeptCallKey key, size_t seed)
{
    return qHashMulti(seed, key.stamp, key.lengthMs);
}

SystemResult<quint64> callContentHash(const QString &callFilePath)
{
    const SystemResult<int> fd =
        files::openRegular(QFile::encodeName(callFilePath), O_RDONLY | O_NOFOLLOW);
    if (!fd)
        return fd.error();
    const FdCloser closer{*fd};
    struct stat info = {};
    if (::fstat(*fd, &info) != 0)
        return SystemError::last();
    char bytes[HashedBytes];
    qsizetype got = 0;
    while (got < HashedBytes) {
        const ssize_t n = ::read(*fd, bytes + got, std::size_t(HashedBytes - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return SystemError::last();
        if (n == 0)
            break;
        got += n;
    }
    // FNV-1a over the size and the bytes: enough to tell two calls apart, and the same on
    // every machine.
    quint64 hash = 14695981039346656037ULL;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    };
    for (int shift = 0; shift < 64; shift += 8)
        mix(static_cast<unsigned char>(quint64(info.st_size) >> shift));
    for (qsizetype i = 0; i < got; ++i)
        mix(static_cast<unsigned char>(bytes[i]));
    return hash;
}

KeptSelections::KeptSelections(QString callsFolder) : m_callsFolder(std::move(callsFolder)) {}

SystemResult<KeptSelectionMap> KeptSelections::load() const
{
    const SystemResult<int> fd = openKeptFolder(m_callsFolder, false);
    if (!fd)
        return fd.error().code() == ENOENT ? SystemResult<KeptSelectionMap>(KeptSelectionMap())
                                           : SystemResult<KeptSelectionMap>(fd.error());
    const FdCloser closer{*fd};
    const auto names = listKeptNames(*fd);
    if (!names)
        return names.error();
    // Of several names of one call and content (a write under way, or one that was cut off
    // before it removed the older name), the one that stands.
    QHash<std::pair<KeptCallKey, quint64>, KeptName> standing;
    for (const auto &[name, kept] : *names) {
        const std::pair<KeptCallKey, quint64> at{kept.key, kept.selection.contentHash};
        const auto found = standing.find(at);
        if (found == standing.end())
            standing.insert(at, kept);
        else if (standsOver(kept, *found))
            *found = kept;
    }
    KeptSelectionMap map;
    map.reserve(standing.size());
    for (const KeptName &kept : std::as_const(standing))
        map.insert(kept.key, kept.selection);
    return map;
}

SystemDone KeptSelections::keep(const QString &callFileName, const KeptSelection &selection) const
{
    const std::optional<KeptCallKey> key = KeptCallKey::of(callFileName);
    if (!key)
        return SystemError(EINVAL);
    const SystemResult<int> fd = openKeptFolder(m_callsFolder, true);
    if (!fd)
        return fd.error();
    const FdCloser closer{*fd};
    const auto names = listKeptNames(*fd);
    if (!names)
        return names.error();
    quint64 generation = 0;
    for (const auto &[name, kept] : *names)
        if (kept.key == *key && kept.selection.contentHash == selection.contentHash)
            generation = std::max(generation, kept.generation + 1);
    const KeptName mine{*key, selection, generation};
    const QString name = keptName(*key, selection, generation);
    const int file = ::openat(*fd, QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    // The same name written by another studio at the same moment says the same.
    if (file < 0 && errno != EEXIST)
        return SystemError::last();
    if (file >= 0)
        ::close(file);
    for (const auto &[other, kept] : *names)
        if (kept.key == *key && kept.selection.contentHash == selection.contentHash &&
            other != name && standsOver(mine, kept) &&
            ::unlinkat(*fd, QFile::encodeName(other).constData(), 0) != 0 && errno != ENOENT)
            return SystemError::last();
    return {};
}

SystemDone KeptSelections::remove(const QString &callFileName) const
{
    const std::optional<KeptCallKey> key = KeptCallKey::of(callFileName);
    if (!key)
        return {};
    const SystemResult<int> fd = openKeptFolder(m_callsFolder, false);
    if (!fd)
        return fd.error().code() == ENOENT ? SystemDone() : SystemDone(fd.error());
    const FdCloser closer{*fd};
    const auto names = listKeptNames(*fd);
    if (!names)
        return names.error();
    for (const auto &[name, kept] : *names)
        if (kept.key == *key && ::unlinkat(*fd, QFile::encodeName(name).constData(), 0) != 0 &&
            errno != ENOENT)
            return SystemError::last();
    return {};
}
