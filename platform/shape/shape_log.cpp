/*
 * Defines the log category with debug messages off by default.
 */
#include "platform/shape/shape_log.h"

Q_LOGGING_CATEGORY(lcShape, "platform.shape", QtInfoMsg)
