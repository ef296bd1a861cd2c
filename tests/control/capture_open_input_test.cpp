// The input kept open while no call records, as a container asks for it with InputOpen: its
// level reads while idle, a call begins at RecordStart with the PreRollMs of input that came
// before it, and the device stays open across the stop. Without InputOpen the device is opened
// at RecordStart and closed at RecordStop, as ever.
#include "tests/control/control_fixture.h"

#include "interface/tapevine_dispatch.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/control/kept_up_capture.h"
#include "tests/control/wave_file_check.h"
#include "tests/support/sound_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using namespace DTapevine;

// 8000 Hz 16-bit mono: 16 bytes a millisecond.
constexpr int Rate = 8000;
constexpr std::size_t FrameBytes = 2;
constexpr std::size_t FramesPerMs = Rate / 1000;

class CaptureOpenInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wavein::setActiveDriver(&sim);
        c.client->put(SamplesPerSec, Variant::fromI4(Rate));
        c.client->put(BitsPerSample, Variant::fromI2(16));
        c.client->put(Channels, Variant::fromI2(1));
        c.client->put(BufferSize, Variant::fromI4(1600));
    }
    void TearDown() override
    {
        if (c.ctrl->recording())
            c.client->call(RecordStop);
        QCoreApplication::sendPostedEvents();
        wavein::setActiveDriver(nullptr);
    }

    // The control's puts take effect once the calls in hand are done.
    void settle() { processEventsFor(20ms); }
    QString callFile(int n) const { return dir.filePath(QStringLiteral("call%1.wav").arg(n)); }
    // Records a call of `frames` frames into call n, the window keeping up.
    void record(int n, std::size_t frames)
    {
        c.client->put(FileName, Variant::fromText(callFile(n)));
        std::int32_t started = 0;
        ASSERT_TRUE(succeeded(c.client->call(RecordStart).toI4(&started)));
        ASSERT_EQ(started, -1);
        captureKeptUp(sim, *c.ctrl, frames);
        c.client->call(RecordStop);
        QCoreApplication::sendPostedEvents();
    }
    std::int32_t number(DISPID member) const
    {
        std::int32_t n = -1;
        EXPECT_TRUE(succeeded(c.client->get(member).toI4(&n)));
        return n;
    }

    wavein::SimulatedDriver sim;
    QTemporaryDir dir;
    CreatedControl c;
};

// The control's input kept open at Rate, 16 bits, mono, with 1600-byte buffers and preRollMs.
void openInputAt16BitMono(CreatedControl &ctl, std::int32_t preRollMs)
{
    ctl.client->put(SamplesPerSec, Variant::fromI4(Rate));
    ctl.client->put(BitsPerSample, Variant::fromI2(16));
    ctl.client->put(Channels, Variant::fromI2(1));
    ctl.client->put(BufferSize, Variant::fromI4(1600));
    ctl.client->put(InputOpen, Variant::fromBool(true));
    ctl.client->put(PreRollMs, Variant::fromI4(preRollMs));
}

TEST_F(CaptureOpenInputTest, WithoutOpenInputTheDeviceIsOpenOnlyWhileRecording)
{
    bool open = true;
    ASSERT_TRUE(succeeded(c.client->get(InputOpen).toBool(&open)));
    EXPECT_FALSE(open) << "a control a container did not ask keeps the device to the calls";
    EXPECT_EQ(number(PreRollMs), 0);
    settle();
    EXPECT_EQ(sim.openSourceCount(), 0);
    c.client->put(FileName, Variant::fromText(callFile(1)));
    c.client->call(RecordStart);
    EXPECT_EQ(sim.openSourceCount(), 1);
    captureKeptUp(sim, *c.ctrl, 800);
    c.client->call(RecordStop);
    EXPECT_EQ(sim.openSourceCount(), 0);
    EXPECT_TRUE(fileBytes(callFile(1)).mid(44) == signalBytes(0, 800 * FrameBytes));
}

TEST_F(CaptureOpenInputTest, PreRollIsCorrectedToWhatTheInputKeeps)
{
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {250, 250}, {5000, 5000}, {5001, 5000}, {-1, 0}, {0, 0}};
    for (const auto &[put, read] : cases) {
        c.client->put(PreRollMs, Variant::fromI4(put));
        EXPECT_EQ(number(PreRollMs), read) << "put " << put;
    }
}

// A call begins with the pre-roll of input from before the press, or with what came since the
// input opened where that is less; the input stays open after the stop, and the next call's
// pre-roll is what came after the one before it.
TEST_F(CaptureOpenInputTest, ACallBeginsWithThePreRollFromBeforeThePress)
{
    struct Case
    {
        std::int32_t preRollMs;
        std::size_t idleMs; // input before the press
        std::size_t keptMs; // what the call begins with from before it
    };
    const Case cases[] = {{0, 1000, 0}, {500, 1000, 500}, {5000, 1000, 1000}, {250, 300, 250}};
    int call = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "pre-roll " << k.preRollMs << " ms after " << k.idleMs << " ms of input");
        // A control of its own, whose input begins with the signal's first byte.
        CreatedControl ctl;
        openInputAt16BitMono(ctl, std::int32_t(k.preRollMs));
        settle();
        ASSERT_EQ(sim.openSourceCount(), 1) << "the input is open before Record";
        sim.step(k.idleMs * FramesPerMs);
        std::int16_t level = 0;
        ASSERT_TRUE(succeeded(ctl.client->get(InputPeak).toI2(&level)));
        EXPECT_GT(level, 0) << "the level reads while no call records";

        ++call;
        ctl.client->put(FileName, Variant::fromText(callFile(call)));
        ctl.client->call(RecordStart);
        captureKeptUp(sim, *ctl.ctrl, 400);
        ctl.client->call(RecordStop);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(sim.openSourceCount(), 1) << "the input stays open after the stop";
        const std::uint64_t first = (k.idleMs - k.keptMs) * FramesPerMs * FrameBytes;
        const std::size_t bytes = (k.keptMs * FramesPerMs + 400) * FrameBytes;
        const QByteArray data = fileBytes(callFile(call)).mid(44);
        EXPECT_EQ(data.size(), qsizetype(bytes));
        EXPECT_TRUE(data == signalBytes(first, bytes)) << "not the input from before the press";
    }
}

// A server that hands over its input a period at a time (PipeWire: about 180 ms) holds the
// time since its last period until its next: a call begins at the press less the pre-roll by
// the input's own pace, so what the next period brings from before the press is not the call's
// and the pre-roll reaches back from the press, not from the last period.
TEST_F(CaptureOpenInputTest, ACallBeginsAtThePressWhereTheInputComesInPeriods)
{
    constexpr std::size_t PeriodMs = 180;
    constexpr std::size_t Periods = 5;
    constexpr std::size_t PressMs = PeriodMs * Periods + 100; // 100 ms after the last period
    struct Case
    {
        std::int32_t preRollMs;
        std::size_t firstMs; // where in the input the call begins
    };
    const Case cases[] = {{0, PressMs}, {500, PressMs - 500}, {5000, 0}};
    int call = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "pre-roll " << k.preRollMs << " ms");
        wavein::SimulatedDriver periods;
        wavein::setActiveDriver(&periods);
        CreatedControl ctl;
        openInputAt16BitMono(ctl, std::int32_t(k.preRollMs));
        settle();
        ASSERT_EQ(periods.openSourceCount(), 1);
        for (std::size_t i = 0; i < Periods; ++i) {
            periods.advanceClock(PeriodMs);
            periods.step(PeriodMs * FramesPerMs);
        }
        periods.advanceClock(PressMs - PeriodMs * Periods);
        ++call;
        ctl.client->put(FileName, Variant::fromText(callFile(call)));
        ctl.client->call(RecordStart);
        periods.advanceClock(PeriodMs * (Periods + 1) - PressMs);
        captureKeptUp(periods, *ctl.ctrl, PeriodMs * FramesPerMs);
        ctl.client->call(RecordStop);
        QCoreApplication::sendPostedEvents();
        const std::size_t deliveredMs = PeriodMs * (Periods + 1);
        const std::size_t bytes = (deliveredMs - k.firstMs) * FramesPerMs * FrameBytes;
        const QByteArray data = fileBytes(callFile(call)).mid(44);
        EXPECT_EQ(data.size(), qsizetype(bytes));
        EXPECT_TRUE(data == signalBytes(k.firstMs * FramesPerMs * FrameBytes, bytes))
            << "the call does not begin at the press less the pre-roll";
        wavein::setActiveDriver(&sim);
    }
}

// The input goes on across calls: the next call's pre-roll is what came after the stop, and a
// format put while idle opens the input again in that format.
TEST_F(CaptureOpenInputTest, TheInputStaysOpenAcrossCallsAndFollowsTheFormat)
{
    c.client->put(InputOpen, Variant::fromBool(true));
    c.client->put(PreRollMs, Variant::fromI4(100));
    settle();
    ASSERT_EQ(sim.openSourceCount(), 1);
    sim.step(800);
    record(1, 800);
    sim.step(400);
    record(2, 800);
    EXPECT_EQ(sim.openSourceCount(), 1);
    const QByteArray second = fileBytes(callFile(2)).mid(44);
    // From the source's start: 800 idle, 800 in the first call, 400 after it, of which the last
    // 100 ms (800 frames, all of the 400 here) begin the second call.
    EXPECT_EQ(second.size(), qsizetype((400 + 800) * FrameBytes));
    EXPECT_TRUE(second == signalBytes(1600 * FrameBytes, (400 + 800) * FrameBytes));

    c.client->put(SamplesPerSec, Variant::fromI4(22050));
    settle();
    EXPECT_EQ(sim.openSourceCount(), 1);
    sim.step(100);
    record(3, 441);
    const QByteArray third = fileBytes(callFile(3));
    ASSERT_GE(third.size(), 44);
    EXPECT_EQ(word32(third, 24), 22050u) << "the next call is in the new format";
    EXPECT_EQ(word32(third, 40), (100 + 441) * FrameBytes);

    c.client->put(InputOpen, Variant::fromBool(false));
    settle();
    EXPECT_EQ(sim.openSourceCount(), 0) << "the input is closed once it is not asked for";
}

} // namespace
