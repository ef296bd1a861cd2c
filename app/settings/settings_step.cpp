#include "app/settings/settings_step.h"

Q_LOGGING_CATEGORY(lcSettings, "ondavox.settings")

void logSkippedSettingsStep(const char *what, const AutomationError &error)
{
    qCDebug(lcSettings).noquote() << what << "skipped:"
                                  << QStringLiteral("0x%1").arg(quint32(error.code()), 8, 16,
                                                                QLatin1Char('0'))
                                  << error.description();
}

std::optional<int> storedNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}
