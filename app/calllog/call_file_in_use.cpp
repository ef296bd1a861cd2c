#include "app/calllog/call_file_in_use.h"

#include "app/log_categories.h"
#include "platform/files/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool callFileInUse(const QByteArray &path)
{
    // A link is not what a recorder writes, and a rename or a deletion takes the link itself.
    const int fd = files::openRegularFile(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        qCDebug(lcCallLog) << "cannot open" << path
                           << "to see whether it is in use:" << std::strerror(errno);
        return false;
    }
    bool inUse = false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        inUse = errno == EWOULDBLOCK;
        if (!inUse)
            qCDebug(lcCallLog) << "cannot lock" << path
                               << "to see whether it is in use:" << std::strerror(errno);
    }
    // Closing lets go of a lock taken here.
    ::close(fd);
    return inUse;
}
