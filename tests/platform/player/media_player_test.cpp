// The media player's logic on the simulated output: time passes only when a test advances the
// virtual clock, so positions, ends and ticks fall on exact milliseconds.
#include "platform/player/media_player.h"
#include "platform/player/simulated_player_backend.h"

#include "tests/platform/player/wave_files.h"
#include "tests/support/hang_guard.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pulse/sample.h>
#include <sndfile.h>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using namespace player;
using testwave::ramp;

// At 8000 Hz a millisecond is exactly 8 frames, so a position in milliseconds falls on a whole
// frame and tests can compare positions and samples for equality. LengthMs makes the call 80000
// frames long.
constexpr int Rate = 8000;
constexpr std::int64_t LengthMs = 10000;
constexpr int Pcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// The player takes its output from setActiveBackend(), so the simulated one is installed before
// the player is made and withdrawn after the player is gone. What the player reports is gathered
// in done and ticks, which tests compare as whole vectors: a missing, extra or misplaced report
// fails them.
class MediaPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setActiveBackend(&sim);
        call = dir.filePath(QStringLiteral("call.wav"));
        ASSERT_TRUE(testwave::writeRamp(call, Pcm16, Rate, 1, Rate * LengthMs / 1000));
        makePlayer();
    }

    // gtest runs this even when SetUp() failed, so player may still be null, which reset()
    // accepts. The player has to go first: its lambdas write to done and ticks, which are declared
    // after it and would otherwise be destroyed before it.
    void TearDown() override
    {
        player.reset();
        setActiveBackend(nullptr);
    }

    // End codes are kept in the order they arrive. A tick is kept as the virtual time at which it
    // came, not as the position of the play, so tests can check the timer apart from the playback.
    void makePlayer()
    {
        player = std::make_unique<MediaPlayer>();
        QObject::connect(player.get(), &MediaPlayer::done,
                         [this](int code) { done.push_back(code); });
        QObject::connect(player.get(), &MediaPlayer::statusTick,
                         [this] { ticks.push_back(sim.now()); });
    }

    // A failed ASSERT_EQ returns from the function it stands in, which is openCall() and not the
    // test: the test goes on and its later expectations are likely to fail as well.
    void openCall() { ASSERT_EQ(player->open(call), Ok) << player->errorString().toStdString(); }

    // The samples of the call's frames [fromMs, toMs), as the simulated output hears them.
    static std::vector<double> callSamples(std::int64_t fromMs, std::int64_t toMs)
    {
        // ramp() is given a first frame and a count, not an end: [1200, 4750) ms becomes frame
        // 9600 and 28400 frames. Dividing a 16-bit sample by 32768, a power of two, is exact in a
        // double, so the result can be compared with == against what was heard.
        std::vector<double> out;
        for (std::int16_t s : ramp(fromMs * Rate / 1000, (toMs - fromMs) * Rate / 1000, 1))
            out.push_back(s / 32768.0);
        return out;
    }

    QTemporaryDir dir;
    SimulatedBackend sim;
    QString call;
    std::unique_ptr<MediaPlayer> player;
    std::vector<int> done;
    std::vector<std::int64_t> ticks;
};

// Two names look alike here: Mode::NotOpen is the state of the player, plain NotOpen the result of
// a call that needed an open file.
TEST_F(MediaPlayerTest, WithNothingOpenOnlyCloseSucceeds)
{
    EXPECT_EQ(player->mode(), Mode::NotOpen);
    EXPECT_EQ(player->lengthMs(), 0);
    EXPECT_EQ(player->positionMs(), 0);
    player->close();
    EXPECT_EQ(player->mode(), Mode::NotOpen);
    EXPECT_EQ(player->play(), NotOpen);
    EXPECT_FALSE(player->errorString().isEmpty());
    EXPECT_EQ(player->stop(), NotOpen);
    EXPECT_EQ(player->rewind(), NotOpen);
    // At the default interval of 1000 ms, five ticks would fall in this time if the timer ran
    // without media.
    sim.advance(5000);
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(ticks.empty()) << "ticks come only while media is open";
    EXPECT_EQ(sim.startedVoices(), 0);
}

TEST_F(MediaPlayerTest, OpenStopsAtTheStartAndNeedsNoServer)
{
    // Taken away before the open, so an open that needed the output would fail here. The server
    // matters first at play(), as WithoutAServerPlayFailsAndTheFileStaysStopped shows.
    sim.setServerAvailable(false);
    openCall();
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->lengthMs(), LengthMs);
    EXPECT_EQ(player->lengthFrames(), Rate * LengthMs / 1000);
    EXPECT_EQ(player->positionMs(), 0);
    // Advancing by 0 lets no time pass but delivers the reports that are waiting. The tests use it
    // to tell an end reported later from one reported inside the call that caused it.
    sim.advance(0);
    EXPECT_TRUE(done.empty());
}

TEST_F(MediaPlayerTest, PlayIsHeardToTheEndAndReportsCompletedOnce)
{
    openCall();
    ASSERT_EQ(player->play(), Ok);
    EXPECT_EQ(player->mode(), Mode::Playing);
    sim.advance(2500);
    EXPECT_EQ(player->positionMs(), 2500);
    EXPECT_EQ(player->mode(), Mode::Playing);
    // 2500 + 7499 puts the clock at 9999, one millisecond short of the end. An end that came early
    // would show here, and one that came late would show after the single millisecond below.
    sim.advance(LengthMs - 2500 - 1);
    EXPECT_EQ(player->mode(), Mode::Playing);
    EXPECT_TRUE(done.empty());
    sim.advance(1);
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->positionMs(), LengthMs);
    EXPECT_EQ(done, std::vector<int>{DoneCompleted});
    EXPECT_EQ(sim.heardSamples(), callSamples(0, LengthMs));
    // Time goes on well past the end to catch a second report of the same play.
    sim.advance(5000);
    EXPECT_EQ(done.size(), 1u);
}

// An empty from means the play starts where the position stands, an empty to that it runs to the
// end of the file. The heard range is given apart from the asked one because an end point past the
// file is cut back.
struct RangeCase
{
    const char *name;
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    std::int64_t heardFrom; // the range the listener hears, in ms
    std::int64_t heardTo;
};

// Needed because the standard library has no stream output for optional. *ms is a plain integer,
// which the stream's own operator matches exactly, so this one does not call itself again.
std::ostream &operator<<(std::ostream &os, const std::optional<std::int64_t> &ms)
{
    return ms ? os << *ms : os << "none";
}

// How the cases show in test listings.
void PrintTo(const RangeCase &c, std::ostream *os)
{
    *os << "from " << c.from << " to " << c.to;
}

// Deriving from the fixture gives each case a fresh file, clock and player, so a position left by
// one range cannot become the start of the next.
class MediaPlayerRangeTest : public MediaPlayerTest, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(MediaPlayerRangeTest, PlaysExactlyTheFramesOfItsRangeAndStopsAtItsEnd)
{
    const RangeCase &c = GetParam();
    openCall();
    ASSERT_EQ(player->play(c.from, c.to), Ok);
    EXPECT_EQ(player->positionMs(), c.heardFrom);
    // Taken from the heard range rather than the asked one: for 9000 to 60000 it is 1000 ms, since
    // the file ends at 10000.
    const std::int64_t duration = c.heardTo - c.heardFrom;
    // For 1200 to 4750 the duration is 3550, so the look at the middle comes after 1775 ms, at
    // position 2975. A range of one millisecond is left out because 1 / 2 is 0 and no time would
    // pass.
    if (duration > 1) {
        sim.advance(duration / 2);
        EXPECT_EQ(player->positionMs(), c.heardFrom + duration / 2);
        EXPECT_EQ(player->mode(), Mode::Playing);
    }
    // As long as the whole file, so whatever is left of the range has ended by then. The position
    // must stay at heardTo although the clock runs on.
    sim.advance(LengthMs);
    EXPECT_EQ(done, std::vector<int>{DoneCompleted});
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->positionMs(), c.heardTo);
    EXPECT_EQ(sim.heardSamples(), callSamples(c.heardFrom, c.heardTo));
}

// The ranges cover an absent start, an absent end, both, the shortest range at 8 frames, an end
// past the file and the file's last millisecond. The names become part of the test names, so they
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Ranges, MediaPlayerRangeTest,
    ::testing::Values(RangeCase{"whole", {}, {}, 0, LengthMs},
                      RangeCase{"fromToEnd", 3000, {}, 3000, LengthMs},
                      RangeCase{"selection", 1200, 4750, 1200, 4750},
                      RangeCase{"startToPoint", {}, 600, 0, 600},
                      RangeCase{"oneMillisecond", 5000, 5001, 5000, 5001},
                      RangeCase{"endPointPastTheEnd", 9000, 60000, 9000, LengthMs},
                      RangeCase{"lastMillisecond", LengthMs - 1, {}, LengthMs - 1, LengthMs}),
    [](const auto &info) { return std::string(info.param.name); });

// A start is given in each of these cases, so from is not optional. The position afterwards is the
// start point, cut back to the length of the file where it lies beyond.
struct EmptyCase
{
    const char *name;
    std::int64_t from;
    std::optional<std::int64_t> to;
    std::int64_t position; // where it stands afterwards
};

void PrintTo(const EmptyCase &c, std::ostream *os)
{
    *os << "from " << c.from << " to " << c.to;
}

class MediaPlayerEmptyRangeTest : public MediaPlayerTest,
                                  public ::testing::WithParamInterface<EmptyCase>
{
};

// An empty range is a success and not an error: the play counts, moves the position and reports
// its end like any other, but no voice is started for it.
TEST_P(MediaPlayerEmptyRangeTest, PlaysNothingAndEndsAtOnceCompleted)
{
    const EmptyCase &c = GetParam();
    openCall();
    ASSERT_EQ(player->play(c.from, c.to), Ok);
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->positionMs(), c.position);
    // Checked before any event is delivered: a caller must have the result of play() in hand
    // before the report of its end arrives.
    EXPECT_TRUE(done.empty()) << "reported from inside the call";
    sim.advance(0);
    EXPECT_EQ(done, std::vector<int>{DoneCompleted});
    EXPECT_EQ(sim.startedVoices(), 0);
    EXPECT_TRUE(sim.heardSamples().empty());
}

// An end before the start is empty and is not swapped: 6000 to 2000 leaves the position at 6000. A
// start of 99999 is cut back to 10000, which leaves nothing to play.
INSTANTIATE_TEST_SUITE_P(Ranges, MediaPlayerEmptyRangeTest,
                         ::testing::Values(EmptyCase{"noSelection", 0, 0, 0},
                                           EmptyCase{"endBeforeStart", 6000, 2000, 6000},
                                           EmptyCase{"fromTheEnd", LengthMs, {}, LengthMs},
                                           EmptyCase{"fromPastTheEnd", 99999, {}, LengthMs}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MediaPlayerTest, StopKeepsTheHeardPositionAndPlayResumesThere)
{
    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(2500);
    ASSERT_EQ(player->stop(), Ok);
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->positionMs(), 2500);
    EXPECT_TRUE(done.empty()) << "reported from inside the call";
    // Delivers the queued report and at the same time lets a second pass, in which a position
    // still tied to the clock would move from 2500 to 3500.
    sim.advance(1000);
    EXPECT_EQ(done, std::vector<int>{DoneAborted});
    EXPECT_EQ(player->positionMs(), 2500) << "time passing while stopped moved the position";

    // A stop while stopped changes nothing and reports nothing.
    ASSERT_EQ(player->stop(), Ok);
    sim.advance(0);
    EXPECT_EQ(done.size(), 1u);

    ASSERT_EQ(player->play(), Ok);
    sim.advance(LengthMs);
    EXPECT_EQ(done, (std::vector<int>{DoneAborted, DoneCompleted}));
    // The simulated output gathers what was heard over both plays, 20000 frames before the stop
    // and 60000 after it. Equality with the whole call proves that the seam at 2500 ms has neither
    // a gap nor a repeat.
    EXPECT_EQ(sim.heardSamples(), callSamples(0, LengthMs)) << "a frame lost or heard twice";
}

// A seek needs no call of its own: stop() ends the running play as aborted, and play() with a
// start point begins a new one there.
TEST_F(MediaPlayerTest, SeekWhilePlayingIsStopFromPlay)
{
    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(1000);
    ASSERT_EQ(player->stop(), Ok);
    ASSERT_EQ(player->play(7000), Ok);
    sim.advance(500);
    EXPECT_EQ(player->positionMs(), 7500);
    sim.advance(LengthMs);
    EXPECT_EQ(done, (std::vector<int>{DoneAborted, DoneCompleted}));
    // 8000 samples from before the seek and 24000 from after it. Anything heard of the old place
    // after the stop would stand between them and break the equality.
    std::vector<double> expected = callSamples(0, 1000);
    const std::vector<double> rest = callSamples(7000, LengthMs);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(sim.heardSamples(), expected);
}

// No stop() comes between the plays. The first reports DoneSuperseded instead of DoneAborted, so a
// listener can tell that sound goes on, and its own end at 10000 is not reported later. A start
// point needs a second voice.
TEST_F(MediaPlayerTest, ANewPlayWithAStartPointSupersedesTheRunningOne)
{
    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(1000);
    ASSERT_EQ(player->play(4000, 5000), Ok);
    EXPECT_EQ(player->mode(), Mode::Playing);
    sim.advance(0);
    EXPECT_EQ(done, std::vector<int>{DoneSuperseded});
    sim.advance(1000);
    EXPECT_EQ(done, (std::vector<int>{DoneSuperseded, DoneCompleted}));
    EXPECT_EQ(player->positionMs(), 5000);
    EXPECT_EQ(sim.startedVoices(), 2);
}

// With no start and no end given, the new play takes over the voice that is already running. To
// the caller it is still a play of its own: the old one is reported superseded and the new one
// completed, though startedVoices() stays at 1.
TEST_F(MediaPlayerTest, PlayAgainWhilePlayingGoesOnWithoutABreak)
{
    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(1000);
    ASSERT_EQ(player->play(), Ok);
    sim.advance(0);
    EXPECT_EQ(done, std::vector<int>{DoneSuperseded});
    EXPECT_EQ(player->positionMs(), 1000);
    sim.advance(LengthMs);
    EXPECT_EQ(done, (std::vector<int>{DoneSuperseded, DoneCompleted}));
    EXPECT_EQ(sim.startedVoices(), 1);
    EXPECT_EQ(sim.heardSamples(), callSamples(0, LengthMs));
}

// The start is left out, so the play goes on from 1000 where the first one stands, and ends at the
// new point. What was heard must join without a seam: 0 to 1000 from the first play, 1000 to 3000
// from the second.
TEST_F(MediaPlayerTest, PlayAgainWithANewEndPointRestartsFromThePosition)
{
    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(1000);
    ASSERT_EQ(player->play({}, 3000), Ok);
    sim.advance(LengthMs);
    EXPECT_EQ(done, (std::vector<int>{DoneSuperseded, DoneCompleted}));
    EXPECT_EQ(player->positionMs(), 3000);
    EXPECT_EQ(sim.heardSamples(), callSamples(0, 3000));
}

// While playing, rewind() ends the play as aborted. While stopped it moves the position and
// reports nothing, so the second rewind adds no code after DoneCompleted.
TEST_F(MediaPlayerTest, RewindStopsAndGoesBackToTheStart)
{
    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(3000);
    ASSERT_EQ(player->rewind(), Ok);
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->positionMs(), 0);
    sim.advance(0);
    EXPECT_EQ(done, std::vector<int>{DoneAborted});

    ASSERT_EQ(player->play(6000, 7000), Ok);
    sim.advance(LengthMs);
    ASSERT_EQ(player->positionMs(), 7000);
    ASSERT_EQ(player->rewind(), Ok);
    EXPECT_EQ(player->positionMs(), 0);
    sim.advance(0);
    EXPECT_EQ(done, (std::vector<int>{DoneAborted, DoneCompleted})) << "rewind while stopped";
}

TEST_F(MediaPlayerTest, CloseCutsAPlayShortAndLeavesNothingOpen)
{
    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(500);
    player->close();
    EXPECT_EQ(player->mode(), Mode::NotOpen);
    EXPECT_EQ(player->lengthMs(), 0);
    EXPECT_EQ(player->positionMs(), 0);
    // The voice must be gone when close() returns, not when the report is delivered; the report
    // comes with the next advance.
    EXPECT_EQ(sim.runningVoices(), 0);
    sim.advance(LengthMs);
    EXPECT_EQ(done, std::vector<int>{DoneAborted});
    // A close with nothing open has no play to end, so done keeps its single entry.
    player->close();
    sim.advance(0);
    EXPECT_EQ(done.size(), 1u);
}

// The second file differs in rate, channels and length, so a value kept from the first would show:
// 22050 * 3 frames must read as 3000 ms. Opening ends the running play as close() does, with
// DoneAborted.
TEST_F(MediaPlayerTest, OpenWhilePlayingClosesTheFirstFile)
{
    const QString other = dir.filePath(QStringLiteral("other.wav"));
    ASSERT_TRUE(testwave::writeRamp(other, Pcm16, 22050, 2, 22050 * 3));
    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(500);
    ASSERT_EQ(player->open(other), Ok);
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->lengthMs(), 3000);
    EXPECT_EQ(player->positionMs(), 0);
    sim.advance(0);
    EXPECT_EQ(done, std::vector<int>{DoneAborted});
}

TEST_F(MediaPlayerTest, WithoutAServerPlayFailsAndTheFileStaysStopped)
{
    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(1500);
    ASSERT_EQ(player->stop(), Ok);
    sim.setServerAvailable(false);

    // Tried without and with a start point, because a start of 4000 must not be taken over as the
    // position when the play fails. The position stays 1500, and once the server is back the next
    // play goes on from there to 2000.
    EXPECT_EQ(player->play(), NoServer);
    EXPECT_TRUE(player->errorString().contains(QStringLiteral("server")))
        << player->errorString().toStdString();
    EXPECT_EQ(player->play(4000), NoServer);
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->positionMs(), 1500) << "a failed play moved the position";
    sim.advance(1000);
    EXPECT_EQ(done, std::vector<int>{DoneAborted}) << "a failed play reported an end";

    sim.setServerAvailable(true);
    ASSERT_EQ(player->play(), Ok);
    sim.advance(500);
    EXPECT_EQ(player->positionMs(), 2000);
}

// An output's own error must come back from play() unchanged and not be folded into NoServer. The
// play after the loop shows that a failure holds for one start and leaves the file usable.
TEST_F(MediaPlayerTest, OtherOutputFailuresAreReportedAsThemselves)
{
    openCall();
    for (Result r : {BadFormat, Failed}) {
        sim.failNextStart(r);
        EXPECT_EQ(player->play(), r);
        EXPECT_FALSE(player->errorString().isEmpty());
        EXPECT_EQ(player->mode(), Mode::Stopped);
    }
    EXPECT_EQ(player->play(), Ok);
}

// The failure is reported through done, since no call is running that could return it.
// loseServer() also leaves the server unavailable, so the next play fails with NoServer until a
// test makes it available again.
TEST_F(MediaPlayerTest, AServerThatDiesEndsThePlayWithAFailureWhereItWasHeard)
{
    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(3000);
    sim.loseServer();
    sim.advance(0);
    EXPECT_EQ(done, std::vector<int>{DoneFailed});
    EXPECT_EQ(player->errorString(), QStringLiteral("the sound server went away"));
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->positionMs(), 3000);
    EXPECT_EQ(player->play(), NoServer);
    EXPECT_EQ(player->mode(), Mode::Stopped);
}

// Two ends compete for one play: the output's report, already queued, and the stop. The stop is
// handled first and decides the code, and the late report must be dropped, or done would hold
// DoneFailed as well.
TEST_F(MediaPlayerTest, AnEndReportedByTheOutputAfterAStopIsNotReportedAgain)
{
    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(1000);
    // The output ends the voice, and its report is on its way, when the program stops it.
    sim.loseServer();
    ASSERT_EQ(player->stop(), Ok);
    sim.advance(0);
    EXPECT_EQ(done, std::vector<int>{DoneAborted});
}

TEST_F(MediaPlayerTest, AnEndReportedAfterAnotherPlayBeganIsNotTakenForTheNewOnes)
{
    openCall();
    ASSERT_EQ(player->play(9000), Ok);
    // The first play reaches its end, and before its report is handled a new one begins.
    sim.loseServer();
    // loseServer() ended the voice and took the server away, so it must be back before the second
    // play can start. The queued report belongs to the first voice; taken for the second, it would
    // stop a play that is still running.
    sim.setServerAvailable(true);
    ASSERT_EQ(player->play(0), Ok);
    sim.advance(0);
    EXPECT_EQ(done, std::vector<int>{DoneSuperseded});
    EXPECT_EQ(player->mode(), Mode::Playing);
    sim.advance(LengthMs);
    EXPECT_EQ(done, (std::vector<int>{DoneSuperseded, DoneCompleted}));
}

// Walks through the ways a play can end. The codes are, in order: replaced by play(200), stopped,
// replaced by play(), rewound, run to its end, empty, closed. That makes seven plays and seven
// reports. The empty play has ended before play(9900) begins, so it is completed and not
// superseded.
TEST_F(MediaPlayerTest, EveryPlayThatEndsReportsExactlyOnce)
{
    openCall();
    int plays = 0;
    // An ASSERT inside the lambda leaves the lambda alone, so a play that failed is not counted in
    // plays.
    auto play = [&](std::optional<std::int64_t> from = {}, std::optional<std::int64_t> to = {}) {
        ASSERT_EQ(player->play(from, to), Ok);
        ++plays;
    };
    play();
    sim.advance(100);
    play(200); // supersedes
    sim.advance(100);
    ASSERT_EQ(player->stop(), Ok);
    play();
    play();
    ASSERT_EQ(player->rewind(), Ok);
    play(500, 600);
    sim.advance(1000); // ends by itself
    play(0, 0);        // empty
    play(9900);
    player->close();
    // Delivers the reports still queued, that of the empty play and that of the closed one, in the
    // order they arose.
    sim.advance(LengthMs);
    EXPECT_EQ(int(done.size()), plays);
    EXPECT_EQ(done, (std::vector<int>{DoneSuperseded, DoneAborted, DoneSuperseded, DoneAborted,
                                      DoneCompleted, DoneCompleted, DoneAborted}));
}

// The clock is followed through the whole test: open at 1000, play at 2000, stop at 2500, ticks
// off from 2800 to 4800, close at 5500.
TEST_F(MediaPlayerTest, StatusTicksComeEveryIntervalWhileMediaIsOpen)
{
    EXPECT_EQ(player->statusInterval(), MediaPlayer::DefaultStatusInterval);
    ASSERT_EQ(player->setStatusInterval(200), Ok);
    sim.advance(1000);
    EXPECT_TRUE(ticks.empty()) << "ticks with nothing open";

    // The interval counts from the open and not from when it was set, so the first tick falls at
    // 1000 + 200.
    openCall(); // at 1000
    sim.advance(1000);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1200, 1400, 1600, 1800, 2000}));

    ticks.clear();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(500);
    ASSERT_EQ(player->stop(), Ok);
    sim.advance(300);
    // The tick at 2600 shows that the stop at 2500 does not start the interval afresh; otherwise
    // it would fall at 2700.
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{2200, 2400, 2600, 2800}))
        << "ticks go on alike while playing and while stopped";

    ticks.clear();
    ASSERT_EQ(player->setStatusInterval(0), Ok);
    sim.advance(2000);
    EXPECT_TRUE(ticks.empty()) << "ticks with an interval of 0";

    // Setting an interval while media is open starts the ticks again from now: 4800 + 300 is 5100.
    ASSERT_EQ(player->setStatusInterval(300), Ok); // at 4800
    sim.advance(700);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{5100, 5400}));

    ticks.clear();
    player->close();
    sim.advance(2000);
    EXPECT_TRUE(ticks.empty()) << "ticks after close";

    // A refused value must leave the old one in force.
    EXPECT_EQ(player->setStatusInterval(-1), InvalidValue);
    EXPECT_EQ(player->statusInterval(), 300);
}

TEST_F(MediaPlayerTest, TheFirstTicksComeAtTheDefaultInterval)
{
    openCall();
    sim.advance(3500);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 2000, 3000}));
}

// The position read inside a tick must already be that of the tick's own time: the play starts at
// 1000, so the tick at 200 ms of the clock reads 1200 and not an older value.
TEST_F(MediaPlayerTest, TicksAreSeenAlongsideTheHeardPosition)
{
    ASSERT_EQ(player->setStatusInterval(200), Ok);
    openCall();
    std::vector<std::int64_t> positions;
    QObject::connect(player.get(), &MediaPlayer::statusTick,
                     [&] { positions.push_back(player->positionMs()); });
    ASSERT_EQ(player->play(1000), Ok);
    sim.advance(1000);
    EXPECT_EQ(positions, (std::vector<std::int64_t>{1200, 1400, 1600, 1800, 2000}));
}

struct PointCase
{
    int rate;
    std::int64_t ms;
};

void PrintTo(const PointCase &c, std::ostream *os)
{
    *os << c.ms << " ms at " << c.rate << " Hz";
}

class MediaPlayerPointTest : public MediaPlayerTest, public ::testing::WithParamInterface<PointCase>
{
};

TEST_P(MediaPlayerPointTest, APositionSetReadsBackAsTheSameMilliseconds)
{
    const PointCase &c = GetParam();
    const QString path = dir.filePath(QStringLiteral("rate.wav"));
    ASSERT_TRUE(testwave::writeRamp(path, Pcm16, c.rate, 1, std::int64_t(c.rate) * 20));
    ASSERT_EQ(player->open(path), Ok);
    EXPECT_EQ(player->lengthMs(), 20000);
    ASSERT_EQ(player->play(c.ms, c.ms + 1000), Ok);
    EXPECT_EQ(player->positionMs(), c.ms);
    ASSERT_EQ(player->stop(), Ok);
    EXPECT_EQ(player->positionMs(), c.ms);
    ASSERT_EQ(player->play(c.ms, c.ms + 1000), Ok);
    sim.advance(2000);
    EXPECT_EQ(player->positionMs(), c.ms + 1000);
}

// The largest point is 18999, so with the 1000 ms played after it the range still lies inside the
// 20000 ms file. Both numbers go into the name because points and rates repeat in the table.
INSTANTIATE_TEST_SUITE_P(Rates, MediaPlayerPointTest,
                         ::testing::Values(PointCase{8000, 12345}, PointCase{11025, 12345},
                                           PointCase{22050, 12345}, PointCase{44100, 12345},
                                           PointCase{11025, 1}, PointCase{22050, 18999},
                                           PointCase{44100, 7}, PointCase{48000, 333}),
                         [](const auto &info) {
                             return "at" + std::to_string(info.param.ms) + "msOf" +
                                    std::to_string(info.param.rate) + "Hz";
                         });

// Files that cannot be played, each made by the test. None may open, and none may leave open
// a file that was open before.
struct BadFile
{
    const char *name;
    QByteArray bytes;
};

// Without this gtest would print the raw bytes of the struct, which hold pointers and say nothing
// about the case.
void PrintTo(const BadFile &c, std::ostream *os)
{
    *os << c.name;
}

// Starts from the default wave and lets change spoil it. A plain function pointer is enough, since
// the lambdas in the table capture nothing.
testwave::RawWave rawWith(void (*change)(testwave::RawWave &))
{
    testwave::RawWave w;
    change(w);
    return w;
}

QByteArray goodBytes()
{
    return testwave::rawWave({});
}

std::vector<BadFile> badFiles()
{
    using testwave::rawWave;
    using W = testwave::RawWave;
    // Where a row changes the frame size it sets dataBytes and declaredData together, so that the
    // sizes agree and the intended fault is the one tested. At the absurd rate a second is about
    // 275 GB with 32 float channels and 17 GB in stereo. The last row gives its length, 16,
    // because its bytes contain zeros that would end the string early.
    return {
        {"empty", {}},
        {"text", QByteArray("These are not the samples you are looking for.\n").repeated(20)},
        {"zeros", QByteArray(4096, '\0')},
        {"riffOnly", goodBytes().left(12)},
        {"cutInTheFormat", goodBytes().left(30)},
        {"cutBeforeTheData", goodBytes().left(40)},
        {"noDataChunk", rawWave(rawWith([](W &w) { w.withData = false; }))},
        {"unknownEncoding", rawWave(rawWith([](W &w) { w.formatTag = 0x7777; }))},
        {"noChannels", rawWave(rawWith([](W &w) { w.channels = 0; }))},
        {"tooManyChannels", rawWave(rawWith([](W &w) {
             w.channels = 300;
             w.dataBytes = w.declaredData = 6000;
         }))},
        {"noRate", rawWave(rawWith([](W &w) { w.rate = 0; }))},
        // Headers that promise more sound a second than any output plays: reading ahead a
        // second of them would take all the memory there is.
        {"absurdRateFloat32Channels", rawWave(rawWith([](W &w) {
             w.formatTag = 3;
             w.channels = 32;
             w.rate = 2147483647;
             w.bits = 32;
             w.dataBytes = w.declaredData = 32 * 4 * 100;
         }))},
        {"absurdRateFloatStereo", rawWave(rawWith([](W &w) {
             w.formatTag = 3;
             w.channels = 2;
             w.rate = 2147483647;
             w.bits = 32;
             w.dataBytes = w.declaredData = 2 * 4 * 100;
         }))},
        {"rateAboveWhatTheOutputPlays", rawWave(rawWith([](W &w) { w.rate = PA_RATE_MAX + 1; }))},
        {"notWave", QByteArray("RIFF\x24\0\0\0AVI LIST", 16) + QByteArray(64, 'x')},
    };
}

class MediaPlayerBadFileTest : public MediaPlayerTest, public ::testing::WithParamInterface<BadFile>
{
};

// Each file is tried twice: on a fresh player, and over a call that is playing. A failed open
// still closes what was open, so the call's play ends as aborted and play() then finds nothing.
TEST_P(MediaPlayerBadFileTest, DoesNotOpenAndLeavesNothingOpen)
{
    const QString bad = dir.filePath(QStringLiteral("bad.wav"));
    ASSERT_TRUE(testwave::writeBytes(bad, GetParam().bytes));

    EXPECT_EQ(player->open(bad), CannotRead);
    EXPECT_EQ(player->mode(), Mode::NotOpen);
    EXPECT_TRUE(player->errorString().contains(bad)) << player->errorString().toStdString();

    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(100);
    EXPECT_EQ(player->open(bad), CannotRead);
    EXPECT_EQ(player->mode(), Mode::NotOpen);
    EXPECT_EQ(player->lengthMs(), 0);
    EXPECT_EQ(player->play(), NotOpen);
    sim.advance(0);
    EXPECT_EQ(done, std::vector<int>{DoneAborted});
}

INSTANTIATE_TEST_SUITE_P(Files, MediaPlayerBadFileTest, ::testing::ValuesIn(badFiles()),
                         [](const auto &info) { return std::string(info.param.name); });

// The directory exists, so a check for existence alone would let it through.
TEST_F(MediaPlayerTest, NamesThatAreNoFilesDoNotOpen)
{
    for (const QString &path :
         {QString(), dir.filePath(QStringLiteral("missing.wav")), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(player->open(path), CannotRead);
        EXPECT_EQ(player->mode(), Mode::NotOpen);
        EXPECT_FALSE(player->errorString().isEmpty());
    }
}

// If the base file did not open, the rows made from it would be refused for the wrong reason and
// prove nothing.
TEST_F(MediaPlayerTest, TheWellFormedRawFileOfTheBadTableOpens)
{
    // The table's files are this one spoilt in one way each: this one itself is good.
    const QString path = dir.filePath(QStringLiteral("good.wav"));
    ASSERT_TRUE(testwave::writeBytes(path, goodBytes()));
    ASSERT_EQ(player->open(path), Ok) << player->errorString().toStdString();
    EXPECT_EQ(player->lengthMs(), 100);
}

// A data chunk that claims more than the file holds: the file plays to the end of what it
// holds, which is its length, and the play ends as any play that ran to its end.
TEST_F(MediaPlayerTest, ADataChunkThatClaimsMoreThanTheFileHoldsPlaysWhatIsThere)
{
    struct Case
    {
        const char *what;
        std::uint32_t declared;
        std::int64_t lengthMs;
    };
    const Case cases[] = {
        {"past the end", 1000000, 4000},
        {"of unknown length", 0xffffffff, 4000},
        {"cut short", 2 * Rate * 5, 4000},
    };
    const QString path = dir.filePath(QStringLiteral("short.wav"));
    // The file holds 4 seconds, 64000 bytes of sound, while the last case declares 80000, or 5
    // seconds. The length must come from what is there in all three cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testwave::writeRamp(path, Pcm16, Rate, 1, Rate * 4));
        QFile file(path);
        // ReadWrite keeps the contents; QFile would empty the file if it were opened with
        // WriteOnly alone.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // In the plain 44-byte WAV header the size of the data chunk stands at offset 40, lowest
        // byte first: 80000 is written as 80 38 01 00 in hex.
        ASSERT_TRUE(file.seek(40));
        const char size[4] = {char(c.declared), char(c.declared >> 8), char(c.declared >> 16),
                              char(c.declared >> 24)};
        ASSERT_EQ(file.write(size, 4), 4);
        file.close();

        // The player and the output are shared by the cases, so what the last one reported and
        // played must be cleared before the next.
        done.clear();
        sim.clearHeardSamples();
        ASSERT_EQ(player->open(path), Ok) << player->errorString().toStdString();
        EXPECT_EQ(player->lengthMs(), c.lengthMs);
        ASSERT_EQ(player->play(), Ok);
        sim.advance(c.lengthMs + 1000);
        EXPECT_EQ(done, std::vector<int>{DoneCompleted});
        EXPECT_EQ(sim.heardSamples(), callSamples(0, c.lengthMs));
        EXPECT_EQ(player->positionMs(), c.lengthMs);
    }
}

// The header that held libsndfile inside its open for ever, on the thread that opens it here
// as the program's GUI thread does: it is refused, and the player goes on with the next call.
TEST_F(MediaPlayerTest, TheHeaderThatHungTheDecoderIsRefusedAndTheNextCallPlays)
{
    const QString hang = QStringLiteral(PLAYER_FIXTURES "/wave-open-hang.wav");
    {
        // The guard lives for this block, so it covers the open and not the playback that follows.
        const HangGuard guard("opening " PLAYER_FIXTURES "/wave-open-hang.wav");
        EXPECT_EQ(player->open(hang), CannotRead);
    }
    EXPECT_EQ(player->mode(), Mode::NotOpen);
    EXPECT_TRUE(player->errorString().startsWith(hang)) << player->errorString().toStdString();

    openCall();
    ASSERT_EQ(player->play(), Ok);
    sim.advance(LengthMs);
    EXPECT_EQ(done, std::vector<int>{DoneCompleted});
    EXPECT_EQ(sim.heardSamples(), callSamples(0, LengthMs));
}

// Unlike a header that claimed too much from the start, this file had its 4 seconds when its
// length was taken. The play starts well and fails when the reading runs dry, so the code is
// DoneFailed, with the position at the 1000 ms that were still heard.
TEST_F(MediaPlayerTest, AFileCutShortWhileOpenEndsItsPlayWithAFailure)
{
    const QString path = dir.filePath(QStringLiteral("shrinking.wav"));
    ASSERT_TRUE(testwave::writeRamp(path, Pcm16, Rate, 1, Rate * 4));
    ASSERT_EQ(player->open(path), Ok);
    // 44 bytes of header and 8000 frames of 2 bytes.
    ASSERT_TRUE(QFile::resize(path, 44 + Rate * 2)); // one second of the four is left
    ASSERT_EQ(player->play(), Ok);
    sim.advance(4000);
    EXPECT_EQ(done, std::vector<int>{DoneFailed});
    EXPECT_EQ(player->errorString(), QStringLiteral("the file could not be read any further"));
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->positionMs(), 1000);
}

} // namespace
