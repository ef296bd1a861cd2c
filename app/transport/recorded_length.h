#pragma once

#include "app/calllog/call_audio_length.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// A finished call is named for what its file holds (recordedAudioMs): a call whose recorder
// could not write everything (the disk filled up) holds less than the clock measured, and its
// name must not promise more.

// How far the clock's length may run ahead of the audio in the file before the difference is
// told, in ms: the clock starts once the recorder reports recording, so the two differ by a
// little in every call.
inline constexpr quint32 AudioMarginMs = 50;

// The length a finished call is named by: what its file holds, as the player measures it, so
// that the list and the player's Total Length give one figure for one call; the clock's only
// where the file cannot be read. Where the file holds more than AudioMarginMs less than the
// clock with the pre-roll, that is told: a pre-roll the input had not had the time to gather
// is simply not there (a debug line), a file shorter than the clock a warning.
quint32 lengthToName(const QString &path, quint32 clockMs, quint32 preRollMs = 0);
