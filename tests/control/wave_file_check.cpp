#include "tests/control/wave_file_check.h"

#include "platform/wavein/simulated_wave_in.h"

#include <QFile>

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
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
    return std::uint16_t(std::uint8_t(bytes.at(offset)) | std::uint8_t(bytes.at(offset + 1)) << 8);
}

QByteArray signalBytes(std::uint64_t first, std::size_t count)
{
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    wavein::SimulatedDriver::fillSignal(bytes.data(), first, count);
    return bytes;
}
