/*
 * Sets up recordings for the capture tests, either a control writing to a temporary folder or, on
 * top of that, a private sound server with a tone playing into it.
 */
#include "tests/control/audio_recording.h"

#include "platform/wavein/wave_in_driver.h"
#include "tests/control/recording_format.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

void AudioRecording::make(std::int32_t rate, std::int16_t bits, std::int16_t channels,
                          std::int32_t bufferBytes)
{
    // Takes out a driver an earlier test may have set, so that PulseAudio is used.
    wavein::setActiveDriver(nullptr);
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("capture.wav"));
    control.reset(new CTapevineCtrl);
    control->properties().FileName = path;
    setPcmFormat(control->properties(), rate, bits, channels, bufferBytes);
}

void PrivateServerRecording::start(double toneHz, double toneSeconds, std::int32_t bufferBytes)
{
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    // A failed ASSERT leaves just the function it is in; this wrapper makes start() return as
    // well.
    ASSERT_NO_FATAL_FAILURE(playTone(toneHz, toneSeconds));
    processEventsFor(200ms);
    ASSERT_NO_FATAL_FAILURE(recording.make(44100, 16, 2, bufferBytes));
}

void PrivateServerRecording::playTone(double toneHz, double toneSeconds)
{
    tone = std::make_unique<TonePlayer>(toneHz, toneSeconds, server.address());
    ASSERT_TRUE(tone->started()) << tone->error().toStdString();
}
