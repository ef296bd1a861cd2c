// Which calls other studios record over a shared folder, told by their leases as a watch with
// a clock of the test's own sees them: a file's time, however far off, never counts.
#include "app/calllog/call_lease_file.h"
#include "app/calllog/lease_watch.h"
#include "app/calllog/shared_folder.h"
#include "app/calllog/studio_host.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

const QString Running = QStringLiteral("NEW » 961231235959 .wav");
const QString Finished = QStringLiteral("NEW » 961231235959 µ45230.wav");

class LeaseWatchTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString folder() const { return root.path(); }
    QByteArray pathOf(const QString &name) const
    {
        return QFile::encodeName(folder()) + '/' + name.toUtf8();
    }
    QByteArray leasePath(const QString &startName) const
    {
        return pathOf(callLeaseName(startName));
    }
    // The lease another studio's recorder writes, at its count-th rewrite.
    bool writeLease(const QString &startName, quint64 count, const QByteArray &host = "studio-b",
                    qint64 process = 4242)
    {
        QFile file(QString::fromUtf8(leasePath(startName)));
        return file.open(QIODevice::WriteOnly) &&
               file.write(callLeaseText(host, process, Started, count)) > 0;
    }
    bool makeCall(const QString &name)
    {
        QFile file(QString::fromUtf8(pathOf(name)));
        return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
    }
    // Gives a file a time `offset` from this machine's clock, as a server whose clock is that far
    // off does.
    static bool setFileTime(const QByteArray &path, std::chrono::seconds offset)
    {
        const timespec then{std::time(nullptr) + offset.count(), 0};
        const timespec times[2] = {then, then};
        return ::utimensat(AT_FDCWD, path.constData(), times, 0) == 0;
    }
    bool live(const QString &name) { return callBeingRecorded(folder(), name, &watch); }

    const QDateTime Started = QDateTime(QDate(1996, 12, 31), QTime(23, 59, 59), Qt::UTC);
    QTemporaryDir root;
    std::chrono::steady_clock::time_point now{};
    LeaseWatch watch{folder(), [this] { return now; }};
};

// However far the server's clock is from this one's, a lease renewed every two seconds keeps
// its call live, and one left standing is dead ten seconds after it was last seen changing.
TEST_F(LeaseWatchTest, FileTimesCountForNothing)
{
    for (const std::chrono::seconds offset : {-60s, -15s, 0s, 15s, 60s}) {
        SCOPED_TRACE(offset.count());
        const QString name = QStringLiteral("NEW » 9612312359%1 .wav").arg(offset.count() + 60);
        ASSERT_TRUE(makeCall(name));
        ASSERT_TRUE(setFileTime(pathOf(name), offset));
        quint64 count = 0;
        for (int rewrite = 0; rewrite < 30; ++rewrite, now += 2s) {
            ASSERT_TRUE(writeLease(name, count++));
            ASSERT_TRUE(setFileTime(leasePath(name), offset));
            ASSERT_TRUE(setFileTime(pathOf(name), offset));
            EXPECT_TRUE(live(name)) << "rewrite " << rewrite;
        }
        // The loop left the clock two seconds past the last rewrite.
        now += 7s;
        EXPECT_TRUE(live(name)) << "nine seconds after the last rewrite seen, it still may be";
        now += 1s;
        EXPECT_FALSE(live(name)) << "ten seconds unchanged: its recorder is gone";
        ASSERT_TRUE(setFileTime(leasePath(name), offset));
        EXPECT_FALSE(live(name)) << "a new file time is no new lease";
    }
}

// What the watch makes of one lease over time, by the times it looks and what it then finds.
TEST_F(LeaseWatchTest, ALeaseLivesWhileSeenChanging)
{
    struct Look
    {
        std::chrono::milliseconds at;
        int count; // the lease's count then; -1: no lease
        bool live;
    };
    struct Case
    {
        const char *what;
        std::vector<Look> looks;
    };
    for (const Case &c : {
             Case{"first seen, unchanged: live until watched for ten seconds",
                  {{0ms, 7, true}, {9999ms, 7, true}, {10000ms, 7, false}, {60000ms, 7, false}}},
             Case{"first seen late, long after it was written: as live",
                  {{3600000ms, 7, true}, {3609999ms, 7, true}, {3610000ms, 7, false}}},
             Case{"seen changing, then standing",
                  {{0ms, 1, true},
                   {2000ms, 2, true},
                   {4000ms, 3, true},
                   {13999ms, 3, true},
                   {14000ms, 3, false}}},
             Case{"changed between looks far apart: the change is seen at the look",
                  {{0ms, 1, true}, {30000ms, 2, true}, {39999ms, 2, true}, {40000ms, 2, false}}},
             Case{"a recorder back from a hung share: live again at its next rewrite",
                  {{0ms, 1, true}, {20000ms, 1, false}, {22000ms, 2, true}}},
             Case{"no lease: never live", {{0ms, -1, false}, {20000ms, -1, false}}},
             Case{"the lease gone: the call is no longer recorded",
                  {{0ms, 1, true}, {2000ms, -1, false}}},
         }) {
        SCOPED_TRACE(c.what);
        QFile::remove(QString::fromUtf8(leasePath(Running)));
        ASSERT_TRUE(makeCall(Running));
        const auto start = now;
        for (const Look &look : c.looks) {
            SCOPED_TRACE(look.at.count());
            now = start + look.at;
            if (look.count >= 0)
                ASSERT_TRUE(writeLease(Running, quint64(look.count)));
            else
                QFile::remove(QString::fromUtf8(leasePath(Running)));
            EXPECT_EQ(live(Running), look.live);
        }
        now += 1h; // what this case's watch saw is forgotten with its lease
        QFile::remove(QString::fromUtf8(leasePath(Running)));
        EXPECT_FALSE(live(Running));
    }
}

TEST_F(LeaseWatchTest, AFinalNameIsNeverLive)
{
    ASSERT_TRUE(makeCall(Finished));
    ASSERT_TRUE(writeLease(Finished, 1));
    EXPECT_FALSE(live(Finished)) << "it was given only once its recording was complete";
}

// Only a regular file is a lease: a recorder never makes anything else at the name, and a link
// is not followed.
TEST_F(LeaseWatchTest, NothingButARegularFileIsALease)
{
    ASSERT_TRUE(makeCall(Running));
    const QByteArray lease = leasePath(Running);
    ASSERT_TRUE(writeLease(QStringLiteral("elsewhere"), 1));
    struct Case
    {
        const char *what;
        std::function<bool()> make;
    };
    for (const Case &c : {
             Case{"a link to a lease",
                  [&] {
                      return ::symlink(leasePath(QStringLiteral("elsewhere")).constData(),
                                       lease.constData()) == 0;
                  }},
             Case{"a folder", [&] { return ::mkdir(lease.constData(), 0750) == 0; }},
             Case{"a named pipe", [&] { return ::mkfifo(lease.constData(), 0640) == 0; }},
         }) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        EXPECT_FALSE(live(Running));
        ASSERT_EQ(::remove(lease.constData()), 0);
    }
}

// A lease that names a process of this host which has ended was left by a recorder that
// crashed: no need to watch it ten seconds to know.
TEST_F(LeaseWatchTest, ALeaseOfAnEndedProcessOfThisHostIsDeadAtOnce)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    struct Case
    {
        const char *what;
        QByteArray host;
        qint64 process;
        bool live;
    };
    int index = 0;
    for (const Case &c : {
             Case{"this host, process ended", studioHostName(), child, false},
             Case{"this host, process running", studioHostName(), ::getpid(), true},
             Case{"another host, same process id", "studio-b", child, true},
         }) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("NEW » 96123123595%1 .wav").arg(index++);
        ASSERT_TRUE(makeCall(name));
        ASSERT_TRUE(writeLease(name, 1, c.host, c.process));
        EXPECT_EQ(live(name), c.live);
    }
}

// A lease that went is forgotten: one made at the same name later is watched from its start,
// whether its start name was asked for again while it was gone or not.
TEST_F(LeaseWatchTest, ALeaseGoneIsForgotten)
{
    ASSERT_TRUE(makeCall(Running));
    ASSERT_TRUE(writeLease(Running, 1));
    EXPECT_TRUE(live(Running));
    now += 30s;
    EXPECT_FALSE(live(Running));

    ASSERT_TRUE(QFile::remove(QString::fromUtf8(leasePath(Running))));
    EXPECT_FALSE(live(Running)) << "asked for while gone";
    ASSERT_TRUE(writeLease(Running, 1));
    EXPECT_TRUE(live(Running)) << "the same text again is a lease first seen";

    now += 30s;
    EXPECT_FALSE(live(Running));
    ASSERT_TRUE(QFile::remove(QString::fromUtf8(leasePath(Running))));
    now += LeaseWatch::ForgetGoneEvery;
    const QString other = QStringLiteral("NEW » 961231235958 .wav");
    EXPECT_FALSE(live(other)) << "the look at the remembered leases comes with any question";
    ASSERT_TRUE(writeLease(Running, 1));
    EXPECT_TRUE(live(Running)) << "not asked for while gone, and forgotten all the same";
}

} // namespace
