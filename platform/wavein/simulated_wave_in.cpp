/*
 * Makes up capture input on demand and pushes it into the sinks of the open sources. openSource()
 * registers a source in the driver's list, and its destructor takes it out, so the driver must
 * outlive its sources. A step walks that list and calls each source's deliver(), which picks
 * silence, ramp or square wave and hands it to the sink before the step returns. One driver mutex
 * guards the list, the settings and the sources' own state, and it stays held during the sink
 * calls, so a sink must not start, stop or destroy a source from there.
 */
#include "platform/wavein/simulated_wave_in.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace wavein {
namespace {

// The ramp of signalByte() over many of its periods, from byte 0: most deliveries are one or
// two runs of it.
constexpr std::size_t RampPeriod = 251;
// A whole number of periods, so a run that ends at the array's end goes on at offset 0 without a
// break in the ramp.
constexpr std::size_t RampBytes = RampPeriod * 256;
const std::array<char, RampBytes> &rampPattern()
{
    static const std::array<char, RampBytes> pattern = [] {
        std::array<char, RampBytes> a{};
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = SimulatedDriver::signalByte(i);
        return a;
    }();
    return pattern;
}

} // namespace

class SimulatedDriver::SimulatedSource final : public Source
{
public:
    SimulatedSource(SimulatedDriver &driver, Sink &sink, const Format &format)
        : m_driver(driver), m_sink(sink), m_frameBytes(format.blockAlign),
          m_sampleBytes(format.bitsPerSample == 8 ? 1 : 2)
    {
    }

    ~SimulatedSource() override
    {
        // Waits for a step in progress, so no step is left using this source once it is gone.
        std::lock_guard lock(m_driver.m_mutex);
        auto &all = m_driver.m_sources;
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }

    Result start() override
    {
        std::lock_guard lock(m_driver.m_mutex);
        m_started = true;
        return Ok;
    }

    void stop() override
    {
        std::lock_guard lock(m_driver.m_mutex);
        m_started = false;
    }

    // Called with the driver's mutex held.
    void deliver(std::size_t bytes)
    {
        // The position stands still too, so a source started again goes on with the byte after the
        // last one delivered.
        if (!m_started)
            return;
        if (m_driver.m_serverGone) {
            // Zero says that no input is about to follow, so the sink fills right up to the clock.
            // The signal's position does not move meanwhile.
            m_sink.fillMissing(0);
            return;
        }
        if (m_driver.m_level < 0) {
            // Straight from the precomputed ramp, as a driver hands over the memory it captured
            // into: the device's copy into the buffer is the only one.
            const std::array<char, RampBytes> &ramp = rampPattern();
            // At position 250, 64010 bytes go out as 64006 from offset 250 to the ramp's end, then
            // 4 from offset 0.
            while (bytes > 0) {
                const std::size_t offset = std::size_t(m_position % RampPeriod);
                const std::size_t n = std::min(bytes, ramp.size() - offset);
                m_sink.deliver(ramp.data() + offset, n);
                m_position += n;
                bytes -= n;
            }
            return;
        }
        m_chunk.resize(bytes);
        fillSquare(m_driver.m_level);
        // Only after fillSquare(), which numbers its bytes from the old position.
        m_position += bytes;
        m_sink.deliver(m_chunk.data(), bytes);
    }

    std::size_t frameBytes() const { return m_frameBytes; }
    // Called with the driver's mutex held.
    void fillMissing()
    {
        if (m_started)
            m_sink.fillMissing(0);
    }

    // The square wave from the current position on, byte by byte, so a delivery may end inside
    // a sample or a frame.
    void fillSquare(int level)
    {
        // Adding 16383 rounds to the nearest 8-bit step: level 16384 gives 64, so high is 192 and
        // low is 64; level 32767 gives 255 and 1.
        const int high = m_sampleBytes == 1 ? 128 + (level * 127 + 16383) / 32767 : level;
        const int low = m_sampleBytes == 1 ? 256 - high : -level;
        for (std::size_t i = 0; i < m_chunk.size(); ++i) {
            const std::uint64_t n = m_position + i;
            const bool up = (n / m_frameBytes) % 2 == 0;
            // Wraps a negative sample to its two's complement bits: -1000 becomes 0xFC18, sent as
            // 0x18, then 0xFC.
            const auto sample = std::uint16_t(up ? high : low);
            m_chunk[i] = char(m_sampleBytes == 1 || n % 2 == 0 ? sample & 0xFF : sample >> 8);
        }
    }
    std::size_t room() const { return m_sink.room(); }

private:
    SimulatedDriver &m_driver;
    Sink &m_sink;
    std::size_t m_frameBytes;
    std::size_t m_sampleBytes;
    bool m_started = false;
    // Counts bytes, not frames, and is shared by ramp and square wave, so a change of level goes
    // on from the same place.
    std::uint64_t m_position = 0;
    std::vector<char> m_chunk;
};

SimulatedDriver::~SimulatedDriver()
{
    // Another driver made active in the meantime is left in place.
    if (&activeDriver() == this)
        setActiveDriver(nullptr);
}

Result SimulatedDriver::openSource(const Format &format, const std::string &sourceName, Sink &sink,
                                   std::unique_ptr<Source> *source)
{
    {
        std::lock_guard lock(m_mutex);
        // Noted before the check, so a refused open leaves its name too.
        m_lastSourceName = sourceName;
        if (m_serverGone)
            return NoDevice;
    }
    auto s = std::make_unique<SimulatedSource>(*this, sink, format);
    // Declared after s, so if push_back() throws, the mutex is released before the source's
    // destructor locks it.
    std::lock_guard lock(m_mutex);
    m_sources.push_back(s.get());
    *source = std::move(s);
    return Ok;
}

Result SimulatedDriver::injectedFailure(Operation op)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_once.find(op); it != m_once.end()) {
        // Compares before counting down: with after at 2, two calls return Ok and the third fails
        // and removes the entry.
        if (it->second.after-- == 0) {
            const Result r = it->second.result;
            m_once.erase(it);
            return r;
        }
        return Ok;
    }
    if (auto it = m_always.find(op); it != m_always.end())
        return it->second;
    return Ok;
}

std::uint64_t SimulatedDriver::clockMs()
{
    // Read without the mutex, because a sink asks for the time while a step holds it.
    return m_clockMs.load();
}

void SimulatedDriver::advanceClock(std::uint64_t ms)
{
    m_clockMs += ms;
}

void SimulatedDriver::setLevel(int level)
{
    std::lock_guard lock(m_mutex);
    // The cap keeps both the 16-bit samples and the 8-bit steps in range.
    m_level = std::min(level, 32767);
}

void SimulatedDriver::serverGone()
{
    std::lock_guard lock(m_mutex);
    m_serverGone = true;
}

void SimulatedDriver::serverBack()
{
    std::lock_guard lock(m_mutex);
    if (!m_serverGone)
        return;
    m_serverGone = false;
    // Only the time up to now becomes silence here; the signal itself waits for the next step.
    for (SimulatedSource *s : m_sources)
        s->fillMissing();
}

void SimulatedDriver::failNext(Operation op, Result result, int after)
{
    std::lock_guard lock(m_mutex);
    // Replaces a failure still pending for the same operation, its count included.
    m_once[op] = Pending{after, result};
}

void SimulatedDriver::failAlways(Operation op, Result result)
{
    std::lock_guard lock(m_mutex);
    m_always[op] = result;
}

void SimulatedDriver::clearFailures()
{
    std::lock_guard lock(m_mutex);
    m_once.clear();
    m_always.clear();
}

void SimulatedDriver::step(std::size_t frames)
{
    std::lock_guard lock(m_mutex);
    for (SimulatedSource *s : m_sources)
        s->deliver(frames * s->frameBytes());
}

void SimulatedDriver::stepBytes(std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    for (SimulatedSource *s : m_sources)
        s->deliver(bytes);
}

// Copies from the precomputed ramp, so generating the signal costs no more than the copy a
// real device makes.
void SimulatedDriver::fillSignal(char *out, std::uint64_t first, std::size_t count)
{
    const std::array<char, RampBytes> &pattern = rampPattern();
    // Only the first run can start inside a period; the later ones start at the pattern's
    // beginning.
    for (std::size_t offset = std::size_t(first % RampPeriod); count > 0; offset = 0) {
        const std::size_t n = std::min(count, pattern.size() - offset);
        std::memcpy(out, pattern.data() + offset, n);
        out += n;
        count -= n;
    }
}

int SimulatedDriver::openSourceCount() const
{
    std::lock_guard lock(m_mutex);
    // Counts sources until they are destroyed, whether started or not.
    return int(m_sources.size());
}

std::string SimulatedDriver::lastSourceName() const
{
    std::lock_guard lock(m_mutex);
    return m_lastSourceName;
}

std::size_t SimulatedDriver::room() const
{
    std::lock_guard lock(m_mutex);
    std::size_t total = 0;
    for (const SimulatedSource *s : m_sources)
        total += s->room();
    return total;
}

} // namespace wavein
