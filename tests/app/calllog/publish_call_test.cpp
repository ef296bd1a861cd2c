// Publishing a call from the spool into a shared calls folder, with a local folder and small
// file systems of the test's own standing in for the share: whole or not at all, never over
// another call, and never leaving a part of it where the listing or another studio would see it.
#include "app/calllog/publish_call.h"

#include "app/calllog/calls_folder.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/calllog/spool_files.h"
#include "tests/support/small_filesystem.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Publishes calls from a spool folder into a calls folder, both under one temporary root, and
// checks the result, what is left in the spool and what stands in the shared folder. A test
// usually writes the spool's file first, with bytes it can compare afterwards, then calls
// publishCall(). A published call has left the spool; after a refused or stopped copy its file is
// still there and the folder holds nothing of it. Some tests mount a small file system over the
// shared folder, and are skipped where that cannot be done.
const QString FinalName = QStringLiteral("NEW » 960717143005 µ45230.wav");

class PublishCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("spool")));
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Calls")));
        // Only the path is set here. Each test writes the file itself, and one leaves it out on
        // purpose.
        spoolFile = root.filePath(QStringLiteral("spool/") + FinalName);
        shared = root.filePath(QStringLiteral("Calls"));
    }
    // Asks the program's own listing, listCallFiles(), so it tells what counts as a call there and
    // not merely what is in the directory. Sorted, so the order of the callbacks does not matter.
    QStringList listed() const
    {
        QStringList names;
        listCallFiles(shared, [&](QStringView name) { names << name.toString(); });
        names.sort();
        return names;
    }

    QTemporaryDir root;
    QString spoolFile;
    QString shared;
};

TEST_F(PublishCallTest, TheCallArrivesWholeAndLeavesTheSpool)
{
    // Over several blocks of the copy, and an odd size.
    const QByteArray call = callBytes(20 * 1024 * 1024 + 3);
    ASSERT_TRUE(writeFile(spoolFile, call));
    qint64 lastCopied = 0;
    qint64 total = 0;
    int reports = 0;
    const PublishResult result =
        publishCall(spoolFile, shared, FinalName, [&](qint64 copied, qint64 size) {
            // Each report must be beyond the one before, so a repeated or falling count fails the
            // test.
            EXPECT_GT(copied, lastCopied);
            lastCopied = copied;
            total = size;
            ++reports;
            // True lets the copy go on; false would cancel it.
            return true;
        });
    ASSERT_TRUE(result.published()) << result.reason.toStdString();
    EXPECT_EQ(result.name, FinalName);
    EXPECT_EQ(fileBytes(shared + u'/' + FinalName), call);
    EXPECT_EQ(folderNames(shared), QStringList{FinalName}) << "no part file left behind";
    EXPECT_FALSE(QFile::exists(spoolFile));
    // The last report stands at the full size, 20971523 bytes, so progress ends at the total and
    // not at the last whole block.
    EXPECT_EQ(lastCopied, call.size());
    EXPECT_EQ(total, call.size());
    EXPECT_GT(reports, 1);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(shared + u'/' + FinalName).constData(), &info), 0);
    // The mask drops the file type bits. The owner may read and write, the group may read, others
    // get nothing.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(PublishCallTest, AFolderThatIsAwayOrRefusesKeepsTheCallInTheSpool)
{
    struct Case
    {
        const char *what;
        int error;
        // Makes the folder refuse; the returned object, when destroyed, lets it take calls again.
        std::function<std::unique_ptr<SmallFilesystem>(const QString &folder)> refuse;
        const char *reason;
    };
    // Each case refuses at a different point: no folder at all, a folder that takes no new file,
    // and one that runs out of room during the copy, 64 KiB against a call of 1 MiB.
    const std::vector<Case> cases = {
        {"missing", ENOENT,
         [](const QString &folder) {
             // No mount is needed here, so the null pointer is expected and the folder is simply
             // made again further down.
             EXPECT_TRUE(QDir(folder).removeRecursively());
             return nullptr;
         },
         "cannot be reached"},
        {"read-only", EROFS,
         [](const QString &folder) {
             return std::make_unique<SmallFilesystem>(folder, 1024 * 1024,
                                                      SmallFilesystem::ReadOnly);
         },
         "cannot be written"},
        {"full", ENOSPC,
         [](const QString &folder) { return std::make_unique<SmallFilesystem>(folder, 64 * 1024); },
         "is full"},
    };
    const QByteArray call = callBytes(1024 * 1024);
    ASSERT_TRUE(writeFile(spoolFile, call));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Holds the mount for as long as the folder is to refuse.
        std::unique_ptr<SmallFilesystem> refusing = c.refuse(shared);
        // A null pointer is the missing case and goes on. A mount that failed skips the rest of
        // the whole test, later cases included.
        if (refusing && !refusing->mounted())
            GTEST_SKIP() << refusing->refusal().toStdString();

        const PublishResult refused = publishCall(spoolFile, shared, FinalName);
        EXPECT_FALSE(refused.published());
        EXPECT_EQ(refused.error, c.error);
        // The fault lies with the folder, which the caller must be able to tell from a spool that
        // cannot be read.
        EXPECT_FALSE(refused.spoolFailed);
        EXPECT_TRUE(refused.reason.contains(QLatin1String(c.reason)))
            << refused.reason.toStdString();
        EXPECT_EQ(fileBytes(spoolFile), call) << "the spool keeps the call";
        EXPECT_EQ(folderNames(shared), QStringList{}) << "nothing half there";

        // The folder comes back.
        refusing.reset();
        // Makes the folder again after the missing case; where it still exists this changes
        // nothing.
        QDir().mkpath(shared);
        const PublishResult result = publishCall(spoolFile, shared, FinalName);
        ASSERT_TRUE(result.published()) << result.reason.toStdString();
        EXPECT_EQ(fileBytes(shared + u'/' + FinalName), call);
        EXPECT_EQ(folderNames(shared), QStringList{FinalName});
        // For the next case.
        ASSERT_TRUE(QFile::rename(shared + u'/' + FinalName, spoolFile));
    }
}

TEST_F(PublishCallTest, ACallOnAnotherFileSystemIsCopiedThroughTheBuffer)
{
    // The kernel copies only within one kind of file system, so this one goes through the
    // copy by read and write.
    SmallFilesystem share(shared, 8 * 1024 * 1024);
    if (!share.mounted())
        GTEST_SKIP() << share.refusal().toStdString();
    // 3 MiB and one byte fits the 8 MiB share and does not end on a whole block.
    const QByteArray call = callBytes(3 * 1024 * 1024 + 1);
    ASSERT_TRUE(writeFile(spoolFile, call));
    const PublishResult result = publishCall(spoolFile, shared, FinalName);
    ASSERT_TRUE(result.published()) << result.reason.toStdString();
    EXPECT_EQ(fileBytes(shared + u'/' + FinalName), call);
    EXPECT_EQ(folderNames(shared), QStringList{FinalName});
}

TEST_F(PublishCallTest, ATakenNameStepsOnAMillisecond)
{
    const QString next = QStringLiteral("NEW » 960717143005 µ45231.wav");
    const QString after = QStringLiteral("NEW » 960717143005 µ45232.wav");
    // As long as the new call, 1000 bytes, but with other content: equal length alone must not
    // make it pass for the same call already published.
    ASSERT_TRUE(writeFile(shared + u'/' + FinalName, callBytes(1000, 1)));
    ASSERT_TRUE(writeFile(shared + u'/' + next, callBytes(2000, 2)));
    const QByteArray call = callBytes(1000, 3);
    ASSERT_TRUE(writeFile(spoolFile, call));
    const PublishResult result = publishCall(spoolFile, shared, FinalName);
    ASSERT_TRUE(result.published()) << result.reason.toStdString();
    // µ45230 and µ45231 are taken by other calls, so the length in the name goes up twice, to
    // µ45232.
    EXPECT_EQ(result.name, after);
    EXPECT_EQ(fileBytes(shared + u'/' + FinalName), callBytes(1000, 1));
    EXPECT_EQ(fileBytes(shared + u'/' + next), callBytes(2000, 2));
    EXPECT_EQ(fileBytes(shared + u'/' + after), call);
    EXPECT_EQ(folderNames(shared), (QStringList{FinalName, next, after}));
}

TEST_F(PublishCallTest, ACallPublishedBeforeACrashIsNotPublishedTwice)
{
    // Renamed into the folder, and the spool's file kept by a crash before it was removed.
    const QByteArray call = callBytes(5000, 4);
    ASSERT_TRUE(writeFile(shared + u'/' + FinalName, call));
    ASSERT_TRUE(writeFile(spoolFile, call));
    const PublishResult result = publishCall(spoolFile, shared, FinalName);
    ASSERT_TRUE(result.published()) << result.reason.toStdString();
    // The file at the name has the same bytes, so it counts as this call and the name does not
    // step on to µ45231.
    EXPECT_EQ(result.name, FinalName);
    EXPECT_EQ(folderNames(shared), QStringList{FinalName});
    // The removal that the crash prevented is made up for by this try.
    EXPECT_FALSE(QFile::exists(spoolFile));
}

TEST_F(PublishCallTest, APartFileLeftByACrashIsNeverListedAndGoesAtTheNextTry)
{
    // The part name is derived from the final name, so a later try for the same call comes upon
    // the same leftover.
    const QString part = publishPartName(FinalName);
    ASSERT_TRUE(part.startsWith(u'.'));
    ASSERT_TRUE(writeFile(shared + u'/' + part, callBytes(5000, 5).left(3000)));
    EXPECT_EQ(listed(), QStringList{});
    const QByteArray call = callBytes(5000, 5);
    ASSERT_TRUE(writeFile(spoolFile, call));
    const PublishResult result = publishCall(spoolFile, shared, FinalName);
    ASSERT_TRUE(result.published()) << result.reason.toStdString();
    EXPECT_EQ(folderNames(shared), QStringList{FinalName});
    // All 5000 bytes are there, not the 3000 of the leftover.
    EXPECT_EQ(fileBytes(shared + u'/' + FinalName), call);
}

TEST_F(PublishCallTest, AStoppedCopyLeavesNothingInTheFolder)
{
    // Large enough that a report comes before the copy is complete, so there is still something to
    // stop.
    const QByteArray call = callBytes(20 * 1024 * 1024);
    ASSERT_TRUE(writeFile(spoolFile, call));
    const PublishResult result =
        publishCall(spoolFile, shared, FinalName, [](qint64, qint64) { return false; });
    EXPECT_EQ(result.error, ECANCELED);
    EXPECT_EQ(folderNames(shared), QStringList{});
    EXPECT_EQ(fileBytes(spoolFile), call);
}

TEST_F(PublishCallTest, ACallCutShortWhileItIsCopiedIsNotPublished)
{
    const QByteArray call = callBytes(20 * 1024 * 1024);
    ASSERT_TRUE(writeFile(spoolFile, call));
    // The first report cuts the spool's file from 20 MiB to 1 MiB and returns true when that
    // worked. The copy therefore goes on and runs out of bytes, which gives EIO and not ECANCELED.
    const PublishResult result = publishCall(spoolFile, shared, FinalName, [&](qint64, qint64) {
        return ::truncate(QFile::encodeName(spoolFile).constData(), 1024 * 1024) == 0;
    });
    EXPECT_FALSE(result.published());
    EXPECT_EQ(result.error, EIO);
    EXPECT_EQ(folderNames(shared), QStringList{}) << "nothing of it listed";
    // Only its presence is checked, since the test itself has shortened it.
    EXPECT_TRUE(QFile::exists(spoolFile));
}

TEST_F(PublishCallTest, ACallGoneFromTheSpoolIsTheSpoolsFailure)
{
    const PublishResult result = publishCall(spoolFile, shared, FinalName);
    // A missing calls folder gives ENOENT as well; spoolFailed is what tells the two apart.
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_TRUE(result.spoolFailed);
    EXPECT_EQ(folderNames(shared), QStringList{});
}

} // namespace
