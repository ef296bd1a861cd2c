#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

// The seam between the media player's logic (media_player.h: modes, positions, end points,
// notifications) and where the sound goes and the time comes from. A process has one active
// backend at a time: PulseAudio by default, a simulation with a virtual clock in tests.
namespace player {

class SoundFile;

// Every call returns Ok (0) on success and a nonzero code on failure.
enum Result : unsigned {
    Ok = 0,
    NotOpen = 1,      // no media is open
    CannotRead = 2,   // the file is no WAVE file that can be played
    NoServer = 3,     // no sound server could be reached, or it did not answer in time
    BadFormat = 4,    // the sound server cannot play the file's rate, channels or samples
    Failed = 5,       // the output failed for a reason of its own
    InvalidValue = 6, // a negative position or interval
};

// How a voice ended by itself.
enum class VoiceEnd {
    Completed,  // every frame of its range was heard
    ServerLost, // the sound server went away, or dropped the stream, first
    ReadFailed, // the file could not be read to the end of the range
};

// Called once, from any thread, when a voice ends by itself; never after the voice is gone.
using VoiceEndHandler = std::function<void(VoiceEnd)>;

// One play of a range of frames of a file.
class Voice
{
public:
    // Silences the output at once. Once it returns the end handler is not called any more.
    virtual ~Voice() = default;
    // Frames of the range the listener has heard so far (0 up to the range's length): what
    // left the speaker, not what was handed to the server. Called on the thread that started
    // the voice.
    virtual std::int64_t heardFrames() = 0;
};

// Calls a function periodically on the thread that created it.
class Ticker
{
public:
    virtual ~Ticker() = default;
    // Every `ms` milliseconds from now on; 0 stops it.
    virtual void setInterval(int ms) = 0;
};

class Backend
{
public:
    virtual ~Backend() = default;
    // Starts playing frames from..to (to > from, both within the file) of file. The file is
    // the voice's alone until the voice is gone. Returns at once on failure, with the reason
    // in *error, and never keeps the calling thread for long.
    virtual Result startVoice(SoundFile &file, std::int64_t from, std::int64_t to,
                              VoiceEndHandler onEnd, std::unique_ptr<Voice> *voice,
                              QString *error) = 0;
    virtual std::unique_ptr<Ticker> createTicker(std::function<void()> tick) = 0;
};

// The PulseAudio backend: the default.
Backend &pulseBackend();
// A PulseAudio backend of its own, with its own connection, made at its first play from the
// environment as it is then: for a test that points it at another server.
std::unique_ptr<Backend> makePulseBackend();
Backend &activeBackend();
// Selects the backend for players created from now on; nullptr selects the PulseAudio one.
void setActiveBackend(Backend *backend);

// A ticker on a Qt timer of the calling thread: what a backend with real time uses.
std::unique_ptr<Ticker> timerTicker(std::function<void()> tick);

} // namespace player
