// The publisher of a spool: calls go to the calls folder off the GUI thread, wait in the spool
// while the folder is away, the operator is told once, and they go as soon as it is back.
#include "app/calllog/call_publisher.h"

#include "tests/app/calllog/qt_printers.h"
#include "tests/app/calllog/spool_files.h"
#include "tests/support/log_capture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// How long a test waits for what must happen at once; reached only when it does not.
constexpr int Patience = 30000; // ms

class CallPublisherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(spool.make(), std::nullopt);
        ASSERT_TRUE(QDir().mkpath(calls));
    }
    // The spool is in the test process's own configuration folder, one for each test's calls
    // folder.
    QTemporaryDir root;
    QString calls = root.filePath(QStringLiteral("Calls"));
    CallSpool spool{calls};
    CallPublisher publisher{spool};
    QSignalSpy published{&publisher, &CallPublisher::published};
    QSignalSpy waiting{&publisher, &CallPublisher::waiting};
};

TEST_F(CallPublisherTest, ACallRecordedIntoTheSpoolIsPublishedUnderItsFinalName)
{
    const QByteArray call = callBytes(176400, 1);
    ASSERT_TRUE(writeFile(spool.filePath(QStringLiteral("NEW » 960717143005 .wav")), call));
    QSignalSpy progress(&publisher, &CallPublisher::progress);
    publisher.publishRecorded(QStringLiteral("NEW » 960717143005 .wav"), 1003);
    const QString finalName = QStringLiteral("NEW » 960717143005 µ1003.wav");
    EXPECT_EQ(publisher.waitingCalls().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.size() == 1; }, Patience));
    EXPECT_EQ(published.first().first().toString(), finalName);
    EXPECT_EQ(fileBytes(calls + u'/' + finalName), call);
    EXPECT_EQ(folderNames(calls), QStringList{finalName});
    EXPECT_EQ(spool.calls(), QStringList{});
    EXPECT_TRUE(publisher.waitingCalls().isEmpty());
    EXPECT_EQ(waiting.size(), 0);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().at(1).toInt(), 100);
}

TEST_F(CallPublisherTest, ACallWaitsWhileTheFolderIsAwayAndGoesWhenItIsBack)
{
    LogCapture log("ondavox.calllog");
    publisher.setRetryInterval(10ms);
    ASSERT_TRUE(QDir(calls).removeRecursively());
    const QString finalName = QStringLiteral("NEW » 960717143005 µ2000.wav");
    const QByteArray call = callBytes(352800, 2);
    ASSERT_TRUE(writeFile(spool.filePath(finalName), call));
    // The list is read again when a call is told of: it must be among the waiting calls then.
    QStringList listedWhenTold;
    QObject::connect(&publisher, &CallPublisher::waiting, [&] {
        for (const WaitingCall &w : publisher.waitingCalls())
            listedWhenTold << w.name;
    });
    publisher.start();

    // Tried again and again, told once.
    const auto tries = [&] { return log.lines().filter(QStringLiteral("waits:")).size(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return tries() >= 3; }, Patience));
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting.first().at(0).toString(), finalName);
    EXPECT_EQ(listedWhenTold, QStringList{finalName});
    const QString reason = waiting.first().at(1).toString();
    EXPECT_TRUE(reason.contains(QLatin1String("cannot be reached"))) << reason.toStdString();
    const QList<WaitingCall> listed = publisher.waitingCalls();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().name, finalName);
    EXPECT_EQ(listed.first().reason, reason);
    const QString told = waitingCallText(listed.first(), spool);
    EXPECT_TRUE(told.contains(spool.folder())) << told.toStdString();
    EXPECT_TRUE(told.contains(reason)) << told.toStdString();
    EXPECT_EQ(fileBytes(spool.filePath(finalName)), call);

    ASSERT_TRUE(QDir().mkpath(calls));
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.size() == 1; }, Patience));
    EXPECT_EQ(fileBytes(calls + u'/' + finalName), call);
    EXPECT_EQ(folderNames(calls), QStringList{finalName});
    EXPECT_TRUE(publisher.waitingCalls().isEmpty());
    EXPECT_EQ(waiting.size(), 1);
}

TEST_F(CallPublisherTest, AtStartUpACutOffCallIsRepairedAndPublished)
{
    // Two seconds recorded, the header's sizes never written.
    ASSERT_TRUE(writeFile(spool.filePath(QStringLiteral("NEW » 960717143005 .wav")),
                          callBytes(352800, 3, 0)));
    publisher.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.size() == 1; }, Patience));
    const QString finalName = QStringLiteral("NEW » 960717143005 µ2000.wav");
    EXPECT_EQ(published.first().first().toString(), finalName);
    EXPECT_EQ(fileBytes(calls + u'/' + finalName), callBytes(352800, 3));
    EXPECT_EQ(spool.calls(), QStringList{});
}

TEST_F(CallPublisherTest, CallsArePublishedOneAfterTheOther)
{
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        names << QStringLiteral("NEW » 96071714300%1 µ1000.wav").arg(i);
        ASSERT_TRUE(writeFile(spool.filePath(names.last()), callBytes(176400, i)));
    }
    publisher.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.size() == 3; }, Patience));
    EXPECT_EQ(folderNames(calls), names);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fileBytes(calls + u'/' + names[i]), callBytes(176400, i));
}

} // namespace
