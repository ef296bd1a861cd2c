#pragma once

#include "control/tapevine_ctrl.h"
#include "tests/support/sound_server.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

// A control that records through the PulseAudio driver into capture.wav in a temporary folder.
struct AudioRecording
{
    // Makes the folder and the control with the PCM format and the buffer size put in, the
    // PulseAudio driver in use; fails the test where the folder cannot be made.
    void make(std::int32_t rate, std::int16_t bits, std::int16_t channels,
              std::int32_t bufferBytes);
    CTapevineCtrl &ctrl() { return *control; }

    QTemporaryDir dir;
    QString path;
    ControlPtr control;
};

// A recording at 44100 Hz, 16 bits, stereo from a sound server of the test's own, which a test
// may freeze, stop or kill, with a tone played into it. The recording goes before the tone and
// the tone before the server.
struct PrivateServerRecording
{
    // Once the server answers, starts the tone, lets it get under way and makes the recording
    // with buffers of `bufferBytes`; fails the test where the server or the tone does not start.
    void start(double toneHz, double toneSeconds, std::int32_t bufferBytes);
    // Plays the tone into the server anew, as after the server was started again; fails the
    // test where it does not start.
    void playTone(double toneHz, double toneSeconds);

    PrivateSoundServer server;
    std::unique_ptr<TonePlayer> tone;
    AudioRecording recording;
};
