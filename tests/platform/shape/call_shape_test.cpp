// A call's shape: the lowest and highest sample of each span, channels mixed, for every format
// the recorder writes; short calls, cancelled and unreadable reads.
#include "platform/shape/call_shape.h"
#include "tests/platform/player/wave_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

namespace {

// One row of the format table. The outer vector of quarters needs one entry per channel, and each
// inner vector, like low and high, needs four values, because the test indexes them without a
// check.
struct ShapeCase
{
    const char *name;
    int format;
    int channels;
    // Per channel, one value for each quarter of the call (in -1..1), the mix's low and high
    // expected in each quarter (16-bit units), and how near the format lets it come.
    std::vector<std::vector<double>> quarters;
    std::vector<int> low;
    std::vector<int> high;
    int tolerance;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShapeCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ShapeCase &c, std::ostream *out)
{
    *out << c.name;
}

class CallShapeFormats : public ::testing::TestWithParam<ShapeCase>
{
protected:
    QTemporaryDir dir;
};

// Each quarter holds a square wave of its level in every channel: +v and -v alternately, so
// both polarities are there.
TEST_P(CallShapeFormats, GivesEachSpanItsPeaksOfTheChannelsMixed)
{
    const ShapeCase &c = GetParam();
    constexpr int Frames = 8000;
    std::vector<double> samples;
    for (int i = 0; i < Frames; ++i)
        for (int ch = 0; ch < c.channels; ++ch) {
            // Integer division picks the quarter: frames 0 to 1999 give 0, frame 2000 gives 1 and
            // frame 7999 gives 3.
            const double v = c.quarters[std::size_t(ch)][std::size_t(i * 4 / Frames)];
            // Samples are interleaved by channel, and the sign follows the frame, not the channel.
            // Both channels therefore flip together, and levels of 0.5 and -0.5 cancel in every
            // frame.
            samples.push_back(i % 2 ? -v : v);
        }
    const QString path = dir.filePath(QStringLiteral("call.wav"));
    ASSERT_TRUE(testwave::writeSamples(path, SF_FORMAT_WAV | c.format, 8000, c.channels, samples));

    QString error;
    const std::atomic<bool> cancelled{false};
    // Four spans over 8000 frames are 2000 frames each, so every span covers exactly one quarter
    // and no level leaks into its neighbour.
    const std::optional<shape::CallShape> s = shape::readCallShape(path, 4, cancelled, &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->frames, Frames);
    EXPECT_EQ(s->sampleRate, 8000);
    // Has to hold before the loop, which indexes low and high up to 3.
    ASSERT_EQ(s->spans(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(s->low[std::size_t(k)], c.low[std::size_t(k)], c.tolerance) << "span " << k;
        EXPECT_NEAR(s->high[std::size_t(k)], c.high[std::size_t(k)], c.tolerance) << "span " << k;
    }
}

// Expected values are the mean of the channels times 32768: the last quarter of Stereo16 is (1.0 +
// 0.5) / 2 = 0.75, hence 24576. Full scale stops at 32767 on the high side. An 8-bit step is 256
// of these units, so the 8-bit rows need a tolerance of 300 where the 16-bit ones manage with 2.
// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, CallShapeFormats,
    ::testing::Values(ShapeCase{"Mono16",
                                SF_FORMAT_PCM_16,
                                1,
                                {{0.5, 0.0, 0.25, 1.0}},
                                {-16384, 0, -8192, -32767},
                                {16384, 0, 8192, 32767},
                                2},
                      // Opposite channels cancel in the mix; equal ones keep their level.
                      ShapeCase{"Stereo16",
                                SF_FORMAT_PCM_16,
                                2,
                                {{0.5, 0.5, 0.0, 1.0}, {-0.5, 0.5, 0.0, 0.5}},
                                {0, -16384, 0, -24576},
                                {0, 16384, 0, 24576},
                                2},
                      ShapeCase{"Mono8",
                                SF_FORMAT_PCM_U8,
                                1,
                                {{0.5, 0.0, 0.25, 1.0}},
                                {-16384, 0, -8192, -32768},
                                {16384, 0, 8192, 32767},
                                300},
                      ShapeCase{"Stereo8",
                                SF_FORMAT_PCM_U8,
                                2,
                                {{1.0, 0.0, 0.5, 0.5}, {1.0, 0.0, -0.5, 0.5}},
                                {-32768, 0, 0, -16384},
                                {32767, 0, 0, 16384},
                                300}),
    [](const auto &info) { return std::string(info.param.name); });

class CallShapeRead : public ::testing::Test
{
protected:
    // Writes a mono ramp whose samples testwave::rampSample can give again, so a test can compare
    // exact values with no tolerance.
    QString write(int frames)
    {
        const QString path = dir.filePath(QStringLiteral("call.wav"));
        EXPECT_TRUE(testwave::writeRamp(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, frames));
        return path;
    }
    QTemporaryDir dir;
    // Read by readCallShape while it works; a test that wants a cancelled read sets it before the
    // call.
    std::atomic<bool> cancelled{false};
    QString error;
};

TEST_F(CallShapeRead, ACallOfFewerFramesThanSpansHasOneSpanAFrame)
{
    const QString path = write(3);
    // 4096 spans are asked for and only 3 frames exist, so the span count drops to the frame count
    // instead of leaving empty spans.
    const std::optional<shape::CallShape> s = shape::readCallShape(path, 4096, cancelled, &error);
    ASSERT_TRUE(s) << error.toStdString();
    ASSERT_EQ(s->spans(), 3);
    for (int i = 0; i < 3; ++i) {
        // A span of one frame has that sample as both its lowest and its highest.
        EXPECT_EQ(s->low[std::size_t(i)], testwave::rampSample(i, 0));
        EXPECT_EQ(s->high[std::size_t(i)], testwave::rampSample(i, 0));
    }
}

TEST_F(CallShapeRead, AnEmptyCallHasNoSpans)
{
    const QString path = write(0);
    const std::optional<shape::CallShape> s = shape::readCallShape(path, 4096, cancelled, &error);
    // A file with no frames is still a successful read: the result holds a shape with zero spans,
    // unlike the empty optional of a failure.
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->spans(), 0);
    EXPECT_EQ(s->frames, 0);
}

TEST_F(CallShapeRead, ACancelledReadGivesNothing)
{
    const QString path = write(80000);
    // Set before the read starts, so the outcome doesn't depend on how fast the 80000 frames are
    // read.
    cancelled = true;
    EXPECT_FALSE(shape::readCallShape(path, 4096, cancelled, &error));
}

TEST_F(CallShapeRead, AFileThatIsNoCallGivesNothingAndSaysWhy)
{
    const QString path = dir.filePath(QStringLiteral("call.wav"));
    // The file exists and can be opened, so the read has to fail on its content rather than on a
    // missing path.
    ASSERT_TRUE(testwave::writeBytes(path, QByteArray("not a wave file at all, just text")));
    EXPECT_FALSE(shape::readCallShape(path, 4096, cancelled, &error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
}

} // namespace
