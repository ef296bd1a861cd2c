#pragma once

#include "app/transport/transport_buttons.h"

#include <QtGlobal>
#include <qnamespace.h>

#include <optional>
#include <variant>

// The keys and triggers of the transport: each stands for a click on one button.
using TransportButton = std::variant<TransportCommand, SelectButton>;

// The button a key (a Qt key code) stands for: Esc Stop; F1 to F5 the selection row as it
// stands on the panel, left to right (Set Start, None, Play Selection, All, Set End); F6 to F9
// and F11 Rewind, Forward, Play, Pause and Record. F10, the mark key and every other key stand
// for none.
std::optional<TransportButton> transportButtonForKey(int key);

// The key that marks the good part of a call while it records, as the trigger action Mark does:
// F12, the one function key beside the transport's that the window leaves alone.
inline constexpr int MarkKey = Qt::Key_F12;

// The transport button a trigger action presses: 1 Start Record, 2 Start Play, 3 Pause Play,
// 4 Stop All; none for 0 ([INACTIVE]) and any other number.
std::optional<TransportCommand> commandForTriggerAction(qint16 action);
