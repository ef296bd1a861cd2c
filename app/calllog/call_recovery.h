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
// else in the file changes and its name is kept. Left as they are, byte for byte: a file of any
// other shape; one whose bytes after its data begin a chunk the file holds (a tagger's LIST or
// id3 chunk behind complete audio, which is no audio); and one with more than one name, since
// writing through it would change a file that other names, maybe outside the calls folder, share.

// Repairs one call file, writing one line to the log when it does; true when it was repaired.
bool recoverCallFile(const QString &path);

// Repairs every call file of the calls folder that is still under its start name (no "µ" and
// length behind its stamp): a final name is given only to a completed file. The names of the
// files repaired.
QStringList recoverCallFiles(const QString &callsFolder);
