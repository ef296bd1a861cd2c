#pragma once

// WAVE files made by the player's tests: well-formed ones written by libsndfile, and raw bytes
// for the malformed ones.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace testwave {

// Sample c of frame i of the test signal: a ramp whose period is prime and longer than any
// test's range, so a frame's value tells which frame it is, different in every channel.
std::int16_t rampSample(std::int64_t frame, int channel);
std::vector<std::int16_t> ramp(std::int64_t firstFrame, std::int64_t frames, int channels);

// Writes frames of the ramp in the given libsndfile format (major | subtype | endianness);
// false with the reason on stderr when libsndfile refuses.
bool writeRamp(const QString &path, int format, int rate, int channels, std::int64_t frames);
// Writes interleaved samples in -1..1.
bool writeSamples(const QString &path, int format, int rate, int channels,
                  const std::vector<double> &samples);
// Writes seconds of a sine of hz at peak (0..1), the same in every channel.
bool writeTone(const QString &path, int format, int rate, int channels, double seconds, double hz,
               double peak);
bool writeBytes(const QString &path, const QByteArray &bytes);

// The bytes of a plain PCM WAVE file as the recorder writes it: a 44-byte header whose sizes
// can be made to lie, and dataBytes bytes of data.
struct RawWave
{
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    std::uint32_t declaredData = 1600; // what the data chunk's size says
    std::uint32_t dataBytes = 1600;    // what follows it
    bool withData = true;
};
QByteArray rawWave(const RawWave &w);

} // namespace testwave
