// What the caller learns of the buffer being filled before its completion: how many bytes are in
// it so far, which it may then read while the device goes on filling the rest.
#include "platform/wavein/simulated_wave_in.h"
#include "platform/wavein/wave_in.h"
#include "tests/platform/wavein/simulated_device_test.h"
#include "tests/support/wave_in_collector.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace wavein;

class BytesSoFarTest : public SimulatedDeviceTest
{
protected:
    // 8000 Hz 16-bit stereo; buffers of `size` bytes queued before the start.
    void openAndQueue(int count, int size)
    {
        ASSERT_EQ(open(&device, pcmFormat(8000, 16, 2), &collector), Ok);
        for (int i = 0; i < count; ++i)
            queue(size);
    }
    void queue(int size)
    {
        buffers.push_back(std::make_unique<OwnedBuffer>(size));
        ASSERT_EQ(prepareBuffer(device, &buffers.back()->buffer), Ok);
        ASSERT_EQ(addBuffer(device, &buffers.back()->buffer), Ok);
    }
    void handlePosted() { QCoreApplication::sendPostedEvents(&collector); }
    std::uint32_t soFar(std::size_t i) const
    {
        return bytesRecordedSoFar(device, &buffers.at(i)->buffer);
    }
    // Whether the first `bytes` bytes of buffer i are the signal from byte `first` on.
    bool holdsSignal(std::size_t i, std::uint64_t first, std::uint32_t bytes) const
    {
        std::vector<char> expected(bytes);
        SimulatedDriver::fillSignal(expected.data(), first, bytes);
        return std::equal(expected.begin(), expected.end(), buffers.at(i)->bytes.begin());
    }

    std::vector<std::unique_ptr<OwnedBuffer>> buffers;
};

TEST_F(BytesSoFarTest, OnlyTheBufferBeingFilledHasACountAndItIsWhatItHolds)
{
    openAndQueue(2, 400);
    EXPECT_EQ(soFar(0), 0u) << "not started";
    ASSERT_EQ(start(device), Ok);

    struct Step
    {
        const char *what;
        std::size_t frames;
        std::uint32_t first, second;
    };
    const Step steps[] = {
        {"part of the first", 30, 120, 0},
        {"more of the first", 45, 300, 0},
        {"the first completed, part of the second", 50, 0, 100},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        sim.step(s.frames);
        EXPECT_EQ(soFar(0), s.first);
        EXPECT_EQ(soFar(1), s.second);
    }
    EXPECT_TRUE(holdsSignal(1, 400, 100));
    ASSERT_EQ(reset(device), Ok);
    EXPECT_EQ(soFar(1), 0u) << "the reset completed it";
    handlePosted();
    for (Handle h : {Handle(nullptr), reinterpret_cast<Handle>(buffers[0].get())})
        EXPECT_EQ(bytesRecordedSoFar(h, &buffers[1]->buffer), 0u);
    EXPECT_EQ(bytesRecordedSoFar(device, nullptr), 0u);
}

TEST_F(BytesSoFarTest, ABufferQueuedLateCountsTheHeldInputAtOnce)
{
    openAndQueue(1, 400);
    ASSERT_EQ(start(device), Ok);
    sim.step(130);
    queue(400);
    EXPECT_EQ(soFar(1), 120u);
    EXPECT_TRUE(holdsSignal(1, 400, 120));
    ASSERT_EQ(reset(device), Ok);
    handlePosted();
}

// A reader on another thread than the one delivering always finds the signal, in order, in the
// bytes counted, however the deliveries fall across buffers.
TEST_F(BytesSoFarTest, TheCountedBytesAreFilledWhenReadFromAnotherThread)
{
    constexpr int Buffers = 64;
    constexpr int Size = 400;
    openAndQueue(Buffers, Size);
    ASSERT_EQ(start(device), Ok);
    std::atomic<bool> delivered{false};
    std::thread source([&] {
        for (int i = 0; i < Buffers * Size / 28; ++i)
            sim.step(7);
        delivered = true;
    });
    bool torn = false;
    while (!delivered && !torn) {
        for (std::size_t i = 0; i < buffers.size() && !torn; ++i) {
            const std::uint32_t n = soFar(i);
            if (n != 0)
                torn = n > std::uint32_t(Size) || !holdsSignal(i, i * Size, n);
        }
    }
    source.join();
    EXPECT_FALSE(torn) << "a count ran ahead of the bytes in its buffer";
    ASSERT_EQ(reset(device), Ok);
    handlePosted();
    ASSERT_EQ(collector.completions.size(), std::size_t(Buffers));
    EXPECT_TRUE(holdsSignal(Buffers - 1, (Buffers - 1) * Size, Buffers * Size / 28 * 28 % Size));
}

} // namespace
