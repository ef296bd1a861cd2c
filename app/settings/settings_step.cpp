#include "app/settings/settings_step.h"

Q_LOGGING_CATEGORY(lcSettings, "ondavox.settings", QtInfoMsg)

std::optional<int> storedNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}
