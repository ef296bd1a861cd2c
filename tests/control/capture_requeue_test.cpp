// Replacement buffers that could not be queued are tried again, so a recording left without any
// buffer at the device takes up capture again instead of losing the rest of the call.
#include "tests/control/control_fixture.h"

#include "interface/tapevine_dispatch.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/control/kept_up_capture.h"
#include "tests/control/recording_format.h"
#include "tests/control/wave_file_check.h"
#include "tests/support/log_capture.h"
#include "tests/support/sound_server.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using wavein::Operation;

// 8000 Hz 16-bit mono with 800-byte (400-frame, 50 ms) buffers.
constexpr int Rate = 8000;
constexpr int BufferBytes = 800;
constexpr std::size_t BufferFrames = 400;
// The device holds this much input while no buffer is queued.
constexpr std::size_t HeldFrames = Rate * wavein::CarryOverMs / 1000;
// Far beyond the engine's interval: only a retry that never comes runs into it.
constexpr std::chrono::milliseconds Deadline{5000};

class CaptureRequeueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wavein::setActiveDriver(&sim);
        auto &p = created.ctrl->properties();
        p.FileName = dir.filePath(QStringLiteral("NEW » 961231235959 .wav"));
        setPcmFormat(p, Rate, 16, 1, BufferBytes);
    }
    void TearDown() override { wavein::setActiveDriver(nullptr); }

    CTapevineCtrl &ctrl() { return *created.ctrl; }
    void handlePosted() { QCoreApplication::sendPostedEvents(ctrl().window()); }
    // The device captures `frames` frames while the window keeps up with it.
    void record(std::size_t frames) { captureKeptUp(sim, ctrl(), frames); }
    // Records until every buffer at the device has been completed with no replacement queued.
    void recordUntilNoBufferIsQueued()
    {
        record(BufferFrames * 2);
        ASSERT_EQ(sim.room(), 0u) << "a buffer is still queued";
    }
    // The file is complete and holds `frames` frames of the signal without a gap.
    void expectWholeSignal(std::size_t frames)
    {
        const QByteArray b = fileBytes(ctrl().properties().FileName);
        const std::size_t bytes = frames * 2;
        ASSERT_EQ(b.size(), qsizetype(44 + bytes));
        EXPECT_EQ(word32(b, 40), bytes);
        EXPECT_TRUE(b.mid(44) == signalBytes(0, bytes)) << "samples lost or out of order";
        const SoundFile v = readSoundFile(ctrl().properties().FileName);
        ASSERT_TRUE(v.opened) << v.error.toStdString();
        EXPECT_EQ(v.frames, std::int64_t(frames));
    }

    QTemporaryDir dir;
    wavein::SimulatedDriver sim;
    CreatedControl created;
    LogCapture log{"tapevine.capture"};
};

// BufferSize 0 put mid-call makes two replacements fail, so no buffer is left at the device;
// BufferSize put back queues buffers again at once, and they take what the device held
// meanwhile. What came while it held as much as it can is dropped, counted and told at Stop.
TEST_F(CaptureRequeueTest, PuttingBufferSizeQueuesBuffersAgain)
{
    struct Case
    {
        const char *what;
        std::size_t framesWithoutBuffer;
        std::size_t dropped;
    };
    const Case cases[] = {
        {"a gap the device holds", Rate / 2, 0},
        {"a gap longer than the device holds", HeldFrames + 1234, 1234},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        ctrl().properties().FileName = dir.filePath(QString::fromLatin1(c.what) + ".wav");
        ctrl().properties().BufferSize = BufferBytes;
        ASSERT_EQ(ctrl().RecordStart(), -1);
        record(Rate / 2);
        created.client->put(DTapevine::BufferSize, Variant::fromI4(0));
        recordUntilNoBufferIsQueued();
        EXPECT_EQ(log.lines(), QStringList(2, QStringLiteral("Error preparing header\n")));
        sim.step(c.framesWithoutBuffer);

        created.client->put(DTapevine::BufferSize, Variant::fromI4(BufferBytes));
        for (std::size_t pass = 0; pass <= HeldFrames / BufferFrames; ++pass)
            handlePosted();
        // To 3.3 s in all.
        const std::size_t total = Rate * 33 / 10;
        record(total - Rate / 2 - BufferFrames * 2 - c.framesWithoutBuffer);
        EXPECT_TRUE(ctrl().recording());
        ASSERT_EQ(ctrl().RecordStop(), -1);

        const std::size_t kept = total - c.dropped;
        if (c.dropped == 0) {
            expectWholeSignal(kept);
            EXPECT_EQ(log.lines().size(), 2);
        } else {
            EXPECT_EQ(word32(fileBytes(ctrl().properties().FileName), 40), kept * 2);
            EXPECT_EQ(log.lines().value(2),
                      QStringLiteral("The input device dropped %1 frames while no buffer was "
                                     "free: the recording has gaps.")
                          .arg(c.dropped));
        }
        handlePosted();
    }
}

// Replacements the device refused for a while are queued again on the engine's own, without a
// completion or a put to set it off, once the device takes them again.
TEST_F(CaptureRequeueTest, TheEngineTriesAgainOnItsOwn)
{
    for (Operation op : {Operation::Prepare, Operation::Add}) {
        SCOPED_TRACE(op == Operation::Prepare ? "prepare" : "add");
        ctrl().properties().FileName =
            dir.filePath(op == Operation::Prepare ? "prepare.wav" : "add.wav");
        ASSERT_EQ(ctrl().RecordStart(), -1);
        record(BufferFrames * 3);
        sim.failAlways(op);
        recordUntilNoBufferIsQueued();
        sim.step(Rate / 4);
        sim.clearFailures();

        EXPECT_TRUE(processEventsUntil([&] { return sim.room() > 0; }, Deadline))
            << "no buffer queued again";
        record(BufferFrames * 3 + 21);
        ASSERT_EQ(ctrl().RecordStop(), -1);
        expectWholeSignal(BufferFrames * 8 + Rate / 4 + 21);
        handlePosted();
    }
}

} // namespace
