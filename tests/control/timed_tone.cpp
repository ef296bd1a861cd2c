#include "tests/control/timed_tone.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr unsigned Rate = 44100;
constexpr unsigned Channels = 2;
constexpr unsigned ChunkFrames = Rate / 1000; // a millisecond: the moment is met within one
constexpr unsigned LeadMs = 20;
// How long the tone plays before the server is asked when it is heard: its buffer filled, the
// stream running.
constexpr unsigned SettleMs = 300;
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

// When a part written now will be heard. The server's word is taken once, after the first
// parts: PipeWire's PulseAudio service reports a playback latency that grows by about a tenth
// of a second every second while the blocking writes keep pace with the clock (0.3.65: 21 ms
// after 0.4 s, 550 ms after 5.5 s), where PulseAudio's stays where it began. From then on the
// latency is what that first figure becomes as the writes and the clock go on: what is written
// beyond the time passed is still to be heard.
void TimedTone::run()
{
    const double step = 2.0 * std::numbers::pi * m_frequency / Rate;
    std::vector<std::int16_t> samples(std::size_t(ChunkFrames) * Channels);
    std::uint64_t written = 0;
    std::optional<Clock::time_point> heardFrom;
    while (!m_stopping) {
        int error = 0;
        if (!heardFrom && written >= std::uint64_t(Rate) * SettleMs / 1000) {
            const pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
            heardFrom = Clock::now() + std::chrono::microseconds(latency) -
                        std::chrono::microseconds(written * 1000000 / Rate);
        }
        const auto writtenFor = std::chrono::microseconds(written * 1000000 / Rate);
        const bool silent = heardFrom && *heardFrom + writtenFor >= m_silentFrom;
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
