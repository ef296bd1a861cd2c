#pragma once

#include <QByteArray>

// Whether a recorder is writing the call file at path. The recorder holds an exclusive flock on
// the file it writes from its open to its close, so a file some recorder holds, in this program
// or in another one over the same calls folder, is in use: renaming it would leave its
// recording without the name it is completed under, and deleting it would lose the call. The
// probe asks for a shared lock without waiting and lets go at once; a file that cannot be
// opened or locked for another reason is not known to be in use, and what is done to it next
// fails or not on its own.
bool callFileInUse(const QByteArray &path);
