// MCI1, the media player control, as the program drives it: command words, errors, From and To,
// and its two events, on the simulated output whose clock only the test moves.
#include "app/hosts/media_player_host.h"

#include "platform/ole/automation_error.h"
#include "platform/player/simulated_player_backend.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// Samples per second. writeCall() puts it in the header and sizes the audio from it, so the two
// agree.
constexpr int Rate = 8000;
// Length in milliseconds of the call that the fixture writes. Tests also advance the clock by this
// much to run a play from wherever it stands past its end.
constexpr int LengthMs = 20000;

// A call file as the recorder writes it: 8000 samples per second, 16 bits, one channel, after
// the 44-byte header.
bool writeCall(const QString &path, int ms)
{
    // Sixteen bytes for each millisecond: 20000 ms gives 320000 bytes. Multiplying before dividing
    // keeps the result exact, and the product fits in 32 bits up to about 268 seconds.
    const std::uint32_t dataBytes = std::uint32_t(Rate) * 2 * std::uint32_t(ms) / 1000;
    QByteArray b;
    // Low byte first whatever the host's byte order, as RIFF needs: 8000, which is 0x1f40, goes
    // out as 40 1f 00 00.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(char(v >> (8 * i) & 0xff));
    };
    auto put16 = [&](std::uint16_t v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    b.append("RIFF");
    // The RIFF size leaves out the eight bytes of the tag and of the size itself, so the 44-byte
    // header counts for 36.
    put32(36 + dataBytes);
    b.append("WAVEfmt ");
    // The format record is 16 bytes: sample format 1 (plain PCM), one channel, samples per second,
    // bytes per second, bytes per frame, bits per sample. The rate of bytes and the frame size
    // must match the 16-bit mono samples written below.
    put32(16);
    put16(1);
    put16(1);
    put32(Rate);
    put32(Rate * 2);
    put16(2);
    put16(16);
    b.append("data");
    put32(dataBytes);
    // One 16-bit sample per pass. The cast wraps the rising value, so sample 5041 is 65533 and
    // sample 5042 is 10.
    for (std::uint32_t i = 0; i < dataBytes / 2; ++i)
        put16(std::uint16_t(i * 13));
    QFile f(path);
    // A short write counts as failure. The file closes as f goes out of scope, so the caller can
    // open or resize it straight away.
    return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
}

// The HRESULT a call throws, or S_OK when it throws nothing.
HRESULT thrown(const std::function<void()> &call, QString *description = nullptr)
{
    // Only AutomationError is turned into a code; an exception of another type passes through and
    // fails the test. When nothing is thrown, description keeps what it held before.
    try {
        call();
    } catch (const AutomationError &e) {
        if (description)
            *description = e.description();
        return e.code();
    }
    return S_OK;
}

// Gives each test a fresh host on a simulated output, with a real call file on disk. Events are
// collected in done and ticks, and they arrive while sim.advance() runs, so a test must advance,
// if only by 0, before it judges what was reported.
class MediaPlayerHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set before the host is made, so the host never meets another backend.
        player::setActiveBackend(&sim);
        // The name holds a space and characters outside ASCII, so each open also takes such a path
        // through the host.
        call = dir.filePath(QStringLiteral("Hello caller»230401120000 µ20000.wav"));
        ASSERT_TRUE(writeCall(call, LengthMs));
        mci = std::make_unique<MediaPlayerHost>();
        // Keeps the codes in the order of arrival, so that tests can compare the whole sequence
        // and notice an extra event.
        QObject::connect(mci.get(), &MediaPlayerHost::CommandDone,
                         [this](int code) { done.push_back(code); });
        // Keeps the simulated time of each tick, not just a count, so that tests can check the
        // spacing.
        QObject::connect(mci.get(), &MediaPlayerHost::StatusTick,
                         [this] { ticks.push_back(sim.now()); });
    }

    void TearDown() override
    {
        // The host goes first, while its backend is still active and before the vectors its
        // handlers write to are destroyed.
        mci.reset();
        player::setActiveBackend(nullptr);
    }

    // Close, FileName, Open: how the program opens a newly chosen call.
    void openCall()
    {
        // Close is accepted with nothing open, so this works for the first call as well. If a play
        // is running, it is cut here and its CommandDone comes at a later advance.
        mci->command(PlayerCommand::Close);
        mci->setFileName(call);
        mci->command(PlayerCommand::Open);
        ASSERT_EQ(mci->mode(), PlayerMode::Stopped);
    }

    QTemporaryDir dir;
    player::SimulatedBackend sim;
    QString call;
    std::unique_ptr<MediaPlayerHost> mci;
    std::vector<int> done;
    std::vector<std::int64_t> ticks;
};

TEST_F(MediaPlayerHostTest, OpenGivesTheLengthStoppedAtTheStart)
{
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
    EXPECT_EQ(mci->mediaLength(), 0);
    EXPECT_EQ(mci->mediaPosition(), 0);
    openCall();
    EXPECT_EQ(mci->fileName(), call);
    EXPECT_EQ(mci->mediaLength(), LengthMs);
    EXPECT_EQ(mci->mediaPosition(), 0);
    // Moves no time but delivers what is waiting; without it, an empty done would prove nothing.
    sim.advance(0);
    EXPECT_TRUE(done.empty()) << "CommandDone for something other than a play";
}

// Each spelling of each word, with what it must have done.
struct WordCase
{
    const char *word;
    PlayerMode modeAfter;
    int positionAfter;
};

// How the case shows in test listings.
void PrintTo(const WordCase &c, std::ostream *os)
{
    *os << '"' << c.word << '"';
}

// Joins the fixture to the parameter, so that the word cases run on the same host and call as the
// plain tests.
class MediaPlayerHostWordTest : public MediaPlayerHostTest,
                                public ::testing::WithParamInterface<WordCase>
{
};

TEST_P(MediaPlayerHostWordTest, TheCaseOfACommandWordDoesNotMatter)
{
    const WordCase &c = GetParam();
    openCall();
    mci->command(PlayerCommand::Play);
    // Three seconds in, a command that keeps the position (3000) can be told from one that returns
    // to the start (0).
    sim.advance(3000);
    ASSERT_EQ(thrown([&] { mci->setCommand(QString::fromUtf8(c.word)); }), S_OK);
    EXPECT_EQ(mci->mode(), c.modeAfter);
    EXPECT_EQ(mci->mediaPosition(), c.positionAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Words, MediaPlayerHostWordTest,
    ::testing::Values(
        WordCase{"Play", PlayerMode::Playing, 3000}, WordCase{"play", PlayerMode::Playing, 3000},
        WordCase{"PLAY", PlayerMode::Playing, 3000}, WordCase{"stop", PlayerMode::Stopped, 3000},
        WordCase{"STOP", PlayerMode::Stopped, 3000}, WordCase{"Stop", PlayerMode::Stopped, 3000},
        WordCase{"prev", PlayerMode::Stopped, 0}, WordCase{"PREV", PlayerMode::Stopped, 0},
        WordCase{"Close", PlayerMode::NotOpen, 0}, WordCase{"close", PlayerMode::NotOpen, 0},
        WordCase{"CLOSE", PlayerMode::NotOpen, 0}, WordCase{"Open", PlayerMode::Stopped, 0},
        WordCase{"OPEN", PlayerMode::Stopped, 0}, WordCase{" stop ", PlayerMode::Stopped, 3000}),
    [](const auto &info) {
        // A space cannot be part of a test's name.
        std::string name = info.param.word;
        // " stop " becomes "_stop_", which stays distinct from the name of the plain "stop" case.
        for (char &ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

// Each command as the program gives it, with what it must have done: the same as its word.
TEST_F(MediaPlayerHostTest, EachCommandDoesWhatItsWordDoes)
{
    struct Case
    {
        PlayerCommand command;
        PlayerMode modeAfter;
        int positionAfter;
    };
    for (const Case &c : {Case{PlayerCommand::Play, PlayerMode::Playing, 3000},
                          Case{PlayerCommand::Stop, PlayerMode::Stopped, 3000},
                          Case{PlayerCommand::Prev, PlayerMode::Stopped, 0},
                          Case{PlayerCommand::Close, PlayerMode::NotOpen, 0},
                          Case{PlayerCommand::Open, PlayerMode::Stopped, 0}}) {
        SCOPED_TRACE(int(c.command));
        // Every round starts from a newly opened call, since the round before may have left it
        // playing, stopped or closed.
        openCall();
        mci->command(PlayerCommand::Play);
        sim.advance(3000);
        ASSERT_EQ(thrown([&] { mci->command(c.command); }), S_OK);
        EXPECT_EQ(mci->mode(), c.modeAfter);
        EXPECT_EQ(mci->mediaPosition(), c.positionAfter);
    }
}

TEST_F(MediaPlayerHostTest, AWordThatIsNoCommandIsRefusedAndChangesNothing)
{
    openCall();
    mci->command(PlayerCommand::Play);
    sim.advance(1000);
    // The near misses matter most: "playy" and "stop now" begin with a valid word, so matching
    // only the beginning would wrongly accept them.
    for (const char *word : {"", "pause", "Rewind", "next", "playy", "stop now", "seek"}) {
        SCOPED_TRACE(word);
        QString why;
        EXPECT_EQ(thrown([&] { mci->setCommand(QString::fromUtf8(word)); }, &why),
                  MediaPlayerHost::ErrorUnknownCommand);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(mci->mode(), PlayerMode::Playing);
    }
    // Had a refused word cut the play, its CommandDone would arrive here.
    sim.advance(0);
    EXPECT_TRUE(done.empty());

    // A word that is no command still uses up From and To, as any command does.
    mci->command(PlayerCommand::Stop);
    mci->setFrom(9000);
    EXPECT_EQ(thrown([&] { mci->setCommand(QStringLiteral("seek")); }),
              MediaPlayerHost::ErrorUnknownCommand);
    mci->command(PlayerCommand::Play);
    // 1000 is where Stop left the call; 9000 would mean that From had outlived the refused word.
    EXPECT_EQ(mci->mediaPosition(), 1000);
}

TEST_F(MediaPlayerHostTest, WithNothingOpenEveryCommandButCloseIsRefused)
{
    EXPECT_EQ(thrown([&] { mci->command(PlayerCommand::Close); }), S_OK);
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
    // Open is not in this list because it fails with a different code, ErrorCannotOpen, when there
    // is no file name.
    for (const PlayerCommand command :
         {PlayerCommand::Play, PlayerCommand::Stop, PlayerCommand::Prev}) {
        SCOPED_TRACE(int(command));
        QString why;
        EXPECT_EQ(thrown([&] { mci->command(command); }, &why), MediaPlayerHost::ErrorNothingOpen);
        EXPECT_TRUE(why.contains(QStringLiteral("no media is open"))) << why.toStdString();
    }
    // The points belong to an open call, so setting one is refused at once and not kept for a
    // later Open.
    EXPECT_EQ(thrown([&] { mci->setFrom(1000); }), MediaPlayerHost::ErrorNothingOpen);
    EXPECT_EQ(thrown([&] { mci->setTo(1000); }), MediaPlayerHost::ErrorNothingOpen);
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
    sim.advance(0);
    EXPECT_TRUE(done.empty());
}

TEST_F(MediaPlayerHostTest, AFailedOpenLeavesNothingOpen)
{
    QString why;
    EXPECT_EQ(thrown([&] { mci->command(PlayerCommand::Open); }, &why),
              MediaPlayerHost::ErrorCannotOpen)
        << "Open with no FileName";
    EXPECT_FALSE(why.isEmpty());

    const QString bad = dir.filePath(QStringLiteral("bad»230401120000 µ1000.wav"));
    ASSERT_TRUE(writeCall(bad, 1000));
    // The format record takes bytes 20 to 35, so a file of 30 bytes has its start but not its end.
    ASSERT_TRUE(QFile::resize(bad, 30)); // cut off inside its format record
    // A good call is playing when the bad one is opened, to show that a failed Open still ends the
    // old play and leaves neither call open.
    openCall();
    mci->command(PlayerCommand::Play);
    mci->setFileName(bad);
    EXPECT_EQ(thrown([&] { mci->command(PlayerCommand::Open); }, &why),
              MediaPlayerHost::ErrorCannotOpen);
    EXPECT_TRUE(why.contains(bad)) << why.toStdString();
    EXPECT_EQ(mci->mode(), PlayerMode::NotOpen);
    EXPECT_EQ(mci->mediaLength(), 0);
    sim.advance(0);
    // The one event is for the good call's play, cut by the Open; the failed Open itself reports
    // only through its error.
    EXPECT_EQ(done, std::vector<int>{MediaPlayerHost::DoneAborted});

    mci->setFileName(dir.filePath(QStringLiteral("gone.wav")));
    EXPECT_EQ(thrown([&] { mci->command(PlayerCommand::Open); }), MediaPlayerHost::ErrorCannotOpen);
}

TEST_F(MediaPlayerHostTest, WithoutASoundServerPlayIsRefusedAndTheCallStaysStopped)
{
    sim.setServerAvailable(false);
    openCall(); // opening needs no server
    // A refused Play must not move the call to this point, so the position is still 0 below.
    mci->setFrom(5000);
    QString why;
    EXPECT_EQ(thrown([&] { mci->command(PlayerCommand::Play); }, &why),
              MediaPlayerHost::ErrorNoSoundServer);
    EXPECT_TRUE(why.contains(QStringLiteral("sound server"))) << why.toStdString();
    EXPECT_EQ(mci->mode(), PlayerMode::Stopped);
    EXPECT_EQ(mci->mediaPosition(), 0);
    // Ample time for a play that had started by mistake to show itself.
    sim.advance(1000);
    EXPECT_TRUE(done.empty());

    sim.setServerAvailable(true);
    // The server is there now but the start fails, which must give a different code from a missing
    // server.
    sim.failNextStart(player::BadFormat);
    EXPECT_EQ(thrown([&] { mci->command(PlayerCommand::Play); }), MediaPlayerHost::ErrorCannotPlay);
    EXPECT_EQ(mci->mode(), PlayerMode::Stopped);
}

TEST_F(MediaPlayerHostTest, NegativeTimesAreRefused)
{
    openCall();
    EXPECT_EQ(thrown([&] { mci->setFrom(-1); }), MediaPlayerHost::ErrorInvalidValue);
    EXPECT_EQ(thrown([&] { mci->setTo(-5000); }), MediaPlayerHost::ErrorInvalidValue);
    EXPECT_EQ(thrown([&] { mci->setStatusInterval(-200); }), MediaPlayerHost::ErrorInvalidValue);
    // The refused interval leaves the starting value of 1000 ms in force.
    EXPECT_EQ(mci->statusInterval(), 1000);
}

TEST_F(MediaPlayerHostTest, FromSetWhileStoppedTakesEffectAtTheNextPlayOnly)
{
    openCall();
    mci->setFrom(8000);
    EXPECT_EQ(mci->mode(), PlayerMode::Stopped) << "setting From ran something";
    EXPECT_EQ(mci->mediaPosition(), 0);
    // Time passing while the call is stopped must neither move it nor use up From.
    sim.advance(1000);
    mci->command(PlayerCommand::Play);
    EXPECT_EQ(mci->mediaPosition(), 8000);
    sim.advance(2000);
    mci->command(PlayerCommand::Stop);
    EXPECT_EQ(mci->mediaPosition(), 10000);

    // A later Play without a new From resumes from the current position.
    mci->command(PlayerCommand::Play);
    EXPECT_EQ(mci->mediaPosition(), 10000);
    sim.advance(1000);
    EXPECT_EQ(mci->mediaPosition(), 11000);
}

TEST_F(MediaPlayerHostTest, ToAppliesToTheNextPlayOnly)
{
    openCall();
    // Play Selection: From, To, Play.
    mci->setFrom(12000);
    mci->setTo(15500);
    mci->command(PlayerCommand::Play);
    EXPECT_EQ(mci->mode(), PlayerMode::Playing);
    // The selection is 15500 - 12000 = 3500 ms long, so the play is still running at 3499 and ends
    // on the next millisecond.
    sim.advance(3499);
    EXPECT_TRUE(done.empty());
    sim.advance(1);
    EXPECT_EQ(done, std::vector<int>{MediaPlayerHost::DoneCompleted});
    EXPECT_EQ(mci->mode(), PlayerMode::Stopped);
    EXPECT_EQ(mci->mediaPosition(), 15500);

    mci->command(PlayerCommand::Play);
    // Only 4500 ms remain from 15500, so this goes well past the end of the call.
    sim.advance(LengthMs);
    EXPECT_EQ(done,
              (std::vector<int>{MediaPlayerHost::DoneCompleted, MediaPlayerHost::DoneCompleted}));
    EXPECT_EQ(mci->mediaPosition(), LengthMs) << "the second play stopped at the old To";
}

TEST_F(MediaPlayerHostTest, PointsNotUsedByTheNextCommandAreGoneAfterIt)
{
    openCall();
    mci->command(PlayerCommand::Play);
    sim.advance(4000);
    mci->command(PlayerCommand::Stop);
    // Released the thumb at 9 s, then Stop: Stop, Prev. The next Play starts at the start.
    mci->setFrom(9000);
    mci->setTo(10000);
    // This Stop has no play to end, yet it uses up both points; Prev then moves from 4000 to the
    // start.
    mci->command(PlayerCommand::Stop);
    mci->command(PlayerCommand::Prev);
    mci->command(PlayerCommand::Play);
    EXPECT_EQ(mci->mediaPosition(), 0);
    // Reaching the full length shows that To at 10000 was dropped along with From.
    sim.advance(LengthMs);
    EXPECT_EQ(mci->mediaPosition(), LengthMs);

    // Open and Close drop them too.
    mci->setFrom(5000);
    openCall();
    mci->command(PlayerCommand::Play);
    EXPECT_EQ(mci->mediaPosition(), 0);
}

TEST_F(MediaPlayerHostTest, ASeekWhilePlayingReportsTheCutPlayAndGoesOnFromThePoint)
{
    openCall();
    mci->command(PlayerCommand::Play);
    sim.advance(12000);
    // Rewind while playing: the flag is set before "stop", and seen set at its CommandDone.
    bool ignoreDone = false;
    std::vector<bool> seenFlag;
    QObject::connect(mci.get(), &MediaPlayerHost::CommandDone, [&](int) {
        seenFlag.push_back(ignoreDone);
        ignoreDone = false;
    });
    ignoreDone = true;
    mci->command(PlayerCommand::Stop);
    // 12000 - 5000 = 7000. The position is still readable after Stop, and From must come after
    // Stop, which would otherwise use it up.
    mci->setFrom(mci->mediaPosition() - 5000);
    mci->command(PlayerCommand::Play);
    EXPECT_TRUE(done.empty()) << "CommandDone came inside the handler";
    EXPECT_EQ(mci->mode(), PlayerMode::Playing);
    EXPECT_EQ(mci->mediaPosition(), 7000);
    // The first play's CommandDone arrives only now, with the second play already running, so a
    // handler cannot take it to mean that playback is over.
    sim.advance(0);
    EXPECT_EQ(done, std::vector<int>{MediaPlayerHost::DoneAborted});
    EXPECT_EQ(seenFlag, std::vector<bool>{true});

    sim.advance(LengthMs);
    EXPECT_EQ(done,
              (std::vector<int>{MediaPlayerHost::DoneAborted, MediaPlayerHost::DoneCompleted}));
    // The second event finds the flag cleared by the first, so the natural end of the play is not
    // ignored.
    EXPECT_EQ(seenFlag, (std::vector<bool>{true, false}));
}

TEST_F(MediaPlayerHostTest, ForwardNearTheEndPlaysFromTheEndAndEndsAtOnce)
{
    openCall();
    mci->command(PlayerCommand::Play);
    sim.advance(17000);
    mci->command(PlayerCommand::Stop);
    // A From equal to the length is accepted and leaves nothing to play.
    mci->setFrom(mci->mediaLength());
    mci->command(PlayerCommand::Play);
    // No time is needed: the cut play and the empty one are both reported here, in the order they
    // were started.
    sim.advance(0);
    EXPECT_EQ(done,
              (std::vector<int>{MediaPlayerHost::DoneAborted, MediaPlayerHost::DoneCompleted}));
    EXPECT_EQ(mci->mode(), PlayerMode::Stopped);
    EXPECT_EQ(mci->mediaPosition(), LengthMs);
}

TEST_F(MediaPlayerHostTest, PlaySelectionOfNothingDoesNotPlay)
{
    openCall();
    // An empty selection, and one whose end lies before its start.
    for (auto [from, to] : {std::pair{0, 0}, std::pair{9000, 4000}}) {
        SCOPED_TRACE(from);
        done.clear();
        mci->setFrom(from);
        mci->setTo(to);
        mci->command(PlayerCommand::Play);
        EXPECT_NE(mci->mode(), PlayerMode::Playing);
        sim.advance(0);
        // The program still gets its CommandDone, so whatever waits for the end of a play is not
        // left hanging.
        EXPECT_EQ(done, std::vector<int>{MediaPlayerHost::DoneCompleted});
    }
    // Nothing was sent to the output in either round.
    EXPECT_EQ(sim.startedVoices(), 0);
}

TEST_F(MediaPlayerHostTest, CommandDoneComesOnceForEachPlayThatEndsAndForNothingElse)
{
    openCall();
    mci->command(PlayerCommand::Play);
    sim.advance(500);
    mci->command(PlayerCommand::Play); // plays on: the first counts as superseded
    sim.advance(500);
    mci->command(PlayerCommand::Stop);
    mci->command(PlayerCommand::Stop);
    mci->command(PlayerCommand::Prev);
    mci->command(PlayerCommand::Play);
    sim.advance(500);
    mci->command(PlayerCommand::Prev);
    mci->command(PlayerCommand::Play);
    sim.advance(500);
    mci->command(PlayerCommand::Close);
    mci->command(PlayerCommand::Close);
    sim.advance(LengthMs);
    // In order: the play replaced at 500 ms, then those cut by the first Stop, by the second Prev
    // and by the first Close. The repeated Stop and Close and the first Prev found no play running
    // and add nothing.
    EXPECT_EQ(done, (std::vector<int>{MediaPlayerHost::DoneSuperseded, MediaPlayerHost::DoneAborted,
                                      MediaPlayerHost::DoneAborted, MediaPlayerHost::DoneAborted}));
}

TEST_F(MediaPlayerHostTest, StatusTickComesEveryIntervalWhileACallIsOpen)
{
    sim.advance(3000);
    EXPECT_TRUE(ticks.empty()) << "ticks with nothing open";
    openCall(); // at 3000, with the interval the control starts with
    sim.advance(2500);
    // Counted from the opening at 3000; the clock now stands at 5500, short of the tick due at
    // 6000.
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{4000, 5000}));

    // The slider pressed (0) and released (200) during playback.
    ticks.clear();
    mci->command(PlayerCommand::Play);
    // An interval of 0 turns the ticks off without disturbing the play.
    mci->setStatusInterval(0);
    sim.advance(1000);
    EXPECT_TRUE(ticks.empty());
    mci->setStatusInterval(200); // at 6500
    sim.advance(1000);
    // The count starts anew when the interval is set, so the first tick is at 6500 + 200, and the
    // one due exactly at 7500 is included.
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{6700, 6900, 7100, 7300, 7500}));

    ticks.clear();
    mci->command(PlayerCommand::Close);
    sim.advance(1000);
    EXPECT_TRUE(ticks.empty()) << "ticks after Close";
}

TEST_F(MediaPlayerHostTest, ADyingServerEndsThePlayWithAFailureCode)
{
    openCall();
    mci->command(PlayerCommand::Play);
    sim.advance(2000);
    sim.loseServer();
    // The loss is reported like any other end of a play, at the next delivery.
    sim.advance(0);
    EXPECT_EQ(done, std::vector<int>{MediaPlayerHost::DoneFailed});
    EXPECT_EQ(mci->errorMessage(), QStringLiteral("the sound server went away"));
    EXPECT_EQ(mci->mode(), PlayerMode::Stopped);
    EXPECT_EQ(thrown([&] { mci->command(PlayerCommand::Play); }),
              MediaPlayerHost::ErrorNoSoundServer);
    // The refused Play replaces the message left by the lost play, so errorMessage() tells of the
    // latest failure.
    EXPECT_EQ(mci->errorMessage(), QStringLiteral("no sound server could be reached (simulated)"));
}

} // namespace
