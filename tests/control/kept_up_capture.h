#pragma once

#include "control/tapevine_ctrl.h"
#include "platform/wavein/simulated_wave_in.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>

// The simulated device captures `frames` frames while the control's window keeps up with it,
// handling what the device posted after every 64 frames.
inline void captureKeptUp(wavein::SimulatedDriver &sim, CTapevineCtrl &ctrl, std::size_t frames)
{
    while (frames > 0) {
        const std::size_t n = std::min<std::size_t>(frames, 64);
        sim.step(n);
        QCoreApplication::sendPostedEvents(ctrl.window());
        frames -= n;
    }
}
