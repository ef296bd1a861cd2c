// The lease a recorder keeps of its call over a shared folder: there before it is taken, renewed
// off the taker's thread, gone when it ends, and never listed as a call.
#include "app/calllog/call_lease.h"
#include "app/calllog/call_lease_file.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/lease_watch.h"
#include "app/calllog/studio_host.h"

#include "tests/support/log_capture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const QString Running = QStringLiteral("NEW » 961231235959 .wav");
// Rewrites this often, so a test sees several soon.
constexpr auto Quickly = 5ms;
// How long a test waits at most for what the lease's thread does; not a measure of its speed.
constexpr auto WaitLimit = 10s;

// Messages of the call log, from whichever thread logs them.
struct ThreadLog
{
    static ThreadLog &instance()
    {
        static ThreadLog log; // never destroyed before a lease's thread could log
        return log;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (!context.category || QLatin1String(context.category) != "ondavox.calllog")
            return;
        const std::lock_guard lock(instance().mutex);
        instance().lines << QStringLiteral("%1 %2").arg(type == QtWarningMsg ? "warning" : "other",
                                                        text);
    }
    QStringList taken()
    {
        const std::lock_guard lock(mutex);
        return lines;
    }
    void clear()
    {
        const std::lock_guard lock(mutex);
        lines.clear();
    }
    std::mutex mutex;
    QStringList lines;
};

class CallLeaseTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString folder() const { return root.path(); }
    QByteArray leasePath() const
    {
        return QFile::encodeName(folder()) + '/' + callLeaseName(Running).toUtf8();
    }
    QByteArray leaseText() const
    {
        QFile file(QString::fromUtf8(leasePath()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool leaseThere() const { return ::access(leasePath().constData(), F_OK) == 0; }
    // Waits, without handling this thread's events, until done() holds.
    static bool within(const std::function<bool()> &done)
    {
        const auto until = std::chrono::steady_clock::now() + WaitLimit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    QTemporaryDir root;
};

TEST_F(CallLeaseTest, TheLeaseIsWrittenBeforeTakeReturns)
{
    CallLease::Taken taken = CallLease::take(folder(), Running, 1h);
    ASSERT_EQ(taken.error, 0) << std::strerror(taken.error);
    ASSERT_TRUE(taken.lease);
    EXPECT_EQ(taken.lease->path(), leasePath());
    const QByteArray text = leaseText();
    EXPECT_TRUE(text.startsWith("host " + studioHostName() + "\nprocess " +
                                QByteArray::number(qint64(::getpid())) + "\nstart "))
        << text.constData();
    EXPECT_TRUE(text.endsWith("\ncount 00000000000000000000\n")) << text.constData();
}

// The rewrites go on while this thread handles no events at all: they are not this thread's,
// and a share that hangs holds up the lease's thread, not the window's.
TEST_F(CallLeaseTest, TheLeaseChangesAtEveryRewriteOffTheTakersThread)
{
    CallLease::Taken taken = CallLease::take(folder(), Running, Quickly);
    ASSERT_TRUE(taken.lease);
    QByteArray seen = leaseText();
    for (int rewrite = 0; rewrite < 3; ++rewrite) {
        ASSERT_TRUE(within([&] { return leaseText() != seen; })) << "rewrite " << rewrite;
        const QByteArray now = leaseText();
        EXPECT_EQ(now.size(), seen.size()) << "one size from rewrite to rewrite";
        EXPECT_EQ(now.left(now.indexOf("count")), seen.left(seen.indexOf("count")))
            << "only the count changes";
        seen = now;
    }
}

// A watch that looks only every nine seconds of its clock sees a change each time: the lease
// is renewed far more often than once in ChangeWithin.
TEST_F(CallLeaseTest, AWatchSeesTheLeaseLive)
{
    std::chrono::steady_clock::time_point now{};
    LeaseWatch watch(folder(), [&] { return now; });
    CallLease::Taken taken = CallLease::take(folder(), Running, Quickly);
    ASSERT_TRUE(taken.lease);
    for (int look = 0; look < 5; ++look, now += 9s) {
        const QByteArray seen = leaseText();
        ASSERT_TRUE(within([&] { return leaseText() != seen; }));
        EXPECT_TRUE(watch.live(Running)) << "look " << look;
    }
    taken.lease->end();
    EXPECT_FALSE(watch.live(Running));
}

TEST_F(CallLeaseTest, TheLeaseGoesWhenItEnds)
{
    for (const bool byEnd : {true, false}) {
        SCOPED_TRACE(byEnd ? "ended" : "destroyed");
        CallLease::Taken taken = CallLease::take(folder(), Running, Quickly);
        ASSERT_TRUE(taken.lease);
        const QByteArray seen = leaseText();
        ASSERT_TRUE(within([&] { return leaseText() != seen; })) << "rewriting";
        if (byEnd)
            taken.lease->end();
        else
            taken.lease.reset();
        EXPECT_FALSE(leaseThere());
        std::this_thread::sleep_for(Quickly * 10);
        EXPECT_FALSE(leaseThere()) << "no rewrite made it again";
        if (byEnd)
            taken.lease.reset(); // ended already: nothing more
    }
}

// The lease of a call is hidden, and names no call file: a listing of the folder never takes it
// for a call, and a call beside it is listed as ever.
TEST_F(CallLeaseTest, TheLeaseIsNoCall)
{
    QFile call(folder() + u'/' + Running);
    ASSERT_TRUE(call.open(QIODevice::WriteOnly));
    CallLease::Taken taken = CallLease::take(folder(), Running, 1h);
    ASSERT_TRUE(taken.lease);
    QStringList listed;
    listCallFiles(folder(), [&](QStringView name) { listed << name.toString(); });
    EXPECT_EQ(listed, QStringList{Running});
}

// A lease is taken only where none stands: two studios that picked the same start name in the
// same second cannot both record under it, and neither's lease is written over.
TEST_F(CallLeaseTest, ALeaseStandingAtTheNameRefusesTheTaking)
{
    CallLease::Taken first = CallLease::take(folder(), Running, 1h);
    ASSERT_TRUE(first.lease);
    const QByteArray text = leaseText();
    const CallLease::Taken second = CallLease::take(folder(), Running, 1h);
    EXPECT_FALSE(second.lease);
    EXPECT_EQ(second.error, EEXIST);
    EXPECT_EQ(leaseText(), text);

    first.lease.reset();
    const QByteArray target = QFile::encodeName(folder()) + "/elsewhere";
    ASSERT_EQ(::symlink(target.constData(), leasePath().constData()), 0);
    const CallLease::Taken linked = CallLease::take(folder(), Running, 1h);
    EXPECT_FALSE(linked.lease) << "a link at the name is not written through";
    EXPECT_EQ(::access(target.constData(), F_OK), -1);
}

TEST_F(CallLeaseTest, AFolderThatIsNotThereGivesNoLease)
{
    const CallLease::Taken taken = CallLease::take(folder() + QStringLiteral("/gone"), Running, 1h);
    EXPECT_FALSE(taken.lease);
    EXPECT_EQ(taken.error, ENOENT);
}

// A lease gone before it ends was let go of with its start name, or its rewrite has warned of
// it already: its end says so at debug level and warns of nothing.
TEST_F(CallLeaseTest, ALeaseGoneBeforeItEndsIsNoWarning)
{
    LogCapture log("ondavox.calllog");
    CallLease::Taken taken = CallLease::take(folder(), Running, 1h);
    ASSERT_TRUE(taken.lease);
    ASSERT_EQ(::unlink(leasePath().constData()), 0);
    taken.lease->end();
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join(u'\n').toStdString();
    EXPECT_EQ(log.lines().filter(QStringLiteral("was gone already")).size(), 1)
        << log.lines().join(u'\n').toStdString();
}

// A lease that cannot be rewritten is warned of once, with the reason, however often the
// rewrite fails, and said to be rewritten again once it is.
TEST_F(CallLeaseTest, ARewriteThatFailsIsWarnedOfOnce)
{
    ThreadLog &log = ThreadLog::instance();
    log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&ThreadLog::handler);
    CallLease::Taken taken = CallLease::take(folder(), Running, Quickly);
    ASSERT_TRUE(taken.lease);
    ASSERT_EQ(::unlink(leasePath().constData()), 0);
    const auto warnings = [&] { return log.taken().filter(QStringLiteral("warning ")); };
    ASSERT_TRUE(within([&] { return !warnings().isEmpty(); }));
    std::this_thread::sleep_for(Quickly * 20);
    const QStringList warned = warnings();
    ASSERT_EQ(warned.size(), 1) << warned.join(u'\n').toStdString();
    EXPECT_TRUE(warned[0].contains(QStringLiteral("No such file or directory")))
        << warned[0].toStdString();

    QFile again(QString::fromUtf8(leasePath()));
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.close();
    EXPECT_TRUE(within(
        [&] { return !log.taken().filter(QStringLiteral("is rewritten again")).isEmpty(); }));
    taken.lease.reset();
    qInstallMessageHandler(previous);
}

} // namespace
