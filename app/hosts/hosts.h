#pragma once

class G1;
class MCI1;
class RecorderHost;

// The hosted controls the program drives, all owned by the main window and shared by the call
// log and the transport, which keep a reference to this one set.
struct Hosts
{
    G1 *grid = nullptr;
    MCI1 *player = nullptr;
    // The recorder; null when its module could not be loaded, and once the program has let go
    // of it. Then nothing records and Recording cannot be read.
    RecorderHost *recorder = nullptr;
};
