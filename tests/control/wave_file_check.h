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
