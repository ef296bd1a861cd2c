#pragma once

#include "platform/player/player_backend.h"

#include <cstdint>
#include <set>
#include <vector>

// A deterministic stand-in for the sound output, for tests: time is a virtual clock that moves
// only when advance() is called. Voices are heard at exactly their file's rate from the moment
// they start, tickers tick on the virtual clock, and a missing or dying server is one call away.
// Everything happens on the thread that calls advance().
namespace player {

class SimulatedBackend final : public Backend
{
public:
    SimulatedBackend();
    ~SimulatedBackend() override;

    Result startVoice(SoundFile &file, std::int64_t from, std::int64_t to, VoiceEndHandler onEnd,
                      std::unique_ptr<Voice> *voice, QString *error) override;
    std::unique_ptr<Ticker> createTicker(std::function<void()> tick) override;

    // Lets ms milliseconds of virtual time pass, from one event (a voice heard to its end, a
    // tick) to the next; after each, the events posted to this thread are handled, as an idle
    // GUI thread would handle them between two moments. advance(0) only handles those events.
    void advance(std::int64_t ms);
    std::int64_t now() const { return m_now; }

    // Without a server every start fails with NoServer. There is one at first.
    void setServerAvailable(bool available) { m_serverAvailable = available; }
    // The next start fails with result.
    void failNextStart(Result result) { m_nextFailure = result; }
    // The server dies: every running voice ends with VoiceEnd::ServerLost, and later starts find no
    // server.
    void loseServer();

    int runningVoices() const;
    int startedVoices() const { return m_started; }
    // The samples heard so far from every voice in turn, scaled to -1..1, channels interleaved.
    const std::vector<double> &heardSamples() const { return m_heardSamples; }
    void clearHeardSamples() { m_heardSamples.clear(); }

private:
    class SimulatedVoice;
    class SimulatedTicker;
    friend class SimulatedVoice;
    friend class SimulatedTicker;

    void handlePosted();

    std::int64_t m_now = 0;
    bool m_serverAvailable = true;
    Result m_nextFailure = Ok;
    int m_started = 0;
    std::set<SimulatedVoice *> m_voices;
    std::set<SimulatedTicker *> m_tickers;
    std::vector<double> m_heardSamples;
};

} // namespace player
