// Loudness and true peak of a stretch of a call, against what EBU R128 gives for plain tones.
#include "platform/shape/loudness.h"
#include "tests/platform/player/wave_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

class LoudnessTest : public ::testing::Test
{
protected:
    // seconds of a 1 kHz tone in both channels at a peak of `peak` (0..1), at 48000 Hz.
    QString tone(double seconds, double peak, const char *name = "tone.wav")
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(testwave::writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, seconds,
                                        1000, peak));
        return path;
    }
    QTemporaryDir dir;
    std::atomic<bool> cancelled{false};
    QString error;
};

// A 1 kHz tone in both channels reads as loud as its peak in dBFS.
TEST_F(LoudnessTest, AToneInBothChannelsIsAsLoudAsItsPeak)
{
    const QString path = tone(5, 0.1);
    const std::optional<shape::Loudness> l =
        shape::measureLoudness(path, 0, -1, true, cancelled, &error);
    ASSERT_TRUE(l) << error.toStdString();
    EXPECT_NEAR(l->integratedLufs, -20.0, 0.2);
    EXPECT_NEAR(l->truePeakDbtp, -20.0, 0.1);
}

TEST_F(LoudnessTest, MeasuresOnlyTheStretchAskedFor)
{
    // A loud second between two quiet ones.
    std::vector<double> samples;
    for (int i = 0; i < 3 * 48000; ++i) {
        const double peak = i >= 48000 && i < 2 * 48000 ? 0.5 : 0.01;
        const double v = peak * std::sin(2 * Pi * 1000 * i / 48000.0);
        samples.push_back(v);
        samples.push_back(v);
    }
    const QString path = dir.filePath(QStringLiteral("steps.wav"));
    ASSERT_TRUE(testwave::writeSamples(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, samples));
    const std::optional<shape::Loudness> l =
        shape::measureLoudness(path, 48000, 48000, true, cancelled, &error);
    ASSERT_TRUE(l) << error.toStdString();
    EXPECT_NEAR(l->integratedLufs, 20 * std::log10(0.5), 0.2);
    EXPECT_NEAR(l->truePeakDbtp, 20 * std::log10(0.5), 0.1);
}

TEST_F(LoudnessTest, SilenceHasNoLoudnessAndNoPeak)
{
    const QString path = tone(2, 0.0);
    const std::optional<shape::Loudness> l =
        shape::measureLoudness(path, 0, -1, true, cancelled, &error);
    ASSERT_TRUE(l) << error.toStdString();
    EXPECT_TRUE(std::isinf(l->integratedLufs) && l->integratedLufs < 0);
    EXPECT_TRUE(std::isinf(l->truePeakDbtp) && l->truePeakDbtp < 0);
}

TEST_F(LoudnessTest, ACancelledMeasureGivesNothing)
{
    const QString path = tone(2, 0.1);
    cancelled = true;
    EXPECT_FALSE(shape::measureLoudness(path, 0, -1, false, cancelled, &error));
}

TEST_F(LoudnessTest, AStretchBeyondTheCallGivesNothingAndSaysWhy)
{
    const QString path = tone(1, 0.1);
    EXPECT_FALSE(shape::measureLoudness(path, 96000, 10, false, cancelled, &error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
}

} // namespace
