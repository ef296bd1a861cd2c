/*
 * Plays voices by arithmetic on a virtual clock: voices and tickers enter themselves in the
 * backend's sets when built and leave them when destroyed, and advance() walks those sets. Each
 * pass moves the clock to the nearest voice end or tick, lets voices read and record what is due
 * by then, fires tickers, then delivers posted events. A voice reads its file in sequence from
 * wherever startVoice() left it, so the seek there has to come first. The backend must outlive its
 * voices and tickers, whose destructors still reach into it.
 */
#include "platform/player/simulated_player_backend.h"

#include "platform/player/sound_file.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace player {

class SimulatedBackend::SimulatedVoice final : public Voice
{
public:
    SimulatedVoice(SimulatedBackend &backend, SoundFile &file, std::int64_t frames,
                   VoiceEndHandler onEnd)
        : m_backend(backend), m_file(file), m_frames(frames), m_start(backend.m_now),
          m_onEnd(std::move(onEnd))
    {
        m_backend.m_voices.insert(this);
    }

    ~SimulatedVoice() override { m_backend.m_voices.erase(this); }

    // Changes only in catchUp(), so between two steps of the clock the answer stays the same.
    std::int64_t heardFrames() override { return m_heard; }

    bool ended() const { return m_ended; }

    // The first moment at which every frame has been heard.
    std::int64_t endTime() const
    {
        const std::int64_t rate = m_file.sampleRate();
        // Rounded up, because catchUp() rounds down: 100 frames at 44100 Hz take 2.27 ms, so the
        // end is at 3 ms. At 2 ms only 88 frames would be due, and the voice could not end yet.
        return m_start + (m_frames * 1000 + rate - 1) / rate;
    }

    // Hears what the time since the start allows, reading it from the file as the real output
    // does.
    void catchUp(std::int64_t now)
    {
        if (m_ended)
            return;
        // Counted from the start each time, not step by step, so rounding does not add up: at
        // 44100 Hz, ten steps of 1 ms reach 441 frames, not 10 times 44.
        const std::int64_t target =
            std::min(m_frames, (now - m_start) * std::int64_t(m_file.sampleRate()) / 1000);
        std::vector<char> buffer;
        while (m_heard < target) {
            const std::int64_t want = std::min<std::int64_t>(target - m_heard, 4096);
            buffer.resize(std::size_t(want) * std::size_t(m_file.bytesPerFrame()));
            const std::int64_t got = m_file.read(buffer.data(), want);
            // A file that ends before the range does counts as a failed read too; m_heard keeps
            // the frames read until then.
            if (got <= 0) {
                end(VoiceEnd::ReadFailed);
                return;
            }
            record(buffer.data(), got);
            m_heard += got;
        }
        if (m_heard == m_frames)
            end(VoiceEnd::Completed);
    }

    void end(VoiceEnd how)
    {
        if (m_ended)
            return;
        // Set before the handler runs, so whatever the handler calls already finds this voice
        // ended, and no second report can follow.
        m_ended = true;
        m_onEnd(how);
    }

private:
    void record(const char *data, std::int64_t frames)
    {
        const std::size_t samples = std::size_t(frames) * std::size_t(m_file.channels());
        std::vector<double> &out = m_backend.m_heardSamples;
        if (m_file.sampleType() == SampleType::Int16) {
            const auto *s = reinterpret_cast<const std::int16_t *>(data);
            // -32768 becomes -1 and 16384 becomes 0.5; float samples are taken as they are.
            for (std::size_t i = 0; i < samples; ++i)
                out.push_back(s[i] / 32768.0);
        } else {
            const auto *s = reinterpret_cast<const float *>(data);
            out.insert(out.end(), s, s + samples);
        }
    }

    SimulatedBackend &m_backend;
    SoundFile &m_file;
    const std::int64_t m_frames;
    const std::int64_t m_start;
    const VoiceEndHandler m_onEnd;
    std::int64_t m_heard = 0;
    bool m_ended = false;
};

class SimulatedBackend::SimulatedTicker final : public Ticker
{
public:
    SimulatedTicker(SimulatedBackend &backend, std::function<void()> tick)
        : m_backend(backend), m_tick(std::move(tick))
    {
        m_backend.m_tickers.insert(this);
    }
    ~SimulatedTicker() override { m_backend.m_tickers.erase(this); }

    void setInterval(int ms) override
    {
        m_interval = std::max(0, ms);
        // The new period counts from now and drops the tick that was pending: 1000 set at 5300 is
        // next due at 6300.
        m_due = m_backend.m_now + m_interval;
    }

    bool runs() const { return m_interval > 0; }
    std::int64_t due() const { return m_due; }

    void fireIfDue(std::int64_t now)
    {
        if (!runs() || m_due > now)
            return;
        // Moved on before the call, so a setInterval() made inside the tick has the last word.
        // Adding to the due time, not to the clock, keeps the ticks evenly spaced.
        m_due += m_interval;
        m_tick();
    }

private:
    SimulatedBackend &m_backend;
    const std::function<void()> m_tick;
    int m_interval = 0;
    std::int64_t m_due = 0;
};

SimulatedBackend::SimulatedBackend() = default;

SimulatedBackend::~SimulatedBackend() = default;

Result SimulatedBackend::startVoice(SoundFile &file, std::int64_t from, std::int64_t to,
                                    VoiceEndHandler onEnd, std::unique_ptr<Voice> *voice,
                                    QString *error)
{
    // Checked first, so a failure set by failNextStart() is not used up while there is no server.
    if (!m_serverAvailable) {
        *error = QStringLiteral("no sound server could be reached (simulated)");
        return NoServer;
    }
    if (m_nextFailure != Ok) {
        // Taking the failure clears it, so it hits one start only.
        const Result r = std::exchange(m_nextFailure, Ok);
        *error = QStringLiteral("the simulated output fails with %1").arg(unsigned(r));
        return r;
    }
    if (!file.seek(from)) {
        *error = QStringLiteral("%1 cannot be read from the start point").arg(file.path());
        return Failed;
    }
    // Counts only starts that got this far; refused ones are left out.
    ++m_started;
    *voice = std::make_unique<SimulatedVoice>(*this, file, to - from, std::move(onEnd));
    return Ok;
}

std::unique_ptr<Ticker> SimulatedBackend::createTicker(std::function<void()> tick)
{
    return std::make_unique<SimulatedTicker>(*this, std::move(tick));
}

void SimulatedBackend::advance(std::int64_t ms)
{
    const std::int64_t target = m_now + std::max<std::int64_t>(0, ms);
    handlePosted();
    for (;;) {
        // With a tick every 1000 ms and nothing else running, advance(2500) from 0 stops at 1000,
        // 2000 and 2500.
        std::int64_t next = target;
        for (SimulatedVoice *v : m_voices)
            if (!v->ended())
                next = std::min(next, v->endTime());
        for (SimulatedTicker *t : m_tickers)
            if (t->runs())
                next = std::min(next, t->due());
        m_now = std::max(m_now, next);

        // What runs here may start, stop or destroy voices and tickers: each is looked up
        // again before it is used.
        const std::vector<SimulatedVoice *> voices(m_voices.begin(), m_voices.end());
        // Voices go before tickers, so a tick that falls on the same moment sees positions already
        // brought up to date.
        for (SimulatedVoice *v : voices)
            if (m_voices.count(v))
                v->catchUp(m_now);
        const std::vector<SimulatedTicker *> tickers(m_tickers.begin(), m_tickers.end());
        for (SimulatedTicker *t : tickers)
            if (m_tickers.count(t))
                t->fireIfDue(m_now);
        handlePosted();
        if (m_now >= target)
            return;
    }
}

void SimulatedBackend::loseServer()
{
    // Cleared before the voices end, so a handler that starts another play at once is refused.
    m_serverAvailable = false;
    const std::vector<SimulatedVoice *> voices(m_voices.begin(), m_voices.end());
    for (SimulatedVoice *v : voices)
        if (m_voices.count(v))
            v->end(VoiceEnd::ServerLost);
}

int SimulatedBackend::runningVoices() const
{
    // An ended voice stays in the set until its owner destroys it, so the size of the set would
    // count too many.
    return int(std::count_if(m_voices.begin(), m_voices.end(),
                             [](const SimulatedVoice *v) { return !v->ended(); }));
}

void SimulatedBackend::handlePosted()
{
    QCoreApplication::sendPostedEvents();
}

} // namespace player
