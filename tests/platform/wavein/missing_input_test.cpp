// The device while its source has no input: the simulated sound server goes away and comes
// back, and the time between reaches the buffers as silence.
#include "platform/wavein/simulated_wave_in.h"
#include "platform/wavein/wave_in.h"
#include "tests/platform/wavein/simulated_device_test.h"
#include "tests/support/wave_in_collector.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using namespace wavein;

// Moves the simulated clock and source by hand, takes the server away and brings it back, and
// compares byte counts, missing times and buffer contents with what the elapsed time implies. The
// main path is begin(), then pass() for input, serverGone(), pass() for silence, serverBack() and
// pass() again, all landing in one buffer. Further tests cover a device with no buffer queued and
// a frame cut short.
struct Shape
{
    std::uint32_t rate;
    std::uint16_t bits;
    std::uint16_t channels;
};

// GoogleTest finds this by argument-dependent lookup and prints the parameter with it; without it
// a failure would show the struct as raw bytes.
void PrintTo(const Shape &s, std::ostream *os)
{
    *os << s.rate << " Hz, " << s.bits << " bits, " << s.channels << " channels";
}

class MissingInputTest : public SimulatedDeviceTest, public ::testing::WithParamInterface<Shape>
{
protected:
    // Every step is 40 ms, a whole number of frames at each rate.
    static constexpr std::uint64_t StepMs = 40;

    std::size_t frameBytes() const { return GetParam().channels * GetParam().bits / 8u; }
    std::size_t framesPerStep() const { return GetParam().rate * StepMs / 1000; }

    // Opens and starts the device with one buffer large enough for the whole test.
    void begin()
    {
        const Shape s = GetParam();
        ASSERT_EQ(open(&device, pcmFormat(s.rate, s.bits, s.channels), &collector), Ok);
        buffer = std::make_unique<OwnedBuffer>(int(s.rate * frameBytes() * 30));
        ASSERT_EQ(prepareBuffer(device, &buffer->buffer), Ok);
        ASSERT_EQ(addBuffer(device, &buffer->buffer), Ok);
        ASSERT_EQ(start(device), Ok);
    }
    // Time passes, and the source has its say for it.
    void pass(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            // The clock moves first because silence is filled up to the current time; stepping
            // before it would leave the last 40 ms out.
            sim.advanceClock(StepMs);
            sim.step(framesPerStep());
        }
    }
    std::uint32_t recorded() const { return buffer->buffer.bytesRecorded; }

    std::unique_ptr<OwnedBuffer> buffer;
};

TEST_P(MissingInputTest, TheTimeWithoutAServerIsFilledWithTheFormatsSilence)
{
    begin();
    pass(25);
    const std::size_t before = recorded();
    ASSERT_EQ(before, 25 * framesPerStep() * frameBytes());
    EXPECT_EQ(msMissing(device), 0u);
    EXPECT_EQ(msSinceMissing(device), NeverMissing);

    sim.serverGone();
    pass(50); // two seconds
    EXPECT_EQ(recorded(), 75 * framesPerStep() * frameBytes()) << "in step with the clock";
    EXPECT_EQ(msMissing(device), 2000u);
    EXPECT_EQ(msSinceMissing(device), 0u);
    EXPECT_EQ(msSinceInput(device), 2000u) << "silence is not input";
    Handle other = nullptr;
    EXPECT_EQ(open(&other, pcmFormat(8000, 8, 1), &collector), NoDevice) << "no server to open";

    // The clock moves without a step, so serverBack() itself has to fill these last 40 ms.
    sim.advanceClock(StepMs);
    sim.serverBack();
    EXPECT_EQ(recorded(), 76 * framesPerStep() * frameBytes())
        << "the silence reaches up to where the input comes back";
    pass(10);
    EXPECT_EQ(msMissing(device), 2000u + StepMs);
    EXPECT_EQ(msSinceMissing(device), 10 * StepMs);
    EXPECT_EQ(msSinceInput(device), 0u);

    const std::size_t gap = 51 * framesPerStep() * frameBytes();
    ASSERT_EQ(recorded(), before + gap + 10 * framesPerStep() * frameBytes());
    const char *data = buffer->bytes.data();
    // 8-bit PCM is unsigned with its midpoint at 0x80; 16-bit is signed around 0.
    const char silence = GetParam().bits == 8 ? char(0x80) : char(0);
    // The signal stands still during the gap, so the ramp holds only the 25 + 10 steps of input
    // and is split at `before`. At 8000 Hz, 8 bits, mono the buffer has 8000 bytes of it, 16320 of
    // silence, then 3200 more.
    std::vector<char> ramp(before + 10 * framesPerStep() * frameBytes());
    SimulatedDriver::fillSignal(ramp.data(), 0, ramp.size());
    EXPECT_TRUE(std::equal(ramp.begin(), ramp.begin() + std::ptrdiff_t(before), data));
    EXPECT_EQ(std::count(data + before, data + before + gap, silence), std::ptrdiff_t(gap));
    EXPECT_TRUE(std::equal(ramp.begin() + std::ptrdiff_t(before), ramp.end(), data + before + gap))
        << "the input goes on after the silence";
}

TEST_P(MissingInputTest, SilenceWithoutABufferIsHeldAndThenDroppedLikeInput)
{
    const Shape s = GetParam();
    ASSERT_EQ(open(&device, pcmFormat(s.rate, s.bits, s.channels), &collector), Ok);
    ASSERT_EQ(start(device), Ok);
    sim.serverGone();
    // Five steps more than the device holds: at 8000 Hz, 5 * 320 = 1600 frames dropped. The
    // division must leave no remainder for the counts below to be exact.
    pass(int(CarryOverMs / StepMs) + 5);
    EXPECT_EQ(droppedFrames(device), 5 * framesPerStep()) << "beyond what is held";
    EXPECT_EQ(msMissing(device), CarryOverMs + 5 * StepMs) << "counted once, not twice";
}

TEST_F(SimulatedDeviceTest, AFrameCutShortWhenTheServerWentIsCompletedFirst)
{
    // 8000 Hz, 16 bits, two channels: 32 bytes a millisecond, four a frame.
    ASSERT_EQ(open(&device, pcmFormat(8000, 16, 2), &collector), Ok);
    OwnedBuffer &buffer = ownBuffer(32000);
    ASSERT_EQ(prepareBuffer(device, &buffer.buffer), Ok);
    ASSERT_EQ(addBuffer(device, &buffer.buffer), Ok);
    ASSERT_EQ(start(device), Ok);
    sim.advanceClock(100);
    sim.step(800);
    // Three of a frame's four bytes, at 3200 to 3202; silence has to supply byte 3203, or the
    // samples after it would be misaligned.
    sim.stepBytes(3);
    sim.serverGone();
    sim.advanceClock(100);
    // The step only gives the driver its turn: the clock at 200 ms sets the total of 6400 bytes,
    // not the one frame asked for.
    sim.step(1);
    EXPECT_EQ(buffer.buffer.bytesRecorded, 200u * 32) << "whole frames again, up to the clock";
    EXPECT_EQ(buffer.bytes[3200 + 3], 0) << "the cut frame's last byte is silence";
}

// Both sample widths with one and two channels; 11025 Hz gives 441 frames in 40 ms, where 10 ms
// would give 110.25.
INSTANTIATE_TEST_SUITE_P(Formats, MissingInputTest,
                         ::testing::Values(Shape{8000, 8, 1}, Shape{11025, 8, 2},
                                           Shape{22050, 16, 1}, Shape{44100, 16, 2}));

} // namespace
