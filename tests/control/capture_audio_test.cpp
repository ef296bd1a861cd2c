// Recordings through the control with the PulseAudio driver, against the server test.sh runs
// (its default source is the monitor of a null sink, into which a tone is played), and against
// a second server that dies while the control records from it.
#include "tests/control/audio_recording.h"
#include "tests/control/recording_format.h"
#include "tests/control/wave_file_check.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr double ToneHz = 440;

struct CaptureFormat
{
    int rate;
    int bits;
    int channels;
};

void PrintTo(const CaptureFormat &f, std::ostream *os)
{
    *os << f.rate << " Hz, " << f.bits << " bits, " << f.channels << " channel(s)";
}

// A quarter of a second per buffer, so a two-second recording goes through several.
std::int32_t quarterSecond(const CaptureFormat &f)
{
    return f.rate * (f.bits * f.channels / 8) / 4;
}

// What sox, a second independent reader, reports for one of its --i queries.
QString soxInfo(const QString &query, const QString &path)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {QStringLiteral("--i"), query, path});
    if (!sox.waitForFinished(10000) || sox.exitStatus() != QProcess::NormalExit ||
        sox.exitCode() != 0)
        return QStringLiteral("sox failed: ") + QString::fromUtf8(sox.readAllStandardError());
    return QString::fromUtf8(sox.readAllStandardOutput()).trimmed();
}

double mean(const std::vector<double> &samples)
{
    double sum = 0;
    for (double s : samples)
        sum += s;
    return samples.empty() ? 0 : sum / double(samples.size());
}

double peak(const std::vector<double> &samples)
{
    double p = 0;
    for (double s : samples)
        p = std::max(p, std::abs(s));
    return p;
}

// Whether the RIFF and data chunk sizes agree with the file's length, as they do only once the
// recording was closed properly: libsndfile reads a file whose sizes were never completed, too.
::testing::AssertionResult sizesComplete(const QString &path)
{
    const QByteArray bytes = fileBytes(path);
    if (bytes.size() < 12)
        return ::testing::AssertionFailure() << "file of " << bytes.size() << " bytes";
    if (word32(bytes, 4) != std::uint32_t(bytes.size() - 8))
        return ::testing::AssertionFailure()
               << "RIFF size " << word32(bytes, 4) << " in a file of " << bytes.size() << " bytes";
    for (int at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = word32(bytes, at + 4);
        if (bytes.mid(at, 4) == "data") {
            // An odd-sized chunk is followed by a pad byte its size does not count.
            const std::uint32_t after = std::uint32_t(bytes.size() - at - 8);
            if (size + (size & 1) != after)
                return ::testing::AssertionFailure()
                       << "data size " << size << " with " << after << " bytes after its header";
            return ::testing::AssertionSuccess();
        }
        at += 8 + int(size + (size & 1));
    }
    return ::testing::AssertionFailure() << "no data chunk";
}

// Records a tone through the control on the PulseAudio driver: the tone runs before the
// recording starts and until after it stopped, and handleEvents() runs the event loop, which
// handles the completions, for as long as the recording lasts.
class ToneRecordingTest : public ::testing::Test
{
protected:
    void recordTone(const CaptureFormat &f, std::int32_t bufferBytes, double toneHz,
                    const std::function<void()> &handleEvents)
    {
        TonePlayer tone(toneHz, 30);
        ASSERT_TRUE(tone.started()) << tone.error().toStdString();
        processEventsFor(200ms);

        ASSERT_NO_FATAL_FAILURE(recording.make(f.rate, std::int16_t(f.bits),
                                               std::int16_t(f.channels),
                                               bufferBytes > 0 ? bufferBytes : quarterSecond(f)));
        const QString &path = recording.path;
        CTapevineCtrl &ctrl = recording.ctrl();
        bufferFrames = double(ctrl.properties().BufferSize / ctrl.properties().BlockAlign);
        ASSERT_EQ(ctrl.RecordStart(), -1);
        QElapsedTimer recording;
        recording.start();
        handleEvents();
        recordedMs = recording.elapsed();
        ASSERT_EQ(ctrl.RecordStop(), -1);
        tone.stop();

        file = readSoundFile(path);
        ASSERT_TRUE(file.opened) << file.error.toStdString();
        EXPECT_TRUE(sizesComplete(path));
        EXPECT_EQ(file.sampleRate, f.rate);
        EXPECT_EQ(file.channels, f.channels);
        // Everything from start to stop is in the file, give or take the audio still on its
        // way from the server at either end: no more than one buffer's worth, or than what the
        // server hands over at once where that is more (a whole period on PipeWire).
        const double tolerance =
            std::max(bufferFrames, soundServerDeliverySeconds() * double(f.rate));
        std::cout << "recorded for " << recordedMs << " ms; the file holds "
                  << double(file.frames) * 1000.0 / f.rate << " ms; within "
                  << tolerance * 1000.0 / f.rate << " ms" << std::endl;
        EXPECT_NEAR(double(file.frames), double(recordedMs) * f.rate / 1000.0, tolerance)
            << "recorded for " << recordedMs << " ms, the file holds " << file.frames << " frames";
    }

    AudioRecording recording;
    qint64 recordedMs = 0;
    double bufferFrames = 0;
    SoundFile file;
};

class CaptureAudioTest : public ToneRecordingTest,
                         public ::testing::WithParamInterface<CaptureFormat>
{
};

TEST_P(CaptureAudioTest, RecordsTheToneInTheRequestedFormat)
{
    REQUIRE_SOUND_SERVER();
    const CaptureFormat f = GetParam();
    // The completions are handled as they come, as in a container's message loop.
    recordTone(f, 0, ToneHz, [] { processEventsFor(2000ms); });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(file.format, SF_FORMAT_WAV | (f.bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16));

    // The tone, unbroken and unshifted in pitch by a wrong rate, at the level it was played
    // (half of full scale) around zero, which a signed/unsigned mix-up would not give. In mono
    // it is the mean of the two channels; a sum at -3 dB each, PipeWire's own mix, is louder.
    EXPECT_NEAR(toneFrequency(file.firstChannel, f.rate), ToneHz, ToneHz / 100);
    EXPECT_NEAR(peak(file.firstChannel), 0.5, 0.1);
    EXPECT_NEAR(mean(file.firstChannel), 0.0, 0.05);

    EXPECT_EQ(soxInfo(QStringLiteral("-t"), recording.path), QStringLiteral("wav"));
    EXPECT_EQ(soxInfo(QStringLiteral("-r"), recording.path), QString::number(f.rate));
    EXPECT_EQ(soxInfo(QStringLiteral("-c"), recording.path), QString::number(f.channels));
    EXPECT_EQ(soxInfo(QStringLiteral("-b"), recording.path), QString::number(f.bits));
    EXPECT_EQ(soxInfo(QStringLiteral("-s"), recording.path), QString::number(file.frames));
}

std::vector<CaptureFormat> allFormats()
{
    std::vector<CaptureFormat> formats;
    for (int rate : {8000, 11025, 22050, 44100})
        for (int bits : {8, 16})
            for (int channels : {1, 2})
                formats.push_back({rate, bits, channels});
    return formats;
}

INSTANTIATE_TEST_SUITE_P(AllFormats, CaptureAudioTest, ::testing::ValuesIn(allFormats()),
                         [](const ::testing::TestParamInfo<CaptureFormat> &info) {
                             const CaptureFormat &f = info.param;
                             return std::to_string(f.rate) + "Hz_" + std::to_string(f.bits) +
                                    "bit_" + (f.channels == 1 ? "mono" : "stereo");
                         });

// Every channel count the device takes, up to its 32: mono and stereo mixed by position,
// auxiliary channels by index beyond. Either way the stereo source's left side, where the tone
// is, is the file's first channel, at the level it was played.
class CaptureChannelsTest : public ToneRecordingTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(CaptureChannelsTest, RecordsEveryChannelCountTheDeviceTakes)
{
    REQUIRE_SOUND_SERVER();
    const CaptureFormat f{44100, 16, GetParam()};
    recordTone(f, 0, ToneHz, [] { processEventsFor(2000ms); });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(file.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_NEAR(toneFrequency(file.firstChannel, f.rate), ToneHz, ToneHz / 100);
    EXPECT_NEAR(peak(file.firstChannel), 0.5, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Counts, CaptureChannelsTest, ::testing::Values(1, 2, 6, 7, 8, 16, 32),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::to_string(info.param) + "Channels";
                         });

// Buffers of a few hundredths of a second, as a host that keeps the control's default buffer
// size records with, while the window handles what is posted to it every 5 ms.
struct ShortBufferCase
{
    CaptureFormat format;
    std::int32_t bufferBytes;
};

void PrintTo(const ShortBufferCase &c, std::ostream *os)
{
    PrintTo(c.format, os);
    *os << ", " << c.bufferBytes << "-byte buffers";
}

// A tone whose period divides no buffer and no stretch of whole milliseconds a driver might
// lose, so any loss shows as a step in its phase.
constexpr double SteadyToneHz = 441.5;
constexpr auto HandlingInterval = 5ms;
constexpr auto ShortBufferRecording = 10s;

// Runs the event loop as a busy window would: what is posted is handled every `interval`.
void handleEventsEvery(std::chrono::milliseconds interval, std::chrono::milliseconds duration)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!elapsed.hasExpired(duration.count())) {
        std::this_thread::sleep_for(interval);
        QCoreApplication::processEvents();
    }
}

class CaptureShortBufferTest : public ToneRecordingTest,
                               public ::testing::WithParamInterface<ShortBufferCase>
{
};

TEST_P(CaptureShortBufferTest, LosesNothingWhileCompletionsAreHandledInTime)
{
    REQUIRE_SOUND_SERVER();
    const ShortBufferCase c = GetParam();
    recordTone(c.format, c.bufferBytes, SteadyToneHz,
               [] { handleEventsEvery(HandlingInterval, ShortBufferRecording); });
    if (HasFatalFailure())
        return;
    const ToneSteadiness steady = toneSteadiness(file.firstChannel, c.format.rate, SteadyToneHz);
    EXPECT_GT(steady.windows, 100);
    EXPECT_LT(steady.largestPhaseStep, 0.25)
        << "the tone jumps in phase " << steady.largestStepAtSeconds << " s into the file";
    EXPECT_GT(steady.lowestLevel, 0.4) << "a window of the file is nearly silent";
    EXPECT_LT(steady.highestLevel, 0.6);
}

INSTANTIATE_TEST_SUITE_P(Buffers, CaptureShortBufferTest,
                         ::testing::Values(ShortBufferCase{{11025, 8, 2}, 1024},
                                           ShortBufferCase{{44100, 16, 2}, 2048}),
                         [](const ::testing::TestParamInfo<ShortBufferCase> &info) {
                             const ShortBufferCase &c = info.param;
                             return std::to_string(c.format.rate) + "Hz_" +
                                    std::to_string(c.format.bits) + "bit_" +
                                    std::to_string(c.bufferBytes) + "ByteBuffers";
                         });

// With the program's buffers, four seconds at 8000 Hz 8-bit mono, the file follows the real
// device while the first buffer is still being filled: what it holds at any moment is what a
// kill at that moment would leave.
TEST(CapturePartWriteAudioTest, TheFileKeepsUpWithTheDeviceWithinHalfASecond)
{
    REQUIRE_SOUND_SERVER();
    TonePlayer tone(ToneHz, 30);
    ASSERT_TRUE(tone.started()) << tone.error().toStdString();
    processEventsFor(200ms);

    AudioRecording capture;
    const CaptureFormat f{8000, 8, 1};
    ASSERT_NO_FATAL_FAILURE(capture.make(f.rate, 8, 1, programBufferSize(f.rate)));
    const ControlPtr &control = capture.control;
    ASSERT_EQ(control->RecordStart(), -1);
    QElapsedTimer recording;
    recording.start();
    processEventsFor(2500ms);
    const double recordedMs = double(recording.elapsed());
    const SoundFile file = readSoundFile(capture.path);
    ASSERT_EQ(control->RecordStop(), -1);

    ASSERT_TRUE(file.opened) << file.error.toStdString();
    const double heldMs = double(file.frames) * 1000.0 / f.rate;
    const double mostLostMs = 500 + soundServerDeliverySeconds() * 1000;
    std::cout << "after " << recordedMs << " ms the file held " << heldMs << " ms" << std::endl;
    EXPECT_GT(heldMs, recordedMs - mostLostMs);
}

TEST(CaptureServerLossTest, StopsPromptlyAndKeepsTheAudioWhenTheServerDies)
{
    REQUIRE_SOUND_SERVER();
    const CaptureFormat f{44100, 16, 2};
    PrivateServerRecording rec;
    ASSERT_NO_FATAL_FAILURE(rec.start(ToneHz, 30, quarterSecond(f)));
    PrivateSoundServer &server = rec.server;
    CTapevineCtrl &ctrl = rec.recording.ctrl();
    const QString &path = rec.recording.path;
    {
        // The device connects to the server when it opens, inside RecordStart.
        ScopedEnv pulseServer("PULSE_SERVER", server.address().toUtf8());
        ASSERT_EQ(ctrl.RecordStart(), -1);
    }
    processEventsFor(1000ms);

    server.kill();
    // Nothing may spin once the server is gone: the recording thread, the control handling
    // completions, libpulse. A thread busy in a loop would take about a second of the second.
    const double cpuBefore = processCpuSeconds();
    processEventsFor(1000ms);
    const double cpuUsed = processCpuSeconds() - cpuBefore;
    EXPECT_LT(cpuUsed, 0.5) << "CPU seconds used in the second after the server died";

    {
        Watchdog watchdog(10s, "RecordStop after the sound server died");
        EXPECT_EQ(ctrl.RecordStop(), -1);
    }
    EXPECT_FALSE(ctrl.recording());

    // What was recorded before the server died is a complete file.
    const SoundFile file = readSoundFile(path);
    ASSERT_TRUE(file.opened) << file.error.toStdString();
    EXPECT_TRUE(sizesComplete(path));
    EXPECT_EQ(file.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(file.sampleRate, f.rate);
    EXPECT_EQ(file.channels, f.channels);
    EXPECT_GT(double(file.frames), 0.5 * f.rate) << "less than half a second captured";
    EXPECT_NEAR(toneFrequency(file.firstChannel, f.rate), ToneHz, ToneHz / 100);
}

} // namespace
