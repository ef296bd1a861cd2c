/*
 * Turns a folder's file system statistics into bytes: f_bavail counts blocks of f_frsize bytes,
 * and both are widened to 64 bits before they are multiplied.
 */
#include "app/transport/free_space.h"

#include "app/log_categories.h"
#include "app/program_step.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

std::optional<quint64> freeBytes(const QString &folder)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) {
        qCDebug(lcTransport) << "the free space of" << folder
                             << "cannot be read:" << std::strerror(errno);
        return std::nullopt;
    }
    return quint64(fs.f_bavail) * quint64(fs.f_frsize);
}
