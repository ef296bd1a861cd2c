#pragma once

#include <QByteArray>
#include <QString>

// Reading and saving the file behind a per-user store. Reading takes only a regular file of
// this user's own and never waits: a named pipe or a device in the store's place is no store,
// and opening it the ordinary way could hold up the program until someone wrote to it. A link
// at the store's name is not followed, by reading or by saving, and a file another user owns
// is neither read nor written: either would take settings someone else chose, and change that
// someone's files. Saving replaces the whole file atomically, so a crash or a full disk during
// a save leaves the previous file whole.
namespace ini {

// Far beyond what a store holds: a larger file is not one, and reading it would only hold up
// whoever asked.
constexpr qint64 MaximumStoreSize = 1 << 20;

struct StoreFile
{
    enum class State { Absent, Read, Unreadable };
    State state = State::Absent;
    QByteArray bytes; // what the file holds, when read
    QString error;    // why it could not be read
};

// Absent when nothing is at path; Unreadable when something is that is not a regular file of
// this user's, of at most MaximumStoreSize bytes, that this user may read (a link among
// them, whatever it names), which is no reason to write a new store over it.
StoreFile readStoreFile(const QString &path);

// Writes bytes to a new file beside path, flushes it to the disk and renames it over path.
// False, with the reason in error, when any of that failed, or when what is at path is a link,
// not a regular file, or another user's; path is then as it was and nothing is left beside it.
// A store made anew is readable and writable by its user alone (0600) whatever the umask; one
// that is there keeps its permissions.
bool saveStoreFile(const QString &path, const QByteArray &bytes, QString *error);

// Makes the folder a store goes in and whichever of the folders above it are missing, each
// open to its user alone (0700) whatever the umask: what the stores hold is the user's
// business. Folders already there are left as they are. False, with the reason in error, when
// a folder cannot be made.
bool makeStoreFolder(const QString &path, QString *error);

} // namespace ini
