#pragma once

#include <QString>

// Where the program keeps its settings in the store: one application name, five sections.
// Values are decimal texts, but for the calls folder's path.
namespace setting_keys {

inline const QString Application = QStringLiteral("Ondavox");

// List indexes (not the quantities) of the recording format, written by the Options dialog.
inline const QString RecordProperties = QStringLiteral("RecordProperties");
inline const QString Samples = QStringLiteral("Samples");
inline const QString Bits = QStringLiteral("Bits");
inline const QString Channels = QStringLiteral("Channels");
// The input the operator chose: the sound server's name of the source, empty for the default.
inline const QString InputDevice = QStringLiteral("InputDevice");
// Milliseconds of input from before Record that a call begins with (0 to 5000), in the same
// section.
inline const QString PreRollMs = QStringLiteral("PreRollMs");

// "Trigger1" to "Trigger4", written in that order; read back by position, not by key.
inline const QString Triggers = QStringLiteral("Triggers");
inline QString triggerKey(int trigger)
{
    return QStringLiteral("Trigger%1").arg(trigger);
}

// A window's tag followed by Top, Left, Width or Height, in twips.
inline const QString Display = QStringLiteral("Display");

// The calls folder, when it is not Calls in the program folder (a share on the station's file
// server, say): an absolute path, written by the Options dialog's Browse.
inline const QString Folders = QStringLiteral("Folders");
inline const QString Calls = QStringLiteral("Calls");
// Days a trashed call is kept before it is removed for good (default 7), and the age in days
// after which calls not marked to keep go to the trash (0, the default: never).
inline const QString TrashDays = QStringLiteral("TrashDays");
inline const QString AgeOutDays = QStringLiteral("AgeOutDays");

// How clips are saved and handed over to the playout system (app/clip/clip_settings.h reads
// them): "FLAC" or "MP3" (in any case) hands clips over; anything else, or nothing (the
// default), not; and the folder the copies go to, as a full path.
inline const QString Clip = QStringLiteral("Clip");
inline const QString HandOver = QStringLiteral("HandOver");
inline const QString HandOverFolder = QStringLiteral("HandOverFolder");

} // namespace setting_keys
