#include "platform/wavein/wave_in_driver.h"

#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/stream_identity.h"

#include <QLoggingCategory>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

Q_LOGGING_CATEGORY(lcPulseWaveIn, "platform.wavein.pulse", QtInfoMsg)

namespace wavein {

// The device's limits are the server's.
static_assert(MaxSamplesPerSec == PA_RATE_MAX);
static_assert(MaxChannels == PA_CHANNELS_MAX);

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
// While the server is gone: how often the reading thread tries to reach it again, how long one
// try waits for an answer (a stop waits as long at most, and the silence is caught up after),
// and how often the time that passes meanwhile is filled with silence.
constexpr unsigned ReconnectMs = 250;
constexpr unsigned ReconnectTimeoutMs = 500;
constexpr unsigned MissingPassMs = 20;
// A stream that delivers nothing for this long has its source suspended, or a server that
// stalls: the time is missing from the recording, and is filled with silence by the clock once
// input flows again. Longer than the most a server hands over at once (a period of PipeWire's
// graph), so a stream that runs is never taken for one that stalls.
constexpr unsigned StallMs = 250;

std::uint64_t steadyMs()
{
    using namespace std::chrono;
    return std::uint64_t(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The channels a recording asks the server for. Mono and stereo are mixed from the source by
// position (a stereo call in mono is the mean of its two sides). More are auxiliary channels
// taken from the source by index, as a multitrack recorder takes an interface's inputs: the
// source's own channels first, in its order, and silence in any beyond them. PulseAudio's own
// maps stop at six channels, and the two servers upmix a stereo source into them differently.
struct ChannelLayout
{
    pa_channel_map map;
    bool byIndex;
};

ChannelLayout channelLayout(std::uint8_t channels)
{
    ChannelLayout layout{};
    layout.byIndex = channels > 2;
    pa_channel_map_init_auto(&layout.map, channels,
                             layout.byIndex ? PA_CHANNEL_MAP_AUX : PA_CHANNEL_MAP_DEFAULT);
    return layout;
}

// One record stream on the chosen source, on a mainloop of its own that only the reading
// thread iterates while recording, and only the caller's thread otherwise. When the server
// goes away the reading thread connects again on the same loop, as often as it takes, and the
// stream it gets records from then on.

class PulseSource final : public Source
{
public:
    PulseSource(const pa_sample_spec &spec, const ChannelLayout &layout, const pa_buffer_attr &attr,
                const std::string &sourceName, Sink &sink)
        : m_spec(spec), m_layout(layout), m_attr(attr), m_sourceName(sourceName), m_sink(sink),
          m_bytesPerSecond(std::max<std::uint64_t>(1, pa_bytes_per_second(&spec)))
    {
    }

    ~PulseSource() override
    {
        stop();
        disconnect();
        if (m_loop)
            pa_mainloop_free(m_loop);
    }

    Result open()
    {
        if (!m_loop) {
            qCWarning(lcPulseWaveIn) << "cannot make a main loop: out of memory";
            return NoMemory;
        }
        return connect(OpenTimeoutMs, QtWarningMsg);
    }

    Result start() override
    {
        // A server that went away since the open leaves nothing to start.
        if (!m_stream)
            return NoDevice;
        if (m_thread.joinable())
            return Ok;
        m_stopping = false;
        m_delivering = true;
        m_lastDataMs = steadyMs();
        if (pa_operation *o = pa_stream_flush(m_stream, nullptr, nullptr))
            pa_operation_unref(o);
        else
            logFailure("pa_stream_flush", QtWarningMsg);
        // The stream runs once the server has answered, not a moment after start() returned,
        // so the recording holds the time from its start on.
        if (!uncork(OpenTimeoutMs, QtWarningMsg)) {
            m_delivering = false;
            return NoDevice;
        }
        m_thread = std::thread([this] { run(); });
        return Ok;
    }

    // The reading thread takes what the server has sent by now, with the time missing up to now
    // in a gap, and tells when it has.
    void catchUp() override
    {
        std::unique_lock lock(m_mutex);
        if (!m_thread.joinable())
            return;
        const std::uint64_t asked = ++m_catchUpAsked;
        m_wake.notify_all();
        m_caughtUp.wait(lock, [&] { return m_catchUpDone >= asked || m_stopping; });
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
            if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY) {
                if (pa_operation *o = pa_stream_cork(m_stream, 1, nullptr, nullptr))
                    pa_operation_unref(o);
                else
                    logFailure("pa_stream_cork", QtWarningMsg);
                while (pa_mainloop_iterate(m_loop, 0, nullptr) > 0) {
                }
            }
        }
    }

private:
    // Connects a context and a corked record stream on the chosen source, waiting for each at
    // most timeoutMs; on failure logs why at the level given and leaves nothing connected.
    Result connect(unsigned timeoutMs, QtMsgType level)
    {
        m_context = pa_context_new(m_waiter.api(), pulse::ClientName);
        if (!m_context) {
            log(level, "pa_context_new", "out of memory");
            return NoMemory;
        }
        // A server that takes the connection and never answers must not hold the recorder,
        // and the window that called it, for good.
        pulse::Deadline deadline(m_waiter, timeoutMs);
        const char *server = m_server.empty() ? nullptr : m_server.c_str();
        if (pulse::connectContext(m_context, deadline, server) != pulse::Outcome::Ready)
            return failConnect("pa_context_connect", deadline, level);
        // Connecting again goes to the server the recording began on.
        if (m_server.empty())
            if (const char *connected = pa_context_get_server(m_context))
                m_server = connected;
        const char *failed = connectStream(chosenSource(deadline), deadline);
        if (failed) {
            // A stream the server would not even make is one of a format it cannot record.
            const Result r = m_stream ? NoDevice : BadFormat;
            failConnect(failed, deadline, level);
            return r;
        }
        return Ok;
    }

    // The chosen source's name while the server has it. A source chosen once and gone since
    // (unplugged, its module unloaded) gives none, the default source, and says so: the call is
    // recorded from the default source rather than not at all. The server is asked first, since
    // PipeWire connects a stream to a name it does not know without a word.
    const char *chosenSource(pulse::Deadline &deadline)
    {
        if (m_sourceName.empty())
            return nullptr;
        bool there = false;
        pa_operation *lookup = pa_context_get_source_info_by_name(
            m_context, m_sourceName.c_str(),
            [](pa_context *, const pa_source_info *info, int eol, void *found) {
                if (!eol && info)
                    *static_cast<bool *>(found) = true;
            },
            &there);
        if (!lookup)
            return m_sourceName.c_str();
        const pulse::Outcome outcome = pulse::waitUntilDone(lookup, deadline);
        if (outcome == pulse::Outcome::TimedOut)
            pa_operation_cancel(lookup);
        pa_operation_unref(lookup);
        // A server that did not answer fails the stream in its turn, with the reason.
        if (outcome != pulse::Outcome::Ready || there)
            return m_sourceName.c_str();
        qCWarning(lcPulseWaveIn).nospace()
            << "the input device " << m_sourceName.c_str()
            << " is not there; recording from the default source instead";
        return nullptr;
    }

    // Makes a corked record stream on the source named (the default source for none) and waits
    // until it is ready; the step that failed, or none.
    const char *connectStream(const char *source, pulse::Deadline &deadline)
    {
        // A stereo source recorded in mono is the mean of its channels on PulseAudio. PipeWire
        // adds them at -3 dB each instead, which clips a loud call above -3 dBFS, unless the
        // stream asks for a normalised mix; PulseAudio ignores the property.
        pa_proplist *properties = pa_proplist_new();
        pa_proplist_sets(properties, "channelmix.normalize", "true");
        pulse::addStreamIdentity(properties);
        m_stream = pa_stream_new_with_proplist(m_context, "Call recording", &m_spec, &m_layout.map,
                                               properties);
        pa_proplist_free(properties);
        if (!m_stream)
            return "pa_stream_new";
        pa_stream_set_read_callback(m_stream, &PulseSource::readable, this);
        pa_stream_set_moved_callback(m_stream, &PulseSource::moved, this);
        pa_stream_set_suspended_callback(m_stream, &PulseSource::suspended, this);
        // Corked until started, so nothing from before the start reaches the recording.
        auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        if (m_layout.byIndex)
            flags = pa_stream_flags_t(flags | PA_STREAM_NO_REMAP_CHANNELS);
        if (pa_stream_connect_record(m_stream, source, &m_attr, flags) < 0)
            return "pa_stream_connect_record";
        if (pulse::waitUntilReady(m_stream, deadline) != pulse::Outcome::Ready)
            return "the record stream";
        return nullptr;
    }

    Result failConnect(const char *what, const pulse::Deadline &deadline, QtMsgType level)
    {
        if (deadline.expired())
            log(level, what, "no answer from the sound server in time");
        else
            logFailure(what, level);
        disconnect();
        return NoDevice;
    }

    // Lets the stream run and waits until the server has done so.
    bool uncork(unsigned timeoutMs, QtMsgType level)
    {
        pa_operation *uncork = pa_stream_cork(m_stream, 0, nullptr, nullptr);
        if (!uncork) {
            logFailure("pa_stream_cork", level);
            return false;
        }
        pulse::Outcome outcome;
        {
            // The deadline's timer is freed here, before the reading thread goes on with the
            // loop.
            pulse::Deadline deadline(m_waiter, timeoutMs);
            outcome = pulse::waitUntilDone(uncork, deadline);
        }
        pa_operation_unref(uncork);
        if (outcome == pulse::Outcome::Ready)
            return true;
        if (outcome == pulse::Outcome::TimedOut)
            log(level, "pa_stream_cork", "no answer from the sound server in time");
        else
            logFailure("pa_stream_cork", level);
        return false;
    }

    void disconnect()
    {
        if (m_stream) {
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
            pa_stream_set_suspended_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
    }

    void logFailure(const char *what, QtMsgType level)
    {
        log(level, what, m_context ? pa_strerror(pa_context_errno(m_context)) : "no context");
    }

    static void log(QtMsgType level, const char *what, const char *reason)
    {
        if (level == QtDebugMsg)
            qCDebug(lcPulseWaveIn).nospace() << what << " failed: " << reason;
        else
            qCWarning(lcPulseWaveIn).nospace() << what << " failed: " << reason;
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            const std::uint64_t asked = m_catchUpAsked;
            lock.unlock();
            if (m_stream)
                readArrived();
            if (m_stream)
                noteStall();
            if (!m_stream)
                whileMissing();
            // Asked to catch up (at a stop) in a gap: the time without input up to now is the
            // recording's, as it is when the source stops.
            else if (m_gapPending && asked != m_catchUpDone)
                m_sink.fillMissing(0);
            // Until a new stream's first input, passes come as often as while none was there,
            // so that input is met about as it arrives.
            const std::chrono::microseconds pause =
                m_stream && !m_gapPending ? nextPass() : std::chrono::milliseconds(MissingPassMs);
            lock.lock();
            m_catchUpDone = asked;
            m_caughtUp.notify_all();
            m_wake.wait_for(lock, pause,
                            [this] { return m_stopping || m_catchUpAsked != m_catchUpDone; });
        }
        m_catchUpDone = m_catchUpAsked;
        m_caughtUp.notify_all();
        lock.unlock();
        // What arrived since the last pass belongs to the recording, and so does the time
        // without input up to the stop.
        if (m_stream)
            readArrived();
        if (!m_stream || m_gapPending)
            m_sink.fillMissing(0);
        m_delivering = false;
    }

    // Takes what the server has sent; a connection the server dropped is let go.
    void readArrived()
    {
        int n;
        while ((n = pa_mainloop_iterate(m_loop, 0, nullptr)) > 0) {
        }
        const bool contextGood = PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
        if (n >= 0 && contextGood && PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
            return;
        qCWarning(lcPulseWaveIn).nospace()
            << "capture stream lost: "
            << (n < 0 ? "the main loop failed" : pa_strerror(pa_context_errno(m_context)))
            << "; the time without input is recorded as silence until a sound server answers "
               "again";
        disconnect();
        m_gapPending = false;
        m_nextAttemptMs = 0;
    }

    // A stream that has delivered nothing for StallMs is missing its input as surely as one
    // the server dropped; its next input ends the gap.
    void noteStall()
    {
        if (m_gapPending || steadyMs() - m_lastDataMs <= StallMs)
            return;
        qCInfo(lcPulseWaveIn).nospace()
            << "the capture stream has delivered nothing for " << StallMs
            << " ms (its source is suspended, or the sound server stalls); the time without "
               "input is recorded as silence";
        m_gapPending = true;
    }

    // The stream was moved to another source, or its source was suspended: what the server
    // had on the way is lost, and the time until the next input is missing.
    static void moved(pa_stream *s, void *self)
    {
        qCInfo(lcPulseWaveIn).nospace()
            << "the capture stream moved to the source " << pa_stream_get_device_name(s)
            << "; the time without input is recorded as silence";
        static_cast<PulseSource *>(self)->m_gapPending = true;
    }

    static void suspended(pa_stream *s, void *self)
    {
        if (pa_stream_is_suspended(s) != 1)
            return;
        qCInfo(lcPulseWaveIn) << "the capture stream's source is suspended; the time without "
                                 "input is recorded as silence";
        static_cast<PulseSource *>(self)->m_gapPending = true;
    }

    // The input is missing: the time is filled with silence, and now and then the server is
    // tried again. A stream that connects takes over where the silence ends.
    void whileMissing()
    {
        m_sink.fillMissing(0);
        const std::uint64_t now = steadyMs();
        if (now < m_nextAttemptMs)
            return;
        m_nextAttemptMs = now + ReconnectMs;
        if (connect(ReconnectTimeoutMs, QtDebugMsg) != Ok)
            return;
        m_gapPending = true;
        if (!uncork(ReconnectTimeoutMs, QtWarningMsg)) {
            m_gapPending = false;
            disconnect();
            return;
        }
        qCInfo(lcPulseWaveIn) << "capture stream connected again";
    }

    // The silence reaches up to where the new stream's input begins, which is what has arrived
    // of it back from now: a source may take a while to deliver anything after the connection
    // (an idle sink's monitor waits out the block it rendered), and that time is missing too.
    void endGap(std::size_t arrivedBytes)
    {
        m_gapPending = false;
        m_sink.fillMissing(arrivedBytes);
    }

    // How long until the next pass: until the buffer being filled is full, within the bounds
    // above, so each pass completes about one buffer and what a stop finds fits in the one
    // behind it. With no buffer queued that is the shortest pause: the caller is late, and
    // will queue one soon.
    std::chrono::microseconds nextPass() const
    {
        constexpr std::uint64_t longest = std::uint64_t(PollMs) * 1000;
        constexpr std::uint64_t shortest = std::uint64_t(MinPollMs) * 1000;
        const std::uint64_t fills = m_sink.room() * 1000000 / m_bytesPerSecond;
        return std::chrono::microseconds(std::clamp<std::uint64_t>(fills, shortest, longest));
    }

    // Takes every fragment the stream holds; a peek that finds none gives no data and no size.
    static void readable(pa_stream *s, std::size_t, void *self)
    {
        auto *me = static_cast<PulseSource *>(self);
        // The first input after a new connection ends about now, and so does all that has
        // arrived with it.
        if (me->m_gapPending && me->m_delivering) {
            const std::size_t arrived = pa_stream_readable_size(s);
            if (arrived == std::size_t(-1))
                me->logFailure("pa_stream_readable_size", QtWarningMsg);
            me->endGap(arrived == std::size_t(-1) ? 0 : arrived);
        }
        for (;;) {
            const void *data = nullptr;
            std::size_t n = 0;
            if (pa_stream_peek(s, &data, &n) < 0) {
                me->logFailure("pa_stream_peek", QtWarningMsg);
                return;
            }
            if (n == 0)
                return;
            me->m_lastDataMs = steadyMs();
            if (data && me->m_delivering)
                me->m_sink.deliver(static_cast<const char *>(data), n);
            if (pa_stream_drop(s) < 0) {
                me->logFailure("pa_stream_drop", QtWarningMsg);
                return;
            }
        }
    }

    const pa_sample_spec m_spec;
    const ChannelLayout m_layout;
    const pa_buffer_attr m_attr;
    const std::string m_sourceName;
    Sink &m_sink;
    const std::uint64_t m_bytesPerSecond;
    pa_mainloop *const m_loop = pa_mainloop_new();
    pulse::PlainLoopWaiter m_waiter{m_loop};
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::string m_server;
    bool m_delivering = false;
    // Touched by the reading thread alone while it runs.
    std::uint64_t m_nextAttemptMs = 0;
    bool m_gapPending = false;
    std::uint64_t m_lastDataMs = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    // Asks to catch up, and the last ask a pass has answered.
    std::uint64_t m_catchUpAsked = 0;
    std::uint64_t m_catchUpDone = 0;
    std::condition_variable m_caughtUp;
    std::thread m_thread;
};

class PulseDriver final : public Driver
{
public:
    Result openSource(const Format &format, const std::string &sourceName, Sink &sink,
                      std::unique_ptr<Source> *source) override
    {
        pa_sample_spec spec{};
        spec.format = format.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
        spec.rate = format.samplesPerSec;
        spec.channels = std::uint8_t(format.channels);
        if (format.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec)) {
            qCWarning(lcPulseWaveIn)
                << "the sound server cannot record" << format.samplesPerSec << "Hz,"
                << format.bitsPerSample << "bits," << format.channels << "channels";
            return BadFormat;
        }
        const std::size_t frames = std::max<std::size_t>(1, format.samplesPerSec * SliceMs / 1000);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(frames * format.blockAlign);
        attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
        auto s = std::make_unique<PulseSource>(spec, channelLayout(spec.channels), attr, sourceName,
                                               sink);
        if (Result r = s->open())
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
