// Whether a folder answers, asked off the thread that wants to know: what it says when it is
// there, when it is gone or no folder, and when it says nothing at all.
#include "platform/files/folder_probe.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using files::FolderProbe;
using namespace std::chrono_literals;

// Asks and waits for the answer on the event loop.
FolderProbe::State answerOf(FolderProbe &probe)
{
    QSignalSpy answered(&probe, &FolderProbe::answered);
    probe.ask();
    EXPECT_TRUE(answered.wait(5000)) << "the probe's thread never answered";
    return probe.state();
}

TEST(FolderProbeTest, SaysWhetherTheFolderIsThereAndWritable)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("Calls"));
    ASSERT_TRUE(QDir().mkdir(folder));
    QFile plain(root.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    FolderProbe there(folder);
    EXPECT_EQ(there.state(), FolderProbe::State::Unknown);
    EXPECT_FALSE(there.away()) << "nothing is known before the first answer";
    EXPECT_EQ(answerOf(there), FolderProbe::State::Answers);
    EXPECT_FALSE(there.away());
    EXPECT_TRUE(there.reason().isEmpty());

    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(answerOf(there), FolderProbe::State::Refuses) << "the folder went";
    EXPECT_TRUE(there.away());
    EXPECT_FALSE(there.reason().isEmpty());

    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(answerOf(there), FolderProbe::State::Answers) << "and came back";

    FolderProbe file(plain.fileName());
    EXPECT_EQ(answerOf(file), FolderProbe::State::Refuses);
    EXPECT_EQ(file.reason(), QStringLiteral("not a folder"));
}

// A share unmounted leaves its mount point, a folder of this disk that answers like any: a probe
// of a share counts it as away.
TEST(FolderProbeTest, AShareFoundOnThisDiskIsNotMounted)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FolderProbe share(folder.path(), nullptr, {}, true);
    EXPECT_EQ(answerOf(share), FolderProbe::State::Refuses);
    EXPECT_EQ(share.reason(), QStringLiteral("the share is not mounted"));
}

// A share that holds the ask: the probe's own clock passes SilentAfter before the answer comes
// in, and the folder counts as away until it does.
TEST(FolderProbeTest, AnAskLeftUnansweredCountsAsAway)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    FolderProbe probe(folder.path(), nullptr, [&] { return now; });
    ASSERT_EQ(answerOf(probe), FolderProbe::State::Answers);

    QSignalSpy answered(&probe, &FolderProbe::answered);
    probe.ask();
    // The answer is not taken before the event loop runs again.
    now += FolderProbe::SilentAfter - 1ms;
    EXPECT_EQ(probe.state(), FolderProbe::State::Answers) << "not silent yet";
    now += 1ms;
    EXPECT_EQ(probe.state(), FolderProbe::State::Silent);
    EXPECT_TRUE(probe.away());
    probe.ask(); // one ask out at a time: this one starts nothing
    ASSERT_TRUE(answered.wait(5000));
    EXPECT_EQ(probe.state(), FolderProbe::State::Answers);
    EXPECT_FALSE(answered.wait(300)) << "a second ask was started while one was out";
}

// The probe may go while its ask is out: the answer then reaches nobody.
TEST(FolderProbeTest, AProbeThatGoesWhileAskingIsNotCalledBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (int i = 0; i < 100; ++i) {
        auto probe = std::make_unique<FolderProbe>(folder.path());
        probe->ask();
        probe.reset();
    }
    // Long enough for every ask's thread to have answered, had it anyone to tell.
    QTest::qWait(200);
}

} // namespace
