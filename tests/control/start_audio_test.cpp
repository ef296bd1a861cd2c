// The start of a call measured end to end through PulseAudio, with the input open before
// Record as the program keeps it: a tone that falls silent a known time after RecordStart was
// called falls silent that long into the call, after the pre-roll the call begins with.
#include "tests/control/audio_recording.h"
#include "tests/control/recording_format.h"
#include "tests/control/timed_tone.h"

#include "interface/tapevine_dispatch.h"
#include "platform/ole/dispatch_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace {

using namespace std::chrono_literals;

constexpr double ToneHz = 440;
constexpr auto ToneFor = 2000ms;
// How far the tone's end may be from where the clock puts it.
constexpr double WithinSeconds = 0.020;
// A sample above this is the tone (played at half of full scale), not the silence after it.
constexpr double ToneLevel = 0.1;

class StartAudioTest : public ::testing::TestWithParam<std::int32_t>
{
};

// Seconds into the samples of the last one of the tone; -1 when there is none.
double toneEnd(const std::vector<double> &samples, double rate)
{
    for (std::size_t i = samples.size(); i-- > 0;)
        if (std::abs(samples[i]) > ToneLevel)
            return double(i + 1) / rate;
    return -1;
}

TEST_P(StartAudioTest, AToneStoppedAKnownTimeAfterRecordStartEndsThereInTheFile)
{
    REQUIRE_SOUND_SERVER();
    const std::int32_t preRollMs = GetParam();
    AudioRecording rec;
    ASSERT_NO_FATAL_FAILURE(rec.make(44100, 16, 2, programBufferSize(44100)));
    DispatchClient recorder(rec.control.get());
    recorder.put(DTapevine::InputOpen, Variant::fromBool(true));
    recorder.put(DTapevine::PreRollMs, Variant::fromI4(preRollMs));
    // The tone sounds before the input opens and goes on well past the stop, but for its end;
    // the press comes seconds after the tone is placed on the clock.
    const auto silentFrom = TimedTone::Clock::now() + 5000ms + ToneFor;
    TimedTone tone(ToneHz, silentFrom);
    ASSERT_TRUE(tone.started()) << tone.error().toStdString();
    const auto pressAt = silentFrom - ToneFor;
    processEventsFor(std::chrono::duration_cast<std::chrono::milliseconds>(
        pressAt - TimedTone::Clock::now() - 100ms));
    // The press is the moment RecordStart is called.
    processEventsUntil([&] { return TimedTone::Clock::now() >= pressAt; }, 1000ms);
    const auto pressed = TimedTone::Clock::now();
    ASSERT_EQ(rec.ctrl().RecordStart(), -1);
    processEventsFor(ToneFor + 1000ms);
    ASSERT_EQ(rec.ctrl().RecordStop(), -1);

    const SoundFile file = readSoundFile(rec.path);
    ASSERT_TRUE(file.opened) << file.error.toStdString();
    const double expected =
        double(preRollMs) / 1000 + std::chrono::duration<double>(silentFrom - pressed).count();
    const double heard = toneEnd(file.firstChannel, file.sampleRate);
    std::cout << "pre-roll " << preRollMs << " ms: the tone ends at " << heard << " s in the file, "
              << expected << " s after the call's beginning by the clock\n";
    EXPECT_NEAR(heard, expected, WithinSeconds);
}

INSTANTIATE_TEST_SUITE_P(PreRoll, StartAudioTest, ::testing::Values(0, 1000),
                         [](const ::testing::TestParamInfo<std::int32_t> &info) {
                             return "Ms" + std::to_string(info.param);
                         });

} // namespace
