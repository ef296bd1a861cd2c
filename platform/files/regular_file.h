#pragma once

#include "platform/files/system_result.h"

#include <QByteArray>

#include <cstddef>
#include <sys/types.h>

namespace files {

// Opens a regular file and nothing else, with the open(2) flags given (O_CLOEXEC is always
// added): the descriptor, or why not. Something other than a regular file at the name is
// refused with EINVAL, as the system gives no reason of its own for it. The open never waits,
// so a named pipe at the name cannot hold up the caller; the descriptor is then blocking as
// usual. Pass O_NOFOLLOW for a file that is to be written, so a link at the name never takes
// the writes elsewhere. A file that O_CREAT makes gets `mode`.
SystemResult<int> openRegular(const QByteArray &path, int flags, mode_t mode = 0);
// Whether openRegular() refused because no regular file stands at the name: none (ENOENT), a
// link where O_NOFOLLOW was asked (ELOOP), or something else (EINVAL).
bool noRegularFileThere(SystemError error);
// openRegular() for a caller that reads errno at once: the descriptor, or -1 with errno set.
int openRegularFile(const QByteArray &path, int flags, mode_t mode = 0);

// Writes all of size bytes to fd, again where a write was cut short or interrupted: done, or
// why not (EIO where a write wrote nothing).
SystemDone writeWhole(int fd, const char *bytes, std::size_t size);
// writeWhole() for a caller that reads errno at once: false, with errno set, where it failed.
bool writeAll(int fd, const char *bytes, std::size_t size);

} // namespace files
