#pragma once

#include "platform/ole/automation_error.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTransport)

void logSkippedTransportStep(const char *what, const AutomationError &error);

// The transport's handlers go on past a step that fails: a player with nothing open refuses
// From and the commands, a recorder refuses a start without a device, and the next step runs
// all the same; the operator is never told. Each step that drives a host runs through here; a
// failure is written to the debug log, and the result says whether the step went through, for
// the few steps whose failure decides what follows.
template <typename Step> bool transportStep(const char *what, Step &&step)
{
    try {
        step();
        return true;
    } catch (const AutomationError &error) {
        logSkippedTransportStep(what, error);
        return false;
    }
}
