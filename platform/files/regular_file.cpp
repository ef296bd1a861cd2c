/*
 * Opens regular files and writes to them in full, passing failures on as values. The two functions
 * that return plain results wrap the others and put the code back into errno.
 */
#include "platform/files/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

SystemResult<int> openRegular(const QByteArray &path, int flags, mode_t mode)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0)
        return SystemError::last();
    struct stat st;
    int error = 0;
    // The type is checked on the open descriptor, not the path, so what was checked is what the
    // caller gets. Blocking mode is restored here too.
    if (::fstat(fd, &st) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    // The code was saved above because close() may change errno.
    if (error != 0) {
        ::close(fd);
        return SystemError(error);
    }
    return fd;
}

bool noRegularFileThere(SystemError error)
{
    return error.code() == ENOENT || error.code() == ELOOP || error.code() == EINVAL;
}

int openRegularFile(const QByteArray &path, int flags, mode_t mode)
{
    const SystemResult<int> opened = openRegular(path, flags, mode);
    if (!opened) {
        errno = opened.error().code();
        return -1;
    }
    return *opened;
}

SystemDone writeWhole(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return SystemError::last();
        if (n == 0)
            return SystemError(EIO);
        // If 4 of 10 bytes were written, the next pass starts at the fifth with 6 left.
        bytes += n;
        size -= std::size_t(n);
    }
    return {};
}

bool writeAll(int fd, const char *bytes, std::size_t size)
{
    const SystemDone written = writeWhole(fd, bytes, size);
    if (!written)
        errno = written.error().code();
    return written.ok();
}

} // namespace files
