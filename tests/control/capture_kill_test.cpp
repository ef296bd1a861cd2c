// A recording ended by SIGKILL, as a crash or the operator's kill ends it: the file keeps every
// buffer written before the kill, and any reader sees them.
#include "tests/control/control_fixture.h"

#include "platform/wavein/simulated_wave_in.h"
#include "tests/control/child_process.h"
#include "tests/control/recording_format.h"
#include "tests/control/wave_file_check.h"
#include "tests/support/sound_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int BuffersWritten = 5;

struct Format
{
    const char *what;
    std::int16_t channels;
    std::int16_t bits;
    std::int32_t bufferBytes;
};

// Starts the control recording to `path` in the format given, in the process to be killed;
// whether it started (where it did not, the process ends with nothing to kill).
bool startRecording(CTapevineCtrl &ctrl, const QString &path, std::int32_t rate, std::int16_t bits,
                    std::int16_t channels, std::int32_t bufferBytes)
{
    ctrl.properties().FileName = path;
    setPcmFormat(ctrl.properties(), rate, bits, channels, bufferBytes);
    try {
        return ctrl.RecordStart() == -1;
    } catch (...) {
        return false;
    }
}

// Records in this process through the simulated device: several buffers written, then part of
// the next one captured, and the process is killed while that buffer is still being filled.
void recordUntilKilled(const QString &path, const Format &f, const std::function<void()> &ready)
{
    wavein::SimulatedDriver sim;
    wavein::setActiveDriver(&sim);
    ControlPtr control(new CTapevineCtrl);
    CTapevineCtrl &ctrl = *control;
    if (!startRecording(ctrl, path, 8000, f.bits, f.channels, f.bufferBytes))
        return;
    const std::size_t framesPerBuffer = std::size_t(f.bufferBytes / ctrl.properties().BlockAlign);
    for (int i = 0; i < BuffersWritten; ++i) {
        sim.step(framesPerBuffer);
        QCoreApplication::sendPostedEvents(ctrl.window());
    }
    sim.step(framesPerBuffer / 2);
    ready();
}

TEST(CaptureKilled, TheFileReadsAsEveryBufferWrittenBeforeTheKill)
{
    const Format formats[] = {
        {"16-bit mono, buffers smaller than the writer's own", 1, 16, 400},
        {"16-bit stereo, one-second buffers", 2, 16, 32000},
        {"8-bit mono, buffers of odd length", 1, 8, 101},
    };
    for (const Format &f : formats) {
        SCOPED_TRACE(f.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("NEW » 961231235959 .wav"));
        ASSERT_TRUE(killChildWhenReady(
            [&](const std::function<void()> &ready) { recordUntilKilled(path, f, ready); }));

        const std::uint32_t written = std::uint32_t(f.bufferBytes) * BuffersWritten;
        const QByteArray b = fileBytes(path);
        ASSERT_EQ(b.size(), qsizetype(44 + written)) << "the buffer in flight never reached it";
        EXPECT_EQ(word32(b, 40), written);
        EXPECT_EQ(word32(b, 4), 36 + written);
        EXPECT_TRUE(b.mid(44) == signalBytes(0, written)) << "samples lost or out of order";

        const SoundFile v = readSoundFile(path);
        ASSERT_TRUE(v.opened) << v.error.toStdString();
        EXPECT_EQ(v.frames * v.channels * f.bits / 8, std::int64_t(written));
        EXPECT_EQ(v.channels, f.channels);
    }
}

// A device at the pace of a real one: this much audio for every as much time of the event loop.
constexpr int PaceMs = 20;
// What a kill may cost: the part of a buffer filled since it last went to the file.
constexpr int MostLostMs = 500;

struct PacedCase
{
    const char *what;
    std::int32_t rate;
    std::int16_t bits;
    std::int16_t channels;
    int deliveredMs;
};

// Records in this process with the program's buffer size, the event loop running as in the
// program while the simulated device delivers at its pace; the process is killed once
// `deliveredMs` of audio were delivered.
void recordPacedUntilKilled(const QString &path, const PacedCase &c,
                            const std::function<void()> &ready)
{
    wavein::SimulatedDriver sim;
    wavein::setActiveDriver(&sim);
    ControlPtr control(new CTapevineCtrl);
    if (!startRecording(*control, path, c.rate, c.bits, c.channels, programBufferSize(c.rate)))
        return;
    const int paces = c.deliveredMs / PaceMs;
    int done = 0;
    QEventLoop loop;
    QTimer pace;
    pace.callOnTimeout([&] {
        sim.step(std::size_t(c.rate * PaceMs / 1000));
        if (++done == paces)
            loop.quit();
    });
    pace.start(PaceMs);
    loop.exec();
    ready();
}

TEST(CaptureKilled, AKillLosesAtMostHalfASecondOfWhatWasDelivered)
{
    const PacedCase cases[] = {
        {"8000 Hz 8-bit mono: four-second buffers, the first one still filling", 8000, 8, 1, 2600},
        {"44100 Hz 16-bit stereo: one-second buffers, the third one filling", 44100, 16, 2, 2700},
    };
    for (const PacedCase &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("NEW » 961231235959 .wav"));
        ASSERT_TRUE(killChildWhenReady(
            [&](const std::function<void()> &ready) { recordPacedUntilKilled(path, c, ready); }));

        const std::uint32_t frame = std::uint32_t(c.bits / 8 * c.channels);
        const std::uint32_t bytesPerMs = std::uint32_t(c.rate) * frame / 1000;
        const std::uint32_t delivered = std::uint32_t(c.deliveredMs) * bytesPerMs;
        const QByteArray b = fileBytes(path);
        ASSERT_GE(b.size(), 44);
        const std::uint32_t n = word32(b, 40);
        EXPECT_EQ(std::uint32_t(b.size()), 44 + n) << "the sizes describe what the file holds";
        EXPECT_EQ(word32(b, 4), 36 + n);
        EXPECT_LE(n, delivered);
        EXPECT_GE(n, delivered - MostLostMs * bytesPerMs)
            << "lost " << (delivered - n) / bytesPerMs << " ms of " << c.deliveredMs << " ms";
        EXPECT_TRUE(b.mid(44) == signalBytes(0, n)) << "samples lost or out of order";

        const SoundFile v = readSoundFile(path);
        ASSERT_TRUE(v.opened) << v.error.toStdString();
        EXPECT_EQ(v.frames, std::int64_t(n / frame));
        EXPECT_EQ(v.sampleRate, c.rate);
    }
}

} // namespace
