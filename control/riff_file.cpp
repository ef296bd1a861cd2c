#include "control/riff_file.h"

#include "control/debug_line.h"
#include "platform/files/regular_file.h"
#include "platform/wave/pcm_wave.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The size of the writer's buffer; a write that fills it by itself goes to the file directly.
constexpr std::size_t BufferCapacity = 8192;

// The smallest page of the file system's cache: a write that stays within one is never split.
// The writer keeps a copy of what it wrote there.
constexpr std::uint64_t HeaderPageBytes = 4096;

// Disk space is reserved this far ahead of the samples. The writes then land in room the file
// already holds, which costs the file system far less than finding room for each write as it
// comes, and a long call is laid out in large pieces. The reservation does not change the
// file's length, so a reader, or a recording cut off by a kill, sees only what was written.
constexpr std::uint64_t ReserveBytes = 4 << 20;

bool readFully(int fd, std::uint64_t offset, char *out, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::pread(fd, out, count, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        offset += std::uint64_t(n);
        count -= std::size_t(n);
    }
    return true;
}

// Opens a regular file and nothing else. A link at the name is not followed when writing, so
// a recording never lands in whatever file the link points at; the open does not wait, so a
// named pipe at the name cannot hold up the caller. A new file is for its owner and the
// owner's group to read, since calls are private; a file that is replaced keeps its mode.
// The descriptor, or -1 with the reason.
int openRegularFile(const QByteArray &path, bool writing, int createFlags, int *error)
{
    errno = 0;
    const int fd = files::openRegularFile(
        path, (writing ? O_WRONLY | O_NOFOLLOW : O_RDONLY) | createFlags, 0640);
    // What stands at the name but is not a regular file fails without a reason of the system's.
    *error = fd >= 0 ? 0 : errno != 0 ? errno : EINVAL;
    return fd;
}

// Opens the file, making it only where nothing stands at the name, so the writer knows whether
// the file is its own: the descriptor and whether it was made here, or -1 with the reason.
int openOrMake(const QByteArray &path, bool writing, bool create, bool *made, int *error)
{
    *made = false;
    if (create) {
        const int fd = openRegularFile(path, true, O_CREAT | O_EXCL, error);
        if (fd >= 0 || *error != EEXIST) {
            *made = fd >= 0;
            return fd;
        }
    }
    return openRegularFile(path, writing, 0, error);
}

// Whether a file opened for creating has anything to cut back. Truncating a file that is
// already empty changes nothing in it, yet ext4 takes it for a file being replaced and writes
// the whole of it back at close, a burst of disk work the next recording then competes with.
// A file that cannot be looked at is taken to hold something.
bool holdsBytes(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) != 0 || st.st_size != 0;
}

} // namespace

CRiffFile::~CRiffFile()
{
    // Closed without ascending: the size fields keep what the file holds now.
    closeFile();
}

bool CRiffFile::Open(const QString &fileName, unsigned flags, std::uint32_t formType)
{
    const unsigned mode = flags & 3u;
    // Read/write access is not a mode this class works in; refused before the file is touched,
    // so a failing open truncates nothing.
    if (isOpen() || mode > modeWrite) {
        m_openError = isOpen() ? EBUSY : EINVAL;
        return false;
    }
    m_writeError = 0;
    const bool writing = mode == modeWrite;
    const bool create = writing && (flags & modeCreate);

    m_path = QFile::encodeName(fileName);
    const int fd = openOrMake(m_path, writing, create, &m_madeHere, &m_openError);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_writing = writing;
    m_committed = 0;
    m_buffer.clear();
    m_buffer.reserve(BufferCapacity);
    m_full = false;
    m_riffChunk = Chunk{};
    m_subChunk = Chunk{};
    m_head.clear();
    m_reservedEnd = 0;
    m_reserving = writing;
    m_reservedAny = false;

    // The lock is taken before truncating, so a file another writer holds is left as it is.
    if ((writing || (flags & shareExclusive)) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        failOpen(errno);
        return false;
    }
    if (create && holdsBytes(fd) && ::ftruncate(fd, 0) != 0) {
        failOpen(errno);
        return false;
    }

    if (writing) {
        char header[12];
        qToLittleEndian<std::uint32_t>(fourCC("RIFF"), header);
        qToLittleEndian<std::uint32_t>(0, header + 4);
        qToLittleEndian<std::uint32_t>(formType, header + 8);
        if (!writeThrough(header, sizeof header)) {
            failOpen(m_writeError != 0 ? m_writeError : EIO);
            return false;
        }
        m_riffChunk = Chunk{fourCC("RIFF"), 0, formType, 8, true};
        return true;
    }

    // Find the first RIFF chunk of the form type at the top level of the file.
    std::uint64_t pos = 0;
    char header[12];
    while (readFully(m_fd, pos, header, sizeof header)) {
        const std::uint32_t id = qFromLittleEndian<std::uint32_t>(header);
        const std::uint32_t size = qFromLittleEndian<std::uint32_t>(header + 4);
        if (id == fourCC("RIFF") && qFromLittleEndian<std::uint32_t>(header + 8) == formType) {
            // Positioned inside the RIFF chunk, behind its form type, for Read as for FindChunk.
            if (::lseek(m_fd, off_t(pos + 12), SEEK_SET) < 0)
                break;
            m_riffChunk = Chunk{id, size, formType, pos + 8, false};
            m_committed = pos + 12;
            return true;
        }
        pos += 8 + std::uint64_t(size) + pcmwave::padBytes(size);
    }
    failOpen(EINVAL);
    return false;
}

// An open that cannot be completed leaves nothing of its own: the file is closed, and taken
// away again when the open made it.
void CRiffFile::failOpen(int error)
{
    m_openError = error;
    discard();
}

void CRiffFile::discard()
{
    if (!isOpen())
        return;
    if (m_madeHere)
        removeOwnFile();
    closeFile();
}

// Removes the file at the writer's name, provided it is still the one this writer has open: a
// file someone else has put there since is not ours to take away.
void CRiffFile::removeOwnFile()
{
    struct stat own;
    struct stat named;
    if (::fstat(m_fd, &own) != 0 || ::lstat(m_path.constData(), &named) != 0 ||
        own.st_dev != named.st_dev || own.st_ino != named.st_ino)
        return;
    if (::unlink(m_path.constData()) != 0)
        qCWarning(lcRiff).nospace() << "The WAVE file " << m_path
                                    << " made for a recording that did not start could not be "
                                       "removed: "
                                    << std::strerror(errno);
}

bool CRiffFile::CreateChunk(std::uint32_t chunkId, std::uint32_t sizeHint)
{
    if (!isOpen() || !m_writing || !flushBuffer())
        return false;
    if (position() + 8 > m_sizeLimit)
        return false;
    char header[8];
    qToLittleEndian<std::uint32_t>(chunkId, header);
    qToLittleEndian<std::uint32_t>(sizeHint, header + 4);
    if (!writeThrough(header, sizeof header))
        return false;
    m_subChunk = Chunk{chunkId, sizeHint, 0, position(), true};
    return true;
}

std::int32_t CRiffFile::Write(const void *data, std::int32_t count)
{
    // A full file takes nothing more, however short.
    if (!isOpen() || !m_writing || m_full || count < 0 || (!data && count > 0))
        return -1;
    if (count == 0)
        return 0;

    // Room is kept for the pad byte an odd chunk will need when it is ascended.
    const std::uint64_t end = position() + std::uint64_t(count);
    const std::uint64_t pad =
        m_subChunk.created ? pcmwave::padBytes(end - m_subChunk.dataOffset) : 0;
    if (end + pad > m_sizeLimit) {
        debugLine(lcRiff, "The WAVE file is full; further samples are not written.\n");
        m_full = true;
        noteWriteError(EFBIG);
        return -1;
    }

    // A block as large as the buffer is written whole, behind what the buffer holds, rather
    // than copied through it in pieces.
    const auto *bytes = static_cast<const char *>(data);
    const bool direct = std::size_t(count) >= BufferCapacity;
    if (direct || m_buffer.size() + std::size_t(count) > BufferCapacity) {
        if (!flushBuffer())
            return -1;
        if (direct) {
            const std::size_t kept = writeSamples(bytes, std::size_t(count));
            return kept > 0 ? std::int32_t(kept) : -1;
        }
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + count);
    return count;
}

int CRiffFile::Ascend()
{
    if (!isOpen())
        return 1;
    if (m_writing)
        return ascendOutOf(m_subChunk);
    const std::uint64_t end =
        m_subChunk.dataOffset + m_subChunk.size + pcmwave::padBytes(m_subChunk.size);
    if (::lseek(m_fd, off_t(end), SEEK_SET) < 0)
        return 1;
    m_committed = end;
    return 0;
}

void CRiffFile::Close()
{
    if (!isOpen())
        return;
    if (m_writing)
        ascendOutOf(m_riffChunk);
    closeFile();
}

bool CRiffFile::updateSizes()
{
    if (!isOpen() || !m_writing || !m_subChunk.created || !m_riffChunk.created)
        return false;
    // A size that counted bytes still in the buffer would, after a kill, point past the end.
    const bool flushed = flushBuffer();
    const std::uint64_t data = (m_committed - m_subChunk.dataOffset) / m_frameSize * m_frameSize;
    const std::uint64_t riff = m_subChunk.dataOffset + data - m_riffChunk.dataOffset;
    // The remembered sizes are what the fields hold, so completing the chunks later rewrites
    // exactly the fields that differ from their final values.
    if (data == m_subChunk.size && riff == m_riffChunk.size)
        return flushed;
    if (m_subChunk.dataOffset <= m_head.size()) {
        if (!writeSizes(std::uint32_t(riff), std::uint32_t(data)))
            return false;
        m_subChunk.size = std::uint32_t(data);
        m_riffChunk.size = std::uint32_t(riff);
        return flushed;
    }
    if (data != m_subChunk.size) {
        if (!patchSize(m_subChunk, std::uint32_t(data)))
            return false;
        m_subChunk.size = std::uint32_t(data);
    }
    if (riff != m_riffChunk.size) {
        if (!patchSize(m_riffChunk, std::uint32_t(riff)))
            return false;
        m_riffChunk.size = std::uint32_t(riff);
    }
    return flushed;
}

std::int32_t CRiffFile::Read(void *buffer, std::int32_t count)
{
    if (!isOpen() || m_writing || count < 0 || (!buffer && count > 0))
        return -1;
    auto *out = static_cast<char *>(buffer);
    std::int32_t total = 0;
    while (total < count) {
        const ssize_t n = ::read(m_fd, out + total, std::size_t(count - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        total += std::int32_t(n);
    }
    m_committed += std::uint64_t(total);
    return total;
}

std::uint32_t CRiffFile::FindChunk(std::uint32_t chunkId)
{
    if (!isOpen() || m_writing)
        return 0;
    const std::uint64_t riffEnd = m_riffChunk.dataOffset + m_riffChunk.size;
    std::uint64_t pos = m_committed;
    char header[8];
    while (pos + 8 <= riffEnd && readFully(m_fd, pos, header, sizeof header)) {
        const std::uint32_t id = qFromLittleEndian<std::uint32_t>(header);
        const std::uint32_t size = qFromLittleEndian<std::uint32_t>(header + 4);
        if (id == chunkId) {
            if (::lseek(m_fd, off_t(pos + 8), SEEK_SET) < 0)
                return 0;
            m_subChunk = Chunk{id, size, 0, pos + 8, false};
            m_committed = pos + 8;
            return size;
        }
        pos += 8 + std::uint64_t(size) + pcmwave::padBytes(size);
    }
    return 0;
}

bool CRiffFile::Flush()
{
    if (!isOpen())
        return false;
    return !m_writing || flushBuffer();
}

// Hands bytes to the file at its end; the count that reached it, all of them unless the disk
// refused the rest.
std::size_t CRiffFile::writeAtEnd(const void *data, std::size_t count)
{
    const auto *bytes = static_cast<const char *>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            noteWriteError(errno);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    // What lands in the first page is kept, for the size updates.
    if (m_committed < HeaderPageBytes)
        m_head.insert(m_head.end(), bytes,
                      bytes + std::min<std::uint64_t>(done, HeaderPageBytes - m_committed));
    return done;
}

void CRiffFile::noteWriteError(int error)
{
    if (m_writeError == 0)
        m_writeError = error;
}

// Takes the file back to `end` after a write that did not go through, so it ends where its
// sizes will say.
bool CRiffFile::cutBackTo(std::uint64_t end)
{
    if (::ftruncate(m_fd, off_t(end)) != 0)
        return false;
    ::lseek(m_fd, off_t(end), SEEK_SET);
    m_committed = end;
    m_head.resize(std::min<std::size_t>(m_head.size(), end));
    return true;
}

// Headers go to the file whole or not at all.
bool CRiffFile::writeThrough(const void *data, std::size_t count)
{
    const std::size_t done = writeAtEnd(data, count);
    if (done == count) {
        m_committed += count;
        return true;
    }
    if (done > 0)
        cutBackTo(m_committed);
    return false;
}

// Sample data that the disk takes only in part keeps the whole frames that reached it,
// counted from the start of the chunk's data; the bytes of a frame cut short are taken back.
// The count kept.
std::size_t CRiffFile::writeSamples(const void *data, std::size_t count)
{
    reserveFor(count);
    const std::uint64_t begin = m_committed;
    const std::size_t done = writeAtEnd(data, count);
    const std::uint64_t end = begin + done;
    m_committed = end;
    if (done == count || !m_subChunk.created)
        return done;
    const std::uint64_t start = m_subChunk.dataOffset;
    const std::uint64_t whole = std::max(begin, start + (end - start) / m_frameSize * m_frameSize);
    // When the file cannot be cut back, the frame cut short stays, and the sizes still
    // describe what the file holds.
    if (whole < end && !cutBackTo(whole))
        return done;
    return std::size_t(whole - begin);
}

// Makes sure the disk holds room for count more bytes at the end of the file, reserving the
// next ReserveBytes beyond them when it does not. A file system that cannot reserve, or a disk
// without the room, is not an error: the writes go on as they would without a reservation and
// meet the disk's limits themselves.
void CRiffFile::reserveFor(std::size_t count)
{
    const std::uint64_t end = m_committed + count;
    if (!m_reserving || end <= m_reservedEnd)
        return;
    const std::uint64_t from = std::max(m_committed, m_reservedEnd);
    const std::uint64_t until = std::min(end + ReserveBytes, m_sizeLimit);
    if (until <= from)
        return;
    m_reservedAny = true;
    int result;
    do
        result = ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, off_t(from), off_t(until - from));
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        qCDebug(lcRiff).nospace() << "Disk space is not reserved ahead of the samples: "
                                  << std::strerror(errno);
        m_reserving = false;
        return;
    }
    m_reservedEnd = until;
}

// Gives back the reserved room the samples did not reach; the file's length stays as it is.
void CRiffFile::releaseReserve()
{
    if (!m_reservedAny)
        return;
    m_reservedAny = false;
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || ::ftruncate(m_fd, st.st_size) != 0)
        qCWarning(lcRiff).nospace() << "The disk space reserved for the WAVE file could not "
                                       "be given back: "
                                    << std::strerror(errno);
}

bool CRiffFile::flushBuffer()
{
    if (m_buffer.empty())
        return true;
    const bool ok = writeSamples(m_buffer.data(), m_buffer.size()) == m_buffer.size();
    m_buffer.clear();
    return ok;
}

bool CRiffFile::patchSize(const Chunk &chunk, std::uint32_t size)
{
    char word[4];
    qToLittleEndian<std::uint32_t>(size, word);
    return writeInPlace(word, sizeof word, chunk.dataOffset - 4);
}

// Both size fields in one write, for a chunk whose header ends in the file's first page, as a
// WAVE file's data chunk does: this runs after every buffer, and the file system charges about
// as much for a write of eight bytes as for one of a few kilobytes. The bytes between the
// fields are written as the file holds them; within one page the write is never split, so the
// file keeps either both old sizes or both new ones.
bool CRiffFile::writeSizes(std::uint32_t riffSize, std::uint32_t dataSize)
{
    const std::uint64_t first = m_riffChunk.dataOffset - 4;
    const std::size_t count = std::size_t(m_subChunk.dataOffset - first);
    char span[HeaderPageBytes];
    std::memcpy(span, m_head.data() + first, count);
    qToLittleEndian<std::uint32_t>(riffSize, span);
    qToLittleEndian<std::uint32_t>(dataSize, span + count - 4);
    return writeInPlace(span, count, first);
}

// Rewrites bytes the file already holds.
bool CRiffFile::writeInPlace(const char *bytes, std::size_t count, std::uint64_t at)
{
    const ssize_t n = ::pwrite(m_fd, bytes, count, off_t(at));
    if (n != ssize_t(count)) {
        qCWarning(lcRiff).nospace()
            << "The sizes in the header of the WAVE file could not be written: "
            << (n < 0 ? std::strerror(errno) : "the write was cut short");
        return false;
    }
    if (at < m_head.size())
        std::memcpy(m_head.data() + at, bytes, std::min<std::size_t>(count, m_head.size() - at));
    return true;
}

// Completes a chunk this writer created: its size becomes the length written since its header,
// and an odd length gets a zero pad byte that the size does not count.
int CRiffFile::ascendOutOf(Chunk &chunk)
{
    if (!chunk.created)
        return 1;
    flushBuffer();
    std::uint64_t length = position() - chunk.dataOffset;
    // Samples end on a whole frame: the bytes of a frame the recording stopped inside are not
    // a sample anyone can play, and a reader would take the next frame from them.
    const bool samples = &chunk == &m_subChunk && chunk.id == fourCC("data");
    if (samples && length % m_frameSize != 0 &&
        cutBackTo(chunk.dataOffset + length / m_frameSize * m_frameSize))
        length = length / m_frameSize * m_frameSize;
    if (pcmwave::padBytes(length) != 0) {
        const char zero = 0;
        if (!writeThrough(&zero, 1)) {
            // No room for the pad: the chunk gives up its last byte instead, and a sample
            // chunk its last frame, so that it ends even and on a whole frame.
            const std::uint64_t frame = &chunk == &m_subChunk ? m_frameSize : 1;
            const std::uint64_t step = frame % 2 == 0 ? frame : 2 * frame;
            const std::uint64_t kept = (length - 1) / step * step;
            if (!cutBackTo(chunk.dataOffset + kept))
                return 1;
            length = kept;
        }
    }
    if (length != chunk.size && !patchSize(chunk, std::uint32_t(length)))
        return 1;
    chunk.size = std::uint32_t(length);
    chunk.created = false;
    return 0;
}

void CRiffFile::closeFile()
{
    if (!isOpen())
        return;
    if (m_writing) {
        flushBuffer();
        releaseReserve();
    }
    ::close(m_fd);
    m_fd = -1;
    m_writing = false;
    m_madeHere = false;
    m_buffer.clear();
}
