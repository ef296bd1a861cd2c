// The warnings lblCurrentCaption gives while a call records from the simulated capture device:
// SILENT for a dead line, DISK LOW, NO INPUT and DISK FULL, one at a time by urgency, each for as
// long as its cause lasts.
#include "app/transport/input_watch.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/transport/transport_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/small_filesystem.h"

namespace {

class RecordingWarnings : public TransportTest
{
protected:
    static void storeSixteenBits()
    {
        settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("RecordProperties"),
                                     QStringLiteral("Bits"), QStringLiteral("1"));
    }
};

TEST_F(RecordingWarnings, SilentAfterFiveSecondsBelowMinus60dBFSUntilSoundIsBack)
{
    storeSixteenBits();
    start();
    AutoSizeLabel &label = *panelView(panel()).lblCurrentCaption;
    const QPalette paletteBefore = label.palette();
    LogCapture log("ondavox.transport");
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());

    // Just below -60 dBFS of full scale: a line that went dead, or a hybrid unplugged.
    wave.setLevel(InputWatch::SilenceLevel - 1);
    for (int i = 1; i < 50; ++i) {
        tickWithInput();
        ASSERT_EQ(caption(), QStringLiteral("Record Time")) << "after " << i * 102 << " ms";
    }
    tickWithInput();
    EXPECT_EQ(caption(), QStringLiteral("SILENT")) << "after 5100 ms";
    EXPECT_EQ(ground(), InputWatch::AmberGround);
    EXPECT_NE(ground(), InputWatch::RedGround) << "told apart from NO INPUT";
    EXPECT_TRUE(label.autoFillBackground());
    EXPECT_EQ(log.lines().filter(QStringLiteral("-60 dBFS")).size(), 1);
    for (int i = 0; i < 20; ++i)
        tickWithInput();
    EXPECT_EQ(caption(), QStringLiteral("SILENT"));

    // -60 dBFS itself is sound: the warning goes, and the caption has its own look again.
    wave.setLevel(InputWatch::SilenceLevel);
    tickWithInput();
    EXPECT_EQ(caption(), QStringLiteral("Record Time"));
    EXPECT_EQ(label.palette(), paletteBefore);
    EXPECT_TRUE(recording());

    // Quiet again: five seconds more before it is told again.
    wave.setLevel(0);
    for (int i = 1; i < 50; ++i)
        tickWithInput();
    EXPECT_EQ(caption(), QStringLiteral("Record Time"));
    tickWithInput();
    EXPECT_EQ(caption(), QStringLiteral("SILENT"));
    EXPECT_EQ(log.lines().filter(QStringLiteral("-60 dBFS")).size(), 2);
    EXPECT_EQ(enabledButtons(), QStringLiteral("Stop")) << "the recording goes on";

    click(TransportCommand::Stop);
    EXPECT_EQ(caption(), QStringLiteral("Current Position"));
    EXPECT_EQ(label.palette(), paletteBefore);
}

// A 64 KiB disk under the calls folder holds seconds of the call, not ten minutes: DISK LOW from
// the first tick. Growing and shrinking the disk and stopping the input bring each cause in
// turn; the most urgent one is shown.
TEST_F(RecordingWarnings, OneWarningAtATimeByUrgency)
{
    SmallFilesystem disk(callsFolder(), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal().toStdString();
    start();
    AutoSizeLabel &label = *panelView(panel()).lblCurrentCaption;
    const QPalette paletteBefore = label.palette();
    const bool filledBefore = label.autoFillBackground();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());

    // Silent input on a low disk: DISK LOW before SILENT. Over six seconds, a four-second
    // buffer has been written.
    wave.setLevel(0);
    for (int i = 0; i < 60; ++i)
        tickWithInput();
    EXPECT_EQ(caption(), QStringLiteral("DISK LOW"));
    EXPECT_EQ(ground(), InputWatch::AmberGround);

    // Room for hours: SILENT is left.
    ASSERT_TRUE(disk.resize(16 * 1024 * 1024));
    tickWithInput();
    EXPECT_EQ(caption(), QStringLiteral("SILENT"));
    EXPECT_EQ(ground(), InputWatch::AmberGround);

    // Sound again: nothing to warn of.
    wave.setLevel(20000);
    tickWithInput();
    EXPECT_EQ(caption(), QStringLiteral("Record Time"));
    EXPECT_EQ(label.palette(), paletteBefore);
    EXPECT_EQ(label.autoFillBackground(), filledBefore);

    // The device delivers nothing: NO INPUT, on red.
    EXPECT_LE(ticksWithoutInputUntil(QStringLiteral("NO INPUT"), 40), 20);
    EXPECT_EQ(caption(), QStringLiteral("NO INPUT"));
    EXPECT_EQ(ground(), InputWatch::RedGround);

    // Low again, 8 KiB to spare: NO INPUT stays in front.
    ASSERT_TRUE(disk.resize(40 * 1024));
    tick();
    EXPECT_EQ(caption(), QStringLiteral("NO INPUT"));

    // The next buffer does not fit: DISK FULL comes before everything.
    capture(32000);
    tick();
    EXPECT_EQ(caption(), QStringLiteral("DISK FULL"));
    EXPECT_EQ(ground(), InputWatch::RedGround);
    EXPECT_TRUE(recording());

    click(TransportCommand::Stop);
    EXPECT_EQ(caption(), QStringLiteral("Current Position"));
    EXPECT_EQ(label.palette(), paletteBefore);
    EXPECT_EQ(label.autoFillBackground(), filledBefore);
}

} // namespace
