#include "platform/player/file_reader.h"
#include "platform/player/player_backend.h"
#include "platform/player/sound_file.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/stream_identity.h"

#include <QLoggingCategory>

#include <pulse/channelmap.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcPulsePlayer, "platform.player.pulse", QtInfoMsg)

namespace player {
namespace {

// The longest a play waits for the server to connect and to accept the stream: long enough for
// a loaded machine, short enough that a server that hangs does not freeze the window for long.
constexpr unsigned StartTimeoutMs = 2000;
// What the server holds ahead of the speaker: enough that a busy machine does not starve the
// stream, and the position is corrected for it anyway.
constexpr unsigned ServerBufferMs = 200;
// What the reader holds ahead of the server, against a slow disk.
constexpr unsigned ReadAheadMs = 1000;

class LoopLock
{
public:
    explicit LoopLock(pa_threaded_mainloop *loop) : m_loop(loop)
    {
        pa_threaded_mainloop_lock(loop);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pa_threaded_mainloop *m_loop;
};

// One main loop thread and one connection to the server for the whole process, made at the
// first play, so opening a file never needs a server. A connection the server dropped is
// replaced at the next play.
class PulseBackend final : public Backend
{
public:
    ~PulseBackend() override
    {
        if (!m_loop)
            return;
        {
            LoopLock lock(m_loop);
            dropContext();
        }
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }

    Result startVoice(SoundFile &file, std::int64_t from, std::int64_t to, VoiceEndHandler onEnd,
                      std::unique_ptr<Voice> *voice, QString *error) override;

    std::unique_ptr<Ticker> createTicker(std::function<void()> tick) override
    {
        return timerTicker(std::move(tick));
    }

    // The main loop, started on first use; null when no thread could be had.
    pa_threaded_mainloop *loop()
    {
        std::lock_guard lock(m_setup);
        if (m_loop)
            return m_loop;
        pa_threaded_mainloop *loop = pa_threaded_mainloop_new();
        if (!loop)
            return nullptr;
        if (pa_threaded_mainloop_start(loop) < 0) {
            pa_threaded_mainloop_free(loop);
            return nullptr;
        }
        m_waiter.emplace(loop);
        m_loop = loop;
        return m_loop;
    }

    // With the loop running.
    pulse::LoopWaiter &waiter() { return *m_waiter; }

    // With the loop locked: the connection, made now if there is none that works.
    pa_context *readyContext(pulse::Deadline &deadline, Result *result, QString *error)
    {
        if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
            return m_context;
        dropContext();
        m_context = pa_context_new(m_waiter->api(), pulse::ClientName);
        if (!m_context) {
            *result = Failed;
            *error = QStringLiteral("cannot make a sound server connection");
            return nullptr;
        }
        const pulse::Outcome outcome = pulse::connectContext(m_context, deadline);
        if (outcome == pulse::Outcome::Ready)
            return m_context;
        *result = NoServer;
        *error =
            outcome == pulse::Outcome::TimedOut
                ? QStringLiteral("the sound server did not answer within %1 ms").arg(deadline.ms())
                : QStringLiteral("no sound server could be reached: %1")
                      .arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
        qCWarning(lcPulsePlayer).noquote() << *error;
        dropContext();
        return nullptr;
    }

private:
    void dropContext()
    {
        if (!m_context)
            return;
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }

    std::mutex m_setup;
    pa_threaded_mainloop *m_loop = nullptr;
    std::optional<pulse::ThreadedLoopWaiter> m_waiter;
    pa_context *m_context = nullptr; // guarded by the loop's lock
};

// One play: a reader thread reads the file ahead into a ring; the main loop thread hands the
// server what it asks for from the ring, and drains the stream once the range is read, so the
// end is reported when the last frame has been heard.
class PulseVoice final : public Voice
{
public:
    PulseVoice(PulseBackend &backend, SoundFile &file, std::int64_t from, std::int64_t to,
               VoiceEndHandler onEnd)
        : m_backend(backend), m_file(file), m_frameBytes(std::size_t(file.bytesPerFrame())),
          m_onEnd(std::move(onEnd)),
          m_reader(file, from, to, std::size_t(file.sampleRate()) * ReadAheadMs / 1000,
                   [this] { dataArrived(); })
    {
    }

    ~PulseVoice() override
    {
        // The reader first, with the loop unlocked: it may be waiting for the lock to hand
        // over what it has just read.
        m_reader.stop();
        if (!m_loop)
            return;
        LoopLock lock(m_loop);
        m_closing = true;
        if (m_drain) {
            pa_operation_cancel(m_drain);
            pa_operation_unref(m_drain);
        }
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            // Disconnecting only tells the server; it does not wait for an answer.
            if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
                pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
    }

    Result start(QString *error)
    {
        pa_sample_spec spec{};
        spec.format =
            m_file.sampleType() == SampleType::Int16 ? PA_SAMPLE_S16NE : PA_SAMPLE_FLOAT32NE;
        spec.rate = std::uint32_t(m_file.sampleRate());
        spec.channels = std::uint8_t(m_file.channels());
        if (m_file.channels() > int(PA_CHANNELS_MAX) || !pa_sample_spec_valid(&spec)) {
            *error = QStringLiteral("the sound server cannot play %1 channels at %2 Hz")
                         .arg(m_file.channels())
                         .arg(m_file.sampleRate());
            return BadFormat;
        }
        m_rate = spec.rate;
        m_loop = m_backend.loop();
        if (!m_loop) {
            *error = QStringLiteral("cannot start the sound output thread");
            return Failed;
        }
        // Reading starts before the server is asked, so the first request finds sound ready.
        if (!m_reader.start()) {
            *error = QStringLiteral("%1 cannot be read from the start point").arg(m_file.path());
            return Failed;
        }

        LoopLock lock(m_loop);
        pulse::Deadline deadline(m_backend.waiter(), StartTimeoutMs);
        Result result = Ok;
        pa_context *context = m_backend.readyContext(deadline, &result, error);
        if (!context)
            return result;

        pa_channel_map map;
        pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_WAVEEX);
        pa_proplist *properties = pa_proplist_new();
        pulse::addStreamIdentity(properties);
        m_stream = pa_stream_new_with_proplist(context, "Call playback", &spec, &map, properties);
        pa_proplist_free(properties);
        if (!m_stream) {
            *error = QStringLiteral("the sound server refuses the stream: %1")
                         .arg(QString::fromUtf8(pa_strerror(pa_context_errno(context))));
            return BadFormat;
        }
        pa_stream_set_state_callback(m_stream, &PulseVoice::streamStateChanged, this);
        pa_stream_set_write_callback(m_stream, &PulseVoice::writeRequested, this);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = std::uint32_t(std::min(
            pa_usec_to_bytes(ServerBufferMs * PA_USEC_PER_MSEC, &spec), FileReader::MaxRingBytes));
        attr.prebuf = std::uint32_t(-1);
        attr.minreq = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(-1);
        const auto flags = pa_stream_flags_t(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            *error = QStringLiteral("the sound server refuses the stream: %1")
                         .arg(QString::fromUtf8(pa_strerror(pa_context_errno(context))));
            return Failed;
        }
        const pulse::Outcome outcome = pulse::waitUntilReady(m_stream, deadline);
        if (outcome != pulse::Outcome::Ready) {
            if (outcome == pulse::Outcome::TimedOut) {
                *error = QStringLiteral("the sound server did not answer within %1 ms")
                             .arg(deadline.ms());
                result = NoServer;
            } else if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
                *error = QStringLiteral("the sound server went away");
                result = NoServer;
            } else {
                const int code = pa_context_errno(context);
                *error = QStringLiteral("the sound server refuses the stream: %1")
                             .arg(QString::fromUtf8(pa_strerror(code)));
                result = code == PA_ERR_NOTSUPPORTED || code == PA_ERR_INVALID ? BadFormat : Failed;
            }
            qCWarning(lcPulsePlayer).noquote() << *error;
            return result;
        }
        m_started = true;
        writeMore();
        return Ok;
    }

    std::int64_t heardFrames() override
    {
        LoopLock lock(m_loop);
        updateHeard();
        return m_heard;
    }

private:
    static void streamStateChanged(pa_stream *stream, void *self)
    {
        auto *v = static_cast<PulseVoice *>(self);
        pa_threaded_mainloop_signal(v->m_loop, 0);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (v->m_started && !v->m_closing &&
            (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)) {
            qCWarning(lcPulsePlayer)
                << "playback stream lost:"
                << pa_strerror(pa_context_errno(pa_stream_get_context(stream)));
            v->end(VoiceEnd::ServerLost);
        }
    }

    static void writeRequested(pa_stream *, std::size_t, void *self)
    {
        static_cast<PulseVoice *>(self)->writeMore();
    }

    static void drained(pa_stream *, int success, void *self)
    {
        auto *v = static_cast<PulseVoice *>(self);
        if (v->m_closing)
            return;
        pa_operation_unref(v->m_drain);
        v->m_drain = nullptr;
        if (!success) {
            v->end(VoiceEnd::ServerLost);
            return;
        }
        v->m_heard = v->m_written;
        v->end(v->m_reader.failed() ? VoiceEnd::ReadFailed : VoiceEnd::Completed);
    }

    // On the reader's thread. The server stops asking once it has run dry, so whatever the
    // reader brings is handed over here too.
    void dataArrived()
    {
        LoopLock lock(m_loop);
        writeMore();
    }

    // With the loop locked: hands the server as much as it takes of what has been read, and
    // asks it to play out the rest once all of the range is there.
    void writeMore()
    {
        if (!m_started || m_closing || m_ended || !m_stream ||
            pa_stream_get_state(m_stream) != PA_STREAM_READY)
            return;
        const std::size_t writable = pa_stream_writable_size(m_stream);
        if (writable != std::size_t(-1)) {
            std::size_t frames = writable / m_frameBytes;
            while (frames > 0) {
                void *buffer = nullptr;
                std::size_t bytes = frames * m_frameBytes;
                if (pa_stream_begin_write(m_stream, &buffer, &bytes) < 0 || !buffer)
                    break;
                const std::size_t got =
                    m_reader.take(buffer, std::min(frames, bytes / m_frameBytes));
                if (got == 0) {
                    pa_stream_cancel_write(m_stream);
                    break;
                }
                if (pa_stream_write(m_stream, buffer, got * m_frameBytes, nullptr, 0,
                                    PA_SEEK_RELATIVE) < 0)
                    break;
                m_written += std::int64_t(got);
                frames -= got;
            }
        }
        if (!m_drain && m_reader.finished()) {
            m_drain = pa_stream_drain(m_stream, &PulseVoice::drained, this);
            if (!m_drain)
                end(VoiceEnd::ServerLost);
        }
    }

    // With the loop locked.
    void updateHeard()
    {
        if (m_ended || !m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
            return;
        pa_usec_t time = 0;
        if (pa_stream_get_time(m_stream, &time) < 0)
            return;
        const auto heard = std::int64_t(time * m_rate / PA_USEC_PER_SEC);
        m_heard = std::max(m_heard, std::min(heard, m_written));
    }

    // With the loop locked, once.
    void end(VoiceEnd how)
    {
        if (m_ended)
            return;
        updateHeard();
        m_ended = true;
        m_onEnd(how);
    }

    PulseBackend &m_backend;
    SoundFile &m_file;
    const std::size_t m_frameBytes;
    const VoiceEndHandler m_onEnd;
    std::uint64_t m_rate = 1;
    pa_threaded_mainloop *m_loop = nullptr;
    // The rest is guarded by the loop's lock.
    pa_stream *m_stream = nullptr;
    pa_operation *m_drain = nullptr;
    bool m_started = false;
    bool m_closing = false;
    bool m_ended = false;
    std::int64_t m_written = 0;
    std::int64_t m_heard = 0;
    // Last, so it goes first: its thread uses the members above.
    FileReader m_reader;
};

Result PulseBackend::startVoice(SoundFile &file, std::int64_t from, std::int64_t to,
                                VoiceEndHandler onEnd, std::unique_ptr<Voice> *voice,
                                QString *error)
{
    auto v = std::make_unique<PulseVoice>(*this, file, from, to, std::move(onEnd));
    if (Result r = v->start(error))
        return r;
    *voice = std::move(v);
    return Ok;
}

} // namespace

Backend &pulseBackend()
{
    static PulseBackend backend;
    return backend;
}

std::unique_ptr<Backend> makePulseBackend()
{
    return std::make_unique<PulseBackend>();
}

} // namespace player
