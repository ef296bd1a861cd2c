#include "platform/wavein/wave_in_driver.h"

#include <QLoggingCategory>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcPulseWaveIn, "platform.wavein.pulse")

namespace wavein {
namespace {

// The fragment the server is asked for; it bounds how much of the last moment before a reset
// is still at the server and not captured.
constexpr unsigned SliceMs = 20;
// How often the reading thread takes what the server has sent. The server sends a packet for
// every few milliseconds the source posts; waking for each one (as pa_simple's threaded
// mainloop does, twice over, with a handover between two threads) costs more CPU than the
// recording itself. The socket holds far more than this, and stop() wakes the thread at once
// and drains it, so nothing is lost by waiting.
constexpr unsigned PollMs = 100;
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
        m_loop = pa_mainloop_new();
        if (!m_loop)
            return NoMemory;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Ondavox");
        if (!m_context)
            return NoMemory;
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
            return NoDevice;

        // A server that takes the connection and never answers must not hold the recorder,
        // and the window that called it, for good.
        bool expired = false;
        pa_mainloop_api *api = pa_mainloop_get_api(m_loop);
        timeval when{};
        pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(OpenTimeoutMs) * PA_USEC_PER_MSEC);
        pa_time_event *deadline = api->time_new(
            api, &when,
            [](pa_mainloop_api *, pa_time_event *, const timeval *, void *flag) {
                *static_cast<bool *>(flag) = true;
            },
            &expired);
        const Result result = connectStream(spec, attr, expired);
        api->time_free(deadline);
        return result;
    }

    Result start() override
    {
        // A stream the server dropped cannot record again.
        if (m_lost)
            return NoDevice;
        if (m_thread.joinable())
            return Ok;
        m_stopping = false;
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
    // Waits, on the source's own loop, until ready() holds; false when the wait failed or the
    // deadline passed first.
    template <typename Ready, typename Good> bool waitUntil(Ready ready, Good good, bool &expired)
    {
        while (!ready()) {
            if (expired || !good() || pa_mainloop_iterate(m_loop, 1, nullptr) < 0)
                return false;
        }
        return true;
    }

    Result connectStream(const pa_sample_spec &spec, const pa_buffer_attr &attr, bool &expired)
    {
        const auto contextReady = [this] {
            return pa_context_get_state(m_context) == PA_CONTEXT_READY;
        };
        const auto contextGood = [this] {
            return PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
        };
        if (!waitUntil(contextReady, contextGood, expired))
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
        const auto streamReady = [this] {
            return pa_stream_get_state(m_stream) == PA_STREAM_READY;
        };
        const auto streamGood = [this] { return PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)); };
        return waitUntil(streamReady, streamGood, expired) ? Ok : NoDevice;
    }

    void run()
    {
        m_delivering = true;
        if (pa_operation *o = pa_stream_flush(m_stream, nullptr, nullptr))
            pa_operation_unref(o);
        if (pa_operation *o = pa_stream_cork(m_stream, 0, nullptr, nullptr))
            pa_operation_unref(o);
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
            lock.lock();
            m_wake.wait_for(lock, std::chrono::milliseconds(PollMs), [this] { return m_stopping; });
        }
        // What arrived since the last pass belongs to the recording.
        while (pa_mainloop_iterate(m_loop, 0, nullptr) > 0) {
        }
        m_delivering = false;
    }

    static void readable(pa_stream *s, std::size_t, void *self)
    {
        auto *me = static_cast<PulseSource *>(self);
        while (pa_stream_readable_size(s) > 0) {
            const void *data = nullptr;
            std::size_t n = 0;
            if (pa_stream_peek(s, &data, &n) < 0 || n == 0)
                return;
            if (data && me->m_delivering)
                me->m_sink->deliver(static_cast<const char *>(data), n);
            pa_stream_drop(s);
        }
    }

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    Sink *m_sink = nullptr;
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
