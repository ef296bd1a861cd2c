/*
 * Checks how recorded input travels through the queue of buffers, on a simulated driver that
 * delivers input when a test steps it. A step fills the queued buffers in order, and each full one
 * is posted to the collector, which sees it once the posted events are handled. Input that finds
 * no buffer is held up to a limit for the next one queued, and beyond that the newest is dropped
 * and counted. A reset hands back whatever is still queued, which has to happen before a close can
 * succeed. The last tests cover refused buffers, handles and formats, and failures injected into
 * the driver.
 */
#include "platform/wavein/simulated_wave_in.h"
#include "platform/wavein/wave_in.h"
#include "tests/platform/wavein/simulated_device_test.h"
#include "tests/support/wave_in_collector.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace wavein;

class WaveInTest : public SimulatedDeviceTest
{
protected:
    // Leaves the device open but not started. The buffers are held by pointer because the device
    // keeps their addresses while they are queued, and a growing vector would move them. Frames
    // are 4 bytes, so a size of 400 holds 100.
    void openAndQueue(std::vector<std::unique_ptr<OwnedBuffer>> &buffers, int count, int size)
    {
        ASSERT_EQ(open(&device, pcmFormat(8000, 16, 2), &collector), Ok);
        for (int i = 0; i < count; ++i) {
            buffers.push_back(std::make_unique<OwnedBuffer>(size));
            ASSERT_EQ(prepareBuffer(device, &buffers.back()->buffer), Ok);
            ASSERT_EQ(addBuffer(device, &buffers.back()->buffer), Ok);
        }
    }

    // Delivers the events waiting for the collector at once, without an event loop; until this
    // runs, its list of completions stays as it was.
    void handlePosted() { QCoreApplication::sendPostedEvents(&collector); }
};

TEST_F(WaveInTest, BuffersFillAndCompleteInQueueOrder)
{
    std::vector<std::unique_ptr<OwnedBuffer>> b;
    openAndQueue(b, 3, 400); // 100 frames each
    // These 50 frames must not use up any of the signal either: the first buffer is later compared
    // with it from byte 0.
    sim.step(50);
    handlePosted();
    EXPECT_TRUE(collector.completions.empty()) << "nothing is delivered before start";

    ASSERT_EQ(start(device), Ok);
    // 250 frames are 1000 bytes: two buffers of 400 fill, and the third keeps 200.
    sim.step(250);
    EXPECT_TRUE(collector.completions.empty()) << "completions are posted, not sent";
    handlePosted();
    ASSERT_EQ(collector.completions.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(collector.completions[i].buffer, &b[i]->buffer);
        EXPECT_EQ(collector.completions[i].bytes, 400u);
        EXPECT_EQ(collector.completions[i].device, device);
        EXPECT_EQ(collector.completions[i].thread, collector.thread());
        EXPECT_TRUE(b[i]->buffer.flags & Done);
        EXPECT_FALSE(b[i]->buffer.flags & Queued);
    }
    // The stream continues across buffers without a gap.
    std::vector<char> expected(800);
    SimulatedDriver::fillSignal(expected.data(), 0, 800);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 400, b[0]->bytes.begin()));
    EXPECT_TRUE(std::equal(expected.begin() + 400, expected.end(), b[1]->bytes.begin()));

    EXPECT_EQ(close(device), StillQueued) << "the third buffer is still queued";
    ASSERT_EQ(reset(device), Ok);
    handlePosted();
    ASSERT_EQ(collector.completions.size(), 3u);
    EXPECT_EQ(collector.completions[2].buffer, &b[2]->buffer);
    EXPECT_EQ(collector.completions[2].bytes, 200u) << "the partial count of the one being filled";
    EXPECT_EQ(close(device), Ok);
    // The variable still holds the closed handle, which has to be refused now; clearing it
    // afterwards keeps TearDown from using it again.
    EXPECT_EQ(close(device), InvalidHandle);
    device = nullptr;
}

TEST_F(WaveInTest, ResetCompletesUnfilledBuffersWithZeroAndStopsInput)
{
    std::vector<std::unique_ptr<OwnedBuffer>> b;
    openAndQueue(b, 2, 400);
    ASSERT_EQ(start(device), Ok);
    ASSERT_EQ(reset(device), Ok);
    // The reset took both buffers off the queue and stopped the device, so these frames are
    // neither recorded nor counted as dropped.
    sim.step(500);
    handlePosted();
    ASSERT_EQ(collector.completions.size(), 2u);
    EXPECT_EQ(collector.completions[0].bytes, 0u);
    EXPECT_EQ(collector.completions[1].bytes, 0u);
    EXPECT_EQ(droppedFrames(device), 0u) << "a reset device does not capture at all";
}

// The signal's bytes of frames [first, first + count) at 8000 Hz 16-bit stereo.
std::vector<char> signalFrames(std::uint64_t first, std::size_t count)
{
    std::vector<char> bytes(count * 4);
    // The offset is in bytes, so frame 100 starts at byte 400 of the signal.
    SimulatedDriver::fillSignal(bytes.data(), first * 4, bytes.size());
    return bytes;
}

std::vector<char> held(const OwnedBuffer &b, std::uint32_t bytes)
{
    // The count must not exceed the buffer's length. A vector comes back so that EXPECT_EQ can
    // compare it with signalFrames directly.
    return {b.bytes.begin(), b.bytes.begin() + bytes};
}

TEST_F(WaveInTest, InputWithNoQueuedBufferGoesIntoTheNextBufferQueued)
{
    std::vector<std::unique_ptr<OwnedBuffer>> b;
    openAndQueue(b, 1, 400); // 100 frames
    ASSERT_EQ(start(device), Ok);
    // The first 100 frames complete the only buffer, and the other 30, 120 bytes, are held.
    sim.step(130);
    EXPECT_EQ(droppedFrames(device), 0u);
    EXPECT_EQ(sim.room(), 0u);
    b.push_back(std::make_unique<OwnedBuffer>(400));
    ASSERT_EQ(prepareBuffer(device, &b[1]->buffer), Ok);
    ASSERT_EQ(addBuffer(device, &b[1]->buffer), Ok);
    EXPECT_EQ(sim.room(), 400u - 30 * 4) << "the held 30 frames went into it at once";
    sim.step(10);
    ASSERT_EQ(reset(device), Ok);
    handlePosted();
    ASSERT_EQ(collector.completions.size(), 2u);
    EXPECT_EQ(collector.completions[1].bytes, 40u * 4);
    // The late buffer starts where the first one ended: nothing lost, nothing out of order.
    EXPECT_EQ(held(*b[1], 160), signalFrames(100, 40));
    EXPECT_EQ(droppedFrames(device), 0u);
}

TEST_F(WaveInTest, HeldInputFillsBuffersAsTheyAreQueued)
{
    ASSERT_EQ(open(&device, pcmFormat(8000, 16, 2), &collector), Ok);
    ASSERT_EQ(start(device), Ok);
    // 1000 bytes are held before any buffer exists: the first two queued take 400 each and
    // complete, the third gets the last 200.
    sim.step(250);
    std::vector<std::unique_ptr<OwnedBuffer>> b;
    for (int i = 0; i < 3; ++i) {
        b.push_back(std::make_unique<OwnedBuffer>(400));
        ASSERT_EQ(prepareBuffer(device, &b[i]->buffer), Ok);
        ASSERT_EQ(addBuffer(device, &b[i]->buffer), Ok);
        handlePosted();
        // A buffer the held input fills is completed by the call that queued it.
        EXPECT_EQ(collector.completions.size(), std::size_t(i < 2 ? i + 1 : 2));
    }
    EXPECT_EQ(sim.room(), 200u);
    sim.step(60); // completes the third, and 10 frames are held again
    ASSERT_EQ(reset(device), Ok);
    handlePosted();
    ASSERT_EQ(collector.completions.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(collector.completions[i].buffer, &b[i]->buffer);
        EXPECT_EQ(collector.completions[i].bytes, 400u);
        EXPECT_EQ(held(*b[i], 400), signalFrames(std::uint64_t(i) * 100, 100)) << "buffer " << i;
    }
    EXPECT_EQ(droppedFrames(device), 10u) << "what is still held at a reset is lost";
}

TEST_F(WaveInTest, InputBeyondWhatIsHeldIsDroppedAndCounted)
{
    // The number of frames the device holds at 8000 Hz while no buffer is queued.
    constexpr std::size_t heldFrames = 8000 * CarryOverMs / 1000;
    ASSERT_EQ(open(&device, pcmFormat(8000, 16, 2), &collector), Ok);
    ASSERT_EQ(start(device), Ok);
    sim.step(heldFrames + 30);
    EXPECT_EQ(droppedFrames(device), 30u);
    // What is held is the oldest input: the newest was dropped.
    OwnedBuffer late(400);
    ASSERT_EQ(prepareBuffer(device, &late.buffer), Ok);
    // Takes the 100 oldest frames out of the hold, which makes the room the next five need.
    ASSERT_EQ(addBuffer(device, &late.buffer), Ok);
    handlePosted();
    ASSERT_EQ(collector.completions.size(), 1u);
    EXPECT_EQ(held(late, 400), signalFrames(0, 100));
    sim.step(5);
    EXPECT_EQ(droppedFrames(device), 30u) << "there was room again for five frames";
    ASSERT_EQ(reset(device), Ok);
    // The 30 dropped earlier, plus what the hold still contained: its full size less the 100
    // frames taken, plus the five added.
    EXPECT_EQ(droppedFrames(device), 30u + heldFrames + 5 - 100);
    handlePosted();
}

TEST_F(WaveInTest, RoomIsWhatTheBufferBeingFilledCanStillTake)
{
    std::vector<std::unique_ptr<OwnedBuffer>> b;
    openAndQueue(b, 2, 400);
    EXPECT_EQ(sim.room(), 400u);
    ASSERT_EQ(start(device), Ok);
    sim.step(30);
    EXPECT_EQ(sim.room(), 400u - 120);
    // 400 bytes arrive: 280 finish the first buffer and 120 go into the second, which leaves the
    // same room as before.
    sim.step(100);
    EXPECT_EQ(sim.room(), 400u - 120);
    ASSERT_EQ(reset(device), Ok);
    EXPECT_EQ(sim.room(), 0u);
    handlePosted();
}

TEST_F(WaveInTest, BufferRulesAndInvalidHandles)
{
    ASSERT_EQ(open(&device, pcmFormat(11025, 8, 1), &collector), Ok);
    OwnedBuffer empty(0), negative(-5), good(64), unprepared(64);
    EXPECT_NE(prepareBuffer(device, &empty.buffer), Ok);
    EXPECT_NE(prepareBuffer(device, &negative.buffer), Ok);
    EXPECT_NE(prepareBuffer(device, nullptr), Ok);
    EXPECT_EQ(addBuffer(device, &unprepared.buffer), NotPrepared);

    ASSERT_EQ(prepareBuffer(device, &good.buffer), Ok);
    ASSERT_EQ(addBuffer(device, &good.buffer), Ok);
    EXPECT_EQ(addBuffer(device, &good.buffer), StillQueued);
    EXPECT_EQ(unprepareBuffer(device, &good.buffer), StillQueued);
    ASSERT_EQ(reset(device), Ok);
    handlePosted();
    // Completion does not undo the preparation, so the buffer still has to be unprepared, and
    // after that it cannot be queued until it is prepared again.
    EXPECT_EQ(unprepareBuffer(device, &good.buffer), Ok);
    EXPECT_EQ(addBuffer(device, &good.buffer), NotPrepared);

    // A non-null address that open did not return: it has to be refused just as null is.
    Handle bogus = reinterpret_cast<Handle>(&good);
    for (Handle h : {Handle(nullptr), bogus}) {
        EXPECT_EQ(prepareBuffer(h, &good.buffer), InvalidHandle);
        EXPECT_EQ(addBuffer(h, &good.buffer), InvalidHandle);
        EXPECT_EQ(start(h), InvalidHandle);
        EXPECT_EQ(reset(h), InvalidHandle);
        EXPECT_EQ(close(h), InvalidHandle);
        EXPECT_EQ(droppedFrames(h), 0u);
    }
}

TEST_F(WaveInTest, FormatsTheDeviceCannotHonourAreRefused)
{
    // Each format starts out consistent and then breaks one rule, so a refusal can be traced to
    // that rule. For 16 bits and two channels, for example, blockAlign should be 4, not 2.
    Format adpcm = pcmFormat(8000, 16, 1);
    adpcm.formatTag = 2;
    Format bits24 = pcmFormat(8000, 24, 1);
    Format wrongAlign = pcmFormat(8000, 16, 2);
    wrongAlign.blockAlign = 2;
    Format wrongRate = pcmFormat(8000, 8, 1);
    wrongRate.avgBytesPerSec = 1234;
    Format noChannels = pcmFormat(8000, 8, 1);
    noChannels.channels = 0;
    // Beyond what the sound server records; the two-second hold for such a rate alone would
    // take gigabytes.
    const Format highestRate = pcmFormat(2147483647, 16, 2);
    const Format highestRateAllChannels = pcmFormat(2147483647, 16, 32);
    // One past each limit; the open at the end of the test shows that the limits themselves are
    // accepted.
    const Format aboveRate = pcmFormat(MaxSamplesPerSec + 1, 8, 1);
    const Format tooManyChannels = pcmFormat(8000, 16, MaxChannels + 1);
    for (const Format &f : {adpcm, bits24, wrongAlign, wrongRate, noChannels, highestRate,
                            highestRateAllChannels, aboveRate, tooManyChannels}) {
        Handle h = nullptr;
        EXPECT_EQ(open(&h, f, &collector), BadFormat);
        EXPECT_EQ(h, nullptr);
    }
    // The refusal comes before any source is opened, so there is nothing left to release.
    EXPECT_EQ(sim.openSourceCount(), 0);
    // The largest the server takes is recorded.
    ASSERT_EQ(open(&device, pcmFormat(MaxSamplesPerSec, 16, MaxChannels), &collector), Ok);
}

TEST_F(WaveInTest, EverySimulatedOperationCanBeMadeToFail)
{
    Handle h = nullptr;
    sim.failNext(Operation::Open, NoDevice);
    EXPECT_EQ(open(&h, pcmFormat(8000, 8, 1), &collector), NoDevice);
    ASSERT_EQ(open(&device, pcmFormat(8000, 8, 1), &collector), Ok) << "failNext fails once";

    OwnedBuffer b(64);
    // The order matters: each call, once it succeeds, leaves the device and buffer in the state
    // the next one needs, and Reset takes the buffer off the queue so that Unprepare can succeed.
    const std::pair<Operation, std::function<Result()>> calls[] = {
        {Operation::Prepare, [&] { return prepareBuffer(device, &b.buffer); }},
        {Operation::Add, [&] { return addBuffer(device, &b.buffer); }},
        {Operation::Start, [&] { return start(device); }},
        {Operation::Reset, [&] { return reset(device); }},
        {Operation::Unprepare, [&] { return unprepareBuffer(device, &b.buffer); }},
    };
    for (const auto &[op, call] : calls) {
        // An injected failure must leave the state untouched, or the third call, made after the
        // failures are cleared, would not return Ok.
        sim.failAlways(op, Failed);
        EXPECT_EQ(call(), Failed);
        EXPECT_EQ(call(), Failed) << "failAlways keeps failing";
        sim.clearFailures();
        EXPECT_EQ(call(), Ok);
    }
    // Handles the completion the reset posted while the local buffer it refers to still exists.
    handlePosted();
    // With no result given, the injected failure is Failed. The handle survives it, so the second
    // close works.
    sim.failNext(Operation::Close);
    EXPECT_EQ(close(device), Failed);
    EXPECT_EQ(close(device), Ok);
    device = nullptr;
}

} // namespace
