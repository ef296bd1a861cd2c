#include "platform/wavein/wave_in_driver.h"

#include <QLoggingCategory>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcPulseWaveIn, "platform.wavein.pulse")

namespace wavein {
namespace {

// Reads from the server in slices of this length; it bounds how long reset() waits for the
// reading thread, and how much of the last moment before a reset is not captured.
constexpr unsigned SliceMs = 20;

// One record stream on the default source, read by a thread of its own. The server converts
// to the requested rate, channels and sample format.
class PulseSource final : public Source
{
public:
    PulseSource(pa_simple *stream, Sink &sink, std::size_t sliceBytes)
        : m_stream(stream), m_sink(sink), m_slice(sliceBytes)
    {
    }

    ~PulseSource() override
    {
        stop();
        pa_simple_free(m_stream);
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
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run()
    {
        // Whatever the server buffered between opening and starting is not part of the
        // recording.
        int error = 0;
        pa_simple_flush(m_stream, &error);
        while (!m_stopping) {
            if (pa_simple_read(m_stream, m_slice.data(), m_slice.size(), &error) < 0) {
                // The server went away: stop filling. Reset and close still work and
                // complete what was captured.
                qCWarning(lcPulseWaveIn) << "capture stream lost:" << pa_strerror(error);
                m_lost = true;
                return;
            }
            m_sink.deliver(m_slice.data(), m_slice.size());
        }
    }

    pa_simple *m_stream;
    Sink &m_sink;
    std::vector<char> m_slice;
    std::atomic<bool> m_stopping{false};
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
        const std::size_t sliceBytes = frames * format.blockAlign;
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(sliceBytes);
        attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);

        int error = 0;
        pa_simple *stream = pa_simple_new(nullptr, "Ondavox", PA_STREAM_RECORD, nullptr,
                                          "Call recording", &spec, nullptr, &attr, &error);
        if (!stream) {
            qCWarning(lcPulseWaveIn) << "cannot open the capture stream:" << pa_strerror(error);
            return error == PA_ERR_NOTSUPPORTED || error == PA_ERR_INVALID ? BadFormat : NoDevice;
        }
        *source = std::make_unique<PulseSource>(stream, sink, sliceBytes);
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
