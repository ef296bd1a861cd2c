#pragma once

// Ondavox is a desktop program: without a display it cannot show anything, and Qt then aborts
// with a core. While this guard lives, a fatal failure to reach the display ends the program
// with one plain line and exit status 1 instead. It covers the construction of the application
// object, where the platform plugin connects to the display.
class GraphicalSessionGuard
{
public:
    GraphicalSessionGuard();
    ~GraphicalSessionGuard();
    GraphicalSessionGuard(const GraphicalSessionGuard &) = delete;
    GraphicalSessionGuard &operator=(const GraphicalSessionGuard &) = delete;
};

// The line the program prints when no display can be reached.
const char *noGraphicalSessionMessage();
