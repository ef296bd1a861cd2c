/*
 * Supplies the WAVE tests with raw file contents, little-endian numbers taken from them, generated
 * samples and format records, through free functions that share no state.
 */
#include "tests/control/wave_file_check.h"

#include "platform/wavein/simulated_wave_in.h"

#include <QFile>
#include <QtEndian>

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened looks like an empty one to the caller.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

std::uint32_t word32(const QByteArray &bytes, int offset)
{
    return std::uint32_t(word16(bytes, offset)) | std::uint32_t(word16(bytes, offset + 2)) << 16;
}

std::uint16_t word16(const QByteArray &bytes, int offset)
{
    // The casts to unsigned bytes come first because char may be signed: 0xFF would become -1 and
    // set all the upper bits of the result.
    return std::uint16_t(std::uint8_t(bytes.at(offset)) | std::uint8_t(bytes.at(offset + 1)) << 8);
}

QByteArray signalBytes(std::uint64_t first, std::size_t count)
{
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    wavein::SimulatedDriver::fillSignal(bytes.data(), first, count);
    return bytes;
}

QByteArray pcmFormatRecord(std::uint16_t frameBytes)
{
    const std::uint16_t channels = frameBytes == 4 ? 2 : 1;
    const std::uint16_t bits = frameBytes == 1 ? 8 : 16;
    char record[16];
    qToLittleEndian<std::uint16_t>(1, record);
    qToLittleEndian<std::uint16_t>(channels, record + 2);
    qToLittleEndian<std::uint32_t>(8000, record + 4);
    qToLittleEndian<std::uint32_t>(8000u * frameBytes, record + 8);
    qToLittleEndian<std::uint16_t>(frameBytes, record + 12);
    qToLittleEndian<std::uint16_t>(bits, record + 14);
    return QByteArray(record, sizeof record);
}
