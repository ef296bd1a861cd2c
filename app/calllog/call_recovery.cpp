#include "app/calllog/call_recovery.h"

#include "app/log_categories.h"

#include "app/calllog/call_file_name.h"
#include "app/calllog/lease_watch.h"
#include "app/calllog/shared_folder.h"

#include "platform/files/regular_file.h"
#include "platform/wave/pcm_wave.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t HeaderBytes = pcmwave::HeaderBytes;
// The largest RIFF size a size field holds.
constexpr std::uint64_t MaxRiffSize = 0xFFFFFFFFu;

bool writeWord(int fd, std::uint32_t value, off_t at)
{
    char word[4];
    qToLittleEndian<std::uint32_t>(value, word);
    return ::pwrite(fd, word, sizeof word, at) == ssize_t(sizeof word);
}

// What a call file's sizes should say, given its header and its length.
struct Repair
{
    std::uint32_t data = 0;
    std::uint32_t riff = 0;
    bool padNeeded = false; // odd data ends the file: a zero byte goes behind it
    std::uint32_t bytesPerSecond = 0;
};

// The repair a file needs, or none: it must have exactly the recorder's header, and its sizes
// must say less than it holds. Sizes that say more are left alone; so is a partial frame at the
// end, which no size may claim.
bool repairFor(const char *header, std::uint64_t fileLength, Repair *out)
{
    pcmwave::Header h;
    if (!pcmwave::readHeader(header, &h))
        return false;
    const std::uint16_t blockAlign = h.format.blockAlign;
    if (blockAlign == 0 || h.format.channels == 0)
        return false;
    const std::uint32_t dataSize = h.dataSize;
    const std::uint32_t riffSize = h.riffSize;

    // The recorder writes the pad byte of odd data only when it completes the file, so a RIFF
    // size that counts one marks a finished file, whose last byte is that pad and not audio.
    const std::uint64_t paddedEnd = HeaderBytes + std::uint64_t(dataSize) + 1;
    if ((dataSize & 1u) && riffSize == pcmwave::riffSize(dataSize) && fileLength >= paddedEnd)
        return false;

    // Never more than a RIFF size can describe, pad byte included.
    const std::uint64_t room = std::min(fileLength - HeaderBytes, MaxRiffSize - 36 - 1);
    const std::uint64_t data = room / blockAlign * blockAlign;
    const std::uint64_t pad = pcmwave::padBytes(data);
    const std::uint64_t riff = pcmwave::riffSize(data);
    if (dataSize > data || (dataSize == data && riffSize >= riff))
        return false;

    out->data = std::uint32_t(data);
    out->riff = std::uint32_t(riff);
    // A byte already behind odd data (of a frame cut short) serves as its pad and stays.
    out->padNeeded = pad != 0 && fileLength == HeaderBytes + data;
    out->bytesPerSecond = h.format.avgBytesPerSec;
    return true;
}

// Logs a failed file call on `path` with the system's reason, as "Cannot <what> ...".
void logFailure(const char *what, const QString &path)
{
    qCWarning(lcRecovery).noquote() << QStringLiteral("Cannot %1 \"%2\": %3")
                                           .arg(QLatin1String(what), QFileInfo(path).fileName(),
                                                QString::fromLocal8Bit(std::strerror(errno)));
}

// A chunk name is four printable ASCII characters.
bool chunkNameAt(const char *bytes)
{
    return std::all_of(bytes, bytes + 4, [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// Whether the bytes from `at` begin a chunk that the file holds whole: a tagger's LIST or id3
// chunk behind complete audio, which no data size may swallow. Audio the recorder wrote after
// its last size update is no chunk.
bool chunkAt(int fd, std::uint64_t at, std::uint64_t fileLength, const QString &path)
{
    char head[8];
    if (at + sizeof head > fileLength)
        return false;
    const ssize_t got = ::pread(fd, head, sizeof head, off_t(at));
    if (got != ssize_t(sizeof head)) {
        if (got < 0)
            logFailure("read", path);
        // What cannot be read is not known to be audio either.
        return true;
    }
    return chunkNameAt(head) &&
           at + sizeof head + qFromLittleEndian<std::uint32_t>(head + 4) <= fileLength;
}

// Whether a chunk follows the data that the sizes describe, where a writer that pads odd data
// puts it and where one that does not leaves it.
bool chunkAfterData(int fd, const char *header, std::uint64_t fileLength, const QString &path)
{
    const std::uint64_t end =
        HeaderBytes +
        std::uint64_t(qFromLittleEndian<std::uint32_t>(header + pcmwave::DataSizeOffset));
    return chunkAt(fd, end, fileLength, path) ||
           ((end & 1u) && chunkAt(fd, end + 1, fileLength, path));
}

// The header and the length of the file, and whether it is this file's only name: a file with
// another link is some other folder's file too, and writing to it would change that one.
bool readHeader(int fd, char *header, std::uint64_t *length, const QString &path)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        logFailure("look at", path);
        return false;
    }
    if (std::uint64_t(st.st_size) < HeaderBytes)
        return false;
    if (st.st_nlink > 1) {
        qCInfo(lcRecovery).noquote()
            << QStringLiteral("Left \"%1\" as it is: it has %2 names, and the others would change "
                              "with it")
                   .arg(QFileInfo(path).fileName())
                   .arg(st.st_nlink);
        return false;
    }
    *length = std::uint64_t(st.st_size);
    const ssize_t got = ::pread(fd, header, HeaderBytes, 0);
    if (got < 0)
        logFailure("read", path);
    return got == ssize_t(HeaderBytes);
}

// The repair the file open at fd needs, or none.
bool needsRepair(int fd, const QString &path, char *header, std::uint64_t *length, Repair *out)
{
    return readHeader(fd, header, length, path) && repairFor(header, *length, out) &&
           !chunkAfterData(fd, header, *length, path);
}

// The pad byte first, then the data size, then the RIFF size: cut off at any point, the file
// never claims a byte it does not hold.
bool applyRepair(int fd, const Repair &r)
{
    if (r.padNeeded) {
        const char zero = 0;
        if (::pwrite(fd, &zero, 1, off_t(HeaderBytes + r.data)) != 1)
            return false;
    }
    return writeWord(fd, r.data, pcmwave::DataSizeOffset) &&
           writeWord(fd, r.riff, pcmwave::RiffSizeOffset);
}

} // namespace

bool recoverCallFile(const QString &path)
{
    // Opened as the recorder opens its files: a link at the name is not followed, and a named
    // pipe there does not hold up the start.
    errno = 0;
    const int fd = files::openRegularFile(QFile::encodeName(path), O_RDWR | O_NOFOLLOW);
    if (fd < 0) {
        // A link at the name (ELOOP), a name gone meanwhile, or something other than a file
        // (no error at all) is left alone on purpose.
        if (errno != 0 && errno != ELOOP && errno != ENOENT)
            logFailure("open", path);
        return false;
    }
    char header[HeaderBytes];
    std::uint64_t length = 0;
    Repair repair;
    bool repaired = false;
    // Most files need nothing, and are only read. One that does is locked first, as the
    // recorder locks the file it writes, and looked at again under the lock.
    if (needsRepair(fd, path, header, &length, &repair)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            qCInfo(lcRecovery).noquote() << QStringLiteral("Left \"%1\" for now: %2")
                                                .arg(QFileInfo(path).fileName(),
                                                     QString::fromLocal8Bit(std::strerror(errno)));
        else if (needsRepair(fd, path, header, &length, &repair)) {
            repaired = applyRepair(fd, repair);
            if (!repaired)
                logFailure("repair", path);
        }
    }
    ::close(fd);
    if (repaired) {
        const QString seconds =
            repair.bytesPerSecond > 0
                ? QString::number(double(repair.data) / repair.bytesPerSecond, 'f', 1)
                : QStringLiteral("?");
        qCInfo(lcRecovery).noquote()
            << QStringLiteral("Recovered the cut-off call \"%1\": %2 bytes of audio, %3 s")
                   .arg(QFileInfo(path).fileName())
                   .arg(repair.data)
                   .arg(seconds);
    }
    return repaired;
}

QStringList recoverCallFiles(const QString &callsFolder)
{
    QStringList repaired;
    const bool shared = isSharedFileSystem(callsFolder);
    // Seen for the first time, every lease still counts as live: only a call without one, or
    // one whose lease names a process of this host that has ended, is known to be cut off.
    LeaseWatch leases(callsFolder);
    // In the order the folder gives: a large folder is not sorted only to be walked once.
    QDirIterator it(callsFolder, {QStringLiteral("*.wav")}, QDir::Files | QDir::NoSymLinks);
    while (it.hasNext()) {
        const QString path = it.next();
        // Only a file still under its start name can have been cut off, so a full folder is
        // not opened file by file at every start.
        if (hasFinalName(it.fileName()))
            continue;
        // Over a shared folder another studio may be recording it now, out of reach of the
        // recorder's lock: a call with a live lease is its recorder's to complete.
        if (shared && callBeingRecorded(callsFolder, it.fileName(), &leases))
            continue;
        if (recoverCallFile(path))
            repaired << it.fileName();
    }
    return repaired;
}
