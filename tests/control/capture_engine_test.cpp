// The capture engine on its own, with the simulated device: no control, no automation.
#include "control/capture_engine.h"

#include "platform/ole/automation_error.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/control/recording_format.h"
#include "tests/control/wave_file_check.h"
#include "tests/support/sound_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// 8000 Hz, 16-bit mono: two bytes a frame.
constexpr std::int32_t BufferBytes = 400;
constexpr std::size_t BufferFrames = 200;

class CaptureEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wavein::setActiveDriver(&sim);
        p.FileName = dir.filePath(QStringLiteral("call.wav"));
        setPcmFormat(p, 8000, 16, 1, BufferBytes);
        engine = std::make_unique<CaptureEngine>(p);
    }
    void TearDown() override
    {
        engine.reset();
        wavein::setActiveDriver(nullptr);
    }

    void handlePosted() { QCoreApplication::sendPostedEvents(engine->window()); }
    // The device captures `frames` frames, and the window then handles what it posted.
    void capture(std::size_t frames)
    {
        sim.step(frames);
        handlePosted();
    }

    // The file is complete and holds exactly the first `bytes` bytes of the signal, as this
    // code and an independent reader see it.
    void expectFileOfSignal(std::size_t bytes)
    {
        const QByteArray b = fileBytes(p.FileName);
        ASSERT_EQ(b.size(), qsizetype(44 + bytes + (bytes & 1)));
        EXPECT_EQ(word32(b, 4), 36 + bytes + (bytes & 1));
        EXPECT_EQ(b.mid(20, 16), pcmFormatRecord(std::uint16_t(p.BlockAlign)));
        EXPECT_EQ(word32(b, 40), bytes);
        EXPECT_TRUE(b.mid(44, qsizetype(bytes)) == signalBytes(0, bytes))
            << "samples lost, repeated or out of order";
        const SoundFile v = readSoundFile(p.FileName);
        ASSERT_TRUE(v.opened) << v.error.toStdString();
        EXPECT_EQ(v.frames, std::int64_t(bytes / std::size_t(p.BlockAlign)));
        EXPECT_EQ(v.sampleRate, p.SamplesPerSec);
    }

    static std::uint32_t controlErrorOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const AutomationError &e) {
            return std::uint32_t(e.code());
        }
        return 0;
    }

    QTemporaryDir dir;
    wavein::SimulatedDriver sim;
    TapevineProperties p;
    std::unique_ptr<CaptureEngine> engine;
};

TEST_F(CaptureEngineTest, StartOpensTheDeviceAndCreatesTheFileBeforeAnyBufferIsDone)
{
    ASSERT_EQ(engine->RecordStart(), -1);
    EXPECT_TRUE(engine->recording());
    EXPECT_EQ(sim.openSourceCount(), 1);
    // Both buffers wait at the device: it can take two of them before anything is handled.
    EXPECT_EQ(sim.room(), std::size_t(BufferBytes));
    const QByteArray b = fileBytes(p.FileName);
    ASSERT_EQ(b.size(), 44);
    EXPECT_EQ(b.left(4), "RIFF");
    EXPECT_EQ(word32(b, 4), 0u);
    EXPECT_EQ(b.mid(20, 16), pcmFormatRecord(2));
    EXPECT_EQ(word32(b, 40), 0u);
}

// Each buffer goes to the file as it is done, in the order the device filled them, and a new
// BufferSize applies to the buffers queued after it.
TEST_F(CaptureEngineTest, BuffersReachTheFileInTheOrderTheyWereFilled)
{
    ASSERT_EQ(engine->RecordStart(), -1);
    std::size_t written = 0;
    for (int i = 0; i < 3; ++i) {
        capture(BufferFrames);
        written += BufferBytes;
        const QByteArray b = fileBytes(p.FileName);
        ASSERT_EQ(b.size(), qsizetype(44 + written));
        EXPECT_EQ(word32(b, 40), written) << "the sizes follow every buffer";
    }
    p.BufferSize = 100;
    // The two queued buffers keep their size; the one queued for the first of them is new.
    capture(2 * BufferFrames);
    written += 2 * BufferBytes;
    EXPECT_EQ(fileBytes(p.FileName).size(), qsizetype(44 + written));
    EXPECT_EQ(sim.room(), 100u);
    capture(50);
    written += 100;
    EXPECT_EQ(fileBytes(p.FileName).size(), qsizetype(44 + written));
    ASSERT_EQ(engine->RecordStop(), -1);
    EXPECT_FALSE(engine->recording());
    EXPECT_EQ(sim.openSourceCount(), 0);
    expectFileOfSignal(written);
}

// Stop writes what the buffers hold, whether their completions were handled or are still
// waiting to be.
TEST_F(CaptureEngineTest, StopWritesThePartFilledSoFar)
{
    struct Case
    {
        const char *what;
        std::size_t framesHandled; // captured, and the completions handled
        std::size_t framesWaiting; // captured after, completions not handled before the stop
    } const cases[] = {
        {"nothing done yet", 0, 37},
        {"within the first buffer, nothing handled", 0, BufferFrames - 1},
        {"one buffer done and waiting, the next part filled", 0, BufferFrames + 11},
        {"buffers handled, the next part filled", 3 * BufferFrames, 73},
        {"no input since the last buffer", 2 * BufferFrames, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(p.FileName);
        ASSERT_EQ(engine->RecordStart(), -1);
        capture(c.framesHandled);
        sim.step(c.framesWaiting);
        ASSERT_EQ(engine->RecordStop(), -1);
        expectFileOfSignal((c.framesHandled + c.framesWaiting) * 2);
        // The completions posted by the stop only release their buffers.
        handlePosted();
        expectFileOfSignal((c.framesHandled + c.framesWaiting) * 2);
    }
}

// A write the file refuses loses those samples only: the recording goes on, the file keeps
// every whole buffer that fitted and is completed at the stop.
TEST_F(CaptureEngineTest, AFailingWriteKeepsTheRecordingAndTheFileWhole)
{
    engine->waveFile().setSizeLimit(44 + 3 * BufferBytes + 10);
    ASSERT_EQ(engine->RecordStart(), -1);
    capture(3 * BufferFrames);
    EXPECT_FALSE(engine->DiskFull());
    capture(2 * BufferFrames);
    EXPECT_TRUE(engine->DiskFull());
    EXPECT_TRUE(engine->recording());
    EXPECT_EQ(sim.room(), std::size_t(BufferBytes)) << "buffers are still queued";
    ASSERT_EQ(engine->RecordStop(), -1);
    expectFileOfSignal(3 * BufferBytes);
}

// A format the device cannot record is refused at the device: nothing is opened, queued or
// created, and the engine records again as soon as the format is one it can.
TEST_F(CaptureEngineTest, AFormatTheDeviceRefusesStartsNothing)
{
    struct Case
    {
        const char *what;
        std::int16_t format, channels, bits, blockAlign;
        std::int32_t rate, bytesPerSec;
    } const cases[] = {
        {"not PCM", 2, 1, 16, 2, 8000, 16000},
        {"12-bit samples", 1, 1, 12, 2, 8000, 16000},
        {"no channels", 1, 0, 16, 0, 8000, 0},
        {"frames of the wrong size", 1, 2, 16, 2, 8000, 16000},
        {"bytes a second that disagree", 1, 1, 16, 2, 8000, 8000},
        {"a rate beyond the device", 1, 1, 16, 2, 400000, 800000},
    };
    const TapevineProperties good = p;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p.Format = c.format;
        p.Channels = c.channels;
        p.BitsPerSample = c.bits;
        p.BlockAlign = c.blockAlign;
        p.SamplesPerSec = c.rate;
        p.AvgBytesPerSec = c.bytesPerSec;
        EXPECT_EQ(controlErrorOf([&] { engine->RecordStart(); }), 0x800A03E9u);
        EXPECT_FALSE(engine->recording());
        EXPECT_EQ(sim.openSourceCount(), 0);
        EXPECT_FALSE(QFile::exists(p.FileName));
    }
    p = good;
    ASSERT_EQ(engine->RecordStart(), -1);
    capture(BufferFrames + 5);
    ASSERT_EQ(engine->RecordStop(), -1);
    expectFileOfSignal((BufferFrames + 5) * 2);
}

TEST_F(CaptureEngineTest, AnEngineDestroyedWhileRecordingCompletesItsFile)
{
    ASSERT_EQ(engine->RecordStart(), -1);
    capture(BufferFrames * 2 + 9);
    engine.reset();
    EXPECT_EQ(sim.openSourceCount(), 0);
    expectFileOfSignal((BufferFrames * 2 + 9) * 2);
}

} // namespace
