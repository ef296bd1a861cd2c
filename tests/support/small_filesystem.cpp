/*
 * Mounts a tmpfs over a folder in the constructor and takes it off in the destructor; a failed
 * mount only stores the reason, and the later calls then do nothing.
 */
#include "tests/support/small_filesystem.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

QByteArray sizeOption(std::uint64_t bytes)
{
    return "size=" + QByteArray::number(qulonglong(bytes));
}

} // namespace

SmallFilesystem::SmallFilesystem(const QString &folder, std::uint64_t bytes, Access access)
    : m_folder(folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const unsigned long flags = MS_NOSUID | MS_NODEV | (access == ReadOnly ? MS_RDONLY : 0);
    if (::mount("tmpfs", path.constData(), "tmpfs", flags, sizeOption(bytes).constData()) != 0) {
        m_refusal = QStringLiteral("no small file system could be mounted at %1: %2")
                        .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

SmallFilesystem::~SmallFilesystem()
{
    // Detached, so a file a test left open does not keep it mounted.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool SmallFilesystem::resize(std::uint64_t bytes)
{
    // MS_REMOUNT changes the size in place. The other flags are given again because a remount
    // replaces them, and tmpfs refuses a size below what its files already take.
    return m_mounted &&
           ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs",
                   MS_REMOUNT | MS_NOSUID | MS_NODEV, sizeOption(bytes).constData()) == 0;
}
