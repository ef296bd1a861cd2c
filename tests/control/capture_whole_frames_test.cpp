// Buffers whose size is not a whole number of frames, handled late enough that the device has
// to drop input: what is dropped is whole frames, so every sample in the file after a drop is
// still a sample, and the completed data chunk ends on a whole frame.
#include "control/tapevine_ctrl.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/control/recording_format.h"
#include "tests/control/wave_file_check.h"
#include "tests/support/sound_server.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The square wave's level: its two samples, 0x1234 and -0x1234, share no byte, so a sample
// read a byte off its place is neither.
constexpr int Level = 0x1234;

struct Case
{
    const char *what;
    std::int32_t rate;
    std::int16_t channels;
    std::int32_t bufferBytes;
    // Bytes the device captures before the window handles anything (beyond what it holds, the
    // device drops some), and then while the window keeps up; the stop drops what is still
    // held then.
    std::size_t lateBytes;
    std::size_t steadyBytes;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.what;
}

class CaptureWholeFramesTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override { wavein::setActiveDriver(&sim); }
    void TearDown() override { wavein::setActiveDriver(nullptr); }

    QTemporaryDir dir;
    wavein::SimulatedDriver sim;
};

TEST_P(CaptureWholeFramesTest, ADropCutsAtAFrameAndTheDataEndsOnOne)
{
    const Case &c = GetParam();
    ControlPtr ctrl(new CTapevineCtrl);
    auto &p = ctrl->properties();
    p.FileName = dir.filePath(QStringLiteral("call.wav"));
    setPcmFormat(p, c.rate, 16, c.channels, c.bufferBytes);
    const auto frame = std::size_t(p.BlockAlign);
    sim.setLevel(Level);
    ASSERT_EQ(ctrl->RecordStart(), -1);

    // Deliveries of odd sizes, so frames are split between them as well as between buffers.
    const auto capture = [&](std::size_t bytes, bool keepUp) {
        while (bytes > 0) {
            const std::size_t n = std::min<std::size_t>(bytes, 1001);
            sim.stepBytes(n);
            bytes -= n;
            if (keepUp)
                QCoreApplication::sendPostedEvents(ctrl->window());
        }
    };
    // Each pass handles what was posted before it: every completion handled queues a buffer
    // that the held input fills at once, posted for the next pass.
    // It is done once a buffer stays queued with room: nothing is held any more.
    const auto catchUp = [&] {
        for (std::size_t i = 0; i <= c.lateBytes && sim.room() == 0; ++i)
            QCoreApplication::sendPostedEvents(ctrl->window());
    };
    capture(c.lateBytes, false);
    catchUp();
    capture(c.steadyBytes, true);
    ASSERT_EQ(ctrl->RecordStop(), -1);
    const std::size_t held = std::size_t(p.AvgBytesPerSec) * wavein::CarryOverMs / 1000;
    if (c.lateBytes > held)
        EXPECT_GT(ctrl->InputMissingMs(), 0) << "nothing was dropped: the case tests no drop";

    const QByteArray b = fileBytes(p.FileName);
    ASSERT_GE(b.size(), 44);
    const std::uint32_t dataBytes = word32(b, 40);
    EXPECT_EQ(dataBytes % frame, 0u) << "the data chunk ends inside a frame";
    EXPECT_EQ(qsizetype(44 + dataBytes + (dataBytes & 1)), b.size());
    std::size_t noise = 0;
    std::size_t firstNoise = 0;
    for (std::uint32_t at = 0; at + 1 < dataBytes; at += 2) {
        const auto s = qFromLittleEndian<qint16>(b.constData() + 44 + at);
        if (s != Level && s != -Level && noise++ == 0)
            firstNoise = at;
    }
    EXPECT_EQ(noise, 0u) << "samples off their place from byte " << firstNoise << " of "
                         << dataBytes;
    const SoundFile v = readSoundFile(p.FileName);
    ASSERT_TRUE(v.opened) << v.error.toStdString();
    EXPECT_EQ(v.frames, std::int64_t(dataBytes / frame));
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, CaptureWholeFramesTest,
    ::testing::Values(
        // Three seconds late at 8000 Hz, one channel: a second is dropped.
        Case{"1601-byte buffers at 8000 Hz 16-bit mono", 8000, 1, 1601, 3 * 16000 + 7, 5 * 1601},
        // A buffer a byte long: frames split between every buffer.
        Case{"1-byte buffers at 44100 Hz 16-bit stereo", 44100, 2, 1, 40001, 4001}),
    [](const ::testing::TestParamInfo<Case> &info) {
        return info.param.bufferBytes == 1 ? std::string("OneByte") : std::string("Odd1601");
    });

} // namespace
