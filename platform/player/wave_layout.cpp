#include "platform/player/wave_layout.h"

#include "platform/wave/pcm_wave.h"
#include "platform/wave/riff_chunks.h"

#include <pulse/sample.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace player {
namespace {

// Format tags of the format record, and of an extensible record's sub-format.
constexpr std::uint16_t TagPcm = pcmwave::FormatPcm;
constexpr std::uint16_t TagFloat = 0x0003;
constexpr std::uint16_t TagALaw = 0x0006;
constexpr std::uint16_t TagMuLaw = 0x0007;
constexpr std::uint16_t TagExtensible = 0xfffe;

// The format record's plain part, and the extensible record that carries its sub-format.
constexpr std::uint32_t PlainFormatBytes = pcmwave::FormatRecordBytes;
// The 16 plain bytes, a 2-byte length and the 22 bytes it counts.
constexpr std::uint32_t ExtensibleFormatBytes = 40;
constexpr std::uint16_t ExtensionBytes = 22;
// What follows the tag in the sub-format identifier of every kind of sample this player plays.
constexpr std::array<unsigned char, 8> SubFormatTail = {0x80, 0x00, 0x00, 0xaa,
                                                        0x00, 0x38, 0x9b, 0x71};

class Reader
{
public:
    Reader(int fd, bool bigEndian) : m_fd(fd), m_bigEndian(bigEndian) {}

    // Reads exactly size bytes at offset; false with the reason when it cannot.
    bool read(std::int64_t offset, void *out, std::size_t size, QString *why) const
    {
        return riff::readAt(m_fd, offset, out, size, why);
    }

    // The bytes 10 00 00 00 give 16 in a RIFF file and 0x10000000 in a RIFX one. They are widened
    // before the shift, since a byte from 0x80 up moved 24 places would not fit an int.
    std::uint32_t word32(const unsigned char *p) const
    {
        return m_bigEndian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                                 std::uint32_t(p[2]) << 8 | p[3]
                           : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 |
                                 std::uint32_t(p[1]) << 8 | p[0];
    }
    std::uint16_t word16(const unsigned char *p) const
    {
        return m_bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    }

private:
    int m_fd;
    bool m_bigEndian;
};

QString hexTag(std::uint16_t tag)
{
    return QStringLiteral("0x%1").arg(tag, 4, 16, QLatin1Char('0'));
}

// The kind of sample a tag names, when this player plays it.
bool encodingOf(std::uint16_t tag, WaveEncoding *encoding)
{
    switch (tag) {
    case TagPcm:
        *encoding = WaveEncoding::Pcm;
        return true;
    case TagFloat:
        *encoding = WaveEncoding::Float;
        return true;
    case TagALaw:
        *encoding = WaveEncoding::ALaw;
        return true;
    case TagMuLaw:
        *encoding = WaveEncoding::MuLaw;
        return true;
    default:
        return false;
    }
}

// Whether samples of `bits` in `bytes` each make sense for the encoding.
bool sampleSizeFits(WaveEncoding encoding, int bits, int bytes)
{
    switch (encoding) {
    case WaveEncoding::Pcm:
        // The caller rounds the bits up to bytes, so this lets through 1 to 32 bits: 20 bits come
        // with 3 bytes and pass, 0 bits with 0 bytes and fail.
        return bytes >= 1 && bytes <= 4 && bits > (bytes - 1) * 8 && bits <= bytes * 8;
    case WaveEncoding::Float:
        return (bytes == 4 || bytes == 8) && bits == bytes * 8;
    case WaveEncoding::ALaw:
    case WaveEncoding::MuLaw:
        return bytes == 1 && bits == 8;
    }
    return false;
}

// Checks a format record of `size` bytes and takes its figures into *layout.
bool readFormat(const Reader &reader, std::int64_t at, std::uint32_t size, WaveLayout *layout,
                QString *why)
{
    if (size < PlainFormatBytes) {
        *why = QStringLiteral("has a format record of %1 bytes, fewer than %2")
                   .arg(size)
                   .arg(PlainFormatBytes);
        return false;
    }
    std::array<unsigned char, ExtensibleFormatBytes> f{};
    // A longer record is read only as far as the extensible part goes; a shorter one leaves zeros
    // behind it.
    const std::size_t wanted = std::min<std::size_t>(size, f.size());
    if (!reader.read(at, f.data(), wanted, why))
        return false;

    const std::uint16_t tag = reader.word16(&f[0]);
    const int channels = reader.word16(&f[2]);
    const std::uint32_t rate = reader.word32(&f[4]);
    const int frameBytes = reader.word16(&f[12]);
    int bits = reader.word16(&f[14]);

    std::uint16_t sampleTag = tag;
    if (tag == TagExtensible) {
        // The extension is looked at only when both the record and its own length field cover it.
        // Valid bits are checked against the container but not kept: 24 valid bits in a 32-bit one
        // play as 4-byte samples, since they stand at its top.
        const bool whole = size >= ExtensibleFormatBytes && reader.word16(&f[16]) >= ExtensionBytes;
        const int validBits = whole ? reader.word16(&f[18]) : 0;
        // The sub-format identifier: the sample's tag, then what every identifier of a plain
        // kind of sample has after it.
        if (!whole || validBits == 0 || validBits > bits || reader.word32(&f[24]) > 0xffff ||
            reader.word16(&f[28]) != 0x0000 || reader.word16(&f[30]) != 0x0010 ||
            !std::equal(SubFormatTail.begin(), SubFormatTail.end(), &f[32])) {
            *why = QStringLiteral("has an extensible format record (%1) whose sub-format this "
                                  "player does not play")
                       .arg(hexTag(tag));
            return false;
        }
        // The check above held the value to 16 bits, so nothing is cut off. A sub-format that is
        // itself TagExtensible is refused by encodingOf().
        sampleTag = std::uint16_t(reader.word32(&f[24]));
    }
    WaveEncoding encoding{};
    if (!encodingOf(sampleTag, &encoding)) {
        *why = QStringLiteral("is coded as format %1, which this player does not play")
                   .arg(hexTag(sampleTag));
        return false;
    }
    if (channels == 0) {
        *why = QStringLiteral("has no channels");
        return false;
    }
    if (channels > int(PA_CHANNELS_MAX)) {
        *why = QStringLiteral("has %1 channels; at most %2 can be played")
                   .arg(channels)
                   .arg(PA_CHANNELS_MAX);
        return false;
    }
    if (rate == 0) {
        *why = QStringLiteral("has no sample rate");
        return false;
    }
    // Compared as unsigned, before the cast to int below, so a rate from 2^31 up is refused here
    // rather than turning negative.
    if (rate > PA_RATE_MAX) {
        *why = QStringLiteral("has %1 samples a second; at most %2 can be played")
                   .arg(rate)
                   .arg(PA_RATE_MAX);
        return false;
    }
    // A frame is one sample of each channel, so its size gives the bytes of a sample.
    const int sampleBytes = (bits + 7) / 8;
    if (!sampleSizeFits(encoding, bits, sampleBytes)) {
        *why = QStringLiteral("has %1-bit samples of a kind this player does not play").arg(bits);
        return false;
    }
    // Stereo of 24 bits must have frames of 6 bytes; a header that says 8 is refused. Both factors
    // are at least 1 here, so an accepted frameBytes is never 0 and readWaveLayout() can divide by
    // it.
    if (frameBytes != channels * sampleBytes) {
        *why = QStringLiteral("has frames of %1 bytes, where %2 channels of %3-bit samples take %4")
                   .arg(frameBytes)
                   .arg(channels)
                   .arg(bits)
                   .arg(channels * sampleBytes);
        return false;
    }
    layout->encoding = encoding;
    layout->channels = channels;
    layout->rate = int(rate);
    layout->sampleBytes = sampleBytes;
    layout->frameBytes = frameBytes;
    return true;
}

} // namespace

bool readWaveLayout(int fd, WaveLayout *layout, QString *why)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *why =
            QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const std::int64_t fileSize = st.st_size;
    std::array<unsigned char, 12> head{};
    if (fileSize >= std::int64_t(head.size()) &&
        !Reader(fd, false).read(0, head.data(), head.size(), why))
        return false;
    if ((std::memcmp(head.data(), "RIFF", 4) != 0 && std::memcmp(head.data(), "RIFX", 4) != 0) ||
        std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
        *why = QStringLiteral("is not a WAVE file");
        return false;
    }
    WaveLayout found;
    found.bigEndian = head[3] == 'X';
    const Reader reader(fd, found.bigEndian);

    // The RIFF size is not held against the file: a recording cut off, or a writer that never
    // came back to it, leaves it wrong while every chunk is sound.
    bool haveFormat = false;
    riff::ChunkWalk walk(fd, fileSize, std::int64_t(head.size()), found.bigEndian,
                         MaxChunksBeforeData);
    for (;;) {
        switch (walk.next()) {
        case riff::ChunkWalk::Step::Chunk:
            break;
        case riff::ChunkWalk::Step::End:
            *why = QStringLiteral("has no data chunk");
            return false;
        case riff::ChunkWalk::Step::Failed:
            *why = walk.why();
            return false;
        }
        const riff::Chunk &chunk = walk.chunk();
        if (chunk.is("data")) {
            if (!haveFormat) {
                *why = QStringLiteral("has its sound before its format record");
                return false;
            }
            // The sound may claim more than is there: what is there plays.
            const std::int64_t bytes = std::min<std::int64_t>(chunk.size, chunk.held);
            found.dataOffset = chunk.body();
            found.dataBytes = bytes / found.frameBytes * found.frameBytes;
            *layout = found;
            return true;
        }
        // A second format record is passed over, as decoders do; one the file does not hold
        // whole is refused by the walk, for what it claims.
        if (chunk.is("fmt ") && chunk.whole() && !haveFormat) {
            if (!readFormat(reader, chunk.body(), chunk.size, &found, why))
                return false;
            haveFormat = true;
        }
    }
}

} // namespace player
