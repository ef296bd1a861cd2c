#pragma once

#include <optional>
#include <string>
#include <vector>

// The sound server's capture sources, for the operator to choose the recorder's input from.
namespace pulse {

struct CaptureSource
{
    std::string name;        // what a stream is connected to; stable while the source exists
    std::string description; // what the operator reads, as the server's own mixers show it
};

// The sources as the server lists them, monitors of its sinks included (a call played out by a
// softphone is recorded from its sink's monitor); none, with the reason, when the server cannot
// be reached or does not answer within timeoutMs.
struct CaptureSourceList
{
    std::optional<std::vector<CaptureSource>> sources;
    std::string error;
};

// Asks the default server (PULSE_SERVER first) on a connection of its own; it blocks for at most
// about timeoutMs, so a window calls it off its own thread.
CaptureSourceList listCaptureSources(unsigned timeoutMs);

} // namespace pulse
