/*
 * Ends a part file's life under its hidden name, either synced and closed, ready to be named, or
 * closed and removed.
 */
#include "app/clip/part_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace clip {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<QString> settlePartFile(int fd, const QByteArray &partPath)
{
    const auto failed = [&](int error) {
        ::unlink(partPath.constData());
        return QStringLiteral("writing failed (%1)").arg(systemReason(error));
    };
    if (::fsync(fd) != 0) {
        // Saved first, because close and unlink may overwrite errno and the message would then
        // give the wrong reason.
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    if (::close(fd) != 0)
        return failed(errno);
    return std::nullopt;
}

void dropPartFile(int fd, const QByteArray &partPath)
{
    ::close(fd);
    ::unlink(partPath.constData());
}

} // namespace clip
