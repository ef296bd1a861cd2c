#include "tests/control/timed_tone.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr unsigned Rate = 44100;
constexpr unsigned Channels = 2;
constexpr unsigned ChunkFrames = Rate / 1000; // a millisecond: the moment is met within one
constexpr unsigned LeadMs = 20;
constexpr double Amplitude = 0.5;

} // namespace

TimedTone::TimedTone(double frequency, Clock::time_point silentFrom)
    : m_frequency(frequency), m_silentFrom(silentFrom)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = Rate;
    spec.channels = Channels;
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = Rate * LeadMs / 1000 * Channels * 2;
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    int error = 0;
    m_stream = pa_simple_new(nullptr, "Ondavox tests", PA_STREAM_PLAYBACK, nullptr, "Timed tone",
                             &spec, nullptr, &attr, &error);
    if (!m_stream) {
        m_error = QStringLiteral("cannot open a playback stream: %1").arg(pa_strerror(error));
        return;
    }
    m_thread = std::thread([this] { run(); });
}

TimedTone::~TimedTone()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_stream)
        pa_simple_free(m_stream);
}

void TimedTone::run()
{
    const double step = 2.0 * std::numbers::pi * m_frequency / Rate;
    std::vector<std::int16_t> samples(std::size_t(ChunkFrames) * Channels);
    std::uint64_t written = 0;
    while (!m_stopping) {
        int error = 0;
        const pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
        const bool silent = Clock::now() + std::chrono::microseconds(latency) >= m_silentFrom;
        for (unsigned i = 0; i < ChunkFrames; ++i) {
            const auto value =
                silent ? std::int16_t(0)
                       : std::int16_t(std::lround(Amplitude * 32767.0 *
                                                  std::sin(step * double(written + i))));
            for (unsigned c = 0; c < Channels; ++c)
                samples[std::size_t(i) * Channels + c] = value;
        }
        // Blocks while the server's buffer is full, which paces the tone.
        if (pa_simple_write(m_stream, samples.data(), samples.size() * sizeof(std::int16_t),
                            &error) < 0) {
            m_error = QStringLiteral("playback stream lost: %1").arg(pa_strerror(error));
            return;
        }
        written += ChunkFrames;
    }
}
