#pragma once

#include <QLoggingCategory>

// The program's diagnostics, one category for each part, all under "ondavox.". Each shows
// its warnings by default; debug lines, such as the steps that were skipped, only when asked
// for (QT_LOGGING_RULES).
Q_DECLARE_LOGGING_CATEGORY(lcStartup)    // ondavox.startup: start-up before the window
Q_DECLARE_LOGGING_CATEGORY(lcMainWindow) // ondavox.mainwindow: load, layout, shutdown
Q_DECLARE_LOGGING_CATEGORY(lcInstance)   // ondavox.instance: the running instance
Q_DECLARE_LOGGING_CATEGORY(lcSignals)    // ondavox.signals: the signals that end a session
Q_DECLARE_LOGGING_CATEGORY(lcDisplay)    // ondavox.display: the display going away
Q_DECLARE_LOGGING_CATEGORY(lcCallLog)    // ondavox.calllog: the call list and call files
Q_DECLARE_LOGGING_CATEGORY(lcRecovery)   // ondavox.recovery: repairing cut-off call files
Q_DECLARE_LOGGING_CATEGORY(lcTransport)  // ondavox.transport: the transport's handlers
Q_DECLARE_LOGGING_CATEGORY(lcSettings)   // ondavox.settings: the stored settings
Q_DECLARE_LOGGING_CATEGORY(lcHosts)      // ondavox.hosts: the hosted player and recorder
