/*
 * Sends diagnostic lines to their logging category; the QtInfoMsg threshold keeps debug lines off
 * until enabled.
 */
#include "control/debug_line.h"

Q_LOGGING_CATEGORY(lcCapture, "tapevine.capture", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRiff, "tapevine.riff", QtInfoMsg)

void debugLine(LoggingCategory category, const char *text)
{
    if (category().isDebugEnabled())
        QMessageLogger(nullptr, 0, nullptr, category().categoryName()).debug("%s", text);
}
