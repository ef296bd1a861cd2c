#pragma once

#include "app/log_categories.h"
#include "app/program_step.h"

#include <QString>

#include <optional>

// A stored text taken as a whole decimal number, spaces around it allowed; nothing for an
// empty text, any other text, or a number beyond 32 bits.
std::optional<int> storedNumber(const QString &text);
