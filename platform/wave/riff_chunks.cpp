/*
 * Steps through the chunks of an open RIFF-like file, reading each one's name and size but not its
 * body. ChunkWalk::next() keeps the current chunk in m_chunk and works out the next place from it,
 * so the calls form one forward pass; a failure leaves its reason in m_why. Reads go through
 * readAt, whose pread leaves the descriptor's own position where it was.
 */
#include "platform/wave/riff_chunks.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <unistd.h>

namespace riff {

// Looks at exactly four bytes and needs no terminator. Bytes from 0x80 up fail whether char is
// signed (negative) or not (above 0x7e).
bool isChunkName(const char *id)
{
    return std::all_of(id, id + 4, [](char c) { return c >= 0x20 && c <= 0x7e; });
}

bool isKnownWaveChunkName(const char *id)
{
    static constexpr const char *Names[] = {"LIST", "id3 ", "ID3 ", "bext", "JUNK", "junk", "PAD ",
                                            "fact", "cue ", "smpl", "inst", "iXML", "axml", "plst",
                                            "DISP", "acid", "cart", "_PMX", "umid", "levl", "chna",
                                            "ds64", "RIFF", "fmt ", "data"};
    return std::any_of(std::begin(Names), std::end(Names),
                       [id](const char *name) { return std::memcmp(id, name, 4) == 0; });
}

bool readAt(int fd, std::int64_t offset, void *out, std::size_t size, QString *why)
{
    auto *to = static_cast<char *>(out);
    // pread may give fewer bytes than asked, so the rest is asked for again; after a failure, out
    // may be partly filled.
    while (size > 0) {
        const ssize_t got = ::pread(fd, to, size, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *why = QStringLiteral("cannot be read: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (got == 0) {
            *why = QStringLiteral("cannot be read: it ended while it was read");
            return false;
        }
        to += got;
        offset += got;
        size -= std::size_t(got);
    }
    return true;
}

ChunkWalk::ChunkWalk(int fd, std::int64_t fileSize, std::int64_t from, bool bigEndian,
                     int maxChunks)
    : m_fd(fd), m_fileSize(fileSize), m_bigEndian(bigEndian), m_maxChunks(maxChunks), m_at(from)
{
}

ChunkWalk::Step ChunkWalk::fail(QString why)
{
    m_why = std::move(why);
    return Step::Failed;
}

// A chunk's whole() is tested on the call after the one that handed it out, so a last chunk cut
// short still reaches the caller, with held below size.
ChunkWalk::Step ChunkWalk::next()
{
    if (m_started) {
        // A chunk is stepped past only when the file holds it: its size cannot then point
        // anywhere but further into the file.
        if (!m_chunk.whole())
            return fail(QStringLiteral("has a \"%1\" chunk at byte %2 that claims %3 bytes; the "
                                       "file holds %4 after it")
                            .arg(m_chunk.name())
                            .arg(m_chunk.at)
                            .arg(m_chunk.size)
                            .arg(m_chunk.held));
        m_at = m_chunk.next();
    }
    m_started = true;
    if (m_count == m_maxChunks)
        return fail(QStringLiteral("has more than %1 chunks").arg(m_maxChunks));
    // Too few bytes left for a header end the walk and are not a failure.
    if (m_at + ChunkHeaderBytes > m_fileSize)
        return Step::End;
    unsigned char header[ChunkHeaderBytes];
    if (!readAt(m_fd, m_at, header, sizeof header, &m_why))
        return Step::Failed;
    std::memcpy(m_chunk.id.data(), header, 4);
    if (!isChunkName(m_chunk.id.data()))
        return fail(QStringLiteral("has no chunk name at byte %1").arg(m_at));
    const unsigned char *p = header + 4;
    // Bytes 00 00 01 00 are 256 big-endian and 65536 little-endian. The casts keep a top byte of
    // 0x80 or more out of int's sign bit.
    m_chunk.size = m_bigEndian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                                     std::uint32_t(p[2]) << 8 | p[3]
                               : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 |
                                     std::uint32_t(p[1]) << 8 | p[0];
    m_chunk.at = m_at;
    m_chunk.held = m_fileSize - m_chunk.body();
    ++m_count;
    return Step::Chunk;
}

} // namespace riff
