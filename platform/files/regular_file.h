#pragma once

#include <QByteArray>

#include <cstddef>
#include <sys/types.h>

namespace files {

// Opens a regular file and nothing else, with the open(2) flags given (O_CLOEXEC is always
// added): the descriptor, or -1. The open never waits, so a named pipe at the name cannot hold
// up the caller; the descriptor is then blocking as usual. Pass O_NOFOLLOW for a file that is to
// be written, so a link at the name never takes the writes elsewhere. A file that O_CREAT makes
// gets `mode`.
int openRegularFile(const QByteArray &path, int flags, mode_t mode = 0);

// Writes all of size bytes to fd, again where a write was cut short or interrupted: false,
// with errno set, where one failed or wrote nothing.
bool writeAll(int fd, const char *bytes, std::size_t size);

} // namespace files
