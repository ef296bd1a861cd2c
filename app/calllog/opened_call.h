#pragma once

#include <QtGlobal>

// A call the player has just opened, stopped at its start: what the transport shows of it.
// Times in milliseconds; the selection as the call's entry holds it, in whatever order.
struct OpenedCall
{
    qint32 lengthMs = 0;
    qint32 selectionStart = 0;
    qint32 selectionEnd = 0;
};
