#pragma once

#include <QLoggingCategory>

// The call log's diagnostics: steps skipped, and files the calls folder refused.
Q_DECLARE_LOGGING_CATEGORY(lcCallLog)
