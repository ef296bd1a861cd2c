#pragma once

#include <QString>

#include <optional>

// The six transport buttons, btnCommand(0) to btnCommand(5), by their index.
enum class TransportCommand { Rewind, Forward, Play, Pause, Stop, Record };
inline constexpr int TransportCommandCount = 6;

// The five selection buttons, btnSelect(0) to btnSelect(4), by their index; on the panel they
// stand Set Start, None, Play Selection, All, Set End.
enum class SelectButton { PlaySelection, SetStart, SetEnd, None, All };
inline constexpr int SelectButtonCount = 5;

// The slider, the six time labels and the five selection buttons, switched as a group.
enum class PositionControls { Off, On };

// The modes the transport can show. Rewind and Forward are modes too, but winding never
// changes the look.
enum class TransportMode { Rewind, Forward, Play, Pause, Stop, Record };

// A mode's word in any case (REWIND, FORWARD, PLAY, PAUSE, STOP, RECORD); none for any other
// text.
std::optional<TransportMode> parseTransportMode(const QString &word);
