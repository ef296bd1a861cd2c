// InputPeak and InputLost as a container reads them while the control records from the
// simulated device, whose clock moves only when the test moves it.
#include "tests/control/control_fixture.h"

#include "interface/tapevine_dispatch.h"
#include "platform/wavein/simulated_wave_in.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace DTapevine;

class InputWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wavein::setActiveDriver(&sim);
        c.client->put(FileName, Variant::fromText(dir.filePath(QStringLiteral("call.wav"))));
        c.client->put(SamplesPerSec, Variant::fromI4(8000));
        c.client->put(BitsPerSample, Variant::fromI2(16));
        c.client->put(Channels, Variant::fromI2(1));
        c.client->put(BufferSize, Variant::fromI4(1600)); // a tenth of a second
    }
    void TearDown() override
    {
        if (c.ctrl->recording())
            c.client->call(RecordStop);
        QCoreApplication::sendPostedEvents();
        wavein::setActiveDriver(nullptr);
    }

    int peak() const
    {
        std::int16_t n = -1;
        EXPECT_TRUE(succeeded(c.client->get(InputPeak).toI2(&n)));
        return n;
    }
    std::int32_t missingMs() const
    {
        std::int32_t n = -1;
        EXPECT_TRUE(succeeded(c.client->get(InputMissingMs).toI4(&n)));
        return n;
    }
    bool lost() const
    {
        bool value = false;
        EXPECT_TRUE(succeeded(c.client->get(InputLost).toBool(&value)));
        return value;
    }
    // Input arriving as it would: a tenth of a second of it, and the control handling the
    // buffers it filled.
    // A tenth of a second's input arrives once that tenth has passed, as it does from a server.
    void tenth()
    {
        sim.advanceClock(100);
        sim.step(800);
        QCoreApplication::sendPostedEvents();
    }

    wavein::SimulatedDriver sim;
    QTemporaryDir dir;
    CreatedControl c;
};

TEST_F(InputWatchTest, PeakFollowsTheSignalLevelAndStartsOverAtEachRead)
{
    EXPECT_EQ(peak(), 0) << "nothing recorded";
    ASSERT_EQ(c.client->call(RecordStart).type(), Variant::Type::I2);
    ASSERT_TRUE(c.ctrl->recording());
    for (int level : {3000, 32767, 12000, 0, 800}) {
        sim.setLevel(level);
        tenth();
        EXPECT_EQ(peak(), level);
        EXPECT_EQ(peak(), 0) << "read again with no input in between";
    }
    sim.setLevel(9000);
    tenth();
    c.client->call(RecordStop);
    EXPECT_EQ(peak(), 0) << "a stopped recording has no level";
}

TEST_F(InputWatchTest, LostWhenTheDeviceDeliversNothingForMoreThanASecond)
{
    EXPECT_FALSE(lost()) << "nothing recorded";
    c.client->call(RecordStart);
    for (int i = 0; i < 30; ++i) {
        tenth();
        EXPECT_FALSE(lost()) << "input arriving steadily, after " << i + 1 << " tenths";
    }

    // The last tenth's input came just now.
    sim.advanceClock(1000);
    EXPECT_FALSE(lost()) << "a second without input is not yet lost";
    sim.advanceClock(1);
    EXPECT_TRUE(lost());
    EXPECT_TRUE(c.ctrl->recording()) << "the recording goes on";
    tenth();
    EXPECT_FALSE(lost()) << "input flows again";
    EXPECT_EQ(missingMs(), 0) << "nothing was filled in or dropped: the input only came late";

    c.client->call(RecordStop);
    c.client->call(RecordStart);
    EXPECT_FALSE(lost()) << "a new recording starts afresh";
    sim.advanceClock(1001);
    EXPECT_TRUE(lost()) << "a device that never delivers is lost too";
}

TEST_F(InputWatchTest, LostWhenTheDeviceDropsInput)
{
    c.client->call(RecordStart);
    // The control is not given the filled buffers back: the device holds two seconds of input
    // for it, then drops what comes after.
    for (int i = 0; i < 20; ++i) {
        sim.step(800);
        EXPECT_FALSE(lost()) << "after " << i + 1 << " tenths";
    }
    sim.step(2400);
    EXPECT_TRUE(lost());
    EXPECT_EQ(missingMs(), 100) << "800 frames dropped";

    // The buffers come back and input flows: the drop is shown for a second, then no more.
    QCoreApplication::sendPostedEvents();
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(lost()) << "after " << i << " tenths";
        tenth();
    }
    EXPECT_FALSE(lost());
    // A drop while input flows is lost input too.
    for (int i = 0; i < 25; ++i)
        sim.step(800);
    EXPECT_TRUE(lost());
    EXPECT_GT(missingMs(), 100);
}

// The sound server goes away for three seconds mid-recording and comes back: the time between
// goes into the file as silence, so the file stays as long as the clock says.
TEST_F(InputWatchTest, ServerGoneThenBackKeepsTheFileInStepWithTheClock)
{
    c.client->call(RecordStart);
    for (int i = 0; i < 10; ++i)
        tenth();
    EXPECT_FALSE(lost());
    sim.serverGone();
    // As time passes the device fills it in.
    for (int i = 0; i < 30; ++i) {
        sim.advanceClock(100);
        sim.step(800);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(lost()) << "after " << i + 1 << " tenths without a server";
    }
    EXPECT_EQ(missingMs(), 3000);
    sim.serverBack();
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(lost()) << "missing a moment ago, after " << i << " tenths";
        tenth();
    }
    EXPECT_FALSE(lost()) << "input has flowed for a second";
    for (int i = 0; i < 5; ++i)
        tenth();
    c.client->call(RecordStop);
    EXPECT_EQ(missingMs(), 3000) << "still told after the stop";
    EXPECT_FALSE(lost()) << "not recording";

    // 5.5 seconds by the clock, and as much in the file: the ramp, 3 s of silence where the
    // server was gone, and the ramp going on from where it stopped.
    QFile f(dir.filePath(QStringLiteral("call.wav")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll().mid(44);
    ASSERT_EQ(data.size(), 5500 * 16);
    const auto ramp = [](std::uint64_t first, std::size_t count) {
        QByteArray b(qsizetype(count), 0);
        wavein::SimulatedDriver::fillSignal(b.data(), first, count);
        return b;
    };
    EXPECT_EQ(data.mid(0, 16000), ramp(0, 16000));
    EXPECT_EQ(data.mid(16000, 48000), QByteArray(48000, 0));
    EXPECT_EQ(data.mid(64000), ramp(16000, 24000));

    c.client->call(RecordStart);
    EXPECT_EQ(missingMs(), 0) << "a new recording starts afresh";
}

TEST_F(InputWatchTest, BothAreReadOnly)
{
    c.client->call(RecordStart);
    for (DISPID member : {DISPID(InputPeak), DISPID(InputLost), DISPID(InputMissingMs)}) {
        ExceptionInfo info;
        EXPECT_EQ(c.dispatch->Invoke(member, InvokeKind::PropertyPut, {Variant::fromI2(1)}, nullptr,
                                     &info),
                  DISP_E_EXCEPTION);
        EXPECT_EQ(std::uint32_t(info.code), 0x800A017Fu);
    }
    EXPECT_EQ(c.client->get(InputPeak).type(), Variant::Type::I2);
    EXPECT_EQ(c.client->get(InputLost).type(), Variant::Type::Bool);
    EXPECT_EQ(c.client->get(InputMissingMs).type(), Variant::Type::I4);
    EXPECT_TRUE(c.ctrl->recording());
}

} // namespace
