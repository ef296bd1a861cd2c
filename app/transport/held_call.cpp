/*
 * Keeps a descriptor open on a call file, so that its audio can still be copied out once the
 * file's name is gone. hold() takes the descriptor, saveTo() makes a new file and has copyTo()
 * fill it, and release() or the destructor closes it. m_fd is the only state, with -1 for nothing
 * held.
 */
#include "app/transport/held_call.h"

#include "app/log_categories.h"
#include "platform/files/regular_file.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t CopyBlock = 1 << 20;

} // namespace

HeldCall::~HeldCall()
{
    release();
}

void HeldCall::hold(const QString &path)
{
    release();
    const files::SystemResult<int> opened =
        files::openRegular(QFile::encodeName(path), O_RDONLY | O_NOFOLLOW);
    if (opened)
        m_fd = *opened;
    else
        qCWarning(lcTransport) << "cannot hold the call file" << path << ":" << opened.error();
}

void HeldCall::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QString HeldCall::saveTo(const QString &folder, const QString &name) const
{
    if (m_fd < 0)
        return QString();
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup)) {
        qCWarning(lcTransport) << "cannot make" << folder;
        return QString();
    }
    const QString path = folder + u'/' + name;
    const QByteArray target = QFile::encodeName(path);
    // O_EXCL makes an existing file of that name an error, so no earlier copy is overwritten and
    // the unlink below can only remove a file made here.
    const int out =
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (out < 0) {
        qCWarning(lcTransport) << "cannot make" << path << ":" << std::strerror(errno);
        return QString();
    }
    const files::SystemDone saved = copyTo(out);
    if (!saved)
        qCWarning(lcTransport) << "cannot save the call to" << path << ":" << saved.error();
    ::close(out);
    if (!saved) {
        ::unlink(target.constData());
        return QString();
    }
    return path;
}

files::SystemDone HeldCall::copyTo(int out) const
{
    std::vector<char> block(CopyBlock);
    off_t at = 0;
    for (;;) {
        // pread takes its own offset and leaves the descriptor's position alone, so each copy
        // starts at byte 0 and saveTo() can be called again.
        const ssize_t got = ::pread(m_fd, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return files::SystemError::last();
        if (got == 0)
            break;
        if (const files::SystemDone written =
                files::writeWhole(out, block.data(), std::size_t(got));
            !written)
            return written;
        at += got;
    }
    // Without this, a write error that the system meets only on flushing would pass as a saved
    // copy.
    if (::fsync(out) != 0)
        return files::SystemError::last();
    return {};
}
