// InputPeak and InputLost while the control records through PulseAudio from a server of the
// test's own, which is frozen or killed mid-recording.
#include "tests/control/audio_recording.h"
#include "tests/control/recording_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

using namespace std::chrono_literals;

enum class ServerFault { Frozen, Killed };

// Found by GoogleTest through the enum's namespace, so that a failing case is reported by word and
// not as raw bytes.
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
    PrivateServerRecording rec;
    // A fatal failure inside start() only returns from start(), so it is checked here before the
    // server and control are used.
    ASSERT_NO_FATAL_FAILURE(rec.start(440, 30, programBufferSize(44100)));
    PrivateSoundServer &server = rec.server;
    CTapevineCtrl &ctrl = rec.recording.ctrl();
    {
        // The variable is needed only while RecordStart connects, so the scope ends straight after
        // it.
        ScopedEnv pulseServer("PULSE_SERVER", server.address().toUtf8());
        ASSERT_EQ(ctrl.RecordStart(), -1);
    }
    // Polled as the program polls it, with the tone coming through.
    int loudest = 0;
    // Latched, so that a loss seen in a single poll is not forgotten.
    bool lostBefore = false;
    // The wait is meant to run its full 1.5 s, since its condition only comes true on a loss.
    // InputPeak starts over at each read, hence the running maximum.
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
        // Stopping has to work against a server that no longer answers, which is why the thaw
        // comes only afterwards.
        Watchdog watchdog(10s, "RecordStop after the sound server failed");
        EXPECT_EQ(ctrl.RecordStop(), -1);
    }
    server.thaw();
    const SoundFile file = readSoundFile(rec.recording.path);
    ASSERT_TRUE(file.opened) << file.error.toStdString();
    // More than one second at 44100 Hz, out of the 1.5 s or more recorded before the failure.
    EXPECT_GT(double(file.frames), 44100.0) << "what came before the failure is kept";
}

INSTANTIATE_TEST_SUITE_P(Faults, InputWatchAudioTest,
                         ::testing::Values(ServerFault::Frozen, ServerFault::Killed),
                         [](const ::testing::TestParamInfo<ServerFault> &info) {
                             return info.param == ServerFault::Frozen ? "Frozen" : "Killed";
                         });

} // namespace
