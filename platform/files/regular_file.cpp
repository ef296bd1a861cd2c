/*
 * Opens first and checks the type on the descriptor, so the file checked is the very one returned.
 */
#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

int openRegularFile(const QByteArray &path, int flags, mode_t mode)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    struct stat st;
    // Only O_NONBLOCK is cleared from the flags read back, so others such as O_APPEND stay set.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace files
