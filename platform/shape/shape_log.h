#pragma once

#include <QLoggingCategory>

// The diagnostics of reading a call's shape and measuring its loudness: files that could not be
// read and why, measurements libebur128 refused.
Q_DECLARE_LOGGING_CATEGORY(lcShape)
