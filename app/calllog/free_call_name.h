#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QDateTime;

// The two names the program gives a recording in the calls folder, each one that nothing in
// the folder has yet: the recorder is never pointed at a file that is there already, since it
// would write over it, and the finished call never stays under its start name, which tells
// neither its length nor that it is complete.

// The start name for a recording begun at `start`, or for the first second after it whose
// start name is free. A name is taken while anything stands at it, a file, a folder or a link;
// where the folder cannot be read the name counts as free, and making the file then fails on
// its own.
QString freeCallStartName(const QString &folder, const QDateTime &start);

// Renames the recording under startName in folder to its final name for recordedMs, or for one
// millisecond more as long as that name is taken: the name it was given. None, with errno
// set, when the file system refuses for another reason; the call then keeps its start name.
std::optional<QString> giveCallFinalName(const QString &folder, const QString &startName,
                                         quint32 recordedMs);
