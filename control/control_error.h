#pragma once

#include <cstdint>

// The control errors the recorder raises from its methods.
enum class ControlError : std::uint16_t {
    NoFileName = 1000,
    DeviceNotOpened = 1001,
    NoBufferMemory = 1002,
    StartFailed = 1003,
    StopFailed = 1004,
    FileNotCreated = 1005,
};

// Ends the current automation call with the control error: its code and its description.
[[noreturn]] void raiseControlError(ControlError error);
// The same, with the cause where it is known, as a sentence after the error's own text: a
// container that tells the operator then names what to put right.
[[noreturn]] void raiseControlError(ControlError error, const char *cause);
