// The spool a studio records into for a shared calls folder: where it is, what it is made as,
// and its start-up repair, which leaves only final names waiting.
#include "app/calllog/call_spool.h"
#include "app/calllog/studio_host.h"

#include "app/calllog/call_lease_file.h"

#include "platform/settings_store/settings_store.h"
#include "platform/wave/pcm_wave.h"
#include "tests/app/calllog/held_call_file.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/calllog/spool_files.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class CallSpoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        settings_store::setFolder(config.path());
    }
    void TearDown() override { settings_store::setFolder(QString()); }

    QTemporaryDir config;
};

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(CallSpoolTest, EachCallsFolderHasASpoolOfItsOwnBesideTheSettings)
{
    const QString spools = config.path() + QStringLiteral("/Ondavox/Spool");
    EXPECT_EQ(callSpoolsFolder(), spools);
    const CallSpool spool(QStringLiteral("/mnt/studios/Calls"));
    EXPECT_TRUE(spool.folder().startsWith(spools + u'/')) << spool.folder().toStdString();
    EXPECT_EQ(CallSpool(QStringLiteral("/mnt/studios/x/../Calls/")).folder(), spool.folder())
        << "one folder, however it is spelt";
    EXPECT_NE(CallSpool(QStringLiteral("/mnt/other/Calls")).folder(), spool.folder());
    EXPECT_EQ(spool.filePath(QStringLiteral("NEW » 960717143005 .wav")),
              spool.folder() + QStringLiteral("/NEW » 960717143005 .wav"));
}

TEST_F(CallSpoolTest, TheSpoolIsMadeForItsUserAndGroupAndSaysWhoseItIs)
{
    // Made 0750 also where the umask would take the group's bits.
    const mode_t umask = ::umask(0077);
    const CallSpool spool(QStringLiteral("/mnt/studios/Calls"));
    const std::optional<QString> refused = spool.make();
    ::umask(umask);
    ASSERT_EQ(refused, std::nullopt);
    EXPECT_EQ(modeOf(callSpoolsFolder()), 0750u);
    EXPECT_EQ(modeOf(spool.folder()), 0750u);
    EXPECT_EQ(fileBytes(spool.folder() + QStringLiteral("/calls-folder.txt")),
              "/mnt/studios/Calls\n");
    EXPECT_EQ(spool.make(), std::nullopt) << "made once, found after";
    EXPECT_EQ(spool.calls(), QStringList{}) << "the note is no call";
}

TEST_F(CallSpoolTest, AFileInThePlaceOfTheSpoolIsTheReason)
{
    const CallSpool spool(QStringLiteral("/mnt/studios/Calls"));
    ASSERT_TRUE(QDir().mkpath(callSpoolsFolder()));
    ASSERT_TRUE(writeFile(spool.folder(), "not a folder"));
    const std::optional<QString> refused = spool.make();
    ASSERT_NE(refused, std::nullopt);
    EXPECT_TRUE(refused->startsWith(spool.folder())) << refused->toStdString();
}

TEST_F(CallSpoolTest, AtStartUpCutOffCallsAreRepairedAndTakeTheLengthTheyHold)
{
    const CallSpool spool(QStringLiteral("/mnt/studios/Calls"));
    ASSERT_EQ(spool.make(), std::nullopt);
    // 1.5 s of audio whose sizes the recorder never brought up to date.
    const QString cutOff = QStringLiteral("NEW » 960717143005 .wav");
    ASSERT_TRUE(writeFile(spool.filePath(cutOff), callBytes(264600, 1, 0)));
    // Completed, but the rename at Stop did not happen: 0.5 s, and its final name is taken.
    const QString completed = QStringLiteral("NEW » 960717150000 .wav");
    ASSERT_TRUE(writeFile(spool.filePath(completed), callBytes(88200, 2)));
    ASSERT_TRUE(writeFile(spool.filePath(QStringLiteral("NEW » 960717150000 µ500.wav")),
                          callBytes(100, 3)));
    // Waiting already, and being recorded.
    const QString waiting = QStringLiteral("NEW » 960717140000 µ1200.wav");
    ASSERT_TRUE(writeFile(spool.filePath(waiting), callBytes(100, 4)));
    const QString recording = QStringLiteral("NEW » 960717160000 .wav");
    ASSERT_TRUE(writeFile(spool.filePath(recording), callBytes(100, 5, 0)));
    HeldCallFile held(spool.filePath(recording), HeldCallFile::By::OtherProcess);
    ASSERT_TRUE(held.held());

    QStringList names = spool.recover();
    names.sort();
    EXPECT_EQ(names, (QStringList{waiting, QStringLiteral("NEW » 960717143005 µ1500.wav"),
                                  QStringLiteral("NEW » 960717150000 µ500.wav"),
                                  QStringLiteral("NEW » 960717150000 µ501.wav")}));
    EXPECT_EQ(fileBytes(spool.filePath(QStringLiteral("NEW » 960717143005 µ1500.wav"))),
              callBytes(264600, 1));
    EXPECT_EQ(fileBytes(spool.filePath(QStringLiteral("NEW » 960717150000 µ501.wav"))),
              callBytes(88200, 2));
    EXPECT_EQ(fileBytes(spool.filePath(recording)), callBytes(100, 5, 0))
        << "a call being recorded is its recorder's";
}

// A recording cut off by a crash could not let go of the name it held in the shared folder:
// the start-up repair does, where the name is still the crashed recording's, and leaves a name
// that a recording elsewhere holds now.
TEST_F(CallSpoolTest, AtStartUpTheNamesCutOffRecordingsHeldInTheFolderAreLetGo)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const CallSpool spool(shared.path());
    ASSERT_EQ(spool.make(), std::nullopt);
    const QString mine = QStringLiteral("NEW » 960717143005 .wav");
    const QString theirs = QStringLiteral("NEW » 960717143006 .wav");
    const QString gone = QStringLiteral("NEW » 960717143007 .wav");
    for (const QString &name : {mine, theirs, gone})
        ASSERT_TRUE(writeFile(spool.filePath(name), callBytes(176400, 1, 0)));
    // The crashed recorder's name and lease: this host, a process that has ended.
    ASSERT_TRUE(writeFile(shared.filePath(mine), QByteArray()));
    const QByteArray host = studioHostName();
    ASSERT_TRUE(writeFile(shared.filePath(callLeaseName(mine)),
                          callLeaseText(host, 999999999, QDateTime::currentDateTimeUtc(), 7)));
    // Another studio has claimed the next second since, and records under it.
    ASSERT_TRUE(writeFile(shared.filePath(theirs), QByteArray()));
    ASSERT_TRUE(writeFile(shared.filePath(callLeaseName(theirs)),
                          callLeaseText("other-studio", 42, QDateTime::currentDateTimeUtc(), 1)));
    // A name whose lease never came: still the empty claim, let go of.
    ASSERT_TRUE(writeFile(shared.filePath(gone), QByteArray()));

    spool.recover();
    EXPECT_EQ(folderNames(shared.path()), (QStringList{callLeaseName(theirs), theirs}));
}

} // namespace
