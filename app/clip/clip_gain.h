#pragma once

#include "platform/shape/loudness.h"

#include <cstdint>

// Levelling a clip for broadcast: one constant gain over the whole clip, never a compressor,
// so the clip sounds as the call did, only louder or quieter.
namespace clip {

// Integrated loudness the clip is brought to (EBU R128).
inline constexpr double TargetLufs = -23.0;
// The true peak it may not pass.
inline constexpr double CeilingDbtp = -1.0;
// How far under the ceiling a peak-limited gain aims: rounding to 8 bits can lift a peak by
// half a step (up to 0.04 dB at the ceiling), and meters that oversample differently read a
// true peak a few hundredths apart.
inline constexpr double PeakGuardDb = 0.1;

// The gain, as a factor, that brings the measured loudness to TargetLufs, or the lesser one at
// which the true peak stands PeakGuardDb under CeilingDbtp: a clip with loud peaks ends quieter
// than the target. Silence, which neither measure can say anything about, keeps a gain of 1.
double levellingGain(const shape::Loudness &measured);

// A sample after the gain, rounded to the nearest step and held within the format's range.
// The reader gives 8-bit samples as 16-bit ones (the byte less 128, times 256); levelled8
// gives back the unsigned byte. A gain of 1 gives every sample back unchanged.
std::int16_t levelled16(std::int16_t sample, double gain);
std::uint8_t levelled8(std::int16_t sample, double gain);

} // namespace clip
