#pragma once

class CallGrid;
class MediaPlayerHost;
class RecorderHost;

// The hosted controls the program drives, all owned by the main window and shared by the call
// log and the transport, which keep a reference to this one set.
struct Hosts
{
    CallGrid *grid = nullptr;
    MediaPlayerHost *player = nullptr;
    // The recorder; null when its module could not be loaded, and once the program has let go
    // of it. Then nothing records and Recording cannot be read.
    RecorderHost *recorder = nullptr;
};
