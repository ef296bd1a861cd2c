#pragma once

#include "app/calllog/call_log_message.h"
#include "app/settings/trigger_assignments.h"
#include "app/transport/room_offer.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

class CallLog;
class CallPublisher;
class QTimer;
class TransportPanel;
class TransportState;

// Where the transport works besides its hosts, all owned by the main window.
struct TransportContext
{
    // The calls folder the program works on.
    QString callsFolder;
    // Whether calls are recorded into this studio's spool and published to the calls folder
    // at Stop (a folder on a network file system), or recorded in place.
    bool spoolCalls = false;
    // Publishes from the spool: the calls recorded there, and a call whose calls folder went
    // under it. Unset: calls are recorded in place, and a call whose folder went is only saved.
    CallPublisher *publisher = nullptr;
    TransportPanel *panel = nullptr;
    // The transport's mode and which commands can be given, which the panel paints.
    TransportState *state = nullptr;
    // The call list behind the grid, reloaded and opened when a recording ends.
    CallLog *callLog = nullptr;
    // Refreshes the running record time, every 102 ms while recording.
    QTimer *tmrElapsed = nullptr;
    // The action of each hardware trigger, read at every button event.
    const TriggerTable *triggers = nullptr;
    // The millisecond clock that times a recording, a 32-bit count that wraps. Unset: the
    // system's.
    std::function<quint32()> milliseconds;
    // The local date and time a new call's name is stamped with. Unset: the system's.
    std::function<QDateTime()> localTime;
    // Tells the operator why a Record could not start, and at Stop how long a call's input was
    // missing. Unset: a message box over the panel's window.
    CallLogAsker ask;
    // Offers the room of the trash as DISK LOW begins. Unset: a box over the panel's window
    // that does not hold it.
    RoomAsker offerRoom;
};
