#pragma once

#include <QtGlobal>

#include <optional>

// The keys and triggers of the transport: each stands for a click on one button.

struct TransportButton
{
    enum Row { Command, Select };
    Row row;
    int index; // in btnCommand or btnSelect
};

// The button a key (a Qt key code) stands for: Esc Stop; F1 to F5 the selection row as it
// stands on the panel, left to right (Set Start, None, Play Selection, All, Set End); F6 to F9
// and F11 Rewind, Forward, Play, Pause and Record. F10 and every other key stand for none.
std::optional<TransportButton> transportButtonForKey(int key);

// The transport button a trigger action presses: 1 Start Record, 2 Start Play, 3 Pause Play,
// 4 Stop All; none for 0 ([INACTIVE]) and any other number.
std::optional<int> commandForTriggerAction(qint16 action);
