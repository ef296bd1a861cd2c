#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// How much of a call can be heard: what the header of its file says it holds. A call whose
// name carries no length (a recording cut off before it was named) is listed by it, and a
// finished call is named by it.

// The milliseconds of audio in a call file with the recorder's 44-byte header (RIFF, WAVE, a
// 16-byte format chunk, then the data chunk), whole milliseconds of whole frames; none for a
// file that cannot be read or has another shape.
std::optional<quint32> recordedAudioMs(const QString &path);
