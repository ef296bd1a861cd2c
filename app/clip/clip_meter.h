#pragma once

#include "app/clip/broadcast_wave.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// The loudness of a clip as it is written (EBU R128, through libebur128), for its bext chunk:
// the frames given are the clip's own, levelled or not, so the figures are what a playout
// system measures on the file.
namespace clip {

class ClipMeter
{
public:
    // None, with the reason, when libebur128 cannot meter this many channels at this rate.
    static std::unique_ptr<ClipMeter> make(int channels, int sampleRate, QString *why);
    ~ClipMeter();

    // Interleaved 16-bit frames, the ones after those given before. False, with the reason,
    // when libebur128 refuses them.
    bool add(const std::int16_t *frames, std::int64_t count, QString *why);

    // The figures of every frame given. The highest momentary and short-term loudness are
    // those read at the end of each 100 ms of the clip, as meters read them out, once the
    // window (400 ms, 3 s) holds only the clip: -infinity for a clip too short for one.
    std::optional<BroadcastLoudness> loudness(QString *why) const;

private:
    // libebur128's state, which its header declares only as a whole.
    struct State;
    ClipMeter(std::unique_ptr<State> state, int channels, int sampleRate);

    std::unique_ptr<State> m_state;
    const int m_channels;
    // libebur128's 100 ms, in frames, how far into the present one the frames given are, and
    // how many have ended.
    const std::int64_t m_stepFrames;
    std::int64_t m_intoStep = 0;
    std::int64_t m_steps = 0;
    double m_maxMomentary;
    double m_maxShortTerm;
};

} // namespace clip
