#pragma once

#include <QString>

#include <chrono>
#include <optional>

// What the program can know of a calls folder that other studios share.

// Whether the folder lies on a file system that other machines change too (NFS, SMB, CIFS,
// FUSE mounts such as sshfs, and the cluster file systems): inotify hears only this machine's
// changes there, and a file lock taken here does not reach a recorder elsewhere.
bool isSharedFileSystem(const QString &folder);

// How long a recorder leaves its call file untouched at most: it writes every filled buffer
// and brings the header up to date, and a buffer holds four seconds at the most.
inline constexpr std::chrono::seconds RecorderWritesWithin{10};

// Whether the call file `name` in folder is being recorded: one under its start name that a
// recorder of this machine holds (callFileInUse()), or, where locks do not reach
// (locksReach false), one that grew within RecorderWritesWithin.
bool callBeingRecorded(const QString &folder, const QString &name, bool locksReach);

// Why calls cannot be recorded to the folder, for the operator: it is missing, is no folder,
// or cannot be written; none when it can be.
std::optional<QString> callsFolderProblem(const QString &folder);
