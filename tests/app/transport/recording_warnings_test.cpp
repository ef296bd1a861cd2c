// The warnings lblCurrentCaption gives while a call records from the simulated capture device:
// SILENT for a dead line, DISK LOW, NO INPUT and DISK FULL, one at a time by urgency, each for as
// long as its cause lasts.
#include "app/calllog/call_trash.h"
#include "app/settings/setting_keys.h"
#include "app/transport/input_watch.h"
#include "app/transport/room_offer.h"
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

// As DISK LOW begins the room of the trash is offered, once, beside the recording: the choice
// empties the trash, and old calls not kept go with it where Options sets an age for them.
TEST_F(RecordingWarnings, DiskLowOffersTheRoomOfTheTrash)
{
    struct Case
    {
        const char *what;
        int ageOutDays;
        RoomChoice choice;
        QStringList choices;
        QStringList callsLeft;
    };
    const QString Old = QStringLiteral("Old» 960717143005 µ1000.wav");
    const QString Trashed = QStringLiteral("Trashed» 960717143006 µ1000.wav");
    const QStringList OnlyTrash{QStringLiteral("Empty Trash")};
    const QStringList Both{QStringLiteral("Empty Trash"),
                           QStringLiteral("Empty Trash and Old Calls")};
    for (const Case &c : {Case{"not now", 0, RoomChoice::NotNow, OnlyTrash, {Old}},
                          Case{"the trash", 0, RoomChoice::EmptyTrash, OnlyTrash, {Old}},
                          Case{"the trash", 30, RoomChoice::EmptyTrash, Both, {Old}},
                          Case{"old calls too", 30, RoomChoice::EmptyTrashAndOldCalls, Both, {}}}) {
        SCOPED_TRACE(c.what);
        SmallFilesystem disk(callsFolder(), 64 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << disk.refusal().toStdString();
        addCall(Old, 100);
        addCall(Trashed, 100);
        ASSERT_EQ(moveCallToTrash(callsFolder(), Trashed, QDate::currentDate()), 0);
        // The age is set once the program has started, which would age the old call out.
        start();
        ASSERT_TRUE(settings_store::WriteSetting(setting_keys::Application, setting_keys::Folders,
                                                 setting_keys::AgeOutDays,
                                                 QString::number(c.ageOutDays)));
        std::vector<QStringList> offers;
        std::function<void(RoomChoice)> answer;
        transport().setRoomAsker([&](const QString &, const QStringList &choices,
                                     std::function<void(RoomChoice)> answered) {
            offers.push_back(choices);
            answer = std::move(answered);
        });
        click(TransportCommand::Record);
        ASSERT_TRUE(recording());
        for (int i = 0; i < 30; ++i)
            tickWithInput();
        ASSERT_EQ(caption(), QStringLiteral("DISK LOW"));
        ASSERT_EQ(offers.size(), 1u) << "once while DISK LOW lasts";
        EXPECT_EQ(offers[0], c.choices);
        answer(c.choice);
        EXPECT_TRUE(recording());
        EXPECT_EQ(trashedCalls(callsFolder()).empty(), c.choice != RoomChoice::NotNow);
        QStringList left = callFiles();
        left.removeIf([](const QString &name) { return name.startsWith(QStringLiteral("NEW")); });
        EXPECT_EQ(left, c.callsLeft);
        click(TransportCommand::Stop);
        window.reset();
    }
}

} // namespace
