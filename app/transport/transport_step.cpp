#include "app/transport/transport_step.h"

Q_LOGGING_CATEGORY(lcTransport, "ondavox.transport")

void logSkippedTransportStep(const char *what, const AutomationError &error)
{
    qCDebug(lcTransport).noquote()
        << what
        << "skipped:" << QStringLiteral("0x%1").arg(quint32(error.code()), 8, 16, QLatin1Char('0'))
        << error.description();
}
