/*
 * Converts a WAVE header's figures between bytes and host integers, field by field at fixed
 * offsets, so neither struct padding nor the host's byte order matters. readHeader checks the
 * layout before it takes the format through readFormatRecord, the counterpart of
 * writeFormatRecord. No length is passed, so the caller provides 16 bytes for a record and 44 for
 * a header.
 */
#include "platform/wave/pcm_wave.h"

#include <QtEndian>

#include <cstring>

namespace pcmwave {
namespace {

bool tagAt(const char *bytes, std::size_t offset, const char (&tag)[5])
{
    return std::memcmp(bytes + offset, tag, 4) == 0;
}

} // namespace

void writeFormatRecord(const Format &f, char *out)
{
    qToLittleEndian<std::uint16_t>(f.formatTag, out);
    qToLittleEndian<std::uint16_t>(f.channels, out + 2);
    qToLittleEndian<std::uint32_t>(f.samplesPerSec, out + 4);
    qToLittleEndian<std::uint32_t>(f.avgBytesPerSec, out + 8);
    qToLittleEndian<std::uint16_t>(f.blockAlign, out + 12);
    qToLittleEndian<std::uint16_t>(f.bitsPerSample, out + 14);
}

Format readFormatRecord(const char *record)
{
    Format f;
    f.formatTag = qFromLittleEndian<std::uint16_t>(record);
    f.channels = qFromLittleEndian<std::uint16_t>(record + 2);
    f.samplesPerSec = qFromLittleEndian<std::uint32_t>(record + 4);
    f.avgBytesPerSec = qFromLittleEndian<std::uint32_t>(record + 8);
    f.blockAlign = qFromLittleEndian<std::uint16_t>(record + 12);
    f.bitsPerSample = qFromLittleEndian<std::uint16_t>(record + 14);
    return f;
}

bool readHeader(const char *bytes, Header *header)
{
    // Only a 16-byte format record puts the data tag at 20 + 16 = 36, which is DataSizeOffset - 4.
    if (!tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "WAVE") || !tagAt(bytes, 12, "fmt ") ||
        qFromLittleEndian<std::uint32_t>(bytes + 16) != FormatRecordBytes ||
        !tagAt(bytes, DataSizeOffset - 4, "data"))
        return false;
    const Format format = readFormatRecord(bytes + FormatOffset);
    if (format.formatTag != FormatPcm)
        return false;
    // Written only after every check has passed, so a refused header leaves *header unchanged.
    header->format = format;
    header->riffSize = qFromLittleEndian<std::uint32_t>(bytes + RiffSizeOffset);
    header->dataSize = qFromLittleEndian<std::uint32_t>(bytes + DataSizeOffset);
    return true;
}

} // namespace pcmwave
