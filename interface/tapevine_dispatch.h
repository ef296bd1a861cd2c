#pragma once

#include "platform/ole/unknown.h"

// The recorder's dispatch interface _DTapevine as both sides of it compile it in: the
// identifier of every member. The control's type library names these members and its Invoke
// serves them; a container drives the control by these identifiers alone, as it would after
// importing the type library. They are a fixed contract between the two deliverables.
namespace DTapevine {

enum Member : DISPID {
    FileName = 1,
    Channels = 2,
    Format = 3,
    BitsPerSample = 4,
    BlockAlign = 5,
    SamplesPerSec = 6,
    AvgBytesPerSec = 7,
    BufferSize = 8,
    Recording = 9,
    RecordStart = 10,
    RecordStop = 11,
    InputPeak = 12,
    InputLost = 13,
    InputMissingMs = 14,
    DiskFull = 15,
    InputDevice = 16,
    InputOpen = 17,
    PreRollMs = 18,
    AboutBox = -552,
};

} // namespace DTapevine
