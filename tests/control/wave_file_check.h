#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Reading back WAVE files in tests: the raw bytes (what libsndfile, an independent reader,
// makes of them is readSoundFile in tests/support/sound_server.h).
QByteArray fileBytes(const QString &path);
std::uint32_t word32(const QByteArray &bytes, int offset);
std::uint16_t word16(const QByteArray &bytes, int offset);

// The bytes of the generated signal the simulated driver delivers, from byte `first` on.
QByteArray signalBytes(std::uint64_t first, std::size_t count);

// The 16-byte format record of 8000 Hz PCM of one frame size: 1 is 8-bit mono, 2 16-bit mono,
// 4 16-bit stereo.
QByteArray pcmFormatRecord(std::uint16_t frameBytes);
