#pragma once

#include <QString>

#include <optional>

class LeaseWatch;

// What the program can know of a calls folder that other studios share.

// Whether the folder lies on a file system that other machines change too (NFS, SMB, CIFS,
// FUSE mounts such as sshfs, and the cluster file systems): inotify hears only this machine's
// changes there, and a file lock taken here does not reach a recorder elsewhere.
bool isSharedFileSystem(const QString &folder);

// Whether the call file `name` in folder is being recorded: one under its start name that a
// recorder of this machine holds (callFileInUse()), or, where locks taken here do not reach
// every recorder over the folder, one whose lease `leases` counts live. Pass the folder's
// lease watch there, and null where locks reach.
bool callBeingRecorded(const QString &folder, const QString &name, LeaseWatch *leases);

// Why calls cannot be recorded to the folder, for the operator: it is missing, is no folder,
// or cannot be written; none when it can be.
std::optional<QString> callsFolderProblem(const QString &folder);
