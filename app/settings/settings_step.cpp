/*
 * Parses stored numbers; toInt's success flag tells a stored 0 from unusable text.
 */
#include "app/settings/settings_step.h"

#include "app/log_categories.h"

std::optional<int> storedNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}
