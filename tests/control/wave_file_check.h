#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Reading back WAVE files in tests: the raw bytes, and what libsndfile, an independent
// reader, makes of them.
QByteArray fileBytes(const QString &path);
std::uint32_t word32(const QByteArray &bytes, int offset);
std::uint16_t word16(const QByteArray &bytes, int offset);

struct SndFileView
{
    bool opened = false;
    QString error;
    std::int64_t frames = 0;
    int sampleRate = 0;
    int channels = 0;
    int format = 0; // SF_FORMAT_* major | subtype
};
SndFileView sndFileView(const QString &path);

// The bytes of the generated signal the simulated driver delivers, from byte `first` on.
QByteArray signalBytes(std::uint64_t first, std::size_t count);
