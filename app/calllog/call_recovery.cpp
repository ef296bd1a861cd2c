#include "app/calllog/call_recovery.h"

#include "app/log_categories.h"

#include "app/calllog/call_file_name.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/lease_watch.h"
#include "app/calllog/shared_folder.h"

#include "platform/files/regular_file.h"
#include "platform/wave/pcm_wave.h"
#include "platform/wave/riff_chunks.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t HeaderBytes = pcmwave::HeaderBytes;
// The largest RIFF size a size field holds.
constexpr std::uint64_t MaxRiffSize = 0xFFFFFFFFu;

// What a pread() or pwrite() of `wanted` bytes that gave `got` comes to: a transfer cut short
// has no errno of its own, and counts as the file ending under it.
files::SystemDone whole(ssize_t got, std::size_t wanted)
{
    if (got < 0)
        return files::SystemError::last();
    if (got != ssize_t(wanted))
        return files::SystemError(ENODATA);
    return {};
}

files::SystemDone writeWord(int fd, std::uint32_t value, off_t at)
{
    char word[4];
    qToLittleEndian<std::uint32_t>(value, word);
    return whole(::pwrite(fd, word, sizeof word, at), sizeof word);
}

// What a call file's sizes should say, given its header and its length.
struct Repair
{
    std::uint32_t data = 0;
    std::uint32_t riff = 0;
    bool padNeeded = false; // odd data ends the file: a zero byte goes behind it
    std::uint32_t bytesPerSecond = 0;
};

// The repair a file needs, or none, given the header it has, where what may be audio ends
// (audioEnd, see audioEnd()) and the file's length: its sizes must say less than the whole
// frames up to audioEnd. Sizes that say more are left alone; so is a partial frame at the end,
// which no size may claim.
bool repairFor(const pcmwave::Header &h, std::uint64_t audioEnd, std::uint64_t fileLength,
               Repair *out)
{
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
    const std::uint64_t room = std::min(audioEnd - HeaderBytes, MaxRiffSize - 36 - 1);
    std::uint64_t data = room / blockAlign * blockAlign;
    // Odd data right against what follows it has no byte for its pad, and the pad may not be
    // written over that: the last frame gives way, and its first byte serves as the pad.
    if (pcmwave::padBytes(data) && HeaderBytes + data == audioEnd && audioEnd < fileLength)
        data -= blockAlign;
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
void logFailure(const char *what, const QString &path, files::SystemError error)
{
    qCWarning(lcRecovery).noquote()
        << QStringLiteral("Cannot %1 \"%2\": %3")
               .arg(QLatin1String(what), QFileInfo(path).fileName(), error.reason());
}

// Whether the bytes from `at` begin a chunk: one of the known names, or any chunk name with a
// size that the file holds whole. Either is a tagger's or an editor's chunk behind the audio,
// which no data size may swallow. Audio the recorder wrote after its last size update is none.
bool chunkAt(int fd, std::uint64_t at, std::uint64_t fileLength, const QString &path)
{
    char head[8];
    if (at + 4 > fileLength)
        return false;
    const std::uint64_t wanted = std::min<std::uint64_t>(sizeof head, fileLength - at);
    const ssize_t got = ::pread(fd, head, wanted, off_t(at));
    if (got != ssize_t(wanted)) {
        if (got < 0)
            logFailure("read", path, files::SystemError::last());
        // What cannot be read is not known to be audio either.
        return true;
    }
    // Behind the data, a name that programs give chunks of WAVE files begins a chunk even when
    // the chunk is cut short.
    if (riff::isKnownWaveChunkName(head))
        return true;
    return wanted == sizeof head && riff::isChunkName(head) &&
           at + sizeof head + qFromLittleEndian<std::uint32_t>(head + 4) <= fileLength;
}

// Whether a chunk follows the data that the sizes describe, where a writer that pads odd data
// puts it and where one that does not leaves it.
bool chunkAfterData(int fd, std::uint64_t dataEnd, std::uint64_t fileLength, const QString &path)
{
    return chunkAt(fd, dataEnd, fileLength, path) ||
           ((dataEnd & 1u) && chunkAt(fd, dataEnd + 1, fileLength, path));
}

// An ID3v1 tag: "TAG" and 125 bytes of title, artist and so on, which taggers append to the end
// of a file outside any chunk.
constexpr std::uint64_t Id3v1Bytes = 128;
// A run of zero bytes this long ends no 8-bit recording: 8-bit silence is 0x80 and 0x00 the
// lowest level, which a line clipping at the bottom gives for a few samples, not for a disk
// block. Such a run is the tail that a file system shows of blocks it never wrote. In sound of
// more bits, zeros are silence, the quiet end of a call, and no run of them is told from audio.
constexpr std::uint64_t ZeroRunBytes = 512;

// The length of the run of zero bytes that ends at `end`, no further back than `from`; none
// when the file cannot be read.
std::optional<std::uint64_t> zeroRunBefore(int fd, std::uint64_t from, std::uint64_t end,
                                           const QString &path)
{
    char block[4096];
    std::uint64_t at = end;
    while (at > from) {
        const std::uint64_t n = std::min<std::uint64_t>(sizeof block, at - from);
        if (const files::SystemDone read = whole(::pread(fd, block, n, off_t(at - n)), n); !read) {
            logFailure("read", path, read.error());
            return std::nullopt;
        }
        std::uint64_t zeros = 0;
        while (zeros < n && block[n - 1 - zeros] == 0)
            ++zeros;
        at -= zeros;
        if (zeros < n)
            break;
    }
    return end - at;
}

// Where what may be audio ends, behind the data the sizes describe (dataEnd): the end of the
// file, less a trailing ID3v1 tag and, in 8-bit sound, a trailing run of zero bytes; dataEnd
// itself when a chunk follows the data or the file cannot be read. Only what is recognised for
// certain is held to be no audio: anything else behind the data is what the recorder wrote.
std::uint64_t audioEnd(int fd, const pcmwave::Header &h, std::uint64_t dataEnd,
                       std::uint64_t fileLength, const QString &path)
{
    if (fileLength <= dataEnd)
        return fileLength;
    if (chunkAfterData(fd, dataEnd, fileLength, path))
        return dataEnd;
    std::uint64_t end = fileLength;
    if (end >= dataEnd + Id3v1Bytes) {
        char tag[3];
        if (const files::SystemDone read =
                whole(::pread(fd, tag, sizeof tag, off_t(end - Id3v1Bytes)), sizeof tag);
            !read) {
            logFailure("read", path, read.error());
            return dataEnd;
        }
        if (std::memcmp(tag, "TAG", 3) == 0)
            end -= Id3v1Bytes;
    }
    if (h.format.bitsPerSample == 8) {
        const std::optional<std::uint64_t> zeros = zeroRunBefore(fd, dataEnd, end, path);
        if (!zeros)
            return dataEnd;
        if (*zeros >= ZeroRunBytes)
            end -= *zeros;
    }
    return end;
}

// The header and the length of the file, and whether it is this file's only name: a file with
// another link is some other folder's file too, and writing to it would change that one.
bool readHeader(int fd, char *header, std::uint64_t *length, const QString &path)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        logFailure("look at", path, files::SystemError::last());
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
        logFailure("read", path, files::SystemError::last());
    return got == ssize_t(HeaderBytes);
}

// Whether a name is a call's start name: "»", the twelve digits of the stamp and ".wav", with no
// "µ" and length; the description before the "»" may have been edited since, as a cut-off call's
// can be.
bool isStartName(QStringView name)
{
    const std::optional<QStringView> stamp = startNameStamp(name);
    return stamp && name.endsWith(QLatin1String(".wav")) && stamp->size() == 12 &&
           std::all_of(stamp->begin(), stamp->end(),
                       [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The repair the file open at fd needs, or none: it must have exactly the recorder's header.
bool needsRepair(int fd, const QString &path, char *header, std::uint64_t *length, Repair *out)
{
    pcmwave::Header h;
    if (!readHeader(fd, header, length, path) || !pcmwave::readHeader(header, &h))
        return false;
    const std::uint64_t dataEnd = HeaderBytes + std::uint64_t(h.dataSize);
    return repairFor(h, audioEnd(fd, h, dataEnd, *length, path), *length, out);
}

// The pad byte first, then the data size, then the RIFF size: cut off at any point, the file
// never claims a byte it does not hold.
files::SystemDone applyRepair(int fd, const Repair &r)
{
    if (r.padNeeded) {
        const char zero = 0;
        if (const files::SystemDone padded =
                whole(::pwrite(fd, &zero, 1, off_t(HeaderBytes + r.data)), 1);
            !padded)
            return padded;
    }
    if (const files::SystemDone sized = writeWord(fd, r.data, pcmwave::DataSizeOffset); !sized)
        return sized;
    return writeWord(fd, r.riff, pcmwave::RiffSizeOffset);
}

} // namespace

bool recoverCallFile(const QString &path)
{
    // Opened as the recorder opens its files: a link at the name is not followed, and a named
    // pipe there does not hold up the start.
    const files::SystemResult<int> opened =
        files::openRegular(QFile::encodeName(path), O_RDWR | O_NOFOLLOW);
    if (!opened) {
        // A link at the name (ELOOP), a name gone meanwhile, or something other than a file
        // (EINVAL) is left alone on purpose.
        if (files::noRegularFileThere(opened.error()))
            qCDebug(lcRecovery) << "left" << path << "alone:" << opened.error();
        else
            logFailure("open", path, opened.error());
        return false;
    }
    const int fd = *opened;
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
            const files::SystemDone applied = applyRepair(fd, repair);
            repaired = applied.ok();
            if (!repaired)
                logFailure("repair", path, applied.error());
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

QStringList recoverCallFiles(const QString &callsFolder, int limit)
{
    QStringList repaired;
    const bool shared = isSharedFileSystem(callsFolder);
    // Seen for the first time, every lease still counts as live: only a call without one, or
    // one whose lease names a process of this host that has ended, is known to be cut off.
    LeaseWatch leases(callsFolder);
    // The names the list shows: a large folder is not sorted only to be walked once, and of
    // one larger than the list, the newest, among them every call cut off lately.
    const int leftOut = listCallFiles(
        callsFolder,
        [&](QStringView view) {
            // Only a file still under its start name can have been cut off: any other is
            // another program's or a finished call, and a full folder is not opened file by
            // file at every start.
            if (!isStartName(view))
                return;
            const QString name = view.toString();
            // Over a shared folder another studio may be recording it now, out of reach of
            // the recorder's lock: a call with a live lease is its recorder's to complete.
            if (shared && callBeingRecorded(callsFolder, name, &leases))
                return;
            if (recoverCallFile(callsFolder + u'/' + name))
                repaired << name;
        },
        limit);
    if (leftOut > 0)
        qCInfo(lcRecovery).noquote()
            << QStringLiteral("Looked only at the newest %1 call files of the folder for calls cut "
                              "off; %2 older ones were not looked at")
                   .arg(limit)
                   .arg(leftOut);
    return repaired;
}
