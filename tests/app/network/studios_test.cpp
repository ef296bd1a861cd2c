// Three studios over one calls folder on a real file server (SFTP or SMB), each program with
// its own folders, mount and simulated capture of a signal of its own: what they record at the
// same moment stays apart and whole; a studio whose clock is set wrong breaks no live call and
// no lock; a share lost under a recording loses nothing; a lock whose holder died on another
// machine is broken only once it is no longer renewed; mounts with and without links race
// with exactly one winner.
#include "tests/app/network/call_contents.h"
#include "tests/app/network/studios_on_a_share.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The studios' signals: the levels of their square waves, one a studio.
constexpr int LevelA = 4000;
constexpr int LevelB = 12000;
constexpr int LevelC = 20000;
const std::initializer_list<int> Levels = {LevelA, LevelB, LevelC};

// How long the program may take to publish a stopped call on the share.
constexpr auto PublishedWithin = 10s;
// A rename lock this old would count as stale if its age were judged by its file's time.
constexpr auto LockStaleAfter = 30s;

const QRegularExpression StartName(QStringLiteral("^NEW » \\d{12} \\.wav$"));

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        QThread::msleep(100);
    }
    return true;
}

std::string joined(const QStringList &lines)
{
    return lines.join(QStringLiteral(" | ")).toStdString();
}

StudioOptions withSignal(int level)
{
    StudioOptions options;
    options.level = level;
    return options;
}

// Every call named whole and of one studio's signal; the lengths in frames of each studio's,
// shortest first.
std::map<int, std::vector<long long>> callsByStudio(const QString &folder, const QStringList &calls)
{
    std::map<int, std::vector<long long>> found;
    for (const QString &name : calls) {
        const CallContents call = readCall(folder + u'/' + name);
        EXPECT_FALSE(call.fault) << name.toStdString() << " " << call.fault->toStdString();
        std::set<int> studios;
        for (int level : call.levels)
            studios.insert(studioOfLevel(level, Levels));
        EXPECT_EQ(studios.size(), 1u)
            << name.toStdString() << " holds the signals of " << studios.size() << " recorders";
        EXPECT_FALSE(studios.contains(-1)) << name.toStdString() << " holds no studio's signal";
        if (studios.size() == 1 && *studios.begin() >= 0)
            found[*studios.begin()].push_back(call.frames);
    }
    for (auto &[studio, frames] : found)
        std::sort(frames.begin(), frames.end());
    return found;
}

// Each studio presses Record at once, records a second and presses Stop, `rounds` times,
// until all their calls are published; what each delivered, call by call, shortest first.
std::map<int, std::vector<long long>> recordTogether(const std::vector<Studio *> &studios,
                                                     int rounds,
                                                     const std::function<QStringList()> &published,
                                                     const std::function<QStringList()> &onServer)
{
    std::map<int, std::vector<long long>> delivered;
    for (int round = 0; round < rounds; ++round) {
        for (Studio *s : studios)
            s->send(QStringLiteral("record"));
        for (Studio *s : studios)
            EXPECT_EQ(s->answer(), QStringList()) << "round " << round;
        QThread::msleep(1000);
        for (Studio *s : studios)
            s->send(QStringLiteral("stop"));
        for (std::size_t i = 0; i < studios.size(); ++i) {
            EXPECT_EQ(studios[i]->answer(), QStringList()) << "round " << round;
            delivered[int(i)].push_back(
                studios[i]->ask(QStringLiteral("delivered")).value(0).toLongLong());
        }
        const qsizetype expected = qsizetype(studios.size()) * (round + 1);
        if (!waitUntil(
                [&] {
                    return published().size() >= expected && onServer().filter(StartName).isEmpty();
                },
                PublishedWithin)) {
            ADD_FAILURE() << "round " << round << ": " << published().size() << " of " << expected
                          << " calls published; on the server: " << joined(onServer())
                          << "; told: " << joined(studios[0]->ask(QStringLiteral("asked")));
            break;
        }
    }
    for (auto &[studio, frames] : delivered)
        std::sort(frames.begin(), frames.end());
    return delivered;
}

class ThreeStudios : public OnAShare
{
};

// Three studios press Record within one second and Stop a second later, fifteen times: every
// call is whole, of one studio's signal, as long as that studio recorded it; none is lost and
// none holds two studios' audio.
TEST_P(ThreeStudios, RecordingInOneSecondKeepsEveryCallWholeAndApart)
{
    constexpr int Rounds = 15;
    const std::vector<Studio *> three{&studio(QStringLiteral("a"), withSignal(LevelA)),
                                      &studio(QStringLiteral("b"), withSignal(LevelB)),
                                      &studio(QStringLiteral("c"), withSignal(LevelC))};
    for (Studio *s : three)
        ASSERT_EQ(s->ask(QStringLiteral("list")), QStringList());
    const auto delivered = recordTogether(
        three, Rounds, [&] { return finishedCalls(); }, [&] { return servedFiles(); });
    const QStringList calls = finishedCalls();
    EXPECT_EQ(calls.size(), 3 * Rounds) << joined(calls);
    std::map<int, std::vector<long long>> kept = callsByStudio(served(), calls);
    for (const auto &[studio, frames] : delivered)
        EXPECT_EQ(kept[studio], frames) << "studio " << studio << ": every call, every frame";
}

INSTANTIATE_TEST_SUITE_P(Share, ThreeStudios,
                         ::testing::Values(FileServerKind::Sftp, FileServerKind::Smb), kindOfShare);

// The clock of the studio that looks on is set wrong by `offset`; the file times it reads are
// the server's, and right.
struct Skew
{
    std::chrono::seconds offset;
    // How long the lock has been held when that studio tries its rename: long enough for the
    // offset to make a young lock look older than a stale one.
    std::chrono::seconds heldFor;
};

class SkewedClock : public StudiosOnAShare,
                    public ::testing::WithParamInterface<std::tuple<FileServerKind, Skew>>
{
protected:
    FileServerKind serverKind() const override { return std::get<0>(GetParam()); }
    Skew skew() const { return std::get<1>(GetParam()); }
};

// A call recorded in one studio cannot be renamed or deleted from one whose clock is set
// wrong, however its file's time looks against that clock; nor does that studio break a
// rename lock held a moment.
TEST_P(SkewedClock, BreaksNoLiveCallAndNoLockEarly)
{
    if (const auto missing = Studio::clockOffsetMissing())
        GTEST_SKIP() << missing->toStdString();
    const QString call = QStringLiteral("Call» 960717143005 µ1000.wav");
    putCall(call);
    Studio &a = studio(QStringLiteral("a"), withSignal(LevelA));
    StudioOptions wrongClock;
    wrongClock.clockOffset = skew().offset;
    Studio &b = studio(QStringLiteral("b"), wrongClock);
    ASSERT_TRUE(lists(b, call));
    // SFTP keeps the folder's time in whole seconds: the recording starts in a second of its
    // own, so that the folder's time alone tells of it.
    QThread::msleep(1100);

    ASSERT_EQ(a.ask(QStringLiteral("record")), QStringList());
    const QString live =
        b.rowWhere([](const QString &row) { return row.startsWith(QStringLiteral("NEW")); },
                   SeenWithin)
            .section(u'\t', 0, 0);
    ASSERT_FALSE(live.isEmpty()) << "the call being recorded is seen within 2 s";
    ASSERT_EQ(a.ask(QStringLiteral("hold-lock")), QStringList{QStringLiteral("held")});
    const auto lockTaken = std::chrono::steady_clock::now();
    const QByteArray owner = renameLockText();
    ASSERT_FALSE(owner.isEmpty());

    const auto touchLive = [&](const char *when) {
        const QStringList renamed = b.ask(QStringLiteral("rename ") + live + u'\t' + "Mine");
        EXPECT_TRUE(joined(renamed).find("being recorded") != std::string::npos)
            << when << ": " << joined(renamed);
        b.ask(QStringLiteral("asked"));
        b.ask(QStringLiteral("delete ") + live);
        const QStringList told = b.ask(QStringLiteral("asked"));
        EXPECT_TRUE(joined(told).find("being recorded") != std::string::npos)
            << when << ": " << joined(told);
        EXPECT_TRUE(QFile::exists(served() + u'/' + live)) << when;
    };
    touchLive("at once");
    std::this_thread::sleep_until(lockTaken + skew().heldFor);
    touchLive("later");

    const QStringList refused = b.ask(QStringLiteral("rename ") + call + u'\t' + "Moved");
    EXPECT_TRUE(joined(refused).find("renaming a call") != std::string::npos)
        << "the lock held " << skew().heldFor.count() << " s is broken: " << joined(refused);
    // Its holder's beat goes on in its last field; who holds it stands before that.
    const auto holder = [](const QByteArray &text) { return text.left(text.lastIndexOf(' ')); };
    EXPECT_EQ(holder(renameLockText()), holder(owner)) << "the lock is its holder's still";

    a.ask(QStringLiteral("release-lock"));
    const QStringList moved = b.ask(QStringLiteral("rename ") + call + u'\t' + "Moved");
    EXPECT_TRUE(joined(moved).starts_with("Moved» 960717143005")) << joined(moved);

    ASSERT_EQ(a.ask(QStringLiteral("stop")), QStringList());
    const long long delivered = a.ask(QStringLiteral("delivered")).value(0).toLongLong();
    ASSERT_TRUE(waitUntil(
        [&] { return finishedCalls().size() == 2 && servedFiles().filter(StartName).isEmpty(); },
        PublishedWithin))
        << joined(servedFiles());
    const auto kept = callsByStudio(served(), finishedCalls().filter(QStringLiteral("NEW")));
    EXPECT_EQ(kept.at(0), std::vector<long long>{delivered}) << "the recorded call whole";
}

std::string skewName(const ::testing::TestParamInfo<std::tuple<FileServerKind, Skew>> &info)
{
    const long long offset = std::get<1>(info.param).offset.count();
    return std::string(kindName(std::get<0>(info.param))) + (offset < 0 ? "_behind" : "_ahead") +
           std::to_string(std::abs(offset)) + "s";
}

INSTANTIATE_TEST_SUITE_P(Share, SkewedClock,
                         ::testing::Combine(::testing::Values(FileServerKind::Sftp,
                                                              FileServerKind::Smb),
                                            ::testing::Values(Skew{15s, 16s}, Skew{-15s, 16s},
                                                              Skew{60s, 1s}, Skew{-60s, 1s})),
                         skewName);

// How the share goes away under a recording.
enum class Loss { MountKilled, Unmounted, ServerStopped };

class LostShare : public StudiosOnAShare,
                  public ::testing::WithParamInterface<std::tuple<FileServerKind, Loss>>
{
protected:
    FileServerKind serverKind() const override { return std::get<0>(GetParam()); }
    Loss loss() const { return std::get<1>(GetParam()); }
};

// The share is killed, unmounted or its server stopped while a call records: the operator is
// told, nothing recorded is lost, and the call is published whole once the share is back.
TEST_P(LostShare, LosesNothingAndPublishesTheCallWhenItIsBack)
{
    Studio &a = studio(QStringLiteral("a"), withSignal(LevelA));
    const QString point = mountPoint(QStringLiteral("a"));
    ASSERT_EQ(a.ask(QStringLiteral("list")), QStringList());
    ASSERT_EQ(a.ask(QStringLiteral("record")), QStringList());
    ASSERT_TRUE(waitUntil([&] { return !servedFiles().isEmpty(); }, SeenWithin));
    QThread::msleep(1500);

    switch (loss()) {
    case Loss::MountKilled:
        server->killMount(point);
        break;
    case Loss::Unmounted:
        server->unmount(point);
        break;
    case Loss::ServerStopped:
        server->stop();
        break;
    }
    // Told at once, on the record time's caption: the call goes on recording meanwhile.
    QStringList told;
    EXPECT_TRUE(waitUntil(
        [&] {
            told = a.ask(QStringLiteral("shown"));
            return told.value(0) == QStringLiteral("NO FOLDER");
        },
        5s))
        << "the operator is told the share is gone: " << joined(told);
    if (loss() == Loss::ServerStopped) {
        const auto failed = server->start();
        ASSERT_FALSE(failed) << failed->toStdString();
    }
    const auto failed = server->remount(point);
    ASSERT_FALSE(failed) << failed->toStdString();
    QThread::msleep(1500);

    EXPECT_EQ(a.ask(QStringLiteral("stop")), QStringList());
    const long long delivered = a.ask(QStringLiteral("delivered")).value(0).toLongLong();
    EXPECT_TRUE(waitUntil(
        [&] { return finishedCalls().size() == 1 && servedFiles().filter(StartName).isEmpty(); },
        PublishedWithin))
        << "the call published once the share is back; on the server: " << joined(servedFiles())
        << "; told: " << joined(told) << " | " << joined(a.ask(QStringLiteral("asked")));
    const auto kept = callsByStudio(served(), finishedCalls());
    EXPECT_EQ(kept.contains(0) ? kept.at(0) : std::vector<long long>{},
              std::vector<long long>{delivered})
        << "every frame recorded";
}

std::string lossName(const ::testing::TestParamInfo<std::tuple<FileServerKind, Loss>> &info)
{
    static const char *const names[] = {"MountKilled", "Unmounted", "ServerStopped"};
    return std::string(kindName(std::get<0>(info.param))) + '_' +
           names[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Share, LostShare,
    ::testing::Combine(::testing::Values(FileServerKind::Sftp, FileServerKind::Smb),
                       ::testing::Values(Loss::MountKilled, Loss::Unmounted, Loss::ServerStopped)),
    lossName);

class LockHolderElsewhere : public OnAShare
{
};

// A studio on another machine (a host name of its own) holds the rename lock: while it lives
// its lock stands, however old; killed, its lock is broken once no longer renewed, and the
// rename it held up goes through.
TEST_P(LockHolderElsewhere, IsBrokenOnlyOnceItIsNoLongerRenewed)
{
    const QString call = QStringLiteral("Call» 960717143005 µ1000.wav");
    const QByteArray content = putCall(call);
    StudioOptions hostA;
    hostA.hostName = QStringLiteral("studio-a");
    StudioOptions hostB;
    hostB.hostName = QStringLiteral("studio-b");
    Studio &a = studio(QStringLiteral("a"), hostA);
    Studio &b = studio(QStringLiteral("b"), hostB);
    ASSERT_EQ(a.ask(QStringLiteral("host")), QStringList{QStringLiteral("studio-a")});
    ASSERT_TRUE(lists(b, call));

    ASSERT_EQ(a.ask(QStringLiteral("hold-lock")), QStringList{QStringLiteral("held")});
    EXPECT_TRUE(renameLockText().startsWith("studio-a ")) << renameLockText().toStdString();
    std::this_thread::sleep_for(LockStaleAfter + 2s);
    const QStringList early = b.ask(QStringLiteral("rename ") + call + u'\t' + "Moved");
    EXPECT_TRUE(joined(early).find("renaming a call") != std::string::npos)
        << "a live holder's lock is broken: " << joined(early);
    if (!QFile::exists(served() + u'/' + call))
        return; // renamed already: what follows has nothing left to show

    a.kill();
    QStringList moved;
    const bool through = waitUntil(
        [&] {
            moved = b.ask(QStringLiteral("rename ") + call + u'\t' + "Moved");
            return joined(moved).starts_with("Moved» 960717143005");
        },
        60s);
    EXPECT_TRUE(through) << "the dead holder's lock is broken within a minute: " << joined(moved);
    EXPECT_EQ(servedFiles(), QStringList{QStringLiteral("Moved» 960717143005 µ1000.wav")})
        << "no lock left, the call under one name";
    QFile kept(served() + QStringLiteral("/Moved» 960717143005 µ1000.wav"));
    EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == content);
}

INSTANTIATE_TEST_SUITE_P(Share, LockHolderElsewhere,
                         ::testing::Values(FileServerKind::Sftp, FileServerKind::Smb), kindOfShare);

// Two studios over one SFTP share, one mount with hard links and one without: each way of
// renaming without replacing meets the other.
class MixedMounts : public StudiosOnAShare
{
protected:
    FileServerKind serverKind() const override { return FileServerKind::Sftp; }
};

TEST_F(MixedMounts, EveryRaceHasExactlyOneWinner)
{
    constexpr int Races = 8;
    MountOptions links;
    links.links = true;
    Studio &a = studio(QStringLiteral("links"), withSignal(LevelA), links);
    Studio &b = studio(QStringLiteral("nolinks"), withSignal(LevelB));
    for (int race = 0; race < Races; ++race) {
        const QString stamp = QStringLiteral("9607171430%1").arg(race, 2, 10, QLatin1Char('0'));
        const QString call = QStringLiteral("Call» %1 µ1000.wav").arg(stamp);
        const QByteArray content = putCall(call);
        ASSERT_TRUE(lists(a, call) && lists(b, call)) << "race " << race;
        a.send(QStringLiteral("rename ") + call + u'\t' + "Studio A");
        b.send(QStringLiteral("rename ") + call + u'\t' + "Studio B");
        const QStringList saidA = a.answer();
        const QStringList saidB = b.answer();
        const QString nameA = QStringLiteral("Studio A» %1 µ1000.wav").arg(stamp);
        const QString nameB = QStringLiteral("Studio B» %1 µ1000.wav").arg(stamp);
        const bool aWon = saidA == QStringList{nameA};
        const bool bWon = saidB == QStringList{nameB};
        EXPECT_NE(aWon, bWon) << "race " << race << ": " << joined(saidA) << " / " << joined(saidB);
        const QStringList left = servedFiles().filter(stamp);
        EXPECT_EQ(left.size(), 1) << "race " << race << ": " << joined(left);
        for (const QString &name : left) {
            QFile f(served() + u'/' + name);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.readAll() == content)
                << "race " << race << ": " << name.toStdString() << " whole";
        }
    }
    // Recording at once over both mounts: two calls, each one studio's.
    const auto delivered = recordTogether(
        {&a, &b}, 4, [&] { return finishedCalls().filter(QStringLiteral("NEW")); },
        [&] { return servedFiles(); });
    const auto kept = callsByStudio(served(), finishedCalls().filter(QStringLiteral("NEW")));
    for (const auto &[studio, frames] : delivered)
        EXPECT_EQ(kept.contains(studio) ? kept.at(studio) : std::vector<long long>{}, frames)
            << "studio " << studio << ": every call, every frame";
}

} // namespace
