#include "tests/control/timed_tone.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr unsigned Rate = 44100;
constexpr unsigned Channels = 2;
constexpr unsigned ChunkFrames = Rate / 1000; // a millisecond: the moment is met within one
constexpr unsigned LeadMs = 20;
constexpr double Amplitude = 0.5;
// The moment of silence the tone is placed by: 10 ms, half a second in, once the playback
// runs. A 440 Hz tone at half scale has no two samples in a row near zero, so a run of them
// this long in the input is the mark.
constexpr std::uint64_t MarkFrom = Rate / 2;
constexpr std::uint64_t MarkFrames = Rate / 100;
constexpr int QuietBelow = 32767 / 100;
// How much input the record stream reads before it puts the mark on the clock: a server that
// hands its input over a period at a time delivers some periods nearer their end than others,
// and the earliest any came at is when input arrives.
constexpr auto ListenFor = 1500ms;
// How long the constructor waits for the mark to be heard.
constexpr auto PlacedWithin = 4000ms;

std::chrono::microseconds framesFor(std::uint64_t frames)
{
    return std::chrono::microseconds(frames * 1000000 / Rate);
}

pa_sample_spec toneSpec()
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = Rate;
    spec.channels = Channels;
    return spec;
}

} // namespace

TimedTone::TimedTone(double frequency, Clock::time_point silentFrom)
    : m_frequency(frequency), m_silentFrom(silentFrom)
{
    const pa_sample_spec spec = toneSpec();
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
    // The ear reads in fragments as short as a recorder's, so it meets its input about as it
    // arrives.
    pa_buffer_attr earAttr{};
    earAttr.maxlength = std::uint32_t(-1);
    earAttr.fragsize = Rate * LeadMs / 1000 * Channels * 2;
    pa_simple *ear = pa_simple_new(nullptr, "Ondavox tests", PA_STREAM_RECORD, nullptr,
                                   "Timed tone's ear", &spec, nullptr, &earAttr, &error);
    if (!ear) {
        m_error = QStringLiteral("cannot open a record stream: %1").arg(pa_strerror(error));
        return;
    }
    m_listener = std::thread([this, ear] { listen(ear); });
    m_player = std::thread([this] { play(); });
    std::unique_lock lock(m_mutex);
    m_placed.wait_for(lock, PlacedWithin,
                      [this] { return m_heardFrom || !m_listenError.isEmpty(); });
    if (m_heardFrom) {
        m_started = true;
        m_heardFromOnStart = *m_heardFrom;
    } else
        m_error = m_listenError.isEmpty() ? QStringLiteral("the tone's mark was not heard in time")
                                          : m_listenError;
}

TimedTone::~TimedTone()
{
    m_stopping = true;
    if (m_player.joinable())
        m_player.join();
    if (m_listener.joinable())
        m_listener.join();
    if (m_stream)
        pa_simple_free(m_stream);
}

void TimedTone::fail(const QString &error)
{
    std::lock_guard lock(m_mutex);
    if (m_listenError.isEmpty())
        m_listenError = error;
    m_placed.notify_all();
}

// Reads the default source until the mark has come and ListenFor has passed. A frame read is
// heard when the earliest the input arrived at, less what it lasts, puts it.
void TimedTone::listen(pa_simple *ear)
{
    std::vector<std::int16_t> samples(std::size_t(ChunkFrames) * Channels);
    std::uint64_t frames = 0;
    std::optional<Clock::time_point> earliest;
    bool toneSeen = false;
    std::uint64_t quietFrom = 0;
    std::uint64_t quietFrames = 0;
    std::optional<std::uint64_t> markAt;
    const auto began = Clock::now();
    while (!m_stopping && (!markAt || Clock::now() - began < ListenFor)) {
        if (Clock::now() - began > PlacedWithin) {
            fail(QStringLiteral("the tone's mark was not heard in time"));
            break;
        }
        int error = 0;
        if (pa_simple_read(ear, samples.data(), samples.size() * sizeof(std::int16_t), &error) <
            0) {
            fail(QStringLiteral("record stream lost: %1").arg(pa_strerror(error)));
            break;
        }
        frames += ChunkFrames;
        const Clock::time_point arrivedFrom = Clock::now() - framesFor(frames);
        earliest = earliest ? std::min(*earliest, arrivedFrom) : arrivedFrom;
        for (unsigned i = 0; i < ChunkFrames && !markAt; ++i) {
            const std::uint64_t frame = frames - ChunkFrames + i;
            const bool quiet = std::abs(int(samples[std::size_t(i) * Channels])) < QuietBelow;
            if (!quiet) {
                if (toneSeen && quietFrames >= MarkFrames * 3 / 4 && quietFrames <= MarkFrames * 2)
                    markAt = quietFrom;
                toneSeen = true;
                quietFrames = 0;
            } else if (quietFrames++ == 0) {
                quietFrom = frame;
            }
        }
    }
    pa_simple_free(ear);
    if (!markAt)
        return;
    std::lock_guard lock(m_mutex);
    m_heardFrom = *earliest + framesFor(*markAt) - framesFor(MarkFrom);
    m_placed.notify_all();
}

void TimedTone::play()
{
    const double step = 2.0 * std::numbers::pi * m_frequency / Rate;
    std::vector<std::int16_t> samples(std::size_t(ChunkFrames) * Channels);
    std::uint64_t written = 0;
    std::optional<Clock::time_point> heardFrom;
    while (!m_stopping) {
        if (!heardFrom) {
            std::lock_guard lock(m_mutex);
            heardFrom = m_heardFrom;
        }
        const bool silent = heardFrom && *heardFrom + framesFor(written) >= m_silentFrom;
        for (unsigned i = 0; i < ChunkFrames; ++i) {
            const std::uint64_t frame = written + i;
            const bool mark = frame >= MarkFrom && frame < MarkFrom + MarkFrames;
            const auto value = silent || mark
                                   ? std::int16_t(0)
                                   : std::int16_t(std::lround(Amplitude * 32767.0 *
                                                              std::sin(step * double(frame))));
            for (unsigned c = 0; c < Channels; ++c)
                samples[std::size_t(i) * Channels + c] = value;
        }
        int error = 0;
        // Blocks while the server's buffer is full, which paces the tone.
        if (pa_simple_write(m_stream, samples.data(), samples.size() * sizeof(std::int16_t),
                            &error) < 0) {
            fail(QStringLiteral("playback stream lost: %1").arg(pa_strerror(error)));
            return;
        }
        written += ChunkFrames;
    }
}
