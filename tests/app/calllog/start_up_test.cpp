// The main window's start: the calls folder listed, sorted by description and shown, and no
// call opened until the operator picks one.
#include "app/calllog/call_log.h"
#include "app/calllog/call_trash.h"
#include "app/calllog/keep_marks.h"
#include "app/hosts/call_grid.h"
#include "app/hosts/media_player_host.h"
#include "app/mainwindow/main_window.h"
#include "app/settings/setting_keys.h"
#include "app/transport/command_button.h"
#include "app/transport/transport_panel.h"
#include "platform/player/simulated_player_backend.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/mainwindow/program_folder.h"
#include "tests/app/transport/panel_view.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Builds a real main window over temporary folders and simulated wave and player drivers, then
// reads back what the start made of them. A test first puts down call files and settings, because
// the window acts on both as it is constructed; only then does it build the window and look at the
// grid, the player, the buttons and the disk. The fixture further down derives from this one and
// has the settings name a calls folder outside the program folder, catching the messages the
// window would show when that folder cannot be used.
class StartUpTest : public ::testing::Test
{
protected:
    // Runs before the test body, so the drivers and the settings folder are in place by the time a
    // window is built there.
    void SetUp() override
    {
        // The expected date texts, such as "Fri, 12/31/99 11:59:59 PM", are in US English form, so
        // the tests must not depend on the machine's own locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        wavein::setActiveDriver(&wave);
        player::setActiveBackend(&output);
        settings_store::setFolder(config.path());
    }
    // The window is a local of the test body and is already gone here, so nothing still uses the
    // drivers. They are unset before the fixture's members, which they point to, are destroyed.
    void TearDown() override
    {
        settings_store::setFolder(QString());
        player::setActiveBackend(nullptr);
        wavein::setActiveDriver(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // An empty call file: listed like any other, though the player cannot open it.
    void addCall(const QString &name)
    {
        // Called before the window exists, so the folder has to be made here; mkpath also succeeds
        // when an earlier call has made it.
        QDir().mkpath(folder.path() + QStringLiteral("/Calls"));
        QFile file(folder.path() + QStringLiteral("/Calls/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // The texts of one grid column from top to bottom, an empty list when there are no rows. The
    // grid is refreshed first, so the cells reflect the call log as it is now.
    static QStringList column(MainWindow &w, int c)
    {
        w.G1()->Refresh();
        const QAbstractItemModel *model = w.G1()->view()->model();
        QStringList cells;
        for (int r = 0; r < model->rowCount(); ++r)
            cells << model->index(r, c).data().toString();
        return cells;
    }

    // Members rather than locals of a test, so that they outlive the window that uses them.
    wavein::SimulatedDriver wave;
    player::SimulatedBackend output;
    ProgramFolder folder;
    // New for each test, as the fixture is, so settings written in one test do not reach the next.
    QTemporaryDir config;
};

TEST_F(StartUpTest, TheListIsShownSortedByDescriptionWithNoCallOpen)
{
    // Put down out of order, so that the sorted list differs from the order in which the files
    // were made.
    addCall(QStringLiteral("charlie» 960717143005 µ3000.wav"));
    addCall(QStringLiteral("Alpha» 991231235959 µ45230.wav"));
    addCall(QStringLiteral("Bravo» 000101000000 µ0.wav"));
    MainWindow w(folder.path());
    EXPECT_EQ(column(w, 0), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Bravo"),
                                         QStringLiteral("charlie")}));
    // The stamp in the name is yyMMddHHmmss: 960717143005 is shown as 7/17/96 2:30:05 PM, and the
    // year 00 falls on a Saturday as 2000 does. The rows follow the descriptions, so the dates are
    // not in order.
    EXPECT_EQ(column(w, 1), (QStringList{QStringLiteral("Fri, 12/31/99 11:59:59 PM"),
                                         QStringLiteral("Sat, 1/1/00 12:00:00 AM"),
                                         QStringLiteral("Wed, 7/17/96 2:30:05 PM")}));
    // The number after µ is in milliseconds and is shown in seconds with one decimal and two
    // trailing spaces: 45230 gives "45.2  ".
    EXPECT_EQ(column(w, 2), (QStringList{QStringLiteral("45.2  "), QStringLiteral("0.0  "),
                                         QStringLiteral("3.0  ")}));
    // The » marks the column the list is sorted by; the other captions stay plain.
    EXPECT_EQ(w.G1()->Column(0).Caption(), QStringLiteral("» Description"));
    EXPECT_EQ(w.G1()->Column(1).Caption(), QStringLiteral("Date & Time"));
    EXPECT_EQ(w.G1()->Column(2).Caption(), QStringLiteral("Sec"));
    EXPECT_EQ(w.callLog()->library().sortKey(), 0);
    EXPECT_EQ(w.MCI1()->mode(), PlayerMode::NotOpen);
    // Play needs an open call, while Record does not.
    EXPECT_FALSE(panelView(*w.pnlControl()).btnCommand[TransportCommand::Play]->isEnabled());
    EXPECT_TRUE(panelView(*w.pnlControl()).btnCommand[TransportCommand::Record]->isEnabled());
}

// The trash keeps its calls for the days set, and calls older than the age set go to it, but
// for the kept ones: looked at as the program starts.
TEST_F(StartUpTest, TheStartEmptiesTheTrashOfOldDaysAndAgesOldCallsOut)
{
    const QString calls = folder.path() + QStringLiteral("/Calls");
    const QString old = QStringLiteral("Old» 960717143005 µ3000.wav");
    const QString kept = QStringLiteral("Kept» 960717143006 µ3000.wav");
    // Stamped with the present moment, so it is far from the 30 days at which calls age out.
    const QString fresh =
        QStringLiteral("Fresh» %1 µ3000.wav")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss")));
    const QString longTrashed = QStringLiteral("Long gone» 960717143007 µ3000.wav");
    const QString justTrashed = QStringLiteral("Just gone» 960717143008 µ3000.wav");
    for (const QString &name : {old, kept, fresh, longTrashed, justTrashed})
        addCall(name);
    const QDate today = QDate::currentDate();
    // With three days set, a call trashed three days ago has reached the limit and goes, while one
    // trashed two days ago stays. The date passed in stands for the day of trashing, so no waiting
    // is needed; 0 means the move succeeded.
    ASSERT_EQ(moveCallToTrash(calls, longTrashed, today.addDays(-3)), 0);
    ASSERT_EQ(moveCallToTrash(calls, justTrashed, today.addDays(-2)), 0);
    // A false result means the mark was stored. The kept call is as old as the one that ages out,
    // so the mark alone makes the difference.
    ASSERT_FALSE(KeepMarks(calls).setKept(kept, true));
    ASSERT_TRUE(settings_store::WriteSetting(setting_keys::Application, setting_keys::Folders,
                                             setting_keys::TrashDays, QStringLiteral("3")));
    ASSERT_TRUE(settings_store::WriteSetting(setting_keys::Application, setting_keys::Folders,
                                             setting_keys::AgeOutDays, QStringLiteral("30")));
    MainWindow w(folder.path());
    // A kept call shows the mark after its description, though its file name does not change.
    EXPECT_EQ(column(w, 0), (QStringList{QStringLiteral("Fresh"), QStringLiteral("Kept (kept)")}));
    // The aged-out call is in the trash under today's date, so its own three days start now and
    // not at its 1996 stamp.
    EXPECT_EQ(trashedCalls(calls),
              (std::vector<TrashedCall>{{old, today}, {justTrashed, today.addDays(-2)}}));
}

// No call is added, so the Calls folder does not exist until the window makes it. With nothing
// listed, the description caption carries no sort mark.
TEST_F(StartUpTest, AFirstStartShowsAnEmptyGridWithPlainCaptions)
{
    MainWindow w(folder.path());
    EXPECT_TRUE(QFileInfo(folder.path() + QStringLiteral("/Calls")).isDir());
    EXPECT_TRUE(column(w, 0).isEmpty());
    EXPECT_EQ(w.G1()->Column(0).Caption(), QStringLiteral("Description"));
    EXPECT_TRUE(w.callLog()->callList().empty());
}

TEST_F(StartUpTest, TheGridsNotificationsReachTheCallLog)
{
    addCall(QStringLiteral("Alpha» 991231235959 µ45230.wav"));
    addCall(QStringLiteral("Bravo» 000101000000 µ0.wav"));
    MainWindow w(folder.path());
    w.show();
    QApplication::setActiveWindow(&w);
    // The window must be shown and laid out before the positions of headers and cells are taken
    // for the clicks.
    QCoreApplication::processEvents();
    QTableView *view = w.G1()->view();
    const auto centre = [view](int row, int c) {
        return view->visualRect(view->model()->index(row, c)).center();
    };
    // A click on a header sorts; a pick asks the player to open the call.
    QHeaderView *header = view->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(w.callLog()->library().sortKey(), 1);
    // Stamps compare as text: the year 2000 before 1999.
    EXPECT_EQ(column(w, 0), (QStringList{QStringLiteral("Bravo"), QStringLiteral("Alpha")}));
    // After the sort by date, Alpha is in row 1. The click lands on its date cell, not on the
    // description, which the last check relies on.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(1, 1));
    // Only the name handed to the player is checked, since the file is empty and cannot be opened.
    EXPECT_EQ(w.MCI1()->fileName(),
              folder.path() + QStringLiteral("/Calls/Alpha» 991231235959 µ45230.wav"));
    // Moving into another column keeps the description from edits.
    EXPECT_FALSE(w.G1()->DescriptionSwitch());
}

} // namespace

namespace {

// A calls folder the settings name, on the station's file server, say.
class StoredFolderStartUpTest : public StartUpTest
{
protected:
    // Call this before building the window, which takes its calls folder from the settings. A
    // second call replaces the first, as the loop over two folders below needs.
    void store(const QString &calls)
    {
        ASSERT_TRUE(settings_store::WriteSetting(
            QStringLiteral("Ondavox"), QStringLiteral("Folders"), QStringLiteral("Calls"), calls));
    }
    // The window up, its start-up report shown, and what was shown.
    std::vector<QString> startAndCollect(MainWindow &w)
    {
        std::vector<QString> shown;
        w.setAsker([&](const CallLogMessage &message) {
            shown.push_back(message.text);
            return QMessageBox::Ok;
        });
        // The start-up report comes through the event loop and not from the constructor, so an
        // asker set after construction is still in time for it.
        QCoreApplication::processEvents();
        return shown;
    }
    // Apart from the program folder, so that a folder made in the wrong place can be told from the
    // one the settings name.
    QTemporaryDir share;
};

TEST_F(StoredFolderStartUpTest, TheListAndTheFolderAreThoseTheSettingsName)
{
    const QString calls = share.filePath(QStringLiteral("Calls"));
    ASSERT_TRUE(QDir().mkpath(calls));
    QFile file(calls + QStringLiteral("/Shared» 960717143005 µ3000.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    store(calls);
    MainWindow w(folder.path());
    EXPECT_TRUE(startAndCollect(w).empty());
    EXPECT_EQ(w.callsFolder(), calls);
    EXPECT_EQ(column(w, 0), QStringList{QStringLiteral("Shared")});
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/Calls")))
        << "the folder beside the program is not made";
}

TEST_F(StoredFolderStartUpTest, AMissingOrReadOnlyFolderIsReportedOnceAndNeverMade)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes to any folder, whatever its modes";
    // Its parent is absent too, like the path below a share that is not mounted.
    const QString missing = share.filePath(QStringLiteral("NotMounted/Calls"));
    const QString readOnly = share.filePath(QStringLiteral("ReadOnly"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // The owner may list and enter the folder but not create files in it, so it exists and still
    // cannot be recorded into.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    for (const QString &calls : {missing, readOnly}) {
        SCOPED_TRACE(calls.toStdString());
        store(calls);
        MainWindow w(folder.path());
        const std::vector<QString> shown = startAndCollect(w);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The calls folder ") + calls))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QStringLiteral("cannot be recorded")));
        // The read-only folder was made above and must still be there; the missing one must still
        // be missing.
        EXPECT_EQ(QFileInfo::exists(calls), calls == readOnly) << "never made";
    }
}

// Needs no file modes, so it also runs where the test above is skipped.
TEST_F(StoredFolderStartUpTest, AMissingFolderIsReportedOnceEvenForRoot)
{
    const QString missing = share.filePath(QStringLiteral("NotMounted/Calls"));
    store(missing);
    MainWindow w(folder.path());
    const std::vector<QString> shown = startAndCollect(w);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Is the share mounted?")))
        << shown[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing)) << "never made";
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), 1u) << "once";
}

TEST_F(StoredFolderStartUpTest, RecordSaysWhyUntilTheFolderIsBack)
{
    const QString calls = share.filePath(QStringLiteral("Share/Calls"));
    store(calls);
    MainWindow w(folder.path());
    std::vector<QString> shown = startAndCollect(w);
    ASSERT_EQ(shown.size(), 1u);
    CommandButton *record = panelView(*w.pnlControl()).btnCommand[TransportCommand::Record];
    for (int press = 0; press < 2; ++press) {
        record->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(shown.size(), 2u + std::size_t(press));
        EXPECT_EQ(shown.back(), QStringLiteral("The call cannot be recorded. The calls folder ") +
                                    calls + QStringLiteral(" does not exist."));
        // An empty answer counts as not recording.
        EXPECT_FALSE(w.tapevine()->recording().value_or(false));
    }
    EXPECT_FALSE(QFileInfo::exists(calls)) << "never made";

    // The share mounted again: Record records into it.
    ASSERT_TRUE(QDir().mkpath(calls));
    // The same window is used, with no new start and no new setting: the folder is looked at again
    // when Record is pressed.
    record->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), 3u) << "nothing more to say";
    EXPECT_TRUE(w.tapevine()->recording().value_or(false));
    // The call's file is already in the folder while the recording runs, before Stop.
    EXPECT_EQ(QDir(calls).entryList({QStringLiteral("*.wav")}, QDir::Files).size(), 1);
    // Ends the recording while the window and the simulated driver are still alive.
    panelView(*w.pnlControl()).btnCommand[TransportCommand::Stop]->click();
}

} // namespace
