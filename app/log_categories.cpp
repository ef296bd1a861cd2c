/*
 * Defines the categories that the header declares. QtInfoMsg is the lowest level each lets through
 * by default, so qCDebug lines stay silent until a logging rule enables them, while warnings pass.
 */
#include "app/log_categories.h"

Q_LOGGING_CATEGORY(lcStartup, "ondavox.startup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMainWindow, "ondavox.mainwindow", QtInfoMsg)
Q_LOGGING_CATEGORY(lcInstance, "ondavox.instance", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSignals, "ondavox.signals", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDisplay, "ondavox.display", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCallLog, "ondavox.calllog", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecovery, "ondavox.recovery", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTransport, "ondavox.transport", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "ondavox.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHosts, "ondavox.hosts", QtInfoMsg)
