#pragma once

#include "platform/ole/automation_error.h"

#include <QLoggingCategory>

#include <utility>

// The program goes on past a step that fails: a recorder that refuses one property still gets
// the others, a player with nothing open refuses From and the commands and the next step runs
// all the same. Each step that drives a host runs through here with the logging category of
// the routines it belongs to, and the result says whether the step went through, for the few
// steps whose failure decides what follows. The program asks a host only for what its state
// allows (a command whose button is dimmed is never given), so a step that fails is unexpected
// and its reason a warning; where the operator must know, the caller tells them as well.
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
