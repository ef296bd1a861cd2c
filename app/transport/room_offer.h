#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class CallLog;
class QWidget;

// What the operator is offered when DISK LOW begins: the room the trash holds, and with it the
// calls older than the age set in Options that are not marked to keep. Offered beside the
// recording, never in its way: the box does not hold the window, so Stop and the keys go on
// working while it shows.
enum class RoomChoice { NotNow, EmptyTrash, EmptyTrashAndOldCalls };

// Shows the offer's text and its choices (their texts, in RoomChoice's order less NotNow) and
// later calls `answered` with the choice made, once. NotNow for a box closed without one.
using RoomAsker = std::function<void(const QString &text, const QStringList &choices,
                                     std::function<void(RoomChoice)> answered)>;

// A box over window that does not hold it, with a button for each choice and Not Now.
RoomAsker roomBoxAsker(QWidget *window);

// Offers the room of the trash for the call log's calls folder, through ask; what the choice
// frees is said to the operator through the announcer of `window`. Old calls are offered only
// where Options sets an age for them. A call another studio lists as being recorded stays.
void offerRoom(CallLog &callLog, const RoomAsker &ask, QWidget *window);
