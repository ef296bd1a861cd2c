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
    const files::SystemResult<int> opened = files::openRegular(path, O_RDONLY | O_NOFOLLOW);
    if (!opened) {
        // Gone meanwhile, a link, or no file at all: nothing a recorder writes.
        if (files::noRegularFileThere(opened.error()))
            qCDebug(lcCallLog) << "cannot open" << path
                               << "to see whether it is in use:" << opened.error();
        else
            qCWarning(lcCallLog) << "cannot open" << path
                                 << "to see whether it is in use:" << opened.error();
        return false;
    }
    const int fd = *opened;
    bool inUse = false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        inUse = errno == EWOULDBLOCK;
        // A mount without locks (ENOLCK) says nothing of use either way.
        if (!inUse)
            qCDebug(lcCallLog) << "cannot lock" << path
                               << "to see whether it is in use:" << std::strerror(errno);
    }
    // Closing lets go of a lock taken here.
    ::close(fd);
    return inUse;
}
