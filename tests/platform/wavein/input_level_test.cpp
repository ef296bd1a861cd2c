// The level and the arrival of input as the device reports them while it records, on the
// simulated driver: a square wave of a chosen level and a clock that moves only when told.
#include "platform/wavein/simulated_wave_in.h"
#include "platform/wavein/wave_in.h"
#include "tests/platform/wavein/simulated_device_test.h"
#include "tests/support/wave_in_collector.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace wavein;

class InputLevelTest : public SimulatedDeviceTest
{
protected:
    // Opens and starts a device with one large buffer queued, so every delivery lands in it.
    void record(std::uint16_t bits, std::uint16_t channels)
    {
        ASSERT_EQ(open(&device, pcmFormat(8000, bits, channels), &collector), Ok);
        buffer = std::make_unique<OwnedBuffer>(1 << 20);
        ASSERT_EQ(prepareBuffer(device, &buffer->buffer), Ok);
        ASSERT_EQ(addBuffer(device, &buffer->buffer), Ok);
        ASSERT_EQ(start(device), Ok);
    }

    std::unique_ptr<OwnedBuffer> buffer;
};

TEST_F(InputLevelTest, PeakIsTheHighestSampleScaledToSixteenBits)
{
    struct Case
    {
        std::uint16_t bits, channels;
        int level;
        int lowest, highest; // what the peak may read: 8-bit input is coarser by 32767/127
    };
    const Case cases[] = {
        {16, 1, 0, 0, 0},
        {16, 2, 1000, 1000, 1000},
        {16, 2, 32767, 32767, 32767},
        {8, 1, 0, 0, 0},
        {8, 2, 16384, 16384 - 258, 16384 + 258},
        {8, 1, 32767, 32767, 32767},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.bits << " bits, " << c.channels << " channel(s), level " << c.level);
        record(c.bits, c.channels);
        sim.setLevel(c.level);
        sim.step(800);
        const int peak = takePeak(device);
        EXPECT_GE(peak, c.lowest);
        EXPECT_LE(peak, c.highest);
        EXPECT_EQ(takePeak(device), 0) << "a read starts the peak over";
        reset(device);
        close(device);
        device = nullptr;
        QCoreApplication::sendPostedEvents(&collector);
    }
}

TEST_F(InputLevelTest, PeakFollowsTheLevelFromReadToRead)
{
    record(16, 2);
    for (int level : {20000, 300, 0, 32767, 5}) {
        sim.setLevel(level);
        sim.step(100);
        EXPECT_EQ(takePeak(device), level);
    }
}

TEST_F(InputLevelTest, SamplesSplitBetweenDeliveriesAreMeasuredWhole)
{
    record(16, 1);
    sim.setLevel(1000);
    for (int i = 0; i < 201; ++i)
        sim.stepBytes(1);
    EXPECT_EQ(takePeak(device), 1000);
    sim.stepBytes(3);
    sim.stepBytes(5);
    EXPECT_EQ(takePeak(device), 1000);
}

// The ramp's samples are not symmetric around silence: the peak is the largest magnitude of
// either sign, wherever it falls in a long delivery, whatever the delivery's size and
// alignment, as a sample-by-sample reading of the same bytes finds it.
TEST_F(InputLevelTest, PeakOfAnUnevenSignalIsItsLargestMagnitudeOfEitherSign)
{
    struct Case
    {
        std::uint16_t bits;
        std::size_t first, bytes; // bytes delivered before the measured ones, and measured
    };
    const Case cases[] = {{16, 0, 2},    {16, 0, 62}, {16, 0, 64}, {16, 1, 129}, {16, 0, 5000},
                          {16, 3, 4097}, {8, 0, 31},  {8, 0, 32},  {8, 7, 33},   {8, 0, 5000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.bits << " bits, " << c.first << " + " << c.bytes << " bytes");
        record(c.bits, 1);
        sim.stepBytes(c.first);
        takePeak(device);
        sim.stepBytes(c.bytes);
        std::vector<char> bytes(c.first + c.bytes + 1);
        SimulatedDriver::fillSignal(bytes.data(), 0, bytes.size());
        int expected = 0;
        if (c.bits == 8) {
            for (std::size_t i = c.first; i < c.first + c.bytes; ++i)
                expected =
                    std::max(expected, std::abs(int(static_cast<unsigned char>(bytes[i])) - 128));
            expected = std::min(expected * 32767 / 127, 32767);
        } else {
            // A sample begun before the measured bytes counts with them, as it is completed there;
            // one the measured bytes begin and do not end counts with the next delivery.
            const std::size_t from = c.first / 2 * 2;
            for (std::size_t i = from; i + 1 < c.first + c.bytes; i += 2) {
                const auto word =
                    std::int16_t(std::uint16_t(static_cast<unsigned char>(bytes[i]) |
                                               static_cast<unsigned char>(bytes[i + 1]) << 8));
                expected = std::max(expected, std::min(std::abs(int(word)), 32767));
            }
        }
        EXPECT_EQ(takePeak(device), expected);
        reset(device);
        close(device);
        device = nullptr;
        QCoreApplication::sendPostedEvents(&collector);
    }
}

// One delivery split between buffers of odd lengths, and the held input behind them: every
// byte lands where it belongs, and the level is that of every sample delivered, those split
// between two buffers and those held alike.
TEST_F(InputLevelTest, ADeliverySplitBetweenBuffersIsCopiedAndMeasuredWhole)
{
    const int lengths[] = {101, 37, 1000};
    constexpr std::size_t Delivered = 2000;
    for (const std::uint16_t bits : {std::uint16_t(16), std::uint16_t(8)}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        ASSERT_EQ(open(&device, pcmFormat(8000, bits, 1), &collector), Ok);
        std::vector<std::unique_ptr<OwnedBuffer>> buffers;
        for (const int length : lengths) {
            buffers.push_back(std::make_unique<OwnedBuffer>(length));
            ASSERT_EQ(prepareBuffer(device, &buffers.back()->buffer), Ok);
            ASSERT_EQ(addBuffer(device, &buffers.back()->buffer), Ok);
        }
        ASSERT_EQ(start(device), Ok);
        sim.stepBytes(Delivered);

        std::vector<char> signal(Delivered);
        SimulatedDriver::fillSignal(signal.data(), 0, signal.size());
        std::size_t at = 0;
        for (const auto &b : buffers) {
            EXPECT_EQ(b->buffer.bytesRecorded, std::uint32_t(b->buffer.length));
            EXPECT_TRUE(std::equal(b->bytes.begin(), b->bytes.end(), signal.begin() + at))
                << "a buffer from byte " << at << " does not hold the input";
            at += b->bytes.size();
        }
        int expected = 0;
        for (std::size_t i = 0; i < Delivered; i += bits / 8) {
            const auto byte = [&](std::size_t k) {
                return int(static_cast<unsigned char>(signal[k]));
            };
            expected = std::max(
                expected,
                bits == 8 ? std::abs(byte(i) - 128) * 32767 / 127
                          : std::abs(int(std::int16_t(std::uint16_t(byte(i) | byte(i + 1) << 8)))));
        }
        EXPECT_EQ(takePeak(device), std::min(expected, 32767));
        reset(device);
        close(device);
        device = nullptr;
        QCoreApplication::sendPostedEvents(&collector);
    }
}

TEST_F(InputLevelTest, TimeSinceInputGrowsOnlyWhileNothingArrives)
{
    ASSERT_EQ(open(&device, pcmFormat(8000, 16, 2), &collector), Ok);
    sim.advanceClock(5000);
    EXPECT_EQ(msSinceInput(device), 0u) << "a device not started waits for nothing";
    buffer = std::make_unique<OwnedBuffer>(1 << 20);
    ASSERT_EQ(prepareBuffer(device, &buffer->buffer), Ok);
    ASSERT_EQ(addBuffer(device, &buffer->buffer), Ok);
    ASSERT_EQ(start(device), Ok);
    sim.advanceClock(700);
    EXPECT_EQ(msSinceInput(device), 700u) << "counted from the start before any input";
    sim.step(10);
    EXPECT_EQ(msSinceInput(device), 0u);
    sim.advanceClock(1500);
    EXPECT_EQ(msSinceInput(device), 1500u);
    sim.step(10);
    sim.advanceClock(40);
    EXPECT_EQ(msSinceInput(device), 40u);
    reset(device);
    sim.advanceClock(5000);
    EXPECT_EQ(msSinceInput(device), 0u) << "a device reset waits for nothing";
    EXPECT_EQ(takePeak(nullptr), 0);
    EXPECT_EQ(msSinceInput(nullptr), 0u);
}

} // namespace
