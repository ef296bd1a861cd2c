#pragma once

#include <QtGlobal>

class QString;
class TransportPanel;

// The transport's vocabulary as words and numbers, for the places where a mode comes in as a
// text or the position controls as a 0 or 1.

// Gives the transport buttons the look of a mode: PLAY, PAUSE, STOP or RECORD in any case.
// REWIND, FORWARD and any other text leave the look as it is.
void SetTransportMode(TransportPanel &panel, const QString &mode);

// 0 switches the position controls off, 1 on; any other value does nothing.
void EnablePositionControls(TransportPanel &panel, qint16 state);
