// A recording through PulseAudio from a server of the test's own that is stopped, started
// again, killed and started again while the control records: the control connects again each
// time, the time without a server is kept as silence, and the file is as long as the clock
// says.
#include "control/tapevine_ctrl.h"
#include "platform/wavein/wave_in_driver.h"

#include "tests/support/sound_server.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr double ToneHz = 440;

TEST(ReconnectAudioTest, RecordingGoesOnAcrossAServerStoppedKilledAndStartedAgain)
{
    REQUIRE_SOUND_SERVER();
    wavein::setActiveDriver(nullptr);
    PrivateSoundServer server;
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    // The recorder finds the server as the program would: through its environment, every time
    // it connects.
    ScopedEnv pulseServer("PULSE_SERVER", server.address().toUtf8());
    auto tone = std::make_unique<TonePlayer>(ToneHz, 60, server.address());
    ASSERT_TRUE(tone->started()) << tone->error().toStdString();
    processEventsFor(200ms);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("capture.wav"));
    ControlPtr control(new CTapevineCtrl);
    CTapevineCtrl &ctrl = *control;
    CTapevineCtrl::Properties &p = ctrl.properties();
    p.FileName = path;
    p.SamplesPerSec = 44100;
    p.BitsPerSample = 16;
    p.Channels = 2;
    p.BlockAlign = 4;
    p.AvgBytesPerSec = 176400;
    // The program's buffers: four bytes for every sample per second, a second each here.
    p.BufferSize = 4 * 44100;
    ASSERT_EQ(ctrl.RecordStart(), -1);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(processEventsUntil([&] { return ctrl.InputLost(); }, 1500ms))
        << "input lost while the server was well";

    // Each way the server goes: its input is lost within a second and a half, and flows again
    // once a server answers at the address.
    const std::pair<const char *, void (PrivateSoundServer::*)()> ends[] = {
        {"stopped", &PrivateSoundServer::stop}, {"killed", &PrivateSoundServer::kill}};
    for (const auto &[how, end] : ends) {
        SCOPED_TRACE(how);
        tone.reset();
        (server.*end)();
        EXPECT_TRUE(processEventsUntil([&] { return ctrl.InputLost(); }, 1500ms))
            << "no input lost once the server was " << how;
        processEventsFor(1000ms);
        EXPECT_TRUE(ctrl.InputLost()) << "still no server";
        ASSERT_TRUE(server.restart()) << server.error().toStdString();
        tone = std::make_unique<TonePlayer>(ToneHz, 60, server.address());
        ASSERT_TRUE(tone->started()) << tone->error().toStdString();
        EXPECT_TRUE(processEventsUntil([&] { return !ctrl.InputLost(); }, 5000ms))
            << "input does not flow again after the server was " << how << " and started again";
        EXPECT_TRUE(ctrl.recording());
        processEventsFor(1000ms);
    }

    EXPECT_EQ(ctrl.RecordStop(), -1);
    const double clockSeconds = double(clock.elapsed()) / 1000;
    const double missingSeconds = ctrl.InputMissingMs() / 1000.0;

    const SoundFile file = readSoundFile(path);
    ASSERT_TRUE(file.opened) << file.error.toStdString();
    const double fileSeconds = double(file.frames) / file.sampleRate;
    std::cout << "recorded for " << clockSeconds << " s by the clock; the file holds "
              << fileSeconds << " s, of which input was missing for " << missingSeconds << " s\n";
    // The ends of a recording are uncertain by what the server hands over at once.
    EXPECT_NEAR(fileSeconds, clockSeconds, 0.05 + soundServerDeliverySeconds())
        << "the file is not in step with the clock";
    EXPECT_GT(missingSeconds, 2.0) << "two seconds at least without a server";
    EXPECT_LT(missingSeconds, clockSeconds - 2.0) << "two seconds at least with one";

    // The tone recorded after the last start is the tone.
    const std::size_t lastSecond = std::size_t(file.sampleRate);
    ASSERT_GT(file.firstChannel.size(), lastSecond);
    const std::vector<double> tail(file.firstChannel.end() - std::ptrdiff_t(lastSecond) + 2205,
                                   file.firstChannel.end() - 2205);
    EXPECT_NEAR(toneFrequency(tail, file.sampleRate), ToneHz, ToneHz / 100);
}

} // namespace
