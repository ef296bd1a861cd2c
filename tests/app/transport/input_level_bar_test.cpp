// The level bar on its own: the level in words, and where its green ends on the decibel scale.
#include "app/transport/input_level_bar.h"
#include "app/transport/input_watch.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

TEST(LevelInWords, SaysTheDecibelsOfFullScaleOrSilence)
{
    // Silence is what the recording's SILENT warning counts as silence.
    EXPECT_EQ(levelInWords(InputWatch::SilenceLevel - 1), QStringLiteral("silent"));
    EXPECT_NE(levelInWords(InputWatch::SilenceLevel), QStringLiteral("silent"));
    const struct
    {
        int peak;
        const char *words;
    } cases[] = {
        {0, "silent"},    {32, "silent"},   {33, "-60 dB"},  {328, "-40 dB"}, {1036, "-30 dB"},
        {8231, "-12 dB"}, {16384, "-6 dB"}, {32766, "0 dB"}, {32767, "0 dB"}, {-5, "silent"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(levelInWords(c.peak), QString::fromLatin1(c.words)) << c.peak;
}

class LevelBarLook : public ::testing::Test
{
protected:
    void SetUp() override { bar.resize(292, 7); }
    // The colour in the middle row at a share of the bar's width.
    QColor at(double share)
    {
        const QImage image = bar.grab().toImage();
        return image.pixelColor(int(share * (image.width() - 1)), image.height() / 2);
    }
    InputLevelBar bar;
};

TEST_F(LevelBarLook, FillsOnTheDecibelScale)
{
    // -30 dB stands in the middle of the bar, not at a thirtieth of it.
    bar.showLevel(1036, false);
    EXPECT_EQ(at(0.40), QColor(0, 160, 0));
    EXPECT_EQ(at(0.60), QColor(Qt::black));
    EXPECT_EQ(bar.words(), QStringLiteral("-30 dB"));
}

TEST_F(LevelBarLook, SilenceLeavesTheTroughEmptyAndNoInputGreysIt)
{
    bar.showLevel(0, false);
    EXPECT_EQ(at(0.01), QColor(Qt::black));
    bar.showNothing();
    EXPECT_NE(at(0.01), QColor(Qt::black));
    EXPECT_NE(at(0.01), QColor(0, 160, 0));
    EXPECT_FALSE(bar.level());
    EXPECT_EQ(bar.words(), QStringLiteral("off"));
}

TEST_F(LevelBarLook, TheClipMarkStandsAtTheRightEnd)
{
    bar.showLevel(32767, true);
    EXPECT_EQ(at(0.995), QColor(192, 0, 0));
    EXPECT_EQ(bar.words(), QStringLiteral("0 dB, clipped"));
    bar.showLevel(32767, false);
    EXPECT_NE(at(0.995), QColor(192, 0, 0));
}

} // namespace
