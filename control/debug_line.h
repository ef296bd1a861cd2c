#pragma once

#include <QLoggingCategory>

// The recorder's diagnostics: each debug line goes to its category as one message, with its
// text exactly as written, line end included where it has one.
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
Q_DECLARE_LOGGING_CATEGORY(lcRiff)

using LoggingCategory = const QLoggingCategory &(*)();
void debugLine(LoggingCategory category, const char *text);
