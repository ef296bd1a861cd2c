#pragma once

#include <QLoggingCategory>

// The media player's diagnostics: files it refuses and why, opens that did not finish in time,
// reads that failed.
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
