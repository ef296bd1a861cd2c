// The input meter on the slider's track and the "NO INPUT" warning, while the main window
// records from the simulated capture device.
#include "app/transport/input_watch.h"
#include "tests/app/transport/transport_fixture.h"
#include "tests/support/log_capture.h"

namespace {

class InputMeterTest : public TransportTest
{
protected:
    void tick()
    {
        clock += 102;
        QMetaObject::invokeMethod(&w().tmrElapsed, "timeout", Qt::DirectConnection);
    }
    // A tick's worth of input arriving, then the tick.
    void tickWithInput()
    {
        capture(816);
        wave.advanceClock(102);
        tick();
    }
    SelectionSlider &slider() { return *panel().sldrPlayback; }
};

TEST_F(InputMeterTest, TheMeterFollowsTheInputLevelWhileRecording)
{
    start();
    EXPECT_EQ(slider().meterLevel(), -1) << "no meter before a recording";
    click(Transport::Record);
    ASSERT_TRUE(recording());
    EXPECT_FALSE(slider().isEnabled());
    EXPECT_EQ(slider().meterLevel(), 0);

    // However the recording format is set, the level comes within one 8-bit step.
    const struct
    {
        int level;
        bool clipped;
    } steps[] = {{4000, false}, {20000, false}, {0, false}, {32767, true}, {1000, true}};
    for (const auto &s : steps) {
        wave.setLevel(s.level);
        tickWithInput();
        EXPECT_NEAR(slider().meterLevel(), s.level, 258) << s.level;
        EXPECT_EQ(slider().meterClipped(), s.clipped) << s.level;
    }
    // The clip mark stays long enough to be seen, then goes.
    for (int i = 2; i < InputWatch::ClipHoldTicks; ++i)
        tickWithInput();
    EXPECT_TRUE(slider().meterClipped());
    tickWithInput();
    EXPECT_FALSE(slider().meterClipped());
    EXPECT_EQ(panel().lblCurrentCaption->text(), QStringLiteral("Record Time"));

    click(Transport::Stop);
    EXPECT_EQ(slider().meterLevel(), -1) << "the meter goes with the recording";
    EXPECT_FALSE(slider().meterClipped());
}

TEST_F(InputMeterTest, NoInputWithinTwoSecondsOfTheDeviceFallingSilentUntilStop)
{
    start();
    AutoSizeLabel &caption = *panel().lblCurrentCaption;
    const QPalette paletteBefore = caption.palette();
    const bool ownPaletteBefore = caption.testAttribute(Qt::WA_SetPalette);
    const bool filledBefore = caption.autoFillBackground();
    LogCapture log("ondavox.transport");

    click(Transport::Record);
    ASSERT_TRUE(recording());
    for (int i = 0; i < 20; ++i)
        tickWithInput();
    EXPECT_EQ(caption.text(), QStringLiteral("Record Time")) << "input arriving steadily";

    // The device falls silent: time goes on, and nothing arrives.
    int ticks = 0;
    while (caption.text() != QStringLiteral("NO INPUT") && ticks < 40) {
        wave.advanceClock(102);
        tick();
        ++ticks;
    }
    EXPECT_LE(ticks * 102, 2000) << "NO INPUT after " << ticks << " ticks";
    EXPECT_EQ(caption.text(), QStringLiteral("NO INPUT"));
    EXPECT_TRUE(caption.autoFillBackground());
    EXPECT_EQ(caption.palette().color(QPalette::Window), QColor(192, 0, 0));
    EXPECT_EQ(log.lines().filter(QStringLiteral("No input")).size(), 1);

    // Input coming back does not take the warning away, nor is it logged again; the recording
    // goes on and keeps what comes.
    for (int i = 0; i < 10; ++i)
        tickWithInput();
    EXPECT_EQ(caption.text(), QStringLiteral("NO INPUT"));
    EXPECT_EQ(log.lines().filter(QStringLiteral("No input")).size(), 1);
    EXPECT_TRUE(recording());
    EXPECT_EQ(enabledButtons(), QStringLiteral("Stop"));

    click(Transport::Stop);
    EXPECT_FALSE(recording());
    EXPECT_EQ(caption.text(), QStringLiteral("Current Position"));
    EXPECT_EQ(caption.testAttribute(Qt::WA_SetPalette), ownPaletteBefore);
    EXPECT_EQ(caption.palette(), paletteBefore);
    EXPECT_EQ(caption.autoFillBackground(), filledBefore);

    // The next recording starts without the warning.
    click(Transport::Record);
    ASSERT_TRUE(recording());
    tickWithInput();
    EXPECT_EQ(caption.text(), QStringLiteral("Record Time"));
}

} // namespace
