#pragma once

#include <QString>

// Where the program keeps its settings in the store: one application name, three sections.
// Values are decimal texts.
namespace setting_keys {

inline const QString Application = QStringLiteral("Ondavox");

// List indexes (not the quantities) of the recording format, written by the Options dialog.
inline const QString RecordProperties = QStringLiteral("RecordProperties");
inline const QString Samples = QStringLiteral("Samples");
inline const QString Bits = QStringLiteral("Bits");
inline const QString Channels = QStringLiteral("Channels");

// "Trigger1" to "Trigger4", written in that order; read back by position, not by key.
inline const QString Triggers = QStringLiteral("Triggers");
inline QString triggerKey(int trigger)
{
    return QStringLiteral("Trigger%1").arg(trigger);
}

// A window's tag followed by Top, Left, Width or Height, in twips.
inline const QString Display = QStringLiteral("Display");

} // namespace setting_keys
