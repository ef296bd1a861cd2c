#pragma once

#include "app/transport/transport_buttons.h"

#include <QPixmap>

// The twelve pictures of the transport buttons, each in a lit form (the symbol in its colour)
// and a dimmed form (the same symbol as a grey embossed outline), on the light grey ground of
// the buttons. We draw them ourselves, so the program needs no image files.
struct TransportPictures
{
    QPixmap imgRewind, imgRewindx;
    QPixmap imgForward, imgForwardx;
    QPixmap imgPlay, imgPlayx;
    QPixmap imgPause, imgPausex;
    QPixmap imgStop, imgStopx;
    QPixmap imgRecord, imgRecordx;

    static TransportPictures draw();

    // By transport button.
    const QPixmap &lit(TransportCommand button) const;
    const QPixmap &dimmed(TransportCommand button) const;
};
