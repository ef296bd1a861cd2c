#pragma once

#include <functional>

// The desktop's display going away under the program: the X server of a session that ends, or
// one that crashes. Qt's X11 platform then logs "The X11 connection broke" and ends the process
// at once with exit code 1, from inside its event handling and with no way back to the event
// loop, so the part of a call the recorder had not yet written would be lost.
//
// While a LostDisplay lives, that warning instead runs `keep` on the GUI thread (the program
// lets go of its recorder there, which completes the call being recorded, as at File > Exit),
// and the program then ends with exit code 0, as File > Exit ends it. Nothing else is torn
// down: with the display gone, the windows cannot be. One at a time, as the message handler
// is the process's own.
class LostDisplay
{
public:
    explicit LostDisplay(std::function<void()> keep);
    // Puts back the message handler there was before.
    ~LostDisplay();
    LostDisplay(const LostDisplay &) = delete;
    LostDisplay &operator=(const LostDisplay &) = delete;
};
