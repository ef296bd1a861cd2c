#pragma once

#include "platform/wave/pcm_wave.h"

#include <QEvent>

#include <cstdint>
#include <string>

class QObject;

// Wave input: a capture device that fills buffers the caller queues, in queue order, and posts
// one completion event per filled buffer to a callback object. The audio itself comes from the
// active driver (wave_in_driver.h): PulseAudio by default, a simulation in tests.
//
// Input that arrives while no buffer is queued is held, and the next buffers queued are filled
// from it first, so a caller that returns buffers a little late loses nothing. Only what comes
// while more than CarryOverMs of input is held already, and what is still held at a reset, is
// lost, and counted.
//
// While the source has no input at all to give (its sound server went away and has not been
// reached again, or its source is suspended or stalls), the device puts silence into the
// buffers for the time that passes, so a recording keeps in step with the clock; input flows
// into them again once the source has it.
//
// The device deals in whole frames: input split inside a frame waits for the rest of it, and
// whatever is dropped is whole frames, so what follows a drop is still on its frames.
//
// A device may listen before it records: its input then runs and is measured, and the newest
// part of it is kept, so a recording can begin with what came just before it was started.
namespace wavein {

constexpr unsigned CarryOverMs = 2000;
// The most input a listening device keeps from before its start.
constexpr unsigned MaxPreRollMs = 5000;
// The largest format the device records: what the sound server takes (PulseAudio's limits).
constexpr std::uint32_t MaxSamplesPerSec = 384000;
constexpr std::uint16_t MaxChannels = 32;

// Every call returns Ok (0) on success and a nonzero code on failure.
enum Result : unsigned {
    Ok = 0,
    Failed = 1,        // the driver failed for a reason of its own
    InvalidHandle = 2, // not a device opened here, or already closed
    NoDevice = 3,      // no input device (no sound server) could be reached
    BadFormat = 4,     // the device cannot record this format
    NoMemory = 5,
    StillQueued = 6,   // the call needs the buffer, or all buffers, back from the device first
    NotPrepared = 7,   // the buffer was not prepared for the device
    InvalidBuffer = 8, // no buffer, no data, or a length of 0 or below
};

constexpr std::uint16_t FormatPcm = pcmwave::FormatPcm;

// The recording format: the figures of a WAVE file's format record. PCM samples are unsigned
// bytes at 8 bits and signed little-endian 16-bit words at 16 bits, as in a WAVE file; channels
// are interleaved.
using Format = pcmwave::Format;

enum BufferFlag : std::uint32_t {
    Prepared = 0x1,
    Queued = 0x2, // handed to the device and not yet completed
    Done = 0x4,   // completed by the device; bytesRecorded is final
};

// A capture buffer. The caller owns the memory; the device writes data, bytesRecorded and
// flags while the buffer is queued, and the caller may read them once its completion arrives.
struct Buffer
{
    char *data = nullptr;
    std::int32_t length = 0;
    std::uint32_t bytesRecorded = 0;
    std::uintptr_t user = 0;
    std::uint32_t flags = 0;
};

struct Device;
using Handle = Device *;

// Opens the input device for the format: the sound server's source named sourceName, or the
// system's choice (the default source) where the name is empty. A named source that is not
// there gives the default source instead, with a warning in the log, so a recording never fails
// for an input chosen once and unplugged since. Completions go to callback, which must live
// until the device is closed and its events are handled. A format beyond the limits above is
// refused before anything is allocated for it.
Result open(Handle *handle, const Format &format, QObject *callback,
            const std::string &sourceName = {});
Result prepareBuffer(Handle handle, Buffer *buffer);
Result unprepareBuffer(Handle handle, Buffer *buffer);
// Queues a buffer. Held input goes into it at once, and when that fills it, its completion is
// posted before this returns.
Result addBuffer(Handle handle, Buffer *buffer);
// Begins recording. On a listening device the recording begins with the newest input it kept
// (listen()), and everything that came before this call is taken as kept or not, so nothing
// that comes after it is left out.
Result start(Handle handle);
// Lets the input run without recording: it is measured (takePeak) and its newest keepMs (up to
// MaxPreRollMs) are kept for the next start; called again, it changes only what is kept. The
// device listens until it is closed, also across reset(); a failure of the source to run is
// returned.
Result listen(Handle handle, unsigned keepMs);
// Stops recording and completes every queued buffer at once, the one being filled with the
// bytes recorded so far. Input still held for want of a buffer is dropped. A device that does
// not listen stops its input.
Result reset(Handle handle);
// Fails while buffers are still queued; the handle is invalid afterwards.
Result close(Handle handle);
// The bytes the device has put into buffer so far while it is the one being filled; 0 while it
// waits behind another, once it is completed (its completion then carries the count) and for an
// invalid handle. Read without waiting on the delivering thread. The bytes counted are not
// touched again, so the caller may write them out while the device fills the rest.
std::uint32_t bytesRecordedSoFar(Handle handle, const Buffer *buffer);
// Frames of input the device lost because no buffer was there for them, since it was last
// started; 0 for an invalid handle.
std::uint64_t droppedFrames(Handle handle);
// The highest absolute sample the device delivered since the last call, from 0 to 32767 (8-bit
// samples, unsigned around 128, are scaled up to the same range), and starts over from 0; 0 for
// an invalid handle. Measured on the delivering thread, so a caller on any thread may ask.
std::uint16_t takePeak(Handle handle);
// Milliseconds by the driver's clock since input last arrived at the device, or since it started
// when none has; 0 for a device not started or an invalid handle. It grows while the source
// delivers nothing, whether the sound server is frozen, gone or silent on its side.
std::uint64_t msSinceInput(Handle handle);
// Milliseconds of input that were missing since the device was last started: time filled with
// silence while the source had no input, and input dropped for want of a buffer; 0 for an
// invalid handle.
std::uint64_t msMissing(Handle handle);
// Milliseconds by the driver's clock since input was last missing (filled with silence or
// dropped); NeverMissing when none has been since the device was last started, or for an
// invalid handle.
constexpr std::uint64_t NeverMissing = ~std::uint64_t(0);
std::uint64_t msSinceMissing(Handle handle);

// Posted to the callback object for each completed buffer, in completion order, and handled
// on that object's thread.
class DataEvent : public QEvent
{
public:
    DataEvent(Handle device, Buffer *buffer);

    static QEvent::Type eventType();

    Handle device() const { return m_device; }
    Buffer *buffer() const { return m_buffer; }

private:
    Handle m_device;
    Buffer *m_buffer;
};

} // namespace wavein
