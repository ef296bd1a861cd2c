// The part of a buffer filled so far goes to the file while the buffer is still being filled, so
// a long buffer cut off by a crash keeps nearly all of what was heard; a recording that ends
// normally gives the same file as ever.
#include "platform/wavein/simulated_wave_in.h"
#include "tests/control/recording_format.h"
#include "tests/control/wave_file_check.h"
#include "tests/support/log_capture.h"
#include "tests/support/sound_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

#include <vector>

namespace {

// Far beyond the engine's interval: only a part that never comes runs into it.
constexpr std::chrono::milliseconds Deadline{5000};

struct Case
{
    const char *what;
    std::int32_t rate;
    std::int16_t bits;
    std::int16_t channels;
    std::vector<std::size_t> deliveries; // bytes, whole frames or not
};

TEST(CapturePartWrite, ThePartFilledSoFarReachesTheFileAndTheCompletedFileIsUnchanged)
{
    const Case cases[] = {
        {"8000 Hz 8-bit mono: four-second buffers, an odd length", 8000, 8, 1, {1001, 2500, 4}},
        {"44100 Hz 16-bit stereo: one-second buffers, a part across the first's end",
         44100,
         16,
         2,
         {10001, 30000, 150000, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        wavein::SimulatedDriver sim;
        wavein::setActiveDriver(&sim);
        LogCapture log("tapevine.capture");
        ControlPtr ctrl(new CTapevineCtrl);
        auto &p = ctrl->properties();
        p.FileName = dir.filePath(QStringLiteral("NEW » 961231235959 .wav"));
        setPcmFormat(p, c.rate, c.bits, c.channels, programBufferSize(c.rate));
        const auto frame = std::uint32_t(p.BlockAlign);
        ASSERT_EQ(ctrl->RecordStart(), -1);

        std::uint32_t delivered = 0;
        for (std::size_t bytes : c.deliveries) {
            sim.stepBytes(bytes);
            delivered += std::uint32_t(bytes);
            // No completion is handled by hand: the event loop alone brings the part to the
            // file, in whole frames: a frame split between deliveries waits for its rest.
            const std::uint32_t whole = delivered / frame * frame;
            ASSERT_TRUE(processEventsUntil(
                [&] { return fileBytes(p.FileName).size() == qsizetype(44 + whole); }, Deadline))
                << "after " << delivered << " bytes the file holds "
                << fileBytes(p.FileName).size() - 44;
            // The sizes describe the whole frames on disk, as a reader finds them after a kill.
            const QByteArray b = fileBytes(p.FileName);
            EXPECT_EQ(word32(b, 40), whole);
            EXPECT_EQ(word32(b, 4), 36 + whole);
            EXPECT_TRUE(b.mid(44) == signalBytes(0, whole));
            const SoundFile v = readSoundFile(p.FileName);
            ASSERT_TRUE(v.opened) << v.error.toStdString();
            EXPECT_EQ(v.frames, std::int64_t(whole / frame));
        }
        ASSERT_EQ(ctrl->RecordStop(), -1);

        const std::uint32_t n = delivered / frame * frame;
        QByteArray expected = completedWaveHeader(p, n) + signalBytes(0, n);
        if (n & 1)
            expected.append('\0');
        EXPECT_TRUE(fileBytes(p.FileName) == expected) << "not the file a recording always gave";
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('|')).toStdString();
        ctrl.reset();
        wavein::setActiveDriver(nullptr);
    }
}

} // namespace
