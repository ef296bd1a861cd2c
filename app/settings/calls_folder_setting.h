#pragma once

#include <QString>

// The default calls folder, `Calls` in the program folder: the one spelling of it, used for
// making, naming, listing, opening, renaming and deleting alike, as file names on Linux are
// case-sensitive.
QString CallsFolder(const QString &programFolder);

// Which calls folder the program works on: the folder the [Folders] Calls entry of the store
// names, or, without one, Calls in the program folder.
struct CallsFolderChoice
{
    QString path;
    // Named by the store: a share that may be missing while its server is away, which the
    // program must not make in its place; the default folder is made at start-up.
    bool stored = false;
};

// The entry as stored, spaces at the ends taken off; a relative path is taken from the program
// folder, and the path is cleaned ("a//b/../c" names a/c).
CallsFolderChoice chosenCallsFolder(const QString &programFolder);
// Writes the entry; false when the store could not be written.
bool storeCallsFolder(const QString &folder);
