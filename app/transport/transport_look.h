#pragma once

#include <QtGlobal>

class QString;
class TransportPanel;

// The transport state lives only in the look of the six transport buttons: which are enabled
// and which show their lit picture. Code that needs to know the state reads a button's enabled
// state.

// Gives the transport buttons the look of a mode: PLAY, PAUSE, STOP or RECORD in any case.
// REWIND, FORWARD and any other text leave the look as it is. The stopped look asks the
// panel's player mode reader whether a call is open, and only then lights and enables Play.
void SetTransportMode(TransportPanel &panel, const QString &mode);

// 0 switches the slider, the six time labels and the five selection buttons off and clears the
// slider's selection; 1 switches them on and leaves the selection as it is; any other value
// does nothing.
void EnablePositionControls(TransportPanel &panel, qint16 state);
