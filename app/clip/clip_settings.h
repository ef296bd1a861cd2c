#pragma once

#include "app/settings/setting_keys.h"

#include <QString>

// Whether clips are levelled for broadcast or saved as recorded: the operator's last choice in
// the save dialog, kept in the settings store beside the program's other settings.
namespace setting_keys {

inline const QString Clip = QStringLiteral("Clip");
// 1 levelled (the default), 0 as recorded.
inline const QString Level = QStringLiteral("Level");

} // namespace setting_keys

bool ReadClipLevelling();
void SaveClipLevelling(bool level);
