/*
 * Raises the recorder's failures as an AutomationError that carries a code made from the
 * ControlError's number and a fixed English sentence. Both overloads take the sentence from one
 * switch, and both end by throwing.
 */
#include "control/control_error.h"

#include "platform/ole/automation_error.h"

namespace {

const char *description(ControlError error)
{
    switch (error) {
    case ControlError::NoFileName:
        return "RecordStart without FileName.";
    case ControlError::DeviceNotOpened:
        return "The input device could not be opened.";
    case ControlError::NoBufferMemory:
        return "Not enough memory to add another buffer.";
    case ControlError::StartFailed:
        return "Unable to start recording.";
    case ControlError::StopFailed:
        return "Unable to stop recording.";
    case ControlError::FileNotCreated:
        return "Unable to create file.";
    }
    // Reached only for a number outside the enumerators; the error then still goes out with its
    // code, but without a sentence.
    return "";
}

} // namespace

void raiseControlError(ControlError error)
{
    throw AutomationError(controlError(std::uint16_t(error)),
                          QString::fromLatin1(description(error)));
}

void raiseControlError(ControlError error, const char *cause)
{
    throw AutomationError(controlError(std::uint16_t(error)),
                          QString::fromLatin1(description(error)) + u' ' +
                              QString::fromLatin1(cause));
}
