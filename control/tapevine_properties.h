#pragma once

#include "platform/wave/pcm_wave.h"

#include <QString>

#include <cstdint>

// The recorder control's format and file properties, as its automation interface types them
// (signed, since puts and their change rules work on signed figures). Their defaults are the
// type library's; a control fills them in when it is made and whenever it is reset.
struct TapevineProperties
{
    QString FileName;
    std::int16_t Channels = 0;
    std::int16_t Format = 0;
    std::int16_t BitsPerSample = 0;
    std::int16_t BlockAlign = 0;
    std::int32_t SamplesPerSec = 0;
    std::int32_t AvgBytesPerSec = 0;
    std::int32_t BufferSize = 0;
    // The sound server's name of the source to record from, as the next RecordStart opens it;
    // empty for the system's choice. Set by the host, not saved with the control's state.
    QString InputDevice;
    // Whether the input stays open while no call records, so its level can be read and a call
    // can begin with what came before it: off, as a container that does not ask for it
    // expects the device opened at RecordStart and closed at RecordStop. Not saved with the
    // properties: the container that wants it says so when it starts.
    bool InputOpen = false;
    // How much of the input from before RecordStart a call begins with while the input is open,
    // in ms, 0 to MaxPreRollMs.
    std::int32_t PreRollMs = 0;
    static constexpr std::int32_t MaxPreRollMs = 5000;

    // The six format figures as the device is opened with them and the file's format record
    // holds them: the same bits, taken as they stand, without any check.
    pcmwave::Format format() const
    {
        return {std::uint16_t(Format),        std::uint16_t(Channels),
                std::uint32_t(SamplesPerSec), std::uint32_t(AvgBytesPerSec),
                std::uint16_t(BlockAlign),    std::uint16_t(BitsPerSample)};
    }
};
