// The levelling gain and how samples take it: rounding and the limits of 8 and 16 bits.
#include "app/clip/clip_gain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double Silent = -std::numeric_limits<double>::infinity();

struct GainCase
{
    double lufs;
    double truePeak;
    double gainDb;
};

class LevellingGain : public ::testing::TestWithParam<GainCase>
{
};

TEST_P(LevellingGain, BringsTheLoudnessToTheTargetUnlessThePeakForbids)
{
    const GainCase &c = GetParam();
    const double gain = clip::levellingGain(shape::Loudness{c.lufs, c.truePeak});
    EXPECT_NEAR(20 * std::log10(gain), c.gainDb, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, LevellingGain,
                         ::testing::Values(
                             // Quiet with room to spare: up to -23.
                             GainCase{-30, -20, 7},
                             // Loud: down to -23.
                             GainCase{-18, -10, -5},
                             // Peaks that -23 would push past -1 dBTP: only up to the
                             // guard under -1 dBTP.
                             GainCase{-30, -5, 3.9},
                             // Loud and peaky: down far enough for both.
                             GainCase{-20, 1, -3},
                             // Silence: nothing to go by.
                             GainCase{Silent, Silent, 0}));

struct SampleCase
{
    int sample;
    double gain;
    int expected;
};

class Levelled16 : public ::testing::TestWithParam<SampleCase>
{
};

TEST_P(Levelled16, RoundsToTheNearestStepWithinSixteenBits)
{
    const SampleCase &c = GetParam();
    EXPECT_EQ(clip::levelled16(std::int16_t(c.sample), c.gain), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Levelled16,
                         ::testing::Values(SampleCase{1000, 2.0, 2000},
                                           SampleCase{-1000, 0.5, -500}, SampleCase{3, 0.5, 2},
                                           SampleCase{7, 0.3, 2}, SampleCase{20000, 2.0, 32767},
                                           SampleCase{-20000, 2.0, -32768},
                                           SampleCase{-32768, 1.0, -32768},
                                           SampleCase{32767, 1.0, 32767}));

class Levelled8 : public ::testing::TestWithParam<SampleCase>
{
};

// The reader gives the byte b as (b - 128) * 256; the clip gets a byte back.
TEST_P(Levelled8, RoundsToTheNearestStepWithinEightBitsUnsigned)
{
    const SampleCase &c = GetParam();
    EXPECT_EQ(int(clip::levelled8(std::int16_t((c.sample - 128) * 256), c.gain)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Levelled8,
                         ::testing::Values(SampleCase{200, 1.0, 200}, SampleCase{0, 1.0, 0},
                                           SampleCase{255, 1.0, 255}, SampleCase{128, 3.0, 128},
                                           SampleCase{138, 2.0, 148}, SampleCase{118, 2.0, 108},
                                           SampleCase{129, 1.6, 130}, SampleCase{200, 2.0, 255},
                                           SampleCase{10, 2.0, 0}));

} // namespace
