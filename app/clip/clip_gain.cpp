/*
 * Works out one gain from a measured loudness and applies it to samples, rounding and clamping
 * each to its format.
 */
#include "app/clip/clip_gain.h"

#include <algorithm>
#include <cmath>

namespace clip {

double levellingGain(const shape::Loudness &measured)
{
    if (!std::isfinite(measured.integratedLufs))
        return 1.0;
    double db = TargetLufs - measured.integratedLufs;
    // A clip at -30 LUFS peaking at -4 dBTP asks for 7 dB but gets -1 - 0.1 + 4 = 2.9, a factor of
    // about 1.396.
    if (std::isfinite(measured.truePeakDbtp))
        db = std::min(db, CeilingDbtp - PeakGuardDb - measured.truePeakDbtp);
    return std::pow(10.0, db / 20.0);
}

std::int16_t levelled16(std::int16_t sample, double gain)
{
    const double v = std::nearbyint(double(sample) * gain);
    return std::int16_t(std::clamp(v, -32768.0, 32767.0));
}

std::uint8_t levelled8(std::int16_t sample, double gain)
{
    // The byte's own step: the reader's 16-bit value is the byte's distance from 128, times 256.
    const double v = std::nearbyint(double(sample >> 8) * gain);
    return std::uint8_t(std::clamp(v, -128.0, 127.0) + 128.0);
}

} // namespace clip
