/*
 * Defines the logging category behind transportStep, with debug messages off by default.
 */
#include "app/transport/transport_step.h"

Q_LOGGING_CATEGORY(lcTransport, "ondavox.transport", QtInfoMsg)
