/*
 * Formats a failed step's error as one warning in the caller's category.
 */
#include "app/program_step.h"

#include <QString>

void logSkippedStep(ProgramLogCategory category, const char *what, const AutomationError &error)
{
    // Padding to eight hex digits prints code 5 as 0x00000005.
    qCWarning(category).noquote() << what << "skipped:"
                                << QStringLiteral("0x%1").arg(quint32(error.code()), 8, 16,
                                                              QLatin1Char('0'))
                                << error.description();
}
