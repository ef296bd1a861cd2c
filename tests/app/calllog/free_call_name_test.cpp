// The names a recording is given in a real calls folder: a start name nothing has yet, and a
// final name that never replaces another call.
#include "app/calllog/free_call_name.h"

#include "app/calllog/call_file_name.h"
#include "app/calllog/calls_folder.h"
#include "tests/app/calllog/qt_printers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

namespace {

// Claims start names and gives final names against real files in a temporary root, and judges the
// result by what then stands on disk. The root gets a Calls folder before each test. A test seeds
// taken names with make(), calls the function under test, then compares its result with names()
// and content(). What is put in the root beside that folder, such as the target of a link, stays
// out of the listing.
class FreeCallNameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Calls")));
        folder = CallsFolder(root.path());
    }
    // NewOnly fails when the name already exists, so a test that seeds one name twice is told by
    // false instead of writing over the first file.
    bool make(const QString &name, const QByteArray &content = "call")
    {
        QFile file(folder + u'/' + name);
        return file.open(QIODevice::NewOnly) && file.write(content) == content.size();
    }
    QByteArray content(const QString &name) const
    {
        QFile file(folder + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    QStringList names() const
    {
        // QDir::System brings in links to nothing and special files, which the listing would
        // otherwise leave out.
        QStringList all =
            QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        // Sorted again by plain string comparison, since entryList() ignores case by default and
        // the expected lists are in plain order.
        all.sort();
        return all;
    }

    QTemporaryDir root;
    QString folder;
};

TEST_F(FreeCallNameTest, AStartNameThatIsTakenGoesOnASecond)
{
    // Three seconds before the new year, so the names blocked below run across the change of
    // minute, day and year.
    const QDateTime start(QDate(1996, 12, 31), QTime(23, 59, 57));
    const ClaimedStartName first = claimCallStartName(folder, start);
    EXPECT_EQ(first.error, 0);
    EXPECT_EQ(first.name, QStringLiteral("NEW » 961231235957 .wav"));
    EXPECT_EQ(content(first.name), "") << "the claim is the empty file the recorder then writes";
    // Whatever stands at a name takes it: a call cut off under it, a folder, a link to nothing.
    ASSERT_TRUE(make(QStringLiteral("NEW » 961231235958 .wav")));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("NEW » 961231235959 .wav")));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("nothing")),
                            folder + QStringLiteral("/NEW » 970101000000 .wav")));
    // A final name of the same second does not.
    ASSERT_TRUE(make(QStringLiteral("NEW » 970101000001 µ5000.wav")));
    // The search begins at 23:59:57, which the first claim holds, passes 58 (a file), 59 (a
    // folder) and 970101000000 (a link), and takes 970101000001. The µ5000 name of that second is
    // another string and does not block it.
    EXPECT_EQ(claimCallStartName(folder, start).name, QStringLiteral("NEW » 970101000001 .wav"))
        << "on over the turn of the year";
    EXPECT_EQ(content(QStringLiteral("NEW » 961231235958 .wav")), "call");
    // Creating a file through the dangling link would have made its target here in the root.
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("nothing"))))
        << "a link at a name is never followed";
}

// Programs over one folder pressing Record in the same second, each through a claim of its
// own: every one gets a name of its own, and none is refused.
TEST_F(FreeCallNameTest, ClaimsInTheSameSecondEachGetANameOfTheirOwn)
{
    constexpr int Studios = 10;
    const QDateTime start(QDate(2027, 1, 4), QTime(9, 0, 0));
    // Sized before the threads start, so each writes an element of its own without a lock and
    // nothing is reallocated under them. The results are read only after the joins.
    std::vector<ClaimedStartName> claimed(Studios);
    std::vector<std::thread> studios;
    for (int i = 0; i < Studios; ++i)
        studios.emplace_back(
            [&, i] { claimed[std::size_t(i)] = claimCallStartName(folder, start); });
    for (std::thread &t : studios)
        t.join();
    QStringList got;
    for (const ClaimedStartName &c : claimed) {
        EXPECT_EQ(c.error, 0);
        got << c.name;
    }
    // Which thread gets which second depends on scheduling, so only the sorted set can be
    // compared.
    got.sort();
    QStringList expected;
    for (int i = 0; i < Studios; ++i)
        expected << CallStartName(start.addSecs(i));
    // The ten claims fill 09:00:00 to 09:00:09 without a gap.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(names(), expected);
}

TEST_F(FreeCallNameTest, AClaimWithASpoolTakesANameFreeInBoth)
{
    QTemporaryDir spool;
    ASSERT_TRUE(spool.isValid());
    const QDateTime start(QDate(2027, 1, 4), QTime(9, 0, 0));
    // A call from before still waits in the spool under the first second's name.
    QFile waiting(spool.filePath(CallStartName(start)));
    ASSERT_TRUE(waiting.open(QIODevice::NewOnly) && waiting.write("waiting") == 7);
    // Closing flushes the seven bytes, so the waiting call is on disk before the claim looks at
    // the spool.
    waiting.close();
    const ClaimedStartName claim = claimCallStartName(folder, start, spool.path());
    EXPECT_EQ(claim.error, 0);
    // 09:00:00 is free in the folder but taken in the spool, so the claim moves on to 09:00:01,
    // free in both.
    EXPECT_EQ(claim.name, CallStartName(start.addSecs(1)));
    EXPECT_EQ(names(), QStringList{claim.name}) << "the first second is let go of in the folder";
    EXPECT_TRUE(QFile::exists(spool.filePath(claim.name)));
    QFile kept(spool.filePath(CallStartName(start)));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "waiting");
}

TEST_F(FreeCallNameTest, AFolderThatCannotTakeAClaimSaysWhy)
{
    const ClaimedStartName claim =
        claimCallStartName(root.filePath(QStringLiteral("missing")), QDateTime::currentDateTime());
    EXPECT_TRUE(claim.name.isEmpty());
    // A missing folder is an error and not a taken name; trying later seconds could not help.
    EXPECT_EQ(claim.error, ENOENT);
}

TEST_F(FreeCallNameTest, AFinalNameThatIsTakenGetsAMillisecondMore)
{
    const QString startName = QStringLiteral("NEW » 961231235959 .wav");
    ASSERT_TRUE(make(startName, "new"));
    ASSERT_TRUE(make(QStringLiteral("NEW » 961231235959 µ41.wav"), "first"));
    ASSERT_TRUE(make(QStringLiteral("NEW » 961231235959 µ42.wav"), "second"));
    // Length 41 is taken and so is 42, so the call gets 43. The seeded contents differ to show
    // which file ended up under which name.
    EXPECT_EQ(giveCallFinalName(folder, startName, 41),
              QStringLiteral("NEW » 961231235959 µ43.wav"));
    // The start name is no longer among them: the file was moved to its final name, not copied.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("NEW » 961231235959 µ41.wav"),
                                    QStringLiteral("NEW » 961231235959 µ42.wav"),
                                    QStringLiteral("NEW » 961231235959 µ43.wav")}));
    EXPECT_EQ(content(QStringLiteral("NEW » 961231235959 µ41.wav")), "first");
    EXPECT_EQ(content(QStringLiteral("NEW » 961231235959 µ42.wav")), "second");
    EXPECT_EQ(content(QStringLiteral("NEW » 961231235959 µ43.wav")), "new");
}

TEST_F(FreeCallNameTest, AFreeFinalNameIsTheLengthRecorded)
{
    const QString startName = QStringLiteral("NEW » 961231235959 .wav");
    ASSERT_TRUE(make(startName, "new"));
    EXPECT_EQ(giveCallFinalName(folder, startName, 83452),
              QStringLiteral("NEW » 961231235959 µ83452.wav"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("NEW » 961231235959 µ83452.wav")});
}

TEST_F(FreeCallNameTest, ACallThatIsGoneGetsNoFinalName)
{
    // Cleared first, so that the ENOENT checked below can only come from this call.
    errno = 0;
    EXPECT_EQ(giveCallFinalName(folder, QStringLiteral("NEW » 961231235959 .wav"), 0),
              std::nullopt);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(names().isEmpty());

    // The same failure through nameFinishedCall(), which carries the code and its text in the
    // result, so errno need not be read.
    const files::SystemResult<QString> named =
        nameFinishedCall(folder, QStringLiteral("NEW » 961231235959 .wav"), 0);
    EXPECT_FALSE(named);
    EXPECT_EQ(named.error().code(), ENOENT);
    EXPECT_EQ(named.error().reason(), QStringLiteral("No such file or directory"));
}

} // namespace
