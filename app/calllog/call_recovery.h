#pragma once

#include <QString>
#include <QStringList>

// Call files cut off by a crash, a power cut or a kill: the recorder brings a file's sizes up to
// date after each buffer, but the buffer it was writing, or a file from before it did so, can
// hold more audio than its sizes say, and every reader then plays less than is there.
//
// A file with exactly the recorder's 44-byte layout (RIFF, WAVE, a 16-byte PCM format chunk,
// then the data chunk) whose sizes say less than it holds is repaired in place: the data size
// becomes the whole sample frames present, and the RIFF size and the pad byte follow. Nothing
// else in the file changes and its name is kept; a file of any other shape is left as it is.

// Repairs one call file, writing one line to the log when it does; true when it was repaired.
bool recoverCallFile(const QString &path);

// Repairs every call file of the calls folder that is still under its start name (no "µ" and
// length behind its stamp): a final name is given only to a completed file. The names of the
// files repaired.
QStringList recoverCallFiles(const QString &callsFolder);
