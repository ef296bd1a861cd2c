#pragma once

#include <QString>

#include <optional>

namespace files {

// Whether the file system whose statfs(2) type is `type` is one that other machines change too
// (NFS, SMB, CIFS, FUSE mounts such as sshfs or smbnetfs, and the cluster file systems).
bool isSharedFileSystemType(unsigned long type);

// Whether path lies on such a file system; none, with the reason logged, where its file system
// cannot be read.
std::optional<bool> onSharedFileSystem(const QString &path);

} // namespace files
