// The input level bar while a call records and the "NO INPUT" warning, while the main window
// records from the simulated capture device.
#include "app/transport/input_level_bar.h"
#include "app/transport/input_watch.h"
#include "tests/app/transport/transport_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/sound_server.h"

namespace {

class InputMeterTest : public TransportTest
{
protected:
    InputLevelBar &bar()
    {
        return *panel().findChild<InputLevelBar *>(QStringLiteral("barInputLevel"));
    }
};

TEST_F(InputMeterTest, TheMeterFollowsTheInputLevelWhileRecording)
{
    start();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    EXPECT_FALSE(panelView(panel()).sldrPlayback->isEnabled());
    EXPECT_EQ(bar().level(), 0);

    // However the recording format is set, the level comes within one 8-bit step.
    const struct
    {
        int level;
        bool clipped;
    } steps[] = {{4000, false}, {20000, false}, {0, false}, {32767, true}, {1000, true}};
    for (const auto &s : steps) {
        wave.setLevel(s.level);
        tickWithInput();
        ASSERT_TRUE(bar().level()) << s.level;
        EXPECT_NEAR(*bar().level(), s.level, 258) << s.level;
        EXPECT_EQ(bar().clipped(), s.clipped) << s.level;
    }
    // The clip mark stays long enough to be seen, then goes.
    for (int i = 2; i < InputWatch::ClipHoldTicks; ++i)
        tickWithInput();
    EXPECT_TRUE(bar().clipped());
    tickWithInput();
    EXPECT_FALSE(bar().clipped());
    EXPECT_EQ(panelView(panel()).lblCurrentCaption->text(), QStringLiteral("Record Time"));

    click(TransportCommand::Stop);
    EXPECT_FALSE(bar().clipped()) << "the recording's clip goes with it";
}

TEST_F(InputMeterTest, NoInputWithinTwoSecondsOfTheDeviceFallingSilentUntilInputFlows)
{
    start();
    AutoSizeLabel &caption = *panelView(panel()).lblCurrentCaption;
    const QPalette paletteBefore = caption.palette();
    const bool ownPaletteBefore = caption.testAttribute(Qt::WA_SetPalette);
    const bool filledBefore = caption.autoFillBackground();
    LogCapture log("ondavox.transport");

    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    for (int i = 0; i < 20; ++i)
        tickWithInput();
    EXPECT_EQ(caption.text(), QStringLiteral("Record Time")) << "input arriving steadily";

    // The device falls silent: time goes on, and nothing arrives.
    const int ticks = ticksWithoutInputUntil(QStringLiteral("NO INPUT"), 40);
    EXPECT_LE(ticks * 102, 2000) << "NO INPUT after " << ticks << " ticks";
    EXPECT_EQ(caption.text(), QStringLiteral("NO INPUT"));
    EXPECT_TRUE(caption.autoFillBackground());
    EXPECT_EQ(caption.palette().color(QPalette::Window), QColor(192, 0, 0));
    EXPECT_EQ(log.lines().filter(QStringLiteral("No input")).size(), 1);

    // Input coming back takes the warning away, and the caption has its own text and ground
    // again; the recording goes on and keeps what comes.
    tickWithInput();
    EXPECT_EQ(caption.text(), QStringLiteral("Record Time"));
    EXPECT_EQ(caption.testAttribute(Qt::WA_SetPalette), ownPaletteBefore);
    EXPECT_EQ(caption.palette(), paletteBefore);
    EXPECT_EQ(caption.autoFillBackground(), filledBefore);
    for (int i = 0; i < 10; ++i)
        tickWithInput();
    EXPECT_EQ(caption.text(), QStringLiteral("Record Time"));
    EXPECT_EQ(log.lines().filter(QStringLiteral("No input")).size(), 1);
    EXPECT_TRUE(recording());
    EXPECT_EQ(enabledButtons(), QStringLiteral("Stop"));

    // Falling silent again warns again.
    for (int i = 0; i < 12; ++i) {
        wave.advanceClock(102);
        tick();
    }
    EXPECT_EQ(caption.text(), QStringLiteral("NO INPUT"));
    EXPECT_EQ(log.lines().filter(QStringLiteral("No input")).size(), 2);

    click(TransportCommand::Stop);
    EXPECT_FALSE(recording());
    EXPECT_EQ(caption.text(), QStringLiteral("Current Position"));
    EXPECT_EQ(caption.testAttribute(Qt::WA_SetPalette), ownPaletteBefore);
    EXPECT_EQ(caption.palette(), paletteBefore);
    EXPECT_EQ(caption.autoFillBackground(), filledBefore);

    // The next recording starts without the warning.
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    tickWithInput();
    EXPECT_EQ(caption.text(), QStringLiteral("Record Time"));
}

// The sound server goes away mid-call and comes back: NO INPUT while it is gone, the time kept
// as silence so the file is as long as the name says, and the operator told at Stop.
TEST_F(InputMeterTest, ACallThatLostItsServerSaysSoAtStopAndKeepsItsLength)
{
    start();
    AutoSizeLabel &caption = *panelView(panel()).lblCurrentCaption;
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    for (int i = 0; i < 10; ++i)
        tickWithInput();
    wave.serverGone();
    for (int i = 0; i < 30; ++i) {
        wave.advanceClock(102);
        capture(816);
        tick();
        EXPECT_EQ(caption.text(), QStringLiteral("NO INPUT")) << "tick " << i + 1;
    }
    wave.serverBack();
    for (int i = 0; i < 12; ++i)
        tickWithInput();
    EXPECT_EQ(caption.text(), QStringLiteral("Record Time")) << "input flows again";
    EXPECT_TRUE(shown.empty()) << "nothing is said while the call records";

    click(TransportCommand::Stop);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (CallLogMessage{QMessageBox::Information, QStringLiteral("Ondavox"),
                                        QStringLiteral("Input was missing for 3.1 seconds of this "
                                                       "call; the time is kept as silence."),
                                        QMessageBox::Ok, QMessageBox::Ok}));
    const QStringList files = callFiles();
    ASSERT_EQ(files.size(), 1);
    const QString name = QStringLiteral("NEW » 961231235959 µ%1.wav").arg(52 * 102);
    EXPECT_EQ(files[0], name);
    const SoundFile audio = readSoundFile(pathOf(name));
    ASSERT_TRUE(audio.opened) << audio.error.toStdString();
    EXPECT_NEAR(double(audio.frames) / audio.sampleRate, 52 * 0.102, 0.05)
        << "the audio as long as the name";

    // A call that lost nothing says nothing.
    click(TransportCommand::Record);
    for (int i = 0; i < 5; ++i)
        tickWithInput();
    click(TransportCommand::Stop);
    EXPECT_EQ(shown.size(), 1u);
}

} // namespace
