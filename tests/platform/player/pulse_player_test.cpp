// The media player on PulseAudio, against the server test.sh runs: its default sink is a null
// sink whose monitor is the default source, so what the player plays is what these tests record.
#include "platform/player/media_player.h"

#include "tests/platform/player/wave_files.h"
#include "tests/support/sound_server.h"

#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pulse/error.h>
#include <pulse/simple.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace player;

// These tests look for the pitch of a tone, not for exact samples as the simulated ones do,
// because the server may resample and mix what it is given.
constexpr double ToneHz = 440;
constexpr int CaptureRate = 44100;

// Records the default source, mono, from a thread of its own while it lives.
class Capture
{
public:
    // Throws nothing when the recording cannot start: m_stream stays null, error() says why, and
    // no thread is started. The thread comes last, when the stream it reads from exists.
    Capture()
    {
        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_S16LE;
        spec.rate = CaptureRate;
        spec.channels = 1;
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        // In bytes: 882 mono frames of 2 bytes, which is 20 ms. Small fragments keep the reading
        // thread from waiting long, so stop() returns soon. The fields set to -1 leave the choice
        // to the server.
        attr.fragsize = CaptureRate / 50 * 2;
        attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
        int error = 0;
        m_stream = pa_simple_new(nullptr, "Ondavox tests", PA_STREAM_RECORD, nullptr, "Capture",
                                 &spec, nullptr, &attr, &error);
        if (!m_stream) {
            m_error = QString::fromUtf8(pa_strerror(error));
            return;
        }
        m_thread = std::thread([this] { run(); });
    }

    // The thread must be joined before the stream is freed, since it may be inside a read on it.
    ~Capture()
    {
        stop();
        if (m_stream)
            pa_simple_free(m_stream);
    }

    bool started() const { return m_stream != nullptr; }
    const QString &error() const { return m_error; }

    // May be called again, as the destructor does after a test has: a joined thread is no longer
    // joinable, and the samples stay. The flag is looked at between reads, so the join waits for
    // the slice in progress.
    std::vector<double> stop()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        std::lock_guard lock(m_mutex);
        return m_samples;
    }

private:
    // Reads 20 ms at a time and blocks until the slice is full. The lock is taken after the read,
    // for the append alone. A read error ends the recording without a word, and the samples
    // gathered so far are kept.
    void run()
    {
        std::vector<std::int16_t> slice(CaptureRate / 50);
        int error = 0;
        while (!m_stopping) {
            if (pa_simple_read(m_stream, slice.data(), slice.size() * 2, &error) < 0)
                return;
            std::lock_guard lock(m_mutex);
            for (std::int16_t s : slice)
                m_samples.push_back(s / 32768.0);
        }
    }

    pa_simple *m_stream = nullptr;
    QString m_error;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::vector<double> m_samples;
    std::thread m_thread;
};

// Writes the same sine, at half of full scale, to all channels, interleaved frame by frame. The
// length is cut to whole frames: 1.5 seconds at 22050 Hz is 33075.
bool writeTone(const QString &path, int rate, int channels, double seconds)
{
    std::vector<double> samples;
    const auto frames = std::size_t(rate * seconds);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(0.5 * std::sin(2 * std::numbers::pi * ToneHz * double(i) / rate));
    return testwave::writeSamples(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels, samples);
}

// The fixture owns the backend and hands out a bare pointer to it, so TearDown() destroys the
// player and withdraws the pointer while the backend still lives. SetUp() makes no player: a test
// first settles the environment and then calls makePlayer().
class PulsePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void TearDown() override
    {
        player.reset();
        setActiveBackend(nullptr);
    }

    // A player on a backend of its own, so it connects to the server the environment names
    // now, whatever an earlier test connected to.
    void makePlayer()
    {
        backend = makePulseBackend();
        setActiveBackend(backend.get());
        player = std::make_unique<MediaPlayer>();
        QObject::connect(player.get(), &MediaPlayer::done,
                         [this](int code) { done.push_back(code); });
    }

    // count is the total since the test began and not the number of further ends, so a test
    // waiting for its second end passes 2.
    bool waitForDone(std::size_t count)
    {
        return processEventsUntil([&] { return done.size() >= count; }, 20s);
    }

    QTemporaryDir dir;
    std::unique_ptr<Backend> backend;
    std::unique_ptr<MediaPlayer> player;
    std::vector<int> done;
};

TEST_F(PulsePlayerTest, WithoutAServerAFileOpensButDoesNotPlay)
{
    Watchdog watchdog(60s, "playing without a server");
    // Set before makePlayer(), so that the backend finds this address, a socket path in the test's
    // own directory where nothing listens.
    ScopedEnv server("PULSE_SERVER", "unix:" + QFile::encodeName(dir.path()) + "/no-server");
    const QString path = dir.filePath(QStringLiteral("call.wav"));
    ASSERT_TRUE(writeTone(path, 8000, 1, 1));
    makePlayer();

    ASSERT_EQ(player->open(path), Ok) << player->errorString().toStdString();
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->lengthMs(), 1000);

    EXPECT_EQ(player->play(), NoServer);
    EXPECT_TRUE(player->errorString().contains(QStringLiteral("sound server")))
        << player->errorString().toStdString();
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->positionMs(), 0);
    // A second try fails alike: nothing was left half made.
    EXPECT_EQ(player->play(200), NoServer);
    EXPECT_EQ(player->mode(), Mode::Stopped);
    // Gives a wrongly queued report time to arrive; a play that failed in the call itself must not
    // report an end as well.
    processEventsFor(100ms);
    EXPECT_TRUE(done.empty());
}

TEST_F(PulsePlayerTest, APlayGivesUpOnAServerThatNeverAnswers)
{
    // A socket that takes the connection and never says a word: a hung server.
    QLocalServer silent;
    // Listening is enough: the system completes a connection to a listening socket although nobody
    // accepts it, so the player gets as far as waiting for an answer.
    ASSERT_TRUE(silent.listen(dir.filePath(QStringLiteral("silent"))));
    ScopedEnv server("PULSE_SERVER", "unix:" + QFile::encodeName(silent.fullServerName()));
    const QString path = dir.filePath(QStringLiteral("call.wav"));
    ASSERT_TRUE(writeTone(path, 8000, 1, 1));
    makePlayer();
    ASSERT_EQ(player->open(path), Ok) << player->errorString().toStdString();

    // Without a time limit of its own play() would block here for good. The message sets this case
    // apart from a server that is not there: it must say that the server did not answer.
    Watchdog watchdog(30s, "playing against a silent server");
    EXPECT_EQ(player->play(), NoServer);
    EXPECT_TRUE(player->errorString().contains(QStringLiteral("did not answer")))
        << player->errorString().toStdString();
    EXPECT_EQ(player->mode(), Mode::Stopped);
    processEventsFor(100ms);
    EXPECT_TRUE(done.empty());
}

// A desktop's mixer shows the playback under the program, and its policy takes it for a studio's
// work: what the server lists of the stream while it plays.
TEST_F(PulsePlayerTest, ThePlaybackStreamSaysWhoseItIsAndWhatItIsFor)
{
    REQUIRE_SOUND_SERVER();
    Watchdog watchdog(60s, "listing a playing stream");
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeTone(path, 44100, 2, 2));
    makePlayer();
    ASSERT_EQ(player->open(path), Ok) << player->errorString().toStdString();
    ASSERT_EQ(player->play(), Ok) << player->errorString().toStdString();

    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    ASSERT_TRUE(pactl.waitForFinished(10000));
    ASSERT_EQ(pactl.exitCode(), 0);
    QString listed;
    // pactl prints one block for each stream, headed by its number. Splitting at the heading keeps
    // the properties of one stream together, so the role and id checked below belong to the stream
    // found by its media name and not to a neighbour.
    for (const QString &stream :
         QString::fromUtf8(pactl.readAllStandardOutput()).split(QStringLiteral("Sink Input #")))
        if (stream.contains(QStringLiteral("media.name = \"Call playback\"")))
            listed = stream;
    ASSERT_FALSE(listed.isEmpty()) << "the playback stream is not listed";
    EXPECT_TRUE(listed.contains(QStringLiteral("media.role = \"production\"")))
        << listed.toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("application.id = \"ondavox\"")));
    EXPECT_TRUE(listed.contains(QStringLiteral("application.icon_name = \"ondavox\"")));
    player->stop();
}

TEST_F(PulsePlayerTest, ATonePlaysAtItsOwnRateWhileThePositionAdvancesToTheEnd)
{
    REQUIRE_SOUND_SERVER();
    Watchdog watchdog(60s, "playing a tone");
    // A rate and channel count the server's sink does not have, so the server converts.
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeTone(path, 22050, 1, 1.5));
    makePlayer();
    ASSERT_EQ(player->open(path), Ok) << player->errorString().toStdString();
    ASSERT_EQ(player->lengthMs(), 1500);

    std::vector<std::int64_t> positions;
    ASSERT_EQ(player->setStatusInterval(50), Ok);
    QObject::connect(player.get(), &MediaPlayer::statusTick, [&] {
        // Ticks also come while the file is stopped, before the play and after its end; those
        // positions say nothing about progress and are left out.
        if (player->mode() == Mode::Playing)
            positions.push_back(player->positionMs());
    });

    Capture capture;
    ASSERT_TRUE(capture.started()) << capture.error().toStdString();
    // Recording begins before the play and goes on for 200 ms after it, so that neither the start
    // nor the tail of the tone is missed.
    processEventsFor(200ms);
    ASSERT_EQ(player->play(), Ok) << player->errorString().toStdString();
    EXPECT_EQ(player->mode(), Mode::Playing);
    ASSERT_TRUE(waitForDone(1)) << "no end of play reported";
    processEventsFor(200ms);
    const std::vector<double> recorded = capture.stop();

    EXPECT_EQ(done, std::vector<int>{DoneCompleted});
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->positionMs(), 1500);

    // The times here are real, so the checks are about order and bounds. At 50 ms a tick, 1.5
    // seconds give room for about 30 positions, of which 3 are asked for.
    ASSERT_GE(positions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << "the position went back";
    EXPECT_LT(positions.front(), positions.back()) << "the position did not advance";
    EXPECT_LE(positions.back(), 1500);
    EXPECT_TRUE(std::any_of(positions.begin(), positions.end(),
                            [](std::int64_t p) { return p > 0 && p < 1500; }));

    // Allows 4.4 Hz either way. A stream played at the wrong rate would be far outside: 22050 Hz
    // sound taken for 44100 Hz comes out at 880.
    EXPECT_NEAR(toneFrequency(recorded, CaptureRate), ToneHz, ToneHz / 100);
}

TEST_F(PulsePlayerTest, StopKeepsTheHeardPositionAndPlayGoesOnFromThere)
{
    REQUIRE_SOUND_SERVER();
    Watchdog watchdog(60s, "stopping and playing on");
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeTone(path, 44100, 2, 2));
    makePlayer();
    ASSERT_EQ(player->open(path), Ok) << player->errorString().toStdString();

    ASSERT_EQ(player->play(), Ok) << player->errorString().toStdString();
    // Waits for the position and not for a fixed time, since a real server takes a while before
    // the first sound is heard.
    ASSERT_TRUE(processEventsUntil([&] { return player->positionMs() >= 300; }, 10s));
    ASSERT_EQ(player->stop(), Ok);
    const std::int64_t stoppedAt = player->positionMs();
    EXPECT_GE(stoppedAt, 300);
    EXPECT_LT(stoppedAt, 2000);
    EXPECT_EQ(player->mode(), Mode::Stopped);
    // Real time passes with the file stopped; the position must not follow it, and no second end
    // may be reported.
    processEventsFor(300ms);
    EXPECT_EQ(player->positionMs(), stoppedAt);
    EXPECT_EQ(done, std::vector<int>{DoneAborted});

    ASSERT_EQ(player->play(), Ok);
    // At least, not equal, as sound may already be running when the position is read.
    EXPECT_GE(player->positionMs(), stoppedAt);
    ASSERT_TRUE(waitForDone(2));
    EXPECT_EQ(done, (std::vector<int>{DoneAborted, DoneCompleted}));
    EXPECT_EQ(player->positionMs(), 2000);
}

// The file is 5 seconds long and the range 300 ms, so an end point that was ignored would show in
// the final position, which must be exactly 1300 even on a real output.
TEST_F(PulsePlayerTest, APlayOfARangeEndsAtItsEndPoint)
{
    REQUIRE_SOUND_SERVER();
    Watchdog watchdog(60s, "playing a range");
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeTone(path, 8000, 1, 5));
    makePlayer();
    ASSERT_EQ(player->open(path), Ok) << player->errorString().toStdString();
    ASSERT_EQ(player->play(1000, 1300), Ok) << player->errorString().toStdString();
    ASSERT_TRUE(waitForDone(1));
    EXPECT_EQ(done, std::vector<int>{DoneCompleted});
    EXPECT_EQ(player->positionMs(), 1300);
    EXPECT_EQ(player->mode(), Mode::Stopped);
}

TEST_F(PulsePlayerTest, AServerThatDiesEndsThePlayAndTheNextPlayFails)
{
    Watchdog watchdog(90s, "a server dying during a play");
    // A server of the test's own, because it is killed below and the other tests need the shared
    // one.
    PrivateSoundServer server;
    if (!server.running())
        GTEST_SKIP() << "cannot start a second PulseAudio server: " << server.error().toStdString();
    ScopedEnv address("PULSE_SERVER", server.address().toUtf8());
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    // 30 seconds, so that the play cannot reach its own end before the server is killed and be
    // reported as completed.
    ASSERT_TRUE(writeTone(path, 8000, 1, 30));
    makePlayer();
    ASSERT_EQ(player->open(path), Ok) << player->errorString().toStdString();
    ASSERT_EQ(player->play(), Ok) << player->errorString().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return player->positionMs() >= 200; }, 10s));

    server.kill();
    ASSERT_TRUE(waitForDone(1)) << "the end of the play was not reported";
    EXPECT_EQ(done, std::vector<int>{DoneFailed});
    EXPECT_EQ(player->errorString(), QStringLiteral("the sound server went away"));
    EXPECT_EQ(player->mode(), Mode::Stopped);
    // Where the play was cut off depends on timing, so it is bounded and then remembered: the
    // failed play that follows must leave it as it is.
    const std::int64_t position = player->positionMs();
    EXPECT_GE(position, 200);
    EXPECT_LT(position, 30000);

    // PULSE_SERVER still names the killed server, so the new attempt finds nobody. The file stays
    // open through both failures, until close().
    EXPECT_EQ(player->play(), NoServer);
    EXPECT_EQ(player->mode(), Mode::Stopped);
    EXPECT_EQ(player->positionMs(), position);
    player->close();
    EXPECT_EQ(player->mode(), Mode::NotOpen);
}

} // namespace
