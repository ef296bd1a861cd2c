#pragma once

#include "control/tapevine_ctrl.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <cstdint>

// The PCM format of a recording put straight into the properties, with the figures it implies,
// and the buffer size.
inline void setPcmFormat(CTapevineCtrl::Properties &p, std::int32_t rate, std::int16_t bits,
                         std::int16_t channels, std::int32_t bufferBytes)
{
    p.Format = 1;
    p.SamplesPerSec = rate;
    p.BitsPerSample = bits;
    p.Channels = channels;
    p.BlockAlign = std::int16_t(bits / 8 * channels);
    p.AvgBytesPerSec = rate * p.BlockAlign;
    p.BufferSize = bufferBytes;
}

// The buffer size the program puts into the recorder for a rate: four bytes for every sample a
// second.
constexpr std::int32_t programBufferSize(std::int32_t rate)
{
    return 4 * rate;
}

// The 44-byte header of a completed recording in the format of p holding `dataBytes` sample
// bytes, written out field by field.
inline QByteArray completedWaveHeader(const CTapevineCtrl::Properties &p, std::uint32_t dataBytes)
{
    char h[44];
    const auto fourCC = [&h](int at, const char *id) { std::copy(id, id + 4, h + at); };
    fourCC(0, "RIFF");
    qToLittleEndian<std::uint32_t>(36 + dataBytes + (dataBytes & 1), h + 4);
    fourCC(8, "WAVE");
    fourCC(12, "fmt ");
    qToLittleEndian<std::uint32_t>(16, h + 16);
    qToLittleEndian<std::int16_t>(p.Format, h + 20);
    qToLittleEndian<std::int16_t>(p.Channels, h + 22);
    qToLittleEndian<std::int32_t>(p.SamplesPerSec, h + 24);
    qToLittleEndian<std::int32_t>(p.AvgBytesPerSec, h + 28);
    qToLittleEndian<std::int16_t>(p.BlockAlign, h + 32);
    qToLittleEndian<std::int16_t>(p.BitsPerSample, h + 34);
    fourCC(36, "data");
    qToLittleEndian<std::uint32_t>(dataBytes, h + 40);
    return QByteArray(h, sizeof h);
}
