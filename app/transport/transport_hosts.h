#pragma once

#include "app/calllog/call_log_message.h"
#include "app/settings/trigger_assignments.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

class CallLog;
class DispatchClient;
class G1;
class MCI1;
class QTimer;
class TransportPanel;

// What the transport works on, all owned by the main window.
struct TransportHosts
{
    // The calls folder the program works on.
    QString callsFolder;
    TransportPanel *panel = nullptr;
    MCI1 *player = nullptr;
    G1 *grid = nullptr;
    // The call list behind the grid, reloaded and opened when a recording ends.
    CallLog *callLog = nullptr;
    // The recorder, driven by dispatch identifier; the function, or what it returns, is null
    // when there is no recorder, and then nothing records.
    std::function<DispatchClient *()> recorder;
    // Refreshes the running record time, every 102 ms while recording.
    QTimer *tmrElapsed = nullptr;
    // The action of each hardware trigger, read at every button event.
    const TriggerTable *triggers = nullptr;
    // The player's Mode; may throw AutomationError when it cannot be read. Unset: the
    // player's own Mode.
    std::function<int()> playerMode;
    // The millisecond clock that times a recording, a 32-bit count that wraps. Unset: the
    // system's.
    std::function<quint32()> milliseconds;
    // The local date and time a new call's name is stamped with. Unset: the system's.
    std::function<QDateTime()> localTime;
    // Tells the operator why a Record could not start, and at Stop how long a call's input was
    // missing. Unset: a message box over the panel's window.
    CallLogAsker ask;
};
