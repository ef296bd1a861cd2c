// The trash of the calls folder and the marks of the kept calls: calls moved there by day and
// put back, the trash emptied of the days it no longer keeps by a date of the test's, never of
// a call still being recorded, and old calls aged out but for the kept ones.
#include "app/calllog/call_lease_file.h"
#include "app/calllog/call_trash.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/keep_marks.h"
#include "app/calllog/lease_watch.h"
#include "tests/app/calllog/held_call_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

namespace {

const QString Alpha = QStringLiteral("Alpha» 261220100000 µ1000.wav");
const QString Bravo = QStringLiteral("Bravo» 261229100000 µ2000.wav");
const QString Charlie = QStringLiteral("Charlie» 270104100000 µ3000.wav");
const QString Recording = QStringLiteral("NEW » 261201100000 .wav");
const QDate Today(2027, 1, 5);

class CallTrashTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString folder() const { return root.path(); }
    void addCall(const QString &name, const QString &in = QString())
    {
        QFile file((in.isEmpty() ? folder() : in) + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        ASSERT_EQ(file.write(name.toUtf8()), name.toUtf8().size());
    }
    QStringList listed(const QString &in) const
    {
        QStringList names;
        listCallFiles(in, [&](QStringView name) { names << name.toString(); });
        names.sort();
        return names;
    }
    QStringList calls() const { return listed(folder()); }
    QString dayFolder(QDate day) const
    {
        return trashFolder(folder()) + u'/' + day.toString(Qt::ISODate);
    }
    static TrashPurge purged(const QString &folder, int keepDays, QDate today)
    {
        return purgeTrash(folder, keepDays, today, {});
    }

    QTemporaryDir root;
};

TEST_F(CallTrashTest, ADeletedCallGoesToTheTrashOfItsDayAndComesBack)
{
    addCall(Alpha);
    addCall(Bravo);
    ASSERT_EQ(moveCallToTrash(folder(), Alpha, Today), 0);
    ASSERT_EQ(moveCallToTrash(folder(), Bravo, Today.addDays(-1)), 0);
    EXPECT_EQ(calls(), QStringList());
    EXPECT_EQ(listed(dayFolder(Today)), QStringList{Alpha});
    // The trash is no call of the list, nor its folders.
    EXPECT_EQ(trashedCalls(folder()),
              (std::vector<TrashedCall>{{Alpha, Today}, {Bravo, Today.addDays(-1)}}));

    ASSERT_EQ(restoreCallFromTrash(folder(), TrashedCall{Alpha, Today}), 0);
    EXPECT_EQ(calls(), QStringList{Alpha});
    // Its content came back with it, and its day's folder, empty, went.
    QFile back(folder() + u'/' + Alpha);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), Alpha.toUtf8());
    EXPECT_FALSE(QFileInfo::exists(dayFolder(Today)));
    EXPECT_EQ(trashedCalls(folder()), (std::vector<TrashedCall>{{Bravo, Today.addDays(-1)}}));
}

TEST_F(CallTrashTest, NeitherWayReplacesACall)
{
    addCall(Alpha);
    ASSERT_EQ(moveCallToTrash(folder(), Alpha, Today), 0);
    // A call of the same name trashed the same day, and then one in the folder again.
    addCall(Alpha);
    EXPECT_EQ(moveCallToTrash(folder(), Alpha, Today), EEXIST);
    EXPECT_EQ(restoreCallFromTrash(folder(), TrashedCall{Alpha, Today}), EEXIST);
    EXPECT_EQ(calls(), QStringList{Alpha});
    EXPECT_EQ(listed(dayFolder(Today)), QStringList{Alpha});
    EXPECT_EQ(moveCallToTrash(folder(), QStringLiteral("../x.wav"), Today), EINVAL);
    // A folder under a call's name is none.
    ASSERT_TRUE(QDir(folder()).mkdir(Bravo));
    EXPECT_EQ(moveCallToTrash(folder(), Bravo, Today), EISDIR);
    EXPECT_TRUE(QFileInfo(folder() + u'/' + Bravo).isDir());
}

TEST_F(CallTrashTest, ACallARecorderHoldsStaysInTheFolder)
{
    addCall(Recording);
    HeldCallFile held(folder() + u'/' + Recording, HeldCallFile::By::OpenFileDescription);
    ASSERT_TRUE(held.held());
    EXPECT_EQ(moveCallToTrash(folder(), Recording, Today), EBUSY);
    EXPECT_EQ(calls(), QStringList{Recording});
}

TEST_F(CallTrashTest, EmptyingRemovesTheDaysKeptNoLonger)
{
    struct Case
    {
        int keepDays;
        int trashedDaysAgo;
        bool removed;
    };
    for (const Case &c : {Case{7, 0, false}, Case{7, 6, false}, Case{7, 7, true}, Case{7, 30, true},
                          Case{1, 0, false}, Case{1, 1, true}}) {
        SCOPED_TRACE(testing::Message()
                     << c.keepDays << " days, trashed " << c.trashedDaysAgo << " days ago");
        QTemporaryDir calls;
        ASSERT_TRUE(calls.isValid());
        addCall(Alpha, calls.path());
        const QDate trashed = Today.addDays(-c.trashedDaysAgo);
        ASSERT_EQ(moveCallToTrash(calls.path(), Alpha, trashed), 0);
        const TrashPurge purge = purged(calls.path(), c.keepDays, Today);
        EXPECT_EQ(purge.removed, c.removed ? 1 : 0);
        EXPECT_EQ(trashedCalls(calls.path()).empty(), c.removed);
        EXPECT_EQ(QFileInfo::exists(calls.path() + QStringLiteral("/Trash/") +
                                    trashed.toString(Qt::ISODate)),
                  !c.removed);
    }
}

TEST_F(CallTrashTest, ACallStillBeingRecordedIsNeverRemoved)
{
    addCall(Recording);
    ASSERT_EQ(moveCallToTrash(folder(), Recording, Today.addDays(-30)), 0);
    const QString trashed = dayFolder(Today.addDays(-30)) + u'/' + Recording;

    // Another studio's lease, in the calls folder under the call's start name: while it lives,
    // the call stays.
    {
        QFile lease(folder() + u'/' + callLeaseName(Recording));
        ASSERT_TRUE(lease.open(QIODevice::WriteOnly));
        ASSERT_GT(lease.write(callLeaseText("studio-b", 4242, QDateTime::currentDateTimeUtc(), 1)),
                  0);
    }
    auto seen = std::chrono::steady_clock::time_point{};
    LeaseWatch leases(folder(), [&] { return seen; });
    const RecordedElsewhere elsewhere = [&](const QString &name) { return leases.live(name); };
    TrashPurge purge = purgeTrash(folder(), 7, Today, elsewhere);
    EXPECT_EQ(purge.removed, 0);
    EXPECT_EQ(purge.held, 1);
    EXPECT_TRUE(QFileInfo::exists(trashed));

    // A recorder of this machine holds it by its lock, which went with it into the trash.
    {
        HeldCallFile held(trashed, HeldCallFile::By::OtherProcess);
        ASSERT_TRUE(held.held());
        purge = purged(folder(), 7, Today);
        EXPECT_EQ(purge.held, 1);
        EXPECT_TRUE(QFileInfo::exists(trashed));
    }

    // The lease seen standing unchanged past its time: the recorder is gone, and so is the call.
    seen += LeaseWatch::ChangeWithin + std::chrono::seconds(1);
    purge = purgeTrash(folder(), 7, Today, elsewhere);
    EXPECT_EQ(purge.removed, 1);
    EXPECT_FALSE(QFileInfo::exists(trashed));
}

TEST_F(CallTrashTest, OldCallsAgeOutButForTheKeptOnes)
{
    for (const QString &name : {Alpha, Bravo, Charlie, Recording})
        addCall(name);
    KeepMarks marks(folder());
    ASSERT_FALSE(marks.setKept(Alpha, true));
    const QDateTime now(Today, QTime(10, 0));
    // Bravo is seven days old to the second; Charlie is one day old; the start name is a call
    // still being written or cut off, which repair gives its final name first.
    const QStringList moved =
        ageOutCalls(folder(), {Alpha, Bravo, Charlie, Recording}, 7, now, marks);
    EXPECT_EQ(moved, QStringList{Bravo});
    EXPECT_EQ(calls(), (QStringList{Alpha, Charlie, Recording}));
    EXPECT_EQ(trashedCalls(folder()), (std::vector<TrashedCall>{{Bravo, Today}}));
}

TEST_F(CallTrashTest, KeepMarksLastAndFollowARename)
{
    {
        KeepMarks marks(folder());
        marks.load();
        EXPECT_FALSE(marks.isKept(Alpha));
        ASSERT_FALSE(marks.setKept(Alpha, true));
        ASSERT_FALSE(marks.setKept(Bravo, true));
        ASSERT_FALSE(marks.setKept(Bravo, false));
    }
    // Another studio, or the next start, reads them from the folder.
    KeepMarks again(folder());
    again.load();
    EXPECT_TRUE(again.isKept(Alpha));
    EXPECT_TRUE(again.isKept(QStringLiteral("Caller One» 261220100000 µ1000.wav")));
    EXPECT_FALSE(again.isKept(QStringLiteral("Alpha» 261220100000 µ1001.wav")));
    EXPECT_FALSE(again.isKept(Bravo));
    // Hidden, so that no listing takes it for a call.
    EXPECT_EQ(calls(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(folder() + u'/' + KeepMarks::FileName));
}

} // namespace
