// The rename lock of a calls folder, on a real file system: one holder at a time, given back
// only by its holder, judged stale only by what its observer saw stay unchanged on its own
// clock, and broken by one breaker only.
#include "app/calllog/calls_folder.h"
#include "app/calllog/rename_lock.h"

#include "tests/app/calllog/qt_printers.h"
#include "tests/support/hang_guard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <latch>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

class RenameLockTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QByteArray folder() const { return QFile::encodeName(dir.path()); }
    QString lockPath() const
    {
        return dir.filePath(QString::fromLatin1(RenameLock::RenameLockName));
    }
    QByteArray lockContent() const
    {
        QFile f(lockPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // A lock file left by someone else, its file times `skew` away from this machine's clock,
    // as a studio whose clock is off writes them.
    void leaveLock(const QByteArray &content, std::chrono::seconds skew = 0s)
    {
        QFile f(lockPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        f.write(content);
        f.close();
        const timespec then{::time(nullptr) + skew.count(), 0};
        const timespec times[2] = {then, then};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(lockPath()).constData(), times, 0), 0);
    }
    // What another holder does to a lock it judged stale: moves it away and makes its own.
    void takeOver(const QByteArray &content)
    {
        ASSERT_TRUE(QFile::rename(lockPath(), lockPath() + QStringLiteral(".gone")));
        ASSERT_TRUE(QFile::remove(lockPath() + QStringLiteral(".gone")));
        leaveLock(content);
    }
    QStringList names() const
    {
        QStringList all =
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        all.sort();
        return all;
    }
    // The process id of a process of this host that has ended.
    static pid_t endedProcess()
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }
    static QByteArray thisHost()
    {
        const QByteArray owner = RenameLock::ownerText();
        return owner.left(owner.indexOf(' '));
    }

    // A watch on a clock that moves only when told.
    Time now{};
    RenameLockWatch watch{[this] { return now; }};
    QTemporaryDir dir;
};

const QByteArray Elsewhere = "another-studio 4242 5eed 00000001\n";

TEST_F(RenameLockTest, IsHeldByOneAtATimeAndGivenBack)
{
    {
        const RenameLock first(folder());
        ASSERT_TRUE(first.held());
        EXPECT_TRUE(first.stillOwn());
        EXPECT_TRUE(lockContent().startsWith(RenameLock::ownerText()));

        const RenameLock second(folder());
        EXPECT_FALSE(second.held());
        EXPECT_EQ(second.error(), EAGAIN);
        EXPECT_FALSE(second.stillOwn());
    }
    EXPECT_TRUE(names().isEmpty()) << "given back, nothing left beside";
    const RenameLock again(folder());
    EXPECT_TRUE(again.held());
}

TEST_F(RenameLockTest, BreaksAtOnceOnlyALockWhoseOwnerEndedOnThisHost)
{
    struct Case
    {
        const char *what;
        QByteArray content;
        bool broken;
    };
    const QByteArray living = RenameLock::ownerText() + "5eed 00000000\n";
    const QByteArray ended =
        thisHost() + ' ' + QByteArray::number(endedProcess()) + " 5eed 00000000\n";
    for (const Case &c : {
             Case{"a living process of this host", living, false},
             Case{"a process of this host that ended", ended, true},
             Case{"a process of another host", Elsewhere, false},
             Case{"nobody", QByteArray(), false},
         }) {
        SCOPED_TRACE(c.what);
        leaveLock(c.content);
        {
            const RenameLock lock(folder(), RenameLock::NoWait, watch);
            EXPECT_EQ(lock.held(), c.broken);
        }
        EXPECT_EQ(QFile::exists(lockPath()), !c.broken)
            << "a lock broken is taken and given back; one kept stays";
        QFile::remove(lockPath());
        watch.forget(folder() + '/' + RenameLock::RenameLockName);
    }
}

// A studio's clock minutes off the file server's makes the lock's file times say nothing: the
// lock goes stale only once this program has seen it unchanged for the stale time.
TEST_F(RenameLockTest, GoesStaleOnlyOnceSeenUnchangedForTheStaleTimeWhateverItsFileTimes)
{
    for (const std::chrono::seconds skew : {-60s, 60s, 0s, -3600s}) {
        SCOPED_TRACE(skew.count());
        leaveLock(Elsewhere, skew);
        for (const std::chrono::seconds seen : {0s, RenameLock::StaleAfter - 1s}) {
            now = Time() + seen;
            const RenameLock lock(folder(), RenameLock::NoWait, watch);
            EXPECT_FALSE(lock.held()) << "seen for " << seen.count() << " s";
            EXPECT_EQ(lock.error(), EAGAIN);
        }
        now = Time() + RenameLock::StaleAfter;
        {
            const RenameLock lock(folder(), RenameLock::NoWait, watch);
            EXPECT_TRUE(lock.held());
        }
        EXPECT_TRUE(names().isEmpty());
    }
}

TEST_F(RenameLockTest, ALockWhoseHolderBeatsIsNotStale)
{
    leaveLock(Elsewhere);
    EXPECT_FALSE(RenameLock(folder(), RenameLock::NoWait, watch).held());
    now += RenameLock::StaleAfter - 1s;
    ASSERT_TRUE(QFile::remove(lockPath()));
    leaveLock("another-studio 4242 5eed 00000002\n");
    EXPECT_FALSE(RenameLock(folder(), RenameLock::NoWait, watch).held());
    now += RenameLock::StaleAfter - 1s;
    EXPECT_FALSE(RenameLock(folder(), RenameLock::NoWait, watch).held())
        << "seen unchanged only since the beat";
    now += 1s;
    EXPECT_TRUE(RenameLock(folder(), RenameLock::NoWait, watch).held());
}

TEST_F(RenameLockTest, ItsHolderRewritesItWhileItHoldsIt)
{
    const RenameLock lock(folder());
    ASSERT_TRUE(lock.held());
    const QByteArray first = lockContent();
    const HangGuard guard("waiting for the rename lock's first beat");
    while (lockContent() == first)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(lockContent().startsWith(RenameLock::ownerText()));
    EXPECT_EQ(lockContent().size(), first.size());
    EXPECT_TRUE(lock.stillOwn());
}

TEST_F(RenameLockTest, TryingOnceNeverWaitsForAHeldLock)
{
    const RenameLock other(folder());
    ASSERT_TRUE(other.held());
    // The watch's clock stands still: a try that waited for it to pass a limit would never end.
    const HangGuard guard("trying the rename lock once");
    const RenameLock lock(folder(), RenameLock::NoWait, watch);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock.error(), EAGAIN);
    errno = 0;
    EXPECT_FALSE(
        renameCallFileUnderLock(dir.path(), QStringLiteral("a.wav"), QStringLiteral("b.wav")));
    EXPECT_EQ(errno, EAGAIN);
}

TEST_F(RenameLockTest, OfBreakersOfOneStaleLockExactlyOneHoldsIt)
{
    const QByteArray stale =
        thisHost() + ' ' + QByteArray::number(endedProcess()) + " 5eed 00000000\n";
    constexpr int Breakers = 4;
    for (int round = 0; round < 200; ++round) {
        leaveLock(stale);
        std::array<std::optional<RenameLock>, Breakers> locks;
        std::latch start(Breakers);
        std::vector<std::thread> breakers;
        for (std::optional<RenameLock> &lock : locks)
            breakers.emplace_back([&] {
                start.arrive_and_wait();
                lock.emplace(folder());
            });
        for (std::thread &breaker : breakers)
            breaker.join();
        // One that took the lock but had it moved aside by a breaker that came too late finds
        // it gone from its name, and renames nothing under it.
        const auto own = std::count_if(locks.begin(), locks.end(),
                                       [](const auto &lock) { return lock->stillOwn(); });
        ASSERT_EQ(own, 1) << "round " << round;
        for (std::optional<RenameLock> &lock : locks)
            lock.reset();
        ASSERT_TRUE(names().isEmpty()) << "round " << round;
    }
}

// Two programs judge one lock stale; the first breaks it and takes its own between the second's
// judging and its breaking: the second moves the first's lock aside, sees it is not the one it
// judged, and puts it back.
TEST_F(RenameLockTest, OfTwoBreakersTheLaterLeavesTheFirstsLockAlone)
{
    leaveLock(Elsewhere);
    Time firstNow{};
    RenameLockWatch firstWatch([&] { return firstNow; });
    std::optional<RenameLock> first;
    bool armed = false;
    RenameLockWatch laterWatch([&] {
        if (armed) {
            armed = false;
            firstNow += RenameLock::StaleAfter;
            first.emplace(folder(), RenameLock::NoWait, firstWatch);
        }
        return now;
    });
    EXPECT_FALSE(RenameLock(folder(), RenameLock::NoWait, firstWatch).held());
    EXPECT_FALSE(RenameLock(folder(), RenameLock::NoWait, laterWatch).held());
    now += RenameLock::StaleAfter;
    // The later breaker's clock is read as it judges: the first breaks the lock just then.
    armed = true;
    const RenameLock later(folder(), RenameLock::NoWait, laterWatch);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->held());
    EXPECT_TRUE(first->stillOwn());
    EXPECT_FALSE(later.held());
    EXPECT_EQ(later.error(), EAGAIN);
    EXPECT_EQ(names(), QStringList{QString::fromLatin1(RenameLock::RenameLockName)});
}

TEST_F(RenameLockTest, ALockTakenOverIsNotRemovedByItsFirstHolder)
{
    const QByteArray theirs = "another-studio 4242 5eed 00000000\n";
    {
        const RenameLock lock(folder());
        ASSERT_TRUE(lock.held());
        takeOver(theirs);
        EXPECT_FALSE(lock.stillOwn());
    }
    EXPECT_EQ(lockContent(), theirs);
    EXPECT_EQ(names(), QStringList{QString::fromLatin1(RenameLock::RenameLockName)});
}

TEST_F(RenameLockTest, ARenameUnderALockHeldElsewhereIsRefusedAndMovesNothing)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Calls")));
    const QString calls = dir.filePath(QStringLiteral("Calls"));
    const QString old = QStringLiteral("NEW » 960717143005 µ45230.wav");
    QFile call(calls + u'/' + old);
    ASSERT_TRUE(call.open(QIODevice::WriteOnly));
    call.close();
    const RenameLock other(QFile::encodeName(calls));
    ASSERT_TRUE(other.held());

    for (const auto rename : {renameCallFileUnderLock, renameCallFileByLink}) {
        errno = 0;
        EXPECT_FALSE(rename(calls, old, QStringLiteral("Caller» 960717143005 µ45230.wav"),
                            RenameLock::NoWait));
        EXPECT_EQ(errno, EAGAIN);
    }
    EXPECT_EQ(QDir(calls).entryList({QStringLiteral("*.wav")}, QDir::Files), QStringList{old});
}

} // namespace
