#include "platform/wavein/wave_in_driver.h"

#include "platform/pulse/pulse_connection.h"

#include <QLoggingCategory>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcPulseWaveIn, "platform.wavein.pulse", QtInfoMsg)

namespace wavein {
namespace {

// The fragment the server is asked for; it bounds how much of the last moment before a reset
// is still at the server and not captured.
constexpr unsigned SliceMs = 20;
// The longest the reading thread leaves what the server has sent unread. The server sends a
// packet for every few milliseconds the source posts; waking for each one (as pa_simple's
// threaded mainloop does, twice over, with a handover between two threads) costs more CPU than
// the recording itself. Nor may it wait much longer: a client that leaves a few hundred packets
// unread has the server drop audio without a word. stop() wakes the thread at once and drains
// what has come, so nothing is lost by waiting.
constexpr unsigned PollMs = 100;
// With buffers of a few milliseconds the thread comes back sooner, while the queued buffers
// still have room for what arrives meanwhile, so a stop never finds more than they can take;
// but never sooner than this: every pass costs two thread wake-ups (this one's and the
// window's), and buffers much shorter than this are not what a recorder uses.
constexpr unsigned MinPollMs = 5;
// How long opening waits for the server to answer.
constexpr unsigned OpenTimeoutMs = 2000;

// One record stream on the default source, on a mainloop of its own that only the reading
// thread iterates while recording, and only the caller's thread otherwise.

class PulseSource final : public Source
{
public:
    ~PulseSource() override
    {
        stop();
        if (m_stream) {
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_mainloop_free(m_loop);
    }

    Result open(const pa_sample_spec &spec, const pa_buffer_attr &attr, Sink &sink)
    {
        m_sink = &sink;
        m_bytesPerSecond = std::max<std::uint64_t>(1, pa_bytes_per_second(&spec));
        if (!m_loop)
            return NoMemory;
        m_context = pa_context_new(m_waiter.api(), pulse::ClientName);
        if (!m_context)
            return NoMemory;
        // A server that takes the connection and never answers must not hold the recorder,
        // and the window that called it, for good.
        pulse::Deadline deadline(m_waiter, OpenTimeoutMs);
        if (pulse::connectContext(m_context, deadline) != pulse::Outcome::Ready)
            return NoDevice;
        // A stereo source recorded in mono is the mean of its channels on PulseAudio. PipeWire
        // adds them at -3 dB each instead, which clips a loud call above -3 dBFS, unless the
        // stream asks for a normalised mix; PulseAudio ignores the property.
        pa_proplist *properties = pa_proplist_new();
        pa_proplist_sets(properties, "channelmix.normalize", "true");
        m_stream =
            pa_stream_new_with_proplist(m_context, "Call recording", &spec, nullptr, properties);
        pa_proplist_free(properties);
        if (!m_stream)
            return BadFormat;
        pa_stream_set_read_callback(m_stream, &PulseSource::readable, this);
        // Corked until start(), so nothing from before the start reaches the recording.
        const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record(m_stream, nullptr, &attr, flags) < 0)
            return NoDevice;
        return pulse::waitUntilReady(m_stream, deadline) == pulse::Outcome::Ready ? Ok : NoDevice;
    }

    Result start() override
    {
        // A stream the server dropped cannot record again.
        if (m_lost)
            return NoDevice;
        if (m_thread.joinable())
            return Ok;
        m_stopping = false;
        m_delivering = true;
        if (pa_operation *o = pa_stream_flush(m_stream, nullptr, nullptr))
            pa_operation_unref(o);
        // The stream runs once the server has answered, not a moment after start() returned,
        // so the recording holds the time from its start on.
        pa_operation *uncork = pa_stream_cork(m_stream, 0, nullptr, nullptr);
        if (!uncork)
            return NoDevice;
        pulse::Outcome outcome;
        {
            // The deadline's timer is freed here, before the reading thread owns the loop.
            pulse::Deadline deadline(m_waiter, OpenTimeoutMs);
            outcome = pulse::waitUntilDone(uncork, deadline);
        }
        pa_operation_unref(uncork);
        if (outcome != pulse::Outcome::Ready) {
            m_delivering = false;
            return NoDevice;
        }
        m_thread = std::thread([this] { run(); });
        return Ok;
    }

    void stop() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
            if (pa_stream_get_state(m_stream) == PA_STREAM_READY) {
                if (pa_operation *o = pa_stream_cork(m_stream, 1, nullptr, nullptr))
                    pa_operation_unref(o);
                while (pa_mainloop_iterate(m_loop, 0, nullptr) > 0) {
                }
            }
        }
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            lock.unlock();
            int n;
            while ((n = pa_mainloop_iterate(m_loop, 0, nullptr)) > 0) {
            }
            if (n < 0 || !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) {
                qCWarning(lcPulseWaveIn) << "capture stream lost";
                m_lost = true;
                break;
            }
            const std::chrono::microseconds pause = nextPass();
            lock.lock();
            m_wake.wait_for(lock, pause, [this] { return m_stopping; });
        }
        // What arrived since the last pass belongs to the recording.
        while (pa_mainloop_iterate(m_loop, 0, nullptr) > 0) {
        }
        m_delivering = false;
    }

    // How long until the next pass: until the buffer being filled is full, within the bounds
    // above, so each pass completes about one buffer and what a stop finds fits in the one
    // behind it. With no buffer queued that is the shortest pause: the caller is late, and
    // will queue one soon.
    std::chrono::microseconds nextPass() const
    {
        constexpr std::uint64_t longest = std::uint64_t(PollMs) * 1000;
        constexpr std::uint64_t shortest = std::uint64_t(MinPollMs) * 1000;
        const std::uint64_t fills = m_sink->room() * 1000000 / m_bytesPerSecond;
        return std::chrono::microseconds(std::clamp<std::uint64_t>(fills, shortest, longest));
    }

    // Takes every fragment the stream holds; a peek that finds none gives no data and no size.
    static void readable(pa_stream *s, std::size_t, void *self)
    {
        auto *me = static_cast<PulseSource *>(self);
        for (;;) {
            const void *data = nullptr;
            std::size_t n = 0;
            if (pa_stream_peek(s, &data, &n) < 0 || n == 0)
                return;
            if (data && me->m_delivering)
                me->m_sink->deliver(static_cast<const char *>(data), n);
            pa_stream_drop(s);
        }
    }

    pa_mainloop *const m_loop = pa_mainloop_new();
    pulse::PlainLoopWaiter m_waiter{m_loop};
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    Sink *m_sink = nullptr;
    std::uint64_t m_bytesPerSecond = 1;
    bool m_delivering = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::atomic<bool> m_lost{false};
    std::thread m_thread;
};

class PulseDriver final : public Driver
{
public:
    Result openSource(const Format &format, Sink &sink, std::unique_ptr<Source> *source) override
    {
        pa_sample_spec spec{};
        spec.format = format.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
        spec.rate = format.samplesPerSec;
        spec.channels = std::uint8_t(format.channels);
        if (format.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec))
            return BadFormat;
        const std::size_t frames = std::max<std::size_t>(1, format.samplesPerSec * SliceMs / 1000);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(frames * format.blockAlign);
        attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
        auto s = std::make_unique<PulseSource>();
        if (Result r = s->open(spec, attr, sink))
            return r;
        *source = std::move(s);
        return Ok;
    }
};

} // namespace

Driver &pulseDriver()
{
    static PulseDriver driver;
    return driver;
}

} // namespace wavein
