#pragma once

#include "platform/ole/automation_error.h"

#include <QLoggingCategory>
#include <QString>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

void logSkippedSettingsStep(const char *what, const AutomationError &error);

// The settings routines go on past a step that fails: a recorder that refuses one property
// still gets the others, and the operator is never told. Each step that can fail runs through
// here; a failure is written to the debug log and the step counts as skipped.
template <typename Step> bool settingsStep(const char *what, Step &&step)
{
    try {
        step();
        return true;
    } catch (const AutomationError &error) {
        logSkippedSettingsStep(what, error);
        return false;
    }
}

// A stored text taken as a whole decimal number, spaces around it allowed; nothing for an
// empty text, any other text, or a number beyond 32 bits.
std::optional<int> storedNumber(const QString &text);
