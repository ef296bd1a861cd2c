#include "tests/control/wave_file_check.h"

#include "platform/wavein/simulated_wave_in.h"

#include <QFile>

#include <sndfile.h>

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

SndFileView sndFileView(const QString &path)
{
    SndFileView view;
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        view.error = QString::fromUtf8(sf_strerror(nullptr));
        return view;
    }
    view.opened = true;
    view.frames = info.frames;
    view.sampleRate = info.samplerate;
    view.channels = info.channels;
    view.format = info.format;
    sf_close(file);
    return view;
}

QByteArray signalBytes(std::uint64_t first, std::size_t count)
{
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    wavein::SimulatedDriver::fillSignal(bytes.data(), first, count);
    return bytes;
}
