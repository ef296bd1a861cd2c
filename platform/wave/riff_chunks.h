#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <cstring>

// The chunks of a RIFF file, read one header at a time: four characters of name and a 32-bit
// size, little-endian (big-endian in a RIFX file), the body behind them and a pad byte behind
// a body of odd length. Every reader of WAVE files walks them here, so that no size in a header
// can send it past the file or round in circles.
namespace riff {

constexpr std::int64_t ChunkHeaderBytes = 8;

// Whether four bytes can be a chunk's name: four printable ASCII characters.
bool isChunkName(const char *id);

// Whether four bytes are the name of a chunk that programs put into WAVE files, the format and
// the samples among them: four given bytes that are no chance run of samples.
bool isKnownWaveChunkName(const char *id);

// One chunk's header, where it lies and how much of the file follows it.
struct Chunk
{
    std::array<char, 4> id{};
    std::uint32_t size = 0; // what its size field says
    std::int64_t at = 0;    // where its header starts
    std::int64_t held = 0;  // the bytes of the file behind its header

    bool is(const char *name) const { return std::memcmp(id.data(), name, 4) == 0; }
    QString name() const { return QString::fromLatin1(id.data(), 4); }
    std::int64_t body() const { return at + ChunkHeaderBytes; }
    // Whether the file holds all the chunk claims.
    bool whole() const { return size <= held; }
    // Where the chunk after it starts.
    std::int64_t next() const { return body() + size + (size & 1u); }
};

// The chunks of the file open at fd, from `from` on, each header checked before it is given.
// The walk steps past a chunk only when the file holds it whole, and gives up after
// maxChunks; reasons are worded to follow the file's name ("has no chunk name at byte 36").
class ChunkWalk
{
public:
    ChunkWalk(int fd, std::int64_t fileSize, std::int64_t from, bool bigEndian, int maxChunks);

    enum class Step {
        Chunk,  // chunk() is the next one
        End,    // the file has no room for another chunk's header
        Failed, // why() says why the walk cannot go on
    };
    Step next();

    const Chunk &chunk() const { return m_chunk; }
    const QString &why() const { return m_why; }

private:
    Step fail(QString why);

    const int m_fd;
    const std::int64_t m_fileSize;
    const bool m_bigEndian;
    const int m_maxChunks;
    std::int64_t m_at;
    int m_count = 0;
    bool m_started = false;
    Chunk m_chunk;
    QString m_why;
};

// Reads exactly size bytes at offset of the file open at fd; false with the reason in *why
// ("cannot be read: ...") when it cannot.
bool readAt(int fd, std::int64_t offset, void *out, std::size_t size, QString *why);

} // namespace riff
