#pragma once

#include "app/calllog/calls_folder.h"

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
// other shape; one whose bytes after its data begin a chunk (one the file holds whole, or one
// of the known names cut short: a tagger's LIST or id3 chunk behind complete audio, which is no
// audio); and one with more than one name, since writing through it would change a file that
// other names, maybe outside the calls folder, share. What follows the audio and is recognised
// for certain as something else stays out of the data: a trailing ID3v1 tag, and in 8-bit sound
// (whose silence is 0x80) a trailing run of at least 512 zero bytes. Zeros behind 16-bit audio
// are its silence and come into the data; anything not recognised is taken for audio.

// Repairs one call file, writing one line to the log when it does; true when it was repaired.
bool recoverCallFile(const QString &path);

// Repairs every call file of the calls folder that is still under its start name: "»", a
// twelve-digit stamp and ".wav", with no "µ" and length, whatever the description. A final
// name is given only to a completed file, and a file under any other name is another program's.
// Of a folder with more call files than `limit`, only the newest by their stamp are looked at,
// as the list shows only those (listCallFiles()). The names of the files repaired.
QStringList recoverCallFiles(const QString &callsFolder, int limit = MaxListedNames);
// The same for the call files of the folder by these names, as a listing of it found them (the
// call list's): those not under a start name are passed over.
QStringList recoverCallFiles(const QString &callsFolder, const QStringList &names);
