#include "app/clip/broadcast_wave.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace clip {
namespace {

// Where the fixed fields lie in the body, and their sizes where they are text.
constexpr std::size_t DescriptionBytes = 256;
constexpr std::size_t OriginatorAt = 256;
constexpr std::size_t OriginatorBytes = 32;
constexpr std::size_t OriginationDateAt = 320;
constexpr std::size_t OriginationTimeAt = 330;
constexpr std::size_t TimeReferenceAt = 338;
constexpr std::size_t VersionAt = 346;
constexpr std::size_t LoudnessAt = 412;

// The text as UTF-8, cut at a whole character to fit `room`: a field shorter than its room
// is ended by the zeros it was filled with.
void putText(QByteArray &body, std::size_t at, std::size_t room, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (std::size_t(bytes.size()) > room) {
        qsizetype end = qsizetype(room);
        // A byte 10xxxxxx continues a character begun before it.
        while (end > 0 && (std::uint8_t(bytes[end]) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    std::memcpy(body.data() + at, bytes.constData(), std::size_t(bytes.size()));
}

constexpr std::uint64_t padded(std::uint64_t bytes)
{
    return bytes + pcmwave::padBytes(bytes);
}

} // namespace

std::int16_t loudnessField(double value)
{
    const double hundredths = std::round(value * 100);
    // -32768 is no figure in the field either; 0x7FFF is kept for "not given".
    if (!std::isfinite(hundredths) || hundredths < -32767 || hundredths >= LoudnessNotGiven)
        return LoudnessNotGiven;
    return std::int16_t(hundredths);
}

QByteArray bextBody(const BroadcastFacts &facts)
{
    QByteArray body(qsizetype(BextFixedBytes), '\0');
    putText(body, 0, DescriptionBytes, facts.description);
    putText(body, OriginatorAt, OriginatorBytes, Originator);
    if (facts.origination.isValid()) {
        putText(body, OriginationDateAt, 10,
                facts.origination.date().toString(QStringLiteral("yyyy-MM-dd")));
        putText(body, OriginationTimeAt, 8,
                facts.origination.time().toString(QStringLiteral("hh:mm:ss")));
    }
    // Low 32 bits first, then the high ones: the little-endian 64-bit count.
    qToLittleEndian<std::uint64_t>(facts.timeReference, body.data() + TimeReferenceAt);
    qToLittleEndian<std::uint16_t>(BextVersion, body.data() + VersionAt);
    const auto loudness = [&](int field, double BroadcastLoudness::*figure) {
        const std::int16_t value =
            facts.loudness ? loudnessField((*facts.loudness).*figure) : LoudnessNotGiven;
        qToLittleEndian<std::int16_t>(value, body.data() + LoudnessAt + 2 * field);
    };
    loudness(0, &BroadcastLoudness::integratedLufs);
    loudness(1, &BroadcastLoudness::rangeLu);
    loudness(2, &BroadcastLoudness::truePeakDbtp);
    loudness(3, &BroadcastLoudness::maxMomentaryLufs);
    loudness(4, &BroadcastLoudness::maxShortTermLufs);
    body.append(facts.codingHistory);
    return body;
}

std::uint64_t broadcastRiffSize(std::uint64_t bextBytes, std::uint64_t dataBytes)
{
    return 4 + 8 + pcmwave::FormatRecordBytes + 8 + padded(bextBytes) + 8 + padded(dataBytes);
}

QByteArray broadcastWaveHeader(const pcmwave::Format &format, std::uint32_t dataBytes,
                               const QByteArray &bext)
{
    const auto word = [](std::uint64_t value) {
        char bytes[4];
        qToLittleEndian<std::uint32_t>(std::uint32_t(value), bytes);
        return QByteArray(bytes, 4);
    };
    char record[pcmwave::FormatRecordBytes];
    pcmwave::writeFormatRecord(format, record);
    QByteArray header = "RIFF" + word(broadcastRiffSize(std::uint64_t(bext.size()), dataBytes)) +
                        "WAVEfmt " + word(pcmwave::FormatRecordBytes) +
                        QByteArray(record, sizeof record) + "bext" +
                        word(std::uint64_t(bext.size())) + bext;
    if (pcmwave::padBytes(std::uint64_t(bext.size())))
        header.append('\0');
    return header + "data" + word(dataBytes);
}

} // namespace clip
