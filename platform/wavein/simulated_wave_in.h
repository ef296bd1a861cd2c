#pragma once

#include "platform/wavein/wave_in_driver.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace wavein {

// A deterministic stand-in for a capture device, for tests and benchmarks: nothing happens
// until step() is called, which delivers generated audio on the calling thread, and any
// operation can be made to fail.
class SimulatedDriver final : public Driver
{
public:
    ~SimulatedDriver() override;

    Result openSource(const Format &format, const std::string &sourceName, Sink &sink,
                      std::unique_ptr<Source> *source) override;
    Result injectedFailure(Operation op) override;
    // A clock that stands still until advanceClock() moves it, so a test decides how long the
    // device went without input.
    std::uint64_t clockMs() override;
    void advanceClock(std::uint64_t ms);

    // The call of op after `after` more successful ones fails with result; later calls succeed
    // again.
    void failNext(Operation op, Result result = Failed, int after = 0);
    // Every call of op fails with result until clearFailures().
    void failAlways(Operation op, Result result = Failed);
    void clearFailures();

    // Delivers the next `frames` frames of each started source's signal.
    void step(std::size_t frames);
    // Delivers `bytes` bytes of each started source's signal, whole frames or not.
    void stepBytes(std::size_t bytes);

    // Byte n of every source's signal: a ramp with a prime period, so a test can tell any
    // lost, repeated or reordered byte from the file's contents alone.
    static char signalByte(std::uint64_t n) { return char(n % 251); }
    static void fillSignal(char *out, std::uint64_t first, std::size_t count);
    // From now on every source delivers a square wave whose samples reach +level and -level in
    // turn, frame by frame (0 to 32767; an 8-bit source the nearest step around 128), instead of
    // the ramp; a negative level goes back to the ramp.
    void setLevel(int level);

    // The sound server goes away: opening fails with NoDevice, and every started source has no
    // input, so each step() or stepBytes() only has it fill the time passed by the clock with
    // silence. serverBack() ends that: the sources fill up to the clock once more, and input
    // flows again from the next step on.
    void serverGone();
    void serverBack();

    int openSourceCount() const;
    // The source name the last open asked for; empty for the default source.
    std::string lastSourceName() const;
    // What the buffers the open devices are filling can still take, together: what a driver
    // that delivers in batches paces itself by.
    std::size_t room() const;

private:
    class SimulatedSource;
    friend class SimulatedSource;

    mutable std::mutex m_mutex;
    std::vector<SimulatedSource *> m_sources;
    struct Pending
    {
        int after;
        Result result;
    };
    std::map<Operation, Pending> m_once;
    std::map<Operation, Result> m_always;
    std::atomic<std::uint64_t> m_clockMs{0};
    int m_level = -1;
    bool m_serverGone = false;
    std::string m_lastSourceName;
};

} // namespace wavein
