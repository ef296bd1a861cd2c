// The wave input on the PulseAudio driver, against the server test.sh runs: the default source
// there is the monitor of a null sink, into which these tests play a tone.
#include "platform/wavein/wave_in.h"
#include "platform/wavein/wave_in_driver.h"
#include "tests/support/wave_in_collector.h"

#include "tests/support/sound_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace wavein;

constexpr double ToneHz = 440;

class PulseWaveInTest : public ::testing::Test
{
protected:
    void SetUp() override { setActiveDriver(nullptr); }

    void TearDown() override
    {
        if (device) {
            reset(device);
            close(device);
        }
        // The completions refer to the buffers, which go with the fixture.
        QCoreApplication::sendPostedEvents(&collector);
    }

    // Starts the tone, and gives it a moment to reach the source before a recording starts.
    void playTone()
    {
        tone = std::make_unique<TonePlayer>(ToneHz, 30);
        ASSERT_TRUE(tone->started()) << tone->error().toStdString();
        processEventsFor(200ms);
    }

    Buffer *queueBuffer(int size)
    {
        buffers.push_back(std::make_unique<OwnedBuffer>(size));
        Buffer *b = &buffers.back()->buffer;
        EXPECT_EQ(prepareBuffer(device, b), Ok);
        EXPECT_EQ(addBuffer(device, b), Ok);
        return b;
    }

    bool waitForCompletions(std::size_t count)
    {
        return processEventsUntil([&] { return collector.completions.size() >= count; }, 10s);
    }

    std::vector<std::unique_ptr<OwnedBuffer>> buffers;
    WaveInCollector collector;
    Handle device = nullptr;
    std::unique_ptr<TonePlayer> tone;
};

TEST_F(PulseWaveInTest, OpenFailsAtOnceWhenNoServerAnswers)
{
    // No server is needed: the address names a socket that does not exist. libpulse reads
    // PULSE_SERVER when the stream connects, so setting it here is enough.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnv server("PULSE_SERVER", "unix:" + QFile::encodeName(dir.path()) + "/no-server");

    EXPECT_EQ(open(&device, pcmFormat(44100, 16, 2), &collector), NoDevice);
    EXPECT_EQ(device, nullptr);
}

TEST_F(PulseWaveInTest, OpenGivesUpOnAServerThatNeverAnswers)
{
    // A socket that takes the connection and never says a word: a hung server.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(dir.filePath(QStringLiteral("silent"))));
    ScopedEnv server("PULSE_SERVER", "unix:" + QFile::encodeName(silent.fullServerName()));

    Watchdog watchdog(30s, "opening against a silent server");
    EXPECT_EQ(open(&device, pcmFormat(44100, 16, 2), &collector), NoDevice);
    EXPECT_EQ(device, nullptr);
}

TEST_F(PulseWaveInTest, FillsBuffersInQueueOrderWithFullCounts)
{
    REQUIRE_SOUND_SERVER();
    playTone();
    const Format format = pcmFormat(44100, 16, 2);
    ASSERT_EQ(open(&device, format, &collector), Ok);
    // A tenth of a second each, and lengths that differ, so a buffer completed out of turn or
    // with another's count shows.
    std::vector<Buffer *> queued;
    for (int i = 0; i < 4; ++i)
        queued.push_back(queueBuffer(int((format.samplesPerSec / 10 + i) * format.blockAlign)));
    ASSERT_EQ(start(device), Ok);

    ASSERT_TRUE(waitForCompletions(queued.size()))
        << collector.completions.size() << " of " << queued.size() << " buffers completed";
    ASSERT_EQ(collector.completions.size(), queued.size());
    std::vector<double> samples;
    for (std::size_t i = 0; i < queued.size(); ++i) {
        const WaveInCollector::Completion &c = collector.completions[i];
        SCOPED_TRACE(testing::Message() << "completion " << i);
        EXPECT_EQ(c.device, device);
        EXPECT_EQ(c.buffer, queued[i]);
        EXPECT_EQ(c.bytes, std::uint32_t(queued[i]->length));
        EXPECT_TRUE(c.flags & Done);
        EXPECT_FALSE(c.flags & Queued);
        EXPECT_EQ(c.thread, QCoreApplication::instance()->thread());
        const std::vector<double> part = firstChannelOfPcm(c.buffer->data, c.bytes, 16, 2);
        samples.insert(samples.end(), part.begin(), part.end());
    }
    // One buffer follows the other without a gap, so together they hold the tone unbroken.
    EXPECT_NEAR(toneFrequency(samples, format.samplesPerSec), ToneHz, ToneHz / 100);

    EXPECT_EQ(reset(device), Ok);
    EXPECT_EQ(close(device), Ok);
    device = nullptr;
}

TEST_F(PulseWaveInTest, ResetCompletesTheBufferBeingFilledWithWhatItHolds)
{
    REQUIRE_SOUND_SERVER();
    playTone();
    const Format format = pcmFormat(22050, 16, 1);
    ASSERT_EQ(open(&device, format, &collector), Ok);
    // The first buffer's length is no whole number of the driver's reads, so the read that
    // completes it already puts audio into the second; the second is far too long to fill.
    Buffer *first = queueBuffer(int((format.samplesPerSec / 4 + 7) * format.blockAlign));
    Buffer *second = queueBuffer(int(format.avgBytesPerSec * 20));
    Buffer *third = queueBuffer(int(format.avgBytesPerSec * 20));
    ASSERT_EQ(start(device), Ok);
    ASSERT_TRUE(waitForCompletions(1));
    processEventsFor(200ms);
    ASSERT_EQ(collector.completions.size(), 1u);

    ASSERT_EQ(reset(device), Ok);
    ASSERT_TRUE(waitForCompletions(3));
    ASSERT_EQ(collector.completions.size(), 3u);
    const auto &c = collector.completions;
    EXPECT_EQ(c[0].buffer, first);
    EXPECT_EQ(c[0].bytes, std::uint32_t(first->length));
    EXPECT_EQ(c[1].buffer, second);
    EXPECT_GT(c[1].bytes, 0u);
    EXPECT_LT(c[1].bytes, std::uint32_t(second->length));
    EXPECT_EQ(c[1].bytes % format.blockAlign, 0u) << "a partial frame";
    EXPECT_EQ(c[2].buffer, third);
    EXPECT_EQ(c[2].bytes, 0u);
    for (const WaveInCollector::Completion &each : c) {
        EXPECT_EQ(each.device, device);
        EXPECT_TRUE(each.flags & Done);
        EXPECT_FALSE(each.flags & Queued);
    }
    EXPECT_EQ(close(device), Ok);
    device = nullptr;
}

TEST_F(PulseWaveInTest, CloseFailsWhileBuffersAreQueued)
{
    REQUIRE_SOUND_SERVER();
    ASSERT_EQ(open(&device, pcmFormat(8000, 8, 1), &collector), Ok);
    Buffer *b = queueBuffer(8000 * 20);
    EXPECT_EQ(close(device), StillQueued);
    ASSERT_EQ(start(device), Ok);
    processEventsFor(100ms);
    EXPECT_EQ(close(device), StillQueued);
    EXPECT_EQ(unprepareBuffer(device, b), StillQueued);

    // The handle stayed valid: reset hands the buffer back, and then close succeeds.
    ASSERT_EQ(reset(device), Ok);
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_EQ(collector.completions[0].buffer, b);
    EXPECT_EQ(unprepareBuffer(device, b), Ok);
    EXPECT_EQ(close(device), Ok);
    device = nullptr;
}

TEST_F(PulseWaveInTest, CountsDroppedFramesOnceNoBufferCameForLongerThanItHolds)
{
    REQUIRE_SOUND_SERVER();
    const Format format = pcmFormat(11025, 16, 2);
    ASSERT_EQ(open(&device, format, &collector), Ok);
    ASSERT_EQ(start(device), Ok);
    processEventsFor(std::chrono::milliseconds(CarryOverMs / 2));
    EXPECT_EQ(droppedFrames(device), 0u) << "input is held for a buffer queued late";
    EXPECT_TRUE(processEventsUntil([&] { return droppedFrames(device) > 0; }, 10s))
        << "no frames dropped while recording with no buffer";

    // The device kept recording: a buffer queued now is filled.
    Buffer *b = queueBuffer(int(format.samplesPerSec / 10 * format.blockAlign));
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_EQ(collector.completions[0].buffer, b);
    EXPECT_EQ(collector.completions[0].bytes, std::uint32_t(b->length));

    // Reset stops the device; the count stays until it is closed.
    ASSERT_EQ(reset(device), Ok);
    EXPECT_GT(droppedFrames(device), 0u);
    EXPECT_EQ(close(device), Ok);
    device = nullptr;
    EXPECT_EQ(droppedFrames(device), 0u);
}

} // namespace
