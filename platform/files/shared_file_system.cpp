#include "platform/files/shared_file_system.h"

#include <QFile>
#include <QLoggingCategory>

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/vfs.h>

Q_LOGGING_CATEGORY(lcFiles, "platform.files", QtInfoMsg)

namespace files {

bool isSharedFileSystemType(unsigned long type)
{
    // The magic numbers of linux/magic.h and of the file systems' own sources.
    static constexpr std::array<unsigned long, 12> Shared = {
        0x65735546, // FUSE (sshfs, smbnetfs, rclone, ...)
        0x6969,     // NFS
        0x517B,     // SMB
        0xFE534D42, // SMB2
        0xFF534D42, // CIFS
        0x73757245, // Coda
        0x5346414F, // AFS
        0x01021997, // 9P
        0x00C36400, // Ceph
        0x7461636F, // OCFS2
        0x01161970, // GFS2
        0x0BD00BD0, // Lustre
    };
    type &= 0xFFFFFFFFul;
    for (unsigned long shared : Shared)
        if (type == shared)
            return true;
    return false;
}

std::optional<bool> onSharedFileSystem(const QString &path)
{
    struct statfs info;
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0) {
        qCDebug(lcFiles) << "cannot read the file system of" << path << ":" << std::strerror(errno);
        return std::nullopt;
    }
    return isSharedFileSystemType(static_cast<unsigned long>(info.f_type));
}

} // namespace files
