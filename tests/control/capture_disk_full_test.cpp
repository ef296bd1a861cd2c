#include "tests/control/control_fixture.h"

#include "platform/wavein/simulated_wave_in.h"
#include "tests/control/child_process.h"
#include "tests/control/wave_file_check.h"
#include "tests/support/sound_server.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// What the child reports through its exit code.
enum ChildResult { Recorded = 0, StartFailed = 10, StoppedRecording = 11, StopFailed = 12 };

// Records in this process under a file-size limit, as on a disk that fills up mid-call.
int recordUnderSizeLimit(const QString &path, rlim_t limit)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);

    wavein::SimulatedDriver sim;
    wavein::setActiveDriver(&sim);
    ControlPtr control(new CTapevineCtrl);
    CTapevineCtrl &ctrl = *control;
    auto &p = ctrl.properties();
    p.FileName = path;
    p.Channels = 2;
    p.BitsPerSample = 16;
    p.BlockAlign = 4;
    p.SamplesPerSec = 8000;
    p.AvgBytesPerSec = 32000;
    p.BufferSize = 3000;
    try {
        if (ctrl.RecordStart() != -1)
            return StartFailed;
        // Far more than the limit allows, one buffer at a time, as a timely window sees it.
        for (int i = 0; i < 200; ++i) {
            sim.step(750);
            QCoreApplication::sendPostedEvents(ctrl.window());
            if (!ctrl.recording())
                return StoppedRecording;
        }
        sim.step(100); // a partial buffer at stop
        if (ctrl.RecordStop() != -1)
            return StopFailed;
    } catch (...) {
        return StopFailed;
    }
    return Recorded;
}

TEST(CaptureDiskFull, RecordingGoesOnAndTheFileDescribesWhatItHolds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.wav"));
    // Not a whole number of writes past the header, so the failing write is a short one.
    const rlim_t limit = 44 + 3000 * 20 + 1234;

    ASSERT_EQ(exitCodeOfChild([&] { return recordUnderSizeLimit(path, limit); }), Recorded);

    const QByteArray b = fileBytes(path);
    ASSERT_GE(b.size(), 44);
    ASSERT_LE(std::uint64_t(b.size()), limit);
    const std::uint32_t n = word32(b, 40);
    EXPECT_EQ(std::uint64_t(n), std::uint64_t(b.size()) - 44) << "the data size matches the bytes";
    EXPECT_EQ(word32(b, 4), std::uint32_t(b.size()) - 8) << "the RIFF size matches the file";
    EXPECT_EQ(n, (limit - 44) / 4 * 4) << "every whole frame that reached the disk was kept";
    EXPECT_TRUE(b.mid(44) == signalBytes(0, n)) << "the first samples, in order, nothing after";

    const SoundFile v = readSoundFile(path);
    ASSERT_TRUE(v.opened) << v.error.toStdString();
    EXPECT_EQ(v.frames, std::int64_t(n / 4));
    EXPECT_EQ(v.channels, 2);
}

} // namespace
