/*
 * Feeds a clip's 16-bit frames to libebur128 and gathers the loudness figures for its bext chunk.
 * A meter comes from make(), takes the frames in clip order through add(), and is asked for
 * loudness() once the last are in. The sliding windows must be read while the frames pass, so
 * add() keeps their maxima itself; the other figures the library works out over everything it was
 * given.
 */
#include "app/clip/clip_meter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace clip {
namespace {

// The momentary and the short-term window, in steps of 100 ms.
constexpr std::int64_t MomentarySteps = 4;
constexpr std::int64_t ShortTermSteps = 30;

// The library answers only for the modes asked for at init: a figure added to loudness() needs its
// flag here too. Momentary loudness has none of its own, as the others include it.
constexpr int Modes = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK;

QString failure(const char *what, int code)
{
    return QStringLiteral("libebur128 %1 (error %2)").arg(QLatin1String(what)).arg(code);
}

} // namespace

// Owns the library's state. Copying is ruled out because two owners would destroy it twice.
struct ClipMeter::State
{
    explicit State(ebur128_state *made) : state(made) {}
    ~State() { ebur128_destroy(&state); }
    State(const State &) = delete;
    State &operator=(const State &) = delete;
    ebur128_state *state;
};

std::unique_ptr<ClipMeter> ClipMeter::make(int channels, int sampleRate, QString *why)
{
    ebur128_state *state = ebur128_init(unsigned(channels), unsigned(sampleRate), Modes);
    if (!state) {
        *why = QStringLiteral("libebur128 cannot meter %1 channels at %2 Hz")
                   .arg(channels)
                   .arg(sampleRate);
        return nullptr;
    }
    return std::unique_ptr<ClipMeter>(
        new ClipMeter(std::make_unique<State>(state), channels, sampleRate));
}

// The step is a tenth of the rate rounded to the nearest frame: 44100 gives 4410, 11025 gives
// 1103. The maxima start at minus infinity so that the first reading replaces them.
ClipMeter::ClipMeter(std::unique_ptr<State> state, int channels, int sampleRate)
    : m_state(std::move(state)), m_channels(channels), m_stepFrames((sampleRate + 5) / 10),
      m_maxMomentary(-HUGE_VAL), m_maxShortTerm(-HUGE_VAL)
{
}

// Defined here, where State is complete, as the unique_ptr needs that to delete it.
ClipMeter::~ClipMeter() = default;

bool ClipMeter::add(const std::int16_t *frames, std::int64_t count, QString *why)
{
    while (count > 0) {
        // Cuts the block where a 100 ms step ends. With steps of 4410, a block of 10000 frames
        // goes in as 4410, 4410 and 1180, and the next call takes 3230 at most before its first
        // reading.
        const std::int64_t part = std::min(count, m_stepFrames - m_intoStep);
        if (const int added = ebur128_add_frames_short(m_state->state, frames, std::size_t(part));
            added != EBUR128_SUCCESS) {
            *why = failure("refuses the frames", added);
            return false;
        }
        // The count is in frames but the samples are interleaved, so the pointer moves by frames
        // times channels.
        frames += part * m_channels;
        count -= part;
        m_intoStep += part;
        if (m_intoStep < m_stepFrames)
            break;
        m_intoStep = 0;
        ++m_steps;
        double momentary = -HUGE_VAL;
        double shortTerm = -HUGE_VAL;
        // Before its window is full a reading would take in the time before the clip, so momentary
        // starts at step 4 and short-term at step 30. A reading that fails leaves the maximum as
        // it was.
        if (m_steps >= MomentarySteps &&
            ebur128_loudness_momentary(m_state->state, &momentary) == EBUR128_SUCCESS)
            m_maxMomentary = std::max(m_maxMomentary, momentary);
        if (m_steps >= ShortTermSteps &&
            ebur128_loudness_shortterm(m_state->state, &shortTerm) == EBUR128_SUCCESS)
            m_maxShortTerm = std::max(m_maxShortTerm, shortTerm);
    }
    return true;
}

std::optional<BroadcastLoudness> ClipMeter::loudness(QString *why) const
{
    BroadcastLoudness result;
    result.maxMomentaryLufs = m_maxMomentary;
    result.maxShortTermLufs = m_maxShortTerm;
    if (const int got = ebur128_loudness_global(m_state->state, &result.integratedLufs);
        got != EBUR128_SUCCESS) {
        *why = failure("gives no integrated loudness", got);
        return std::nullopt;
    }
    if (const int got = ebur128_loudness_range(m_state->state, &result.rangeLu);
        got != EBUR128_SUCCESS) {
        *why = failure("gives no loudness range", got);
        return std::nullopt;
    }
    double peak = 0;
    for (int c = 0; c < m_channels; ++c) {
        double channelPeak = 0;
        if (const int got = ebur128_true_peak(m_state->state, unsigned(c), &channelPeak);
            got != EBUR128_SUCCESS) {
            *why = failure("gives no true peak", got);
            return std::nullopt;
        }
        peak = std::max(peak, channelPeak);
    }
    // The library gives the peak as a factor of full scale: 1.0 is 0 dBTP, 0.5 about -6.02. Zero
    // has no logarithm and is set to minus infinity.
    result.truePeakDbtp = peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL;
    return result;
}

} // namespace clip
