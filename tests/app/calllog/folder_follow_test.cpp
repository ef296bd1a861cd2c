// The list following its calls folder, changed by someone else (another program over the same
// folder, a hand at a shell): the call log over a temporary folder, with the folder's watcher
// as the main window connects it.
#include "app/calllog/call_lease_file.h"
#include "app/calllog/calls_folder_watcher.h"
#include "app/calllog/lease_watch.h"
#include "app/calllog/shared_folder.h"
#include "tests/app/calllog/call_log_fixture.h"
#include "tests/support/sound_server.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

using namespace std::chrono_literals;

// What another studio may take to be seen: the watcher's settling and a poll.
constexpr auto SeenWithin = 2000ms;

// Adds a folder watcher to the call log fixture. Tests change files directly on disk and then
// handle events until the list has caught up, so the whole path from watcher to list is run.
class FolderFollowTest : public CallLogTest
{
protected:
    void startWatching()
    {
        // The log is started first because the connection below needs it as receiver. As it is the
        // receiver, the connection ends with it.
        start();
        watcher = std::make_unique<CallsFolderWatcher>(callsFolder());
        QObject::connect(watcher.get(), &CallsFolderWatcher::changed, log.get(),
                         &CallLog::FollowFolder);
    }
    bool listedWithin(const std::function<bool(const QStringList &)> &done)
    {
        // The names are read afresh on each check, since following the folder may change the list
        // between two of them.
        return processEventsUntil([&] { return done(fileNames()); }, SeenWithin);
    }
    QStringList fileNames() const
    {
        QStringList names;
        for (const CallEntry &entry : log->callList())
            names << entry.CallFileName;
        return names;
    }
    // As a member of the derived fixture it is destroyed before the members of the base, so the
    // watcher is gone before the log it signals.
    std::unique_ptr<CallsFolderWatcher> watcher;
};

// The three names sort alike by description and by stamp, so a call's expected row can be read off
// directly.
const QString First = QStringLiteral("Alpha» 960717143005 µ1000.wav");
const QString Second = QStringLiteral("Bravo» 960717143010 µ2000.wav");
const QString Third = QStringLiteral("Charlie» 960717143020 µ3000.wav");

TEST_F(FolderFollowTest, ACallAddedRenamedOrDeletedElsewhereIsFollowedKeepingTheCurrentRow)
{
    addCall(First);
    addCall(Third);
    startWatching();
    grid->setCurrentRow(1); // Charlie
    ASSERT_FALSE(watcher->pollsNames()) << "a local folder is heard through inotify";

    // Bravo sorts between Alpha and Charlie and so pushes Charlie from row 1 to row 2. The current
    // row must follow the call, not keep its number.
    addCall(Second);
    ASSERT_TRUE(listedWithin([](const QStringList &names) { return names.size() == 3; }));
    EXPECT_EQ(descriptions(), (QStringList{"Alpha", "Bravo", "Charlie"}));
    EXPECT_EQ(grid->CurrentRow(), 2) << "Charlie is current still";

    const QString renamed = QStringLiteral("Zulu» 960717143005 µ1000.wav");
    ASSERT_TRUE(QFile::rename(pathOf(First), pathOf(renamed)));
    // Waits for the new name, because a rename leaves the count at three. Alpha leaves the top and
    // returns as Zulu at the end, so Charlie moves up to row 1.
    ASSERT_TRUE(listedWithin([&](const QStringList &names) { return names.contains(renamed); }));
    EXPECT_EQ(descriptions(), (QStringList{"Bravo", "Charlie", "Zulu"}));
    EXPECT_EQ(grid->CurrentRow(), 1) << "Charlie is current still";

    ASSERT_TRUE(QFile::remove(pathOf(Second)));
    ASSERT_TRUE(listedWithin([](const QStringList &names) { return names.size() == 2; }));
    EXPECT_EQ(descriptions(), (QStringList{"Charlie", "Zulu"}));
    EXPECT_EQ(grid->CurrentRow(), 0) << "Charlie is current still";
    // The messages to the operator are collected in asked; changes to calls that are not open must
    // add none.
    EXPECT_TRUE(asked.empty()) << "nothing open, nothing to tell";
}

TEST_F(FolderFollowTest, TheOpenCallKeepsItsSelectionThroughAFollowUp)
{
    addCall(First, 4000);
    startWatching();
    grid->setCurrentRow(0);
    log->OpenSelectedCall();
    // The reference is used only before the folder changes. Afterwards the entry is fetched again,
    // as the follow-up may have moved or replaced the list's elements.
    CallEntry &entry = log->callList()[0];
    // The selection is set on the entry in memory only, so a follow-up that simply built the list
    // anew from the files would lose it.
    entry.SelectionStart = 500;
    entry.SelectionEnd = 1500;

    addCall(Second);
    ASSERT_TRUE(listedWithin([](const QStringList &names) { return names.size() == 2; }));
    EXPECT_EQ(log->callList()[0].CallFileName, First);
    EXPECT_EQ(log->callList()[0].SelectionStart, 500);
    EXPECT_EQ(log->callList()[0].SelectionEnd, 1500);
    EXPECT_EQ(grid->CurrentRow(), 0);
    EXPECT_EQ(openCall(), pathOf(First));
}

TEST_F(FolderFollowTest, ACallDeletedOrRenamedElsewhereWhileOpenIsClosedAndTheOperatorTold)
{
    struct Case
    {
        const char *what;
        QString renamedTo; // empty: deleted
        const char *told;
    };
    for (const Case &c : {
             Case{"deleted", QString(), "The call \"Alpha\" was deleted from the calls folder"},
             Case{"renamed", QStringLiteral("Yankee» 960717143005 µ1000.wav"),
                  "The call \"Alpha\" was renamed \"Yankee\" by another studio"},
         }) {
        SCOPED_TRACE(c.what);
        // Both cases share one folder, so what the last round left is removed first. This happens
        // with no watcher alive, as each round ends by dropping its own.
        for (const QString &name : QDir(callsFolder()).entryList(QDir::Files))
            QFile::remove(pathOf(name));
        addCall(First, 4000);
        addCall(Second);
        asked.clear();
        // Starts only after both calls are in place, so adding them is not taken for a change made
        // elsewhere.
        startWatching();
        grid->setCurrentRow(0);
        log->OpenSelectedCall();
        // The call is playing when its file goes, so the check for NotOpen below shows that a
        // running playback is stopped and closed.
        mci->command(PlayerCommand::Play);
        ASSERT_EQ(mci->mode(), PlayerMode::Playing);

        if (c.renamedTo.isEmpty())
            ASSERT_TRUE(QFile::remove(pathOf(First)));
        else
            ASSERT_TRUE(QFile::rename(pathOf(First), pathOf(c.renamedTo)));
        ASSERT_TRUE(processEventsUntil([&] { return !asked.empty(); }, SeenWithin));
        // Exactly one message is expected, also for the rename, which removes one name from the
        // folder and adds another.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].text.startsWith(QString::fromUtf8(c.told)))
            << asked[0].text.toStdString();
        EXPECT_EQ(mci->mode(), PlayerMode::NotOpen) << "the playback stopped";
        EXPECT_FALSE(panelView(*panel).btnCommand[TransportCommand::Play]->isEnabled());
        watcher.reset();
    }
}

// Where file locks do not reach (a shared folder), a call under its start name whose lease is
// seen changing is another studio's recording.
TEST_F(FolderFollowTest, AStartNameWithALiveLeaseIsARecordingOnlyWhereLocksDoNotReach)
{
    const QString running = QStringLiteral("NEW » 961231235959 .wav");
    addCall(running);
    addCall(First);
    // The clock is a variable that the test moves by hand, so lease ages are exact and nothing has
    // to wait.
    std::chrono::steady_clock::time_point now{};
    LeaseWatch leases(callsFolder(), [&] { return now; });
    // Writes the lease anew with the given count. Raising the count is how the test plays a
    // recorder that is still alive.
    const auto writeLease = [&](quint64 count) {
        QFile lease(callsFolder() + u'/' + callLeaseName(running));
        return lease.open(QIODevice::WriteOnly) &&
               lease.write(
                   callLeaseText("studio-b", 4242, QDateTime::currentDateTimeUtc(), count)) > 0;
    };
    EXPECT_FALSE(callBeingRecorded(callsFolder(), running, &leases)) << "no lease";
    ASSERT_TRUE(writeLease(1));
    // Without a LeaseWatch the lease is not considered, and the start name alone does not make a
    // recording.
    EXPECT_FALSE(callBeingRecorded(callsFolder(), running, nullptr));
    // A lease seen for the first time counts as alive, though no change of it has been observed
    // yet.
    EXPECT_TRUE(callBeingRecorded(callsFolder(), running, &leases));
    EXPECT_FALSE(callBeingRecorded(callsFolder(), First, &leases)) << "a final name never is";
    now += 2s;
    ASSERT_TRUE(writeLease(2));
    EXPECT_TRUE(callBeingRecorded(callsFolder(), running, &leases));
    // The last change was seen at 2 s, and the clock now stands exactly ChangeWithin later. The
    // limit itself already counts as too old.
    now += LeaseWatch::ChangeWithin;
    EXPECT_FALSE(callBeingRecorded(callsFolder(), running, &leases))
        << "one whose lease stood unchanged for ten seconds was cut off, not recording";
}

TEST_F(FolderFollowTest, AFolderGoneAndBackIsFollowed)
{
    addCall(First);
    startWatching();
    ASSERT_TRUE(QDir(callsFolder()).removeRecursively());
    // The empty list is awaited before the folder is made again; otherwise both changes could be
    // taken in one step and the loss of the folder would go untested.
    ASSERT_TRUE(listedWithin([](const QStringList &names) { return names.isEmpty(); }));
    ASSERT_TRUE(QDir().mkpath(callsFolder()));
    addCall(Second);
    ASSERT_TRUE(listedWithin([](const QStringList &names) { return names.size() == 1; }));
    // An inotify watch belongs to the directory itself, not to its path, so the old one does not
    // cover the new folder. Bravo could be found by a single fresh listing; only a renewed watch
    // brings in Charlie.
    addCall(Third);
    EXPECT_TRUE(listedWithin([](const QStringList &names) { return names.size() == 2; }))
        << "the folder made anew is watched again";
}

} // namespace
