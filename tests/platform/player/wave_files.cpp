/*
 * Builds the sound files that tests open. The ramp, sample and tone writers go through libsndfile:
 * create opens a handle, the writer hands over whole frames, closes the handle and returns true if
 * libsndfile took all of them. rawWave instead assembles a header field by field, so that its
 * sizes can disagree with the data, and returns bytes that writeBytes can store. The writers
 * report failure as false and leave the assertion to the test.
 */
#include "tests/platform/player/wave_files.h"

#include <QFile>

#include <cmath>

#include <sndfile.h>

#include <cstdio>

namespace testwave {

std::int16_t rampSample(std::int64_t frame, int channel)
{
    // 32749 is prime: no range a test plays repeats a value within a channel.
    return std::int16_t((frame * 7 + channel * 4099) % 32749 - 16374);
}

std::vector<std::int16_t> ramp(std::int64_t firstFrame, std::int64_t frames, int channels)
{
    std::vector<std::int16_t> out;
    out.reserve(std::size_t(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.push_back(rampSample(firstFrame + i, c));
    return out;
}

namespace {

SNDFILE *create(const QString &path, int format, int rate, int channels)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // No handle exists after a failed open, so the reason is asked for with a null one.
    if (!f)
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), sf_strerror(nullptr));
    return f;
}

} // namespace

bool writeRamp(const QString &path, int format, int rate, int channels, std::int64_t frames)
{
    SNDFILE *f = create(path, format, rate, channels);
    if (!f)
        return false;
    const std::vector<std::int16_t> samples = ramp(0, frames, channels);
    bool ok = false;
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
        // libsndfile stores integers written to a floating-point file unscaled.
        std::vector<double> scaled(samples.begin(), samples.end());
        for (double &s : scaled)
            s /= 32768.0;
        ok = sf_writef_double(f, scaled.data(), frames) == frames;
    } else {
        ok = sf_writef_short(f, samples.data(), frames) == frames;
    }
    sf_close(f);
    return ok;
}

bool writeSamples(const QString &path, int format, int rate, int channels,
                  const std::vector<double> &samples)
{
    SNDFILE *f = create(path, format, rate, channels);
    if (!f)
        return false;
    // The division drops a trailing partial frame: 5 samples in 2 channels are written as 2
    // frames.
    const auto frames = sf_count_t(samples.size() / std::size_t(channels));
    const bool ok = sf_writef_double(f, samples.data(), frames) == frames;
    sf_close(f);
    return ok;
}

bool writeTone(const QString &path, int format, int rate, int channels, double seconds, double hz,
               double peak)
{
    const int frames = int(seconds * rate);
    std::vector<double> samples;
    samples.reserve(std::size_t(frames) * std::size_t(channels));
    for (int i = 0; i < frames; ++i) {
        const double v = peak * std::sin(2 * 3.14159265358979323846 * hz * i / rate);
        samples.insert(samples.end(), std::size_t(channels), v);
    }
    return writeSamples(path, format, rate, channels, samples);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

namespace {

void put32(QByteArray &b, std::uint32_t v)
{
    // Lowest byte first, as RIFF requires: 1600 (0x640) becomes 40 06 00 00.
    for (int i = 0; i < 4; ++i)
        b.append(char(v >> (8 * i) & 0xff));
}

void put16(QByteArray &b, std::uint16_t v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

} // namespace

QByteArray rawWave(const RawWave &w)
{
    QByteArray b;
    const std::uint16_t align = std::uint16_t(w.channels * w.bits / 8);
    b.append("RIFF");
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the fmt chunk and 8 of the data
    // chunk's header make 36, plus the declared data.
    put32(b, 36 + w.declaredData);
    b.append("WAVEfmt ");
    put32(b, 16);
    put16(b, w.formatTag);
    put16(b, w.channels);
    put32(b, w.rate);
    put32(b, w.rate * align);
    put16(b, align);
    put16(b, w.bits);
    // Without data the result stops after the fmt chunk, at 36 bytes, although the RIFF size still
    // counts declaredData.
    if (w.withData) {
        b.append("data");
        put32(b, w.declaredData);
        // The loop runs to dataBytes, not declaredData, which is how a file comes out shorter or
        // longer than its header claims.
        for (std::uint32_t i = 0; i < w.dataBytes; ++i)
            b.append(char(i * 37));
    }
    return b;
}

} // namespace testwave
