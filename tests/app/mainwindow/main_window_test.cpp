/*
 * Builds the program's main window in the test process and checks what it does from loading to
 * exit: recorder format, triggers, layout, closing, call files, help and about. The window is
 * given a temporary program folder, a simulated wave-in driver and a temporary settings folder.
 * Driver and settings folder are process-wide, so the fixture sets them before a test builds its
 * window and resets them once that window is gone. A stored setting has to be written before the
 * window is constructed, since loading reads it. Tests then act through menus, clicks, resizes and
 * the recorder's dispatch, and read the result from widgets, the settings store or files on disk.
 */
#include "app/calllog/column_texts.h"
#include "app/hosts/call_grid.h"
#include "app/hosts/joystick_host.h"
#include "app/hosts/media_player_host.h"
#include "app/mainwindow/about_window.h"
#include "app/mainwindow/help_window.h"
#include "app/mainwindow/main_window.h"
#include "app/mainwindow/splash_window.h"
#include "app/transport/transport_panel.h"
#include "app/twips.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/app/mainwindow/program_folder.h"
#include "tests/app/transport/panel_view.h"
#include "tests/support/hang_guard.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QWindow>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/stat.h>

namespace {

// Fixture that lends its own driver and settings folder to the process for one test. The tests
// hold their windows as locals, so a window and its recorder are destroyed before TearDown takes
// the driver away.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wavein::setActiveDriver(&sim);
        settings_store::setFolder(config.path());
    }
    // Runs while the members still exist, so neither the settings store nor the wave-in layer is
    // left pointing at something this fixture is about to destroy.
    void TearDown() override
    {
        settings_store::setFolder(QString());
        wavein::setActiveDriver(nullptr);
    }

    // Converts through toI4 and drops its status. n starts at 0, so a value that cannot be
    // converted reads as 0, which none of the expected numbers here is.
    static std::int32_t number(const Variant &v)
    {
        std::int32_t n = 0;
        v.toI4(&n);
        return n;
    }
    // Asks the settings store, not the window. One entry in the Display section is enough to count
    // as saved, so the answer means something only in a test that wrote nothing there itself.
    static bool placementSaved()
    {
        return !settings_store::ReadSection(QStringLiteral("Ondavox"), QStringLiteral("Display"))
                    .isEmpty();
    }

    // Records a little through the window's recorder, under the name the program gives a
    // new call.
    QString startRecording(MainWindow &w)
    {
        // The file name has to be put before RecordStart, which opens the call under it.
        const QString name = w.callsFolder() + QStringLiteral("/NEW » 961231235959 .wav");
        DispatchClient &rec = w.tapevine()->dispatch();
        rec.put(RecorderHost::FileName, Variant::fromText(name));
        rec.call(RecorderHost::RecordStart);
        // Ten steps of 400 make the 4000 frames that the exit test counts. Posted events are
        // delivered after each step because no event loop is running here to do it.
        for (int i = 0; i < 10; ++i) {
            sim.step(400);
            QCoreApplication::sendPostedEvents();
        }
        return name;
    }

    // The wave-in layer is handed this object's address, so it belongs to the fixture and outlives
    // the windows a test makes.
    wavein::SimulatedDriver sim;
    ProgramFolder folder;
    QTemporaryDir config;
};

// The settings folder is new and empty, so the numbers below are the defaults for a start with
// nothing stored.
TEST_F(MainWindowTest, FirstStartGivesTheRecorderTheDefaultFormat)
{
    MainWindow w(folder.path());
    ASSERT_TRUE(w.tapevine());
    DispatchClient &rec = w.tapevine()->dispatch();
    EXPECT_EQ(number(rec.get(RecorderHost::SamplesPerSec)), 8000);
    EXPECT_EQ(number(rec.get(RecorderHost::BitsPerSample)), 8);
    EXPECT_EQ(number(rec.get(RecorderHost::Channels)), 1);
    EXPECT_EQ(number(rec.get(RecorderHost::BufferSize)), 32000);
    // The caption reads kilohertz, bits and channels: 8000, 8 and 1 give 8/8/1.
    EXPECT_EQ(panelView(*w.pnlControl()).lblRecord->text(), QStringLiteral("8/8/1"));
    EXPECT_FALSE(placementSaved()) << "loading writes no settings";
}

TEST_F(MainWindowTest, StoredFormatReachesTheRecorder)
{
    // The store holds the index of a choice, not the value itself: Samples 3 stands for 44100 and
    // Bits 1 for 16. Channels is not written, so it stays at mono.
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("RecordProperties"),
                                 QStringLiteral("Samples"), QStringLiteral("3"));
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("RecordProperties"),
                                 QStringLiteral("Bits"), QStringLiteral("1"));
    MainWindow w(folder.path());
    ASSERT_TRUE(w.tapevine());
    DispatchClient &rec = w.tapevine()->dispatch();
    EXPECT_EQ(number(rec.get(RecorderHost::SamplesPerSec)), 44100);
    // The buffer follows the sample rate and not the sample width: 4 x 44100 = 176400 here with 16
    // bits, as 4 x 8000 = 32000 with 8.
    EXPECT_EQ(number(rec.get(RecorderHost::BufferSize)), 176400);
    EXPECT_EQ(panelView(*w.pnlControl()).lblRecord->text(), QStringLiteral("44/16/1"));
}

TEST_F(MainWindowTest, StartUpLoadsTheTriggersAndFitsTheFormatCaption)
{
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("Triggers"),
                                 QStringLiteral("Trigger1"), QStringLiteral("4"));
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("Triggers"),
                                 QStringLiteral("Trigger2"), QStringLiteral("1"));
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("RecordProperties"),
                                 QStringLiteral("Samples"), QStringLiteral("3"));
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("RecordProperties"),
                                 QStringLiteral("Bits"), QStringLiteral("1"));
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("RecordProperties"),
                                 QStringLiteral("Channels"), QStringLiteral("1"));
    MainWindow w(folder.path());
    // Trigger1 in the store is entry 0 of the table, so 4 and 1 land in the first two places. The
    // two that were not stored read as 0.
    EXPECT_EQ(w.TriggerAssignments(), (TriggerTable{4, 1, 0, 0}));
    const QLabel *caption = panelView(*w.pnlControl()).lblRecord;
    ASSERT_EQ(caption->text(), QStringLiteral("44/16/2"));
    // Measured with the label's own font, since the width the text needs depends on the font of
    // the machine running the test.
    EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()))
        << "the caption is not clipped";
}

// A program folder without the recorder module still knows its triggers and shows the format
// the operator chose.
TEST_F(MainWindowTest, WithoutTheRecorderTheTriggersAndTheCaptionAreStillHad)
{
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("Triggers"),
                                 QStringLiteral("Trigger1"), QStringLiteral("2"));
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("RecordProperties"),
                                 QStringLiteral("Samples"), QStringLiteral("1"));
    // An empty folder in place of the fixture's program folder, so there is no recorder to load
    // and tapevine() is null. The caption can then come only from the stored choice: Samples 1
    // shows as 11.
    QTemporaryDir bare;
    MainWindow w(bare.path());
    EXPECT_FALSE(w.tapevine());
    EXPECT_EQ(w.TriggerAssignments(), (TriggerTable{2, 0, 0, 0}));
    EXPECT_EQ(panelView(*w.pnlControl()).lblRecord->text(), QStringLiteral("11/8/1"));
    w.show();
    w.close(); // and the shutdown goes through without a recorder
    EXPECT_TRUE(placementSaved());
}

// The two ways out are compared on one settings folder. Exit has to come first, because once a
// close has saved a placement nothing here removes it again.
TEST_F(MainWindowTest, ClosingSavesThePlacementAndExitDoesNot)
{
    {
        // The inner block destroys this window before the check, so a placement saved by its
        // destructor would be noticed too. Nothing is connected to the exit request, so the test
        // process goes on.
        MainWindow w(folder.path());
        w.show();
        w.mnuExit()->trigger();
    }
    EXPECT_FALSE(placementSaved());
    MainWindow w(folder.path());
    w.show();
    w.close();
    EXPECT_TRUE(placementSaved());
}

TEST_F(MainWindowTest, LoadMakesTheCallsFolderAndTheRecorder)
{
    MainWindow w(folder.path());
    EXPECT_TRUE(QDir(folder.path() + QStringLiteral("/Calls")).exists());
    ASSERT_TRUE(w.tapevine());
    // recording() may come back without an answer, and value_or(false) counts that as not
    // recording.
    EXPECT_FALSE(w.tapevine()->recording().value_or(false));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ondavox"));

    // Built while the first window is still alive, on the same program folder, so the Calls folder
    // is already there when this one loads.
    MainWindow again(folder.path());
    EXPECT_TRUE(again.tapevine()) << "an existing calls folder is passed over";
}

TEST_F(MainWindowTest, TheCallsFolderItMakesIsPrivateAndAnOldOneKeepsItsMode)
{
    const QString calls = folder.path() + QStringLiteral("/Calls");
    // QFile reports the rights of the current user beside those of the owner. The user bits are
    // masked out of both comparisons, which leaves owner, group and others.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions users = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    // The umask belongs to the whole process, so it is put back right after the window is made.
    // Under 022 a plain mkdir would give 755; the 750 expected below shows that the others' rights
    // are taken away by the program and not by the umask.
    const mode_t before = ::umask(022);
    {
        MainWindow w(folder.path());
    }
    ::umask(before);
    EXPECT_EQ(QFile::permissions(calls) & ~users, owner | QFile::ReadGroup | QFile::ExeGroup);

    // Mode 755, wider than the program would choose. A folder that already exists keeps what its
    // owner gave it.
    const QFile::Permissions shared =
        owner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(calls, shared));
    MainWindow again(folder.path());
    EXPECT_EQ(QFile::permissions(calls) & ~users, shared);
}

TEST_F(MainWindowTest, StartsWithAnEmptyGridAndTheStoppedLook)
{
    MainWindow w(folder.path());
    ASSERT_EQ(w.G1()->ColumnCount(), 3);
    EXPECT_EQ(w.G1()->Column(0).Caption(), QStringLiteral("Description"));
    EXPECT_EQ(w.G1()->Column(1).Caption(), QStringLiteral("Date & Time"));
    EXPECT_EQ(w.G1()->Column(2).Caption(), QStringLiteral("Sec"));
    // Date & Time and Sec keep their given widths where the font allows, and take from
    // Description what more they need to show their widest texts whole.
    const int stamp =
        std::max(2100, w.G1()->cellWidthFor(widestCallDateText(QLocale(), w.G1()->fontMetrics())));
    const int seconds =
        std::max(700, w.G1()->cellWidthFor(widestCallLengthText(QLocale(), w.G1()->fontMetrics())));
    // With a font that fits the given widths, this is 5715 - 560 - 2100 - 700 = 2355 twips. Each
    // twip the other two columns need beyond 2100 and 700 comes off Description, so the sum of the
    // three stays the same.
    EXPECT_EQ(w.G1()->Column(0).Width(), 5715 - 560 - stamp - seconds);
    EXPECT_EQ(w.G1()->Column(1).Width(), stamp);
    EXPECT_EQ(w.G1()->Column(2).Width(), seconds);
    EXPECT_FALSE(w.G1()->Column(0).Locked());
    EXPECT_TRUE(w.G1()->Column(1).Locked());
    EXPECT_TRUE(w.G1()->Column(2).Locked());
    EXPECT_EQ(w.G1()->Column(2).Alignment(), 1);
    // -1 stands for no current row, which agrees with the player having nothing open.
    EXPECT_EQ(w.G1()->CurrentRow(), -1);
    EXPECT_TRUE(w.Joystk1()->isEnabled());
    EXPECT_EQ(w.MCI1()->mode(), PlayerMode::NotOpen) << "no call is opened at start-up";
    // The right-hand side is true for one index only, so this checks both that Record is enabled
    // and that the other five buttons are not.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(panelView(*w.pnlControl()).btnCommand[i]->isEnabled(),
                  TransportCommand(i) == TransportCommand::Record)
            << i;
}

TEST_F(MainWindowTest, MenusCarryTheirCaptions)
{
    MainWindow w(folder.path());
    const QList<QAction *> menus = w.menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    // The ampersand is part of the text and marks the letter used with the keyboard, so a change
    // of mnemonic fails here as well.
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&Help"));
    EXPECT_EQ(w.mnuSetup()->text(), QStringLiteral("&Options"));
    EXPECT_EQ(w.mnuExit()->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(w.mnuContents()->text(), QStringLiteral("&Help Contents"));
    EXPECT_EQ(w.mnuAbout()->text(), QStringLiteral("&About"));
}

// What the layout rules give for a window whose client area is clientHeight pixels high.
void expectControlsLaidOutFor(const MainWindow &w, int clientHeight)
{
    // For a client area of 8000 twips the list's panel gets 5400, the list 5300, and the control
    // panel starts at 5430. Its 2475 end at 7905, which leaves 95 at the foot. Expected values
    // take the same trip through pixels as the window's, so rounding cannot set them apart.
    EXPECT_EQ(w.pnlMain()->height(), twipsToPixels(pixelsToTwips(clientHeight) - 2600));
    EXPECT_EQ(w.G1()->Height(), pixelsToTwips(clientHeight) - 2600 - 100);
    EXPECT_EQ(w.pnlControl()->y(), twipsToPixels(w.G1()->Height() + 130));
    EXPECT_EQ(w.pnlMain()->x(), twipsToPixels(90)) << "lefts never change";
    EXPECT_EQ(w.pnlMain()->width(), twipsToPixels(5805));
    EXPECT_EQ(w.pnlControl()->x(), twipsToPixels(90));
    EXPECT_EQ(w.pnlControl()->height(), twipsToPixels(2475));
}

// Width held at 6100 twips, height at least 4215, the list panel following the height.
TEST_F(MainWindowTest, LayoutKeepsWidthAndLeastHeight)
{
    MainWindow w(folder.path());
    w.show();
    // Taken after show(), when the frame is known. resize() and height() speak of the client area,
    // while the 6100 and 4215 limits are checked on the outer size.
    const int frameHeight = w.frameGeometry().height() - w.height();
    // Sizes the operator drags to, in twips of the window's own area, and the outer height
    // that results.
    struct Case
    {
        int width, height;
        int expectHeight;
    };
    // Widths of 3000 and 9000 must both end at 6100. A height of 2000 is raised to 4215 with the
    // frame included, whereas the larger heights are kept as client heights and the frame is added
    // to them.
    const Case cases[] = {
        {6100, 8000, pixelsToTwips(twipsToPixels(8000) + frameHeight)},
        {3000, 8000, pixelsToTwips(twipsToPixels(8000) + frameHeight)},
        {9000, 6000, pixelsToTwips(twipsToPixels(6000) + frameHeight)},
        {6100, 2000, 4215},
        {6100, 12000, pixelsToTwips(twipsToPixels(12000) + frameHeight)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        w.resize(twipsToPixels(c.width), twipsToPixels(c.height));
        QApplication::processEvents();
        EXPECT_EQ(w.frameGeometry().width(), twipsToPixels(6100));
        EXPECT_EQ(w.frameGeometry().height(), twipsToPixels(c.expectHeight));
        EXPECT_EQ(w.minimumWidth(), w.maximumWidth()) << "no one can widen it";
        expectControlsLaidOutFor(w, w.centralWidget()->height());
    }
}

// A window system that ignores the size hints (a tiling manager, or none at all) gives the
// window whatever size it likes: the window puts its width back, and its least height, and lays
// itself out for the height it keeps.
TEST_F(MainWindowTest, ASizeTheWindowSystemImposesIsPutRight)
{
    MainWindow w(folder.path());
    w.show();
    QApplication::processEvents();
    const int frameHeight = w.frameGeometry().height() - w.height();
    struct Case
    {
        int width, height; // pixels of the window's own area, as the window system gives them
        int outerHeight;
    };
    // The rows are too wide, too narrow, too low, and off by a single pixel, so that even the
    // smallest deviation in width has to be put right. The low one ends at the least outer height,
    // the others keep the height they were given.
    const Case cases[] = {
        {600, 300, 300 + frameHeight},
        {200, 500, 500 + frameHeight},
        {600, 100, twipsToPixels(4215)},
        {w.width() + 1, 400, 400 + frameHeight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Past the widget, which would hold the request to its limits itself.
        w.windowHandle()->resize(c.width, c.height);
        QApplication::processEvents();
        EXPECT_EQ(w.frameGeometry().width(), twipsToPixels(6100));
        // The size was set on the native window, so both it and the widget are checked. Correcting
        // only one would leave the two disagreeing about the size on screen.
        EXPECT_EQ(w.windowHandle()->frameGeometry().width(), twipsToPixels(6100));
        EXPECT_EQ(w.frameGeometry().height(), c.outerHeight);
        EXPECT_EQ(w.windowHandle()->height(), w.height());
        expectControlsLaidOutFor(w, w.centralWidget()->height());
    }
}

// The window cannot be maximised, also where the window system offers it all the same.
TEST_F(MainWindowTest, AWindowSystemThatMaximisesItGetsItsNormalSizeBack)
{
    MainWindow w(folder.path());
    w.show();
    QApplication::processEvents();
    // Remembered before the state changes, since the window must come back to exactly this
    // geometry and not merely to an allowed one.
    const QRect before = w.frameGeometry();
    const QRect list = w.pnlMain()->geometry();
    // Set on the native window, as a window system would do it, and not through the widget's own
    // showMaximized().
    w.windowHandle()->setWindowStates(Qt::WindowMaximized);
    QApplication::processEvents();
    EXPECT_FALSE(w.isMaximized());
    EXPECT_EQ(w.windowHandle()->windowStates(), Qt::WindowNoState);
    EXPECT_EQ(w.frameGeometry(), before);
    EXPECT_EQ(w.pnlMain()->geometry(), list);
    expectControlsLaidOutFor(w, w.centralWidget()->height());

    // Back in its normal state, the size rules hold again.
    w.windowHandle()->resize(600, 300);
    QApplication::processEvents();
    EXPECT_EQ(w.frameGeometry().width(), twipsToPixels(6100));
}

// A stored size is corrected as it is applied: the window opens as the operator would have
// dragged it, list and panel in place.
struct StoredSizeCase
{
    const char *what;
    const char *height, *width; // null: not stored
};

// googletest finds this by the argument's type, so it has to be in the same namespace as the
// struct. Failures then show the case's name and not its raw bytes.
void PrintTo(const StoredSizeCase &c, std::ostream *os)
{
    *os << c.what;
}

// Takes WithParamInterface and not TestWithParam, because MainWindowTest already derives from Test
// and a second Test base would be ambiguous.
class StoredSize : public MainWindowTest, public ::testing::WithParamInterface<StoredSizeCase>
{
};

TEST_P(StoredSize, GivesTheLayoutOfAnOperatorsResize)
{
    const StoredSizeCase &c = GetParam();
    const QString display = QStringLiteral("Display");
    // A null leaves the entry out of the store altogether, which is a different case from storing
    // 0.
    if (c.height)
        settings_store::WriteSetting(QStringLiteral("Ondavox"), display,
                                     QStringLiteral("MainHeight"), QString::fromLatin1(c.height));
    if (c.width)
        settings_store::WriteSetting(QStringLiteral("Ondavox"), display,
                                     QStringLiteral("MainWidth"), QString::fromLatin1(c.width));
    MainWindow restored(folder.path());
    restored.show();
    QApplication::processEvents();

    // The stored height is the window's own; up to the least height (which the frame is part
    // of) it gives the least height.
    const int frameHeight = restored.frameGeometry().height() - restored.height();
    const int asked = twipsToPixels(c.height ? QByteArray(c.height).toInt() : 8000);
    // A stored 3000, 4000 or 4215 gives an outer height of 4215, frame included. 12000 gives 12000
    // plus the frame, and nothing stored gives 8000 plus the frame. The stored width has no part
    // in this, as the result is 6100 wide in each case.
    const int outer = asked <= twipsToPixels(4215) ? twipsToPixels(4215) : asked + frameHeight;
    EXPECT_EQ(restored.frameGeometry().width(), twipsToPixels(6100));
    EXPECT_EQ(restored.frameGeometry().height(), outer);
    expectControlsLaidOutFor(restored, restored.centralWidget()->height());
    EXPECT_GT(restored.G1()->Height(), 0) << "the call list is there";

    // The same outer size reached by the operator's drag, from the default size.
    settings_store::setFolder(QString());
    // The second window gets an empty settings folder, so it opens at its default size and reaches
    // the other size only by the resize below.
    QTemporaryDir other;
    settings_store::setFolder(other.path());
    MainWindow dragged(folder.path());
    dragged.show();
    QApplication::processEvents();
    // resize() takes the client height, so the frame is taken off the outer height. The width of
    // 3000 is wrong on purpose, so that the drag is corrected just as the stored size was.
    dragged.resize(twipsToPixels(3000), outer - frameHeight);
    QApplication::processEvents();
    EXPECT_EQ(dragged.frameGeometry().size(), restored.frameGeometry().size());
    EXPECT_EQ(dragged.pnlMain()->geometry(), restored.pnlMain()->geometry());
    EXPECT_EQ(dragged.G1()->Height(), restored.G1()->Height());
    EXPECT_EQ(dragged.pnlControl()->geometry(), restored.pnlControl()->geometry());
}

// The names become part of the test names, where googletest accepts only letters, digits and
// underscores; hence minus_5 for a width of -5.
INSTANTIATE_TEST_SUITE_P(Settings, StoredSize,
                         ::testing::Values(StoredSizeCase{"nothing_stored", nullptr, nullptr},
                                           StoredSizeCase{"height_0", "0", nullptr},
                                           StoredSizeCase{"height_3000", "3000", nullptr},
                                           StoredSizeCase{"height_4000", "4000", nullptr},
                                           StoredSizeCase{"height_4215", "4215", nullptr},
                                           StoredSizeCase{"height_12000", "12000", nullptr},
                                           StoredSizeCase{"width_0", nullptr, "0"},
                                           StoredSizeCase{"width_minus_5", nullptr, "-5"},
                                           StoredSizeCase{"width_9000_height_3000", "3000",
                                                          "9000"}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(MainWindowTest, MinimisedItIsNotLaidOutUntilRestored)
{
    MainWindow w(folder.path());
    w.show();
    QApplication::processEvents();
    const QRect list = w.pnlMain()->geometry();
    w.showMinimized();
    QApplication::processEvents();
    // Makes the window 100 pixels higher while it is minimised. The list must not follow until the
    // window is restored, and is then laid out for the height the window has at that time.
    w.resize(w.width(), w.height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(w.pnlMain()->geometry(), list) << "nothing is laid out while minimised";
    w.showNormal();
    QApplication::processEvents();
    expectControlsLaidOutFor(w, w.centralWidget()->height());
}

TEST_F(MainWindowTest, ClosingDuringARecordingDiscardsTheUnfinishedCall)
{
    MainWindow w(folder.path());
    ASSERT_TRUE(w.tapevine());
    const QString name = startRecording(w);
    // Makes sure there is a file to lose, or its absence at the end would prove nothing.
    ASSERT_TRUE(QFile::exists(name));
    QSignalSpy closed(&w, &MainWindow::closed);
    // Answers in place of the message box, which would otherwise wait for a user. It must be set
    // before close(), which asks the question.
    w.setAsker([](const CallLogMessage &) { return QMessageBox::Discard; });
    w.show();
    w.close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(w.Joystk1()->isEnabled());
    EXPECT_FALSE(w.tapevine()->recording().value_or(false));
    EXPECT_FALSE(QFile::exists(name));
}

// A recorder that cannot stop still has its unfinished call deleted, and the steps after it
// run.
TEST_F(MainWindowTest, ClosingDeletesTheUnfinishedCallWhenTheRecorderCannotStop)
{
    MainWindow w(folder.path());
    ASSERT_TRUE(w.tapevine());
    const QString name = startRecording(w);
    // Set once the recording is running, so the start goes through and it is the stop during
    // close() that meets the failure.
    sim.failAlways(wavein::Operation::Close);
    w.setAsker([](const CallLogMessage &) { return QMessageBox::Discard; });
    w.show();
    w.close();
    // Cleared before the window goes out of scope, so that the recorder is destroyed with a driver
    // that works again.
    sim.clearFailures();
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_FALSE(w.Joystk1()->isEnabled());
    EXPECT_TRUE(placementSaved());
}

TEST_F(MainWindowTest, ExitKeepsARunningRecordingCompleteUnderItsStartName)
{
    // Declared outside the block, since the file is read after the window has been destroyed.
    QString name;
    {
        MainWindow w(folder.path());
        ASSERT_TRUE(w.tapevine());
        name = startRecording(w);
        QSignalSpy exit(&w, &MainWindow::exitRequested);
        // Nothing is connected to the request but the spy, so the window and its recording are
        // still there for the next two checks. Leaving the block is what ends them.
        w.mnuExit()->trigger();
        EXPECT_EQ(exit.count(), 1);
        EXPECT_TRUE(w.tapevine()->recording().value_or(false)) << "Exit stops nothing itself";
    }
    // The window, and the recorder with it, are gone: the file is complete.
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(name).constData(), SFM_READ, &info);
    ASSERT_TRUE(file) << sf_strerror(nullptr);
    EXPECT_EQ(info.frames, 4000 * 2 / 2) << "all 4000 frames of 8-bit stereo";
    sf_close(file);
}

TEST_F(MainWindowTest, StartUpRepairsACallCutOffByAKill)
{
    // One second of 8-bit mono whose recorder was killed before its sizes were written.
    const QString calls = folder.path() + QStringLiteral("/Calls");
    ASSERT_TRUE(QDir().mkdir(calls));
    const QString name = calls + QStringLiteral("/NEW » 961231235959 .wav");
    // The length of 44 is given because the header contains zero bytes, at the first of which
    // QByteArray would otherwise stop.
    QByteArray bytes("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x40\x1F\0\0\x40\x1F\0\0\1\0\x08\0"
                     "data\0\0\0\0",
                     44);
    bytes.append(QByteArray(8000, '\x80'));
    QFile cutOff(name);
    ASSERT_TRUE(cutOff.open(QIODevice::WriteOnly));
    ASSERT_EQ(cutOff.write(bytes), bytes.size());
    // Closed before the window is made, so that the whole file is on disk when start-up looks at
    // it.
    cutOff.close();

    MainWindow w(folder.path());
    // libsndfile wants the format field zeroed before a file is opened for reading, which the
    // braces do.
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(name).constData(), SFM_READ, &info);
    ASSERT_TRUE(file) << sf_strerror(nullptr);
    // One byte a frame, so the 8000 bytes of sound are 8000 frames. The window was never shown:
    // constructing it is enough for the repair.
    EXPECT_EQ(info.frames, 8000);
    sf_close(file);
}

// A call file whose header once held the player inside its open for ever, at 100 % CPU: picking
// its row leaves the window answering, nothing open, and Record records.
TEST_F(MainWindowTest, PickingACallTheDecoderHungOnLeavesTheWindowAnswering)
{
    const QString calls = folder.path() + QStringLiteral("/Calls");
    ASSERT_TRUE(QDir().mkdir(calls));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PLAYER_FIXTURES "/wave-open-hang.wav"),
                            calls + QStringLiteral("/Hung» 961231235959 µ1000.wav")));
    // A second of 8-bit mono silence beside it.
    QFile good(calls + QStringLiteral("/Good» 961230101010 µ1000.wav"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(QByteArray("RIFF\x64\x1F\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x40\x1F\0\0\x40\x1F\0\0"
                          "\1\0\x08\0data\x40\x1F\0\0",
                          44) +
               QByteArray(8000, '\x80'));
    good.close();

    MainWindow w(folder.path());
    ASSERT_TRUE(w.tapevine());
    w.show();
    w.G1()->Refresh();
    QTableView *view = w.G1()->view();
    ASSERT_EQ(view->model()->rowCount(), 2);
    // Clicks in the Date & Time column of the row, through the viewport as a user would, and then
    // runs what the click has queued. Row 0 is the good call, row 1 the one that hung.
    const auto pick = [&](int row) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 1)).center());
        QCoreApplication::processEvents();
    };
    // Opened first, so that the player has something open. NotOpen after the second pick then
    // shows that the earlier call was let go.
    pick(0);
    ASSERT_EQ(w.MCI1()->mode(), PlayerMode::Stopped) << "the good call opens";
    {
        // Lives only for this one pick, so the time taken by the rest of the test does not count
        // against it.
        const HangGuard guard("picking the row of a call whose header hung the decoder");
        pick(1);
    }
    EXPECT_EQ(w.G1()->CurrentRow(), 1);
    EXPECT_EQ(w.MCI1()->mode(), PlayerMode::NotOpen);
    EXPECT_FALSE(panelView(*w.pnlControl()).btnCommand[TransportCommand::Play]->isEnabled());

    ASSERT_TRUE(panelView(*w.pnlControl()).btnCommand[TransportCommand::Record]->isEnabled());
    panelView(*w.pnlControl()).btnCommand[TransportCommand::Record]->click();
    EXPECT_TRUE(w.tapevine()->recording().value_or(false));
    panelView(*w.pnlControl()).btnCommand[TransportCommand::Stop]->click();
    EXPECT_FALSE(w.tapevine()->recording().value_or(false));
    // Two call files were put there, and the recording just stopped is the third.
    EXPECT_EQ(QDir(calls).entryList(QDir::Files).size(), 3) << "the new call is kept";
}

// Records the URLs the desktop is asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to be a slot, since setUrlHandler() finds it by its name at run time. That is also why
    // the class needs Q_OBJECT and this source includes its own moc output at the end.
    void open(const QUrl &url) { urls << url; }
};

TEST_F(MainWindowTest, HelpOpensTheDocumentFromItsFileUrl)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(HELP_DOCUMENT), folder.path() + "/Ondavox.html"));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    MainWindow w(folder.path());
    w.mnuContents()->trigger();
    // The handler is process-wide and refers to a local object. It is removed before the first
    // ASSERT after it, which could leave the test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0],
              QUrl::fromLocalFile(folder.path() + QStringLiteral("/Ondavox.html")));
    EXPECT_FALSE(w.findChild<HelpWindow *>()) << "the desktop's viewer has it";
}

// Clicks the first link in the browser whose text is linkText.
bool clickLink(QTextBrowser &browser, const QString &linkText)
{
    // A fragment is a run of text in one character format, so a link is found only if its whole
    // text has a single format. The first match in document order is taken.
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment f = fragment.fragment();
            if (!f.charFormat().isAnchor() || f.text() != linkText)
                continue;
            // One past the fragment's start is just behind the link's first letter. cursorRect()
            // is in viewport coordinates, as mouseClick() wants them, and nothing is scrolled
            // here, so the link has to be in view already.
            QTextCursor cursor(browser.document());
            cursor.setPosition(f.position() + 1);
            const QPoint at = browser.cursorRect(cursor).center();
            QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, at);
            return true;
        }
    }
    return false;
}

// The offscreen desktop has no viewer for the document, as a desktop without xdg-open.
TEST_F(MainWindowTest, WithoutAViewerHelpShowsInAWindowOfItsOwn)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(HELP_DOCUMENT), folder.path() + "/Ondavox.html"));
    MainWindow w(folder.path());
    w.show();
    w.mnuContents()->trigger();
    auto *help = w.findChild<HelpWindow *>();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    QTextBrowser *browser = help->browser();
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(folder.path() + "/Ondavox.html"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Recording a call")));

    // Made small so that the document cannot fit. Otherwise the scroll bar could stay at 0 even
    // with the link followed.
    help->resize(500, 300);
    QApplication::processEvents();
    ASSERT_TRUE(clickLink(*browser, QStringLiteral("Where things are kept")));
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("kept"))
        << "the link is followed in the window";
    EXPECT_GT(browser->verticalScrollBar()->value(), 0) << "and the place is shown";

    w.mnuContents()->trigger();
    EXPECT_EQ(w.findChildren<HelpWindow *>().size(), 1) << "asked again, the same window";

    // A screen reader meets a window, whose document is named; Esc closes it.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(help);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), help->windowTitle());
    QAccessibleInterface *document = QAccessible::queryAccessibleInterface(browser);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->text(QAccessible::Name), help->windowTitle());
    // Turns null when the window is deleted, so the wait at the end sees it destroyed and not
    // merely hidden. The check runs the event loop, which a deferred deletion needs.
    const QPointer<HelpWindow> open(help);
    QApplication::setActiveWindow(help);
    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_Escape);
    QTRY_VERIFY(!open);
}

// Both routes are watched, the desktop's viewer through the catcher and the program's own window
// through findChild, so neither may be tried for a document that is not there.
TEST_F(MainWindowTest, AMissingHelpDocumentShowsNothing)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    MainWindow w(folder.path());
    w.mnuContents()->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(catcher.urls.isEmpty());
    EXPECT_FALSE(w.findChild<HelpWindow *>());
}

TEST_F(MainWindowTest, AboutIsModelessWithTheContactLines)
{
    QCoreApplication::setApplicationName(QStringLiteral("Ondavox"));
    MainWindow w(folder.path());
    w.mnuAbout()->trigger();
    auto *about = w.findChild<AboutWindow *>();
    ASSERT_TRUE(about);
    // trigger() has already returned with the window open, as it could not from a dialog that runs
    // its own loop.
    EXPECT_FALSE(about->isModal());
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Ondavox"));
    const QStringList lines = about->lblnumbers->text().split(QLatin1Char('\n'));
    // An ASSERT, as the lines are indexed right after it.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("555-01")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("555-01")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("example.com")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("example.com")));
    EXPECT_TRUE(about->lblInfo->text().startsWith(QStringLiteral("Ondavox")));
    EXPECT_FALSE(about->imgOrvaneLogo->pixmap().isNull());
    about->close();
}

TEST_F(MainWindowTest, AboutAskedAgainRaisesTheOpenOne)
{
    MainWindow w(folder.path());
    w.show();
    w.mnuAbout()->trigger();
    auto *about = w.findChild<AboutWindow *>();
    ASSERT_TRUE(about);
    // The main window is made active first, so that the about window being active later can only
    // come from the second request.
    w.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &w);
    w.mnuAbout()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w.findChildren<AboutWindow *>().size(), 1);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), about) << "brought to the front";

    about->close();
    // Closing deletes the window later, and such deletions are not carried out by a plain
    // processEvents() at this level. Sending them here makes findChild's answer certain.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(w.findChild<AboutWindow *>());
    w.mnuAbout()->trigger();
    EXPECT_EQ(w.findChildren<AboutWindow *>().size(), 1) << "once closed, a new one opens";
}

// A plain TEST without the fixture, since the splash window is made without a program folder, a
// recorder or settings.
TEST(SplashWindow, ShowsItsLogoAndFiresOnce)
{
    SplashWindow splash;
    EXPECT_EQ(splash.size(), QSize(twipsToPixels(3260), twipsToPixels(760)));
    EXPECT_TRUE(splash.tmrSplash.isActive());
    EXPECT_TRUE(splash.tmrSplash.isSingleShot());
    EXPECT_EQ(splash.tmrSplash.interval(), 3000);
    QSignalSpy up(&splash, &SplashWindow::timeUp);
    // Emits the timer's signal by name in place of waiting 3000 ms. The direct connection has it
    // delivered before the next line counts.
    QMetaObject::invokeMethod(&splash.tmrSplash, "timeout", Qt::DirectConnection);
    EXPECT_EQ(up.count(), 1);
    auto *logo = splash.findChild<QLabel *>(QStringLiteral("imgLogo"));
    ASSERT_TRUE(logo);
    EXPECT_FALSE(logo->pixmap().isNull());
}

} // namespace

#include "main_window_test.moc"
