// What the program says to a screen reader on its own: the transport's state when it changes, the
// warnings of a recording, a new call in the list; through a notification object of the window.
#include "app/accessibility/announcer.h"
#include "app/transport/input_watch.h"
#include "tests/app/accessibility/accessible_events.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/transport/transport_fixture.h"
#include "tests/platform/ini/file_size_limit.h"

#include <QSlider>
#include <QTableView>
#include <QWidget>

namespace {

using Texts = std::vector<QString>;

// A text goes to the one Announcer of the window that holds the given widget and is heard when the
// event loop next runs, so each processEvents() closes one announcement. Texts handed over between
// two runs come out joined by ". ", which is why the three runs here give three announcements.
TEST(Announcer, SaysEachTextAsTheNameOfANotificationOfTheWindow)
{
    AccessibleEvents events;
    QWidget window;
    auto *inside = new QWidget(&window);
    window.show();
    announce(inside, QStringLiteral("Recording"));
    QCoreApplication::processEvents();
    // The same words a second time must be heard again, so a text equal to the last one may not be
    // dropped as unchanged.
    announce(inside, QStringLiteral("Recording"));
    QCoreApplication::processEvents();
    // Said by one handler: heard as one text.
    announce(inside, QStringLiteral("Stopped"));
    // The empty text leaves no trace in the joined announcement: it reads "Stopped. NO INPUT",
    // with no extra separator between the two.
    announce(inside, QString());
    announce(inside, QStringLiteral("NO INPUT"));
    announce(nullptr, QStringLiteral("nobody hears this"));
    QCoreApplication::processEvents();
    // This window is never shown, so the call must not even create an Announcer inside it.
    QWidget hidden;
    announce(&hidden, QStringLiteral("nor this"));
    EXPECT_EQ(hidden.findChild<Announcer *>(), nullptr);

    // The texts were announced through the child widget, yet one Announcer serves the whole window
    // and is reused by the later calls.
    const QList<Announcer *> announcers = window.findChildren<Announcer *>();
    ASSERT_EQ(announcers.size(), 1);
    Announcer *announcer = announcers.front();
    EXPECT_EQ(events.announced(), (Texts{QStringLiteral("Recording"), QStringLiteral("Recording"),
                                         QStringLiteral("Stopped. NO INPUT")}));
    // One alert for each run of the event loop that had something to say: "Recording", "Recording"
    // and the joined text. The show events are only bounded from below, as more of them would do
    // no harm.
    EXPECT_EQ(events.count(announcer, QAccessible::Alert), 3);
    EXPECT_GE(events.count(announcer, QAccessible::ObjectShow), 3);
    QAccessibleInterface *iface = accessibleOf(announcer);
    EXPECT_EQ(iface->role(), QAccessible::Notification);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Stopped. NO INPUT"));
    EXPECT_FALSE(iface->state().focusable);
    // It counts as visible while taking up no space, so it is there for a screen reader without
    // changing the window's look.
    EXPECT_TRUE(announcer->isVisible());
    EXPECT_TRUE(announcer->size().isEmpty());
}

// Every button is followed by its own run of the event loop; without it the four states would be
// joined into one text.
TEST_F(TransportTest, TheTransportStateIsSaidWhenItChanges)
{
    addLongCall();
    start();
    w().show();
    // Listening starts once the window is shown, so what the start itself may cause is not
    // counted.
    AccessibleEvents events;
    pick(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(events.announced(), Texts{}) << "opening a call leaves the transport stopped";
    for (const TransportCommand button : {TransportCommand::Play, TransportCommand::Pause,
                                          TransportCommand::Play, TransportCommand::Stop}) {
        click(button);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(events.announced(), (Texts{QStringLiteral("Playing"), QStringLiteral("Paused"),
                                         QStringLiteral("Playing"), QStringLiteral("Stopped")}));
}

TEST_F(TransportTest, ARecordingIsSaidAndTheCallItMadeWhenItReachesTheList)
{
    start();
    w().show();
    AccessibleEvents events;
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    QCoreApplication::processEvents();
    EXPECT_EQ(events.announced(), Texts{QStringLiteral("Recording")});
    capture(20000);
    clock += 2500;
    click(TransportCommand::Stop);
    QCoreApplication::processEvents();
    ASSERT_EQ(w().G1()->view()->model()->rowCount(), 1);
    // The date and the seconds are read back from the row's cells, so the expected sentence must
    // agree with what the list shows. The seconds are trimmed because the cell may pad them.
    const QAbstractItemModel &cells = *w().G1()->view()->model();
    const QString date = cells.index(0, 1).data().toString();
    const QString seconds = cells.index(0, 2).data().toString().trimmed();
    // A length of "0.0" would mean the captured samples never reached the list, and the comparison
    // below would then prove little.
    ASSERT_NE(seconds, QStringLiteral("0.0"));
    // One click on Stop causes both the new state and the news of the call before the event loop
    // runs, so they are heard as a single text, the state first.
    EXPECT_EQ(events.announced(),
              (Texts{QStringLiteral("Recording"), QStringLiteral("Stopped. New call: NEW, ") +
                                                      date + QStringLiteral(", ") + seconds +
                                                      QStringLiteral(" seconds")}));
}

TEST_F(TransportTest, TheWarningsOfARecordingAreSaidAsTheyComeAndGo)
{
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("RecordProperties"),
                                 QStringLiteral("Bits"), QStringLiteral("1"));
    start();
    w().show();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    QCoreApplication::processEvents();
    // Created only after "Recording" has been said, so the list below holds the warnings alone.
    AccessibleEvents events;
    // The two levels sit on either side of the limit: one below SilenceLevel counts as silence,
    // while SilenceLevel itself counts as sound and clears the warning within one tick.
    wave.setLevel(InputWatch::SilenceLevel - 1);
    for (int i = 0; i < 60; ++i)
        tickWithInput();
    ASSERT_EQ(caption(), QStringLiteral("SILENT"));
    QCoreApplication::processEvents();
    wave.setLevel(InputWatch::SilenceLevel);
    tickWithInput();
    ASSERT_EQ(caption(), QStringLiteral("Record Time"));
    QCoreApplication::processEvents();
    // A result above 40 would mean the caption did not turn to NO INPUT within the ticks allowed.
    ASSERT_LE(ticksWithoutInputUntil(QStringLiteral("NO INPUT"), 40), 40);
    QCoreApplication::processEvents();
    // The end of a warning is said as well, as the warning's own text followed by "cleared".
    EXPECT_EQ(events.announced(), (Texts{QStringLiteral("SILENT"), QStringLiteral("SILENT cleared"),
                                         QStringLiteral("NO INPUT")}));
}

// The call is 60.0 seconds long and the slider counts in thousandths of a second. A start at 5000
// leaves 60.0 - 5.0 = 55.0 seconds up to the call's end, and an end at 47500 then makes it 47.5 -
// 5.0 = 42.5.
TEST_F(TransportTest, ASelectionIsSaidWithItsLength)
{
    addLongCall();
    start();
    w().show();
    pick(0);
    QCoreApplication::processEvents();
    AccessibleEvents events;
    QSlider &slider = *panelView(panel()).sldrPlayback;
    slider.setValue(5000);
    select(SelectButton::SetStart);
    QCoreApplication::processEvents();
    slider.setValue(47500);
    select(SelectButton::SetEnd);
    QCoreApplication::processEvents();
    // An end at 2.0 lies before the start at 5.0, so the text says that instead of giving a
    // negative length.
    slider.setValue(2000);
    select(SelectButton::SetEnd);
    QCoreApplication::processEvents();
    select(SelectButton::None);
    QCoreApplication::processEvents();
    select(SelectButton::All);
    QCoreApplication::processEvents();
    EXPECT_EQ(events.announced(),
              (Texts{QStringLiteral("Selection starts at 5.0 seconds, 55.0 seconds long"),
                     QStringLiteral("Selection ends at 47.5 seconds, 42.5 seconds long"),
                     QStringLiteral("Selection ends at 2.0 seconds, before its start"),
                     QStringLiteral("Selection cleared"),
                     QStringLiteral("Whole call selected, 60.0 seconds")}));
}

// A key or a trigger that can do nothing says why, where a sighted operator sees the button
// dimmed.
TEST_F(TransportTest, AKeyThatCanDoNothingSaysWhy)
{
    // The keys are tried in three situations, and the reason depends on the situation: F8 gives
    // "No call is open" at first, but "Recording: Stop ends it first" during a recording.
    addLongCall();
    start();
    w().show();
    QCoreApplication::processEvents();
    AccessibleEvents events;
    transport().KeyDown(Qt::Key_F8);
    QCoreApplication::processEvents();
    transport().KeyDown(Qt::Key_F1);
    QCoreApplication::processEvents();
    // No run of the event loop follows the pick, so a text caused by opening the call would show
    // up joined to the answer to F9.
    pick(0);
    transport().KeyDown(Qt::Key_F9);
    QCoreApplication::processEvents();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    QCoreApplication::processEvents();
    transport().KeyDown(Qt::Key_F11);
    QCoreApplication::processEvents();
    transport().KeyDown(Qt::Key_F8);
    QCoreApplication::processEvents();
    EXPECT_EQ(events.announced(),
              (Texts{QStringLiteral("No call is open"), QStringLiteral("No call is open"),
                     QStringLiteral("Nothing is playing"), QStringLiteral("Recording"),
                     QStringLiteral("Already recording"),
                     QStringLiteral("Recording: Stop ends it first")}));
}

// A rename closes the call and a deletion removes it: each is said, and nothing shown or said
// of the call stays behind to mislead.
TEST_F(TransportTest, ARenameAndADeletionAreSaidAndWhatDescribedTheCallIsEmptied)
{
    addLongCall();
    start();
    w().show();
    pick(0);
    select(SelectButton::All);
    QCoreApplication::processEvents();
    // The total must show the call's length first, otherwise the "00.00" expected after the rename
    // would not prove that it was emptied.
    ASSERT_EQ(panelView(panel()).lblTotal->text(), QStringLiteral("60.0"));
    AccessibleEvents events;
    // The spaces around the typed text are dropped, while the time stamp and the length in the
    // file name are carried over.
    emit w().G1()->CellEdited(0, QStringLiteral(" Yankee "));
    QCoreApplication::processEvents();
    EXPECT_EQ(callFiles(), QStringList{QStringLiteral("Yankee» 960717143005 µ60000.wav")});
    EXPECT_EQ(panelView(panel()).lblTotal->text(), QStringLiteral("00.00"));
    EXPECT_EQ(panelView(panel()).lblSelection->text(), QStringLiteral("00.00"));
    auto *announcer = w().findChild<Announcer *>();
    ASSERT_TRUE(announcer);
    // The accessible name keeps the last text said, so it can be read again after the alert has
    // passed.
    EXPECT_EQ(accessibleOf(announcer)->text(QAccessible::Name),
              QStringLiteral("Renamed to Yankee; pick the call to play it"));

    // The same description again renames nothing, and says nothing.
    emit w().G1()->CellEdited(0, QStringLiteral("Yankee"));
    QCoreApplication::processEvents();
    // Deleting asks for confirmation, so the answer has to be in place before the call below.
    answer = QMessageBox::Yes;
    w().callLog()->DeleteCurrentCall();
    QCoreApplication::processEvents();
    EXPECT_EQ(callFiles(), QStringList{});
    EXPECT_EQ(events.announced(),
              (Texts{QStringLiteral("Renamed to Yankee; pick the call to play it"),
                     QStringLiteral("Deleted Yankee")}));
    EXPECT_EQ(accessibleOf(announcer)->text(QAccessible::Name), QStringLiteral("Deleted Yankee"))
        << "the rename's news went with the call it named";
}

// A call file that may grow to 100 KiB: the first second at 44100 Hz, 16 bits, stereo does not fit.
TEST_F(TransportTest, AFullDiskIsSaidAsItComes)
{
    // The settings are written before start(), so the recording made below uses them.
    for (const auto &[key, value] : {std::pair{"Samples", "3"}, {"Bits", "1"}, {"Channels", "1"}})
        settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("RecordProperties"),
                                     QString::fromLatin1(key), QString::fromLatin1(value));
    // The limit is 102400 bytes, while one second needs 44100 * 2 bytes * 2 channels = 176400, so
    // the first second cannot be written whole. The object is kept to the end of the test, since
    // the writes happen further down.
    const FileSizeLimit limit(100 * 1024);
    if (!limit.set())
        GTEST_SKIP() << "no file-size limit could be set";
    start();
    w().show();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    // One tick passes before listening starts, so "Recording" is already said and only the warning
    // remains to be heard.
    tick();
    QCoreApplication::processEvents();
    AccessibleEvents events;
    capture(44100);
    tick();
    ASSERT_EQ(caption(), QStringLiteral("DISK FULL"));
    QCoreApplication::processEvents();
    EXPECT_EQ(events.announced(), Texts{QStringLiteral("DISK FULL")});
}

} // namespace
