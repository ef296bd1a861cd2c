#pragma once

#include "platform/wavein/wave_in.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The seam between the device logic of wave_in.cpp (queue, completions, drops) and where the
// audio comes from. A process has one active driver at a time.
namespace wavein {

// What a source delivers captured bytes into. Called from the source's own thread.
class Sink
{
public:
    virtual void deliver(const char *bytes, std::size_t count) = 0;
    // Bytes the buffer being filled can still take; 0 while none is queued; while the device
    // listens without recording, what it can hold of the input. A source that
    // delivers in batches comes back by the time this much has arrived: the buffer queued
    // behind it then still has room for what a stop finds not yet delivered.
    virtual std::size_t room() = 0;
    // The source has no input to give: its sound server went away or cannot be reached. Puts
    // silence into the recording for the time since the start, by the driver's clock, that no
    // input accounts for yet, in whole frames, less comingBytes: input about to be delivered
    // that ends now. A source calls it as time passes while its input is missing (with 0), and
    // once more right before its input flows again (with what flows first).
    virtual void fillMissing(std::size_t comingBytes) = 0;

protected:
    ~Sink() = default;
};

class Source
{
public:
    virtual ~Source() = default;
    // Begins delivering captured audio into the sink.
    virtual Result start() = 0;
    // While delivering: returns once what the source has captured up to now was delivered, as
    // far as it can tell (and, while its input is missing, the time up to now filled), so that
    // what it delivers afterwards comes from after this call.
    virtual void catchUp() {}
    // Ends delivery; returns once no delivery is in progress and none will follow.
    virtual void stop() = 0;
};

enum class Operation { Open, Prepare, Unprepare, Add, Start, Reset, Close };

class Driver
{
public:
    virtual ~Driver() = default;
    // Opens a capture source for the format that delivers into sink; sink outlives the source.
    // sourceName names the server's source to record from; empty, the default one.
    virtual Result openSource(const Format &format, const std::string &sourceName, Sink &sink,
                              std::unique_ptr<Source> *source) = 0;
    // A failure this driver wants reported for the operation instead of performing it.
    virtual Result injectedFailure(Operation) { return Ok; }
    // The clock that times the arrival of input, in milliseconds: the steady clock.
    virtual std::uint64_t clockMs();
};

// The PulseAudio driver: the default.
Driver &pulseDriver();
Driver &activeDriver();
// Selects the driver for devices opened from now on; nullptr selects the PulseAudio driver.
void setActiveDriver(Driver *driver);

} // namespace wavein
