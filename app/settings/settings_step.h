#pragma once

#include "app/program_step.h"

#include <QLoggingCategory>
#include <QString>

#include <optional>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

// The settings routines' steps, logged on their own category.
template <typename Step> bool settingsStep(const char *what, Step &&step)
{
    return programStep(lcSettings, what, std::forward<Step>(step));
}

// A stored text taken as a whole decimal number, spaces around it allowed; nothing for an
// empty text, any other text, or a number beyond 32 bits.
std::optional<int> storedNumber(const QString &text);
