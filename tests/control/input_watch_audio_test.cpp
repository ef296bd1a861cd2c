// InputPeak and InputLost while the control records through PulseAudio from a server of the
// test's own, which is frozen or killed mid-recording.
#include "control/tapevine_ctrl.h"
#include "platform/wavein/wave_in_driver.h"

#include "tests/support/sound_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

using namespace std::chrono_literals;

enum class ServerFault { Frozen, Killed };

void PrintTo(ServerFault f, std::ostream *os)
{
    *os << (f == ServerFault::Frozen ? "frozen" : "killed");
}

class InputWatchAudioTest : public ::testing::TestWithParam<ServerFault>
{
};

TEST_P(InputWatchAudioTest, InputIsLostWithinTwoSecondsOfTheServerFailing)
{
    REQUIRE_SOUND_SERVER();
    wavein::setActiveDriver(nullptr);
    PrivateSoundServer server;
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    TonePlayer tone(440, 30, server.address());
    ASSERT_TRUE(tone.started()) << tone.error().toStdString();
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
    p.BufferSize = 4 * 44100;
    {
        ScopedEnv pulseServer("PULSE_SERVER", server.address().toUtf8());
        ASSERT_EQ(ctrl.RecordStart(), -1);
    }
    // Polled as the program polls it, with the tone coming through.
    int loudest = 0;
    bool lostBefore = false;
    ASSERT_FALSE(processEventsUntil(
        [&] {
            loudest = std::max<int>(loudest, ctrl.InputPeak());
            lostBefore = lostBefore || ctrl.InputLost();
            return lostBefore;
        },
        1500ms))
        << "input lost while the server was well";
    EXPECT_GT(loudest, 1000) << "the tone's level";

    if (GetParam() == ServerFault::Frozen)
        server.freeze();
    else
        server.kill();
    EXPECT_TRUE(processEventsUntil([&] { return ctrl.InputLost(); }, 2000ms))
        << "input not lost within two seconds";
    EXPECT_TRUE(ctrl.recording()) << "the recording goes on";

    {
        Watchdog watchdog(10s, "RecordStop after the sound server failed");
        EXPECT_EQ(ctrl.RecordStop(), -1);
    }
    server.thaw();
    const SoundFile file = readSoundFile(path);
    ASSERT_TRUE(file.opened) << file.error.toStdString();
    EXPECT_GT(double(file.frames), 44100.0) << "what came before the failure is kept";
}

INSTANTIATE_TEST_SUITE_P(Faults, InputWatchAudioTest,
                         ::testing::Values(ServerFault::Frozen, ServerFault::Killed),
                         [](const ::testing::TestParamInfo<ServerFault> &info) {
                             return info.param == ServerFault::Frozen ? "Frozen" : "Killed";
                         });

} // namespace
