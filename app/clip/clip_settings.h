#pragma once

#include "app/settings/setting_keys.h"
#include "platform/wave/sound_encoder.h"

#include <QString>

#include <optional>

// Whether clips are levelled for broadcast or saved as recorded: the operator's last choice in
// the save dialog; and whether each clip is also handed over to the playout system as a FLAC or
// MP3 copy in a folder of its own. Kept in the settings store beside the program's other
// settings.
namespace setting_keys {

// 1 levelled (the default), 0 as recorded; in the Clip section, beside the hand-over keys.
inline const QString Level = QStringLiteral("Level");

} // namespace setting_keys

bool ReadClipLevelling();
void SaveClipLevelling(bool level);

struct HandOverSetting
{
    // None: clips are not handed over.
    std::optional<encoder::Codec> codec;
    QString folder;

    bool on() const { return codec && !folder.isEmpty(); }
};
HandOverSetting ReadHandOver();
