#pragma once

#include <cstddef>
#include <cstdint>

// A PCM WAVE file as the recorder writes it and the program repairs it: a 12-byte RIFF header
// of form "WAVE", a "fmt " chunk holding the 16-byte format record and nothing more, then the
// "data" chunk with the samples; 44 bytes before the first sample. All numbers are
// little-endian. The same six figures of the format record are what a capture device is opened
// with.
namespace pcmwave {

constexpr std::uint16_t FormatPcm = 1;

// The format record: format tag, channels, samples a second, average bytes a second, block
// alignment (the bytes of one frame) and bits per sample, in the file's order.
struct Format
{
    std::uint16_t formatTag = FormatPcm;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;

    friend bool operator==(const Format &, const Format &) = default;
};

constexpr std::size_t FormatRecordBytes = 16;
constexpr std::size_t HeaderBytes = 44;

// Where the header's figures lie: the RIFF size, the format record and the data size.
constexpr std::size_t RiffSizeOffset = 4;
constexpr std::size_t FormatOffset = 20;
constexpr std::size_t DataSizeOffset = 40;

// A chunk of odd length is followed by one zero pad byte, which its own size does not count
// and the RIFF size does.
constexpr std::uint64_t padBytes(std::uint64_t chunkBytes)
{
    return chunkBytes & 1u;
}

// The RIFF size of a complete file with dataBytes of samples: everything behind the size
// field, the data chunk's pad byte included.
constexpr std::uint64_t riffSize(std::uint64_t dataBytes)
{
    return HeaderBytes - 8 + dataBytes + padBytes(dataBytes);
}

void writeFormatRecord(const Format &format, char *out);
Format readFormatRecord(const char *record);

// The figures of a header of exactly this layout, with a PCM format record; false for any other
// 44 bytes. The sizes are returned as they stand, whatever they say.
struct Header
{
    Format format;
    std::uint32_t riffSize = 0;
    std::uint32_t dataSize = 0;
};
bool readHeader(const char *bytes, Header *header);

} // namespace pcmwave
