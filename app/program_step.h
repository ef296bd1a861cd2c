#pragma once

#include "platform/ole/automation_error.h"

#include <QLoggingCategory>

#include <utility>

// The program goes on past a step that fails: a recorder that refuses one property still gets
// the others, a player with nothing open refuses From and the commands and the next step runs
// all the same, and the operator is never told. Each step that drives a host runs through here
// with the logging category of the routines it belongs to; a failure is written to that
// category's debug log, and the result says whether the step went through, for the few steps
// whose failure decides what follows.
using ProgramLogCategory = const QLoggingCategory &(*)();

void logSkippedStep(ProgramLogCategory category, const char *what, const AutomationError &error);

template <typename Step>
bool programStep(ProgramLogCategory category, const char *what, Step &&step)
{
    try {
        std::forward<Step>(step)();
        return true;
    } catch (const AutomationError &error) {
        logSkippedStep(category, what, error);
        return false;
    }
}
