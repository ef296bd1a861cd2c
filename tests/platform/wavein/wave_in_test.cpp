#include "platform/wavein/simulated_wave_in.h"
#include "platform/wavein/wave_in.h"
#include "tests/support/wave_in_collector.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace wavein;

struct OwnedBuffer
{
    explicit OwnedBuffer(int size) : bytes(std::size_t(size > 0 ? size : 1))
    {
        buffer.data = bytes.data();
        buffer.length = size;
    }
    std::vector<char> bytes;
    Buffer buffer;
};

class WaveInTest : public ::testing::Test
{
protected:
    void SetUp() override { setActiveDriver(&sim); }
    void TearDown() override
    {
        if (device) {
            reset(device);
            close(device);
        }
        QCoreApplication::sendPostedEvents(&collector);
        setActiveDriver(nullptr);
    }

    void openAndQueue(std::vector<std::unique_ptr<OwnedBuffer>> &buffers, int count, int size)
    {
        ASSERT_EQ(open(&device, pcmFormat(8000, 16, 2), &collector), Ok);
        for (int i = 0; i < count; ++i) {
            buffers.push_back(std::make_unique<OwnedBuffer>(size));
            ASSERT_EQ(prepareBuffer(device, &buffers.back()->buffer), Ok);
            ASSERT_EQ(addBuffer(device, &buffers.back()->buffer), Ok);
        }
    }

    void handlePosted() { QCoreApplication::sendPostedEvents(&collector); }

    SimulatedDriver sim;
    WaveInCollector collector;
    Handle device = nullptr;
};

TEST_F(WaveInTest, BuffersFillAndCompleteInQueueOrder)
{
    std::vector<std::unique_ptr<OwnedBuffer>> b;
    openAndQueue(b, 3, 400); // 100 frames each
    sim.step(50);
    handlePosted();
    EXPECT_TRUE(collector.completions.empty()) << "nothing is delivered before start";

    ASSERT_EQ(start(device), Ok);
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
    EXPECT_EQ(close(device), InvalidHandle);
    device = nullptr;
}

TEST_F(WaveInTest, ResetCompletesUnfilledBuffersWithZeroAndStopsInput)
{
    std::vector<std::unique_ptr<OwnedBuffer>> b;
    openAndQueue(b, 2, 400);
    ASSERT_EQ(start(device), Ok);
    ASSERT_EQ(reset(device), Ok);
    sim.step(500);
    handlePosted();
    ASSERT_EQ(collector.completions.size(), 2u);
    EXPECT_EQ(collector.completions[0].bytes, 0u);
    EXPECT_EQ(collector.completions[1].bytes, 0u);
    EXPECT_EQ(droppedFrames(device), 0u) << "a reset device does not capture at all";
}

TEST_F(WaveInTest, InputWithNoQueuedBufferIsDroppedAndCounted)
{
    std::vector<std::unique_ptr<OwnedBuffer>> b;
    openAndQueue(b, 1, 400);
    ASSERT_EQ(start(device), Ok);
    sim.step(130);
    EXPECT_EQ(droppedFrames(device), 30u);
    auto late = std::make_unique<OwnedBuffer>(400);
    ASSERT_EQ(prepareBuffer(device, &late->buffer), Ok);
    ASSERT_EQ(addBuffer(device, &late->buffer), Ok);
    sim.step(10);
    EXPECT_EQ(droppedFrames(device), 30u);
    ASSERT_EQ(reset(device), Ok);
    handlePosted();
    ASSERT_EQ(collector.completions.size(), 2u);
    EXPECT_EQ(collector.completions[1].bytes, 40u);
    // The late buffer starts where the device resumed: 130 frames in.
    std::vector<char> expected(40);
    SimulatedDriver::fillSignal(expected.data(), 130 * 4, 40);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), late->bytes.begin()));
    b.push_back(std::move(late));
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
    EXPECT_EQ(unprepareBuffer(device, &good.buffer), Ok);
    EXPECT_EQ(addBuffer(device, &good.buffer), NotPrepared);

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
    Format adpcm = pcmFormat(8000, 16, 1);
    adpcm.formatTag = 2;
    Format bits24 = pcmFormat(8000, 24, 1);
    Format wrongAlign = pcmFormat(8000, 16, 2);
    wrongAlign.blockAlign = 2;
    Format wrongRate = pcmFormat(8000, 8, 1);
    wrongRate.avgBytesPerSec = 1234;
    Format noChannels = pcmFormat(8000, 8, 1);
    noChannels.channels = 0;
    for (const Format &f : {adpcm, bits24, wrongAlign, wrongRate, noChannels}) {
        Handle h = nullptr;
        EXPECT_EQ(open(&h, f, &collector), BadFormat);
        EXPECT_EQ(h, nullptr);
    }
    EXPECT_EQ(sim.openSourceCount(), 0);
}

TEST_F(WaveInTest, EverySimulatedOperationCanBeMadeToFail)
{
    Handle h = nullptr;
    sim.failNext(Operation::Open, NoDevice);
    EXPECT_EQ(open(&h, pcmFormat(8000, 8, 1), &collector), NoDevice);
    ASSERT_EQ(open(&device, pcmFormat(8000, 8, 1), &collector), Ok) << "failNext fails once";

    OwnedBuffer b(64);
    const std::pair<Operation, std::function<Result()>> calls[] = {
        {Operation::Prepare, [&] { return prepareBuffer(device, &b.buffer); }},
        {Operation::Add, [&] { return addBuffer(device, &b.buffer); }},
        {Operation::Start, [&] { return start(device); }},
        {Operation::Reset, [&] { return reset(device); }},
        {Operation::Unprepare, [&] { return unprepareBuffer(device, &b.buffer); }},
    };
    for (const auto &[op, call] : calls) {
        sim.failAlways(op, Failed);
        EXPECT_EQ(call(), Failed);
        EXPECT_EQ(call(), Failed) << "failAlways keeps failing";
        sim.clearFailures();
        EXPECT_EQ(call(), Ok);
    }
    handlePosted();
    sim.failNext(Operation::Close);
    EXPECT_EQ(close(device), Failed);
    EXPECT_EQ(close(device), Ok);
    device = nullptr;
}

} // namespace
