#include "app/calllog/call_audio_length.h"

#include "app/log_categories.h"
#include "platform/files/regular_file.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int HeaderBytes = 44;

bool tagAt(const char *header, int offset, const char (&tag)[5])
{
    return std::memcmp(header + offset, tag, 4) == 0;
}

} // namespace

std::optional<quint32> recordedAudioMs(const QString &path)
{
    const files::SystemResult<int> opened =
        files::openRegular(QFile::encodeName(path), O_RDONLY | O_NOFOLLOW);
    if (!opened) {
        if (files::noRegularFileThere(opened.error()))
            qCDebug(lcCallLog) << "cannot read the header of" << path << ":" << opened.error();
        else
            qCWarning(lcCallLog) << "cannot read the header of" << path << ":" << opened.error();
        return std::nullopt;
    }
    const int fd = *opened;
    char header[HeaderBytes];
    const ssize_t n = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    if (n != HeaderBytes || !tagAt(header, 0, "RIFF") || !tagAt(header, 8, "WAVE") ||
        !tagAt(header, 12, "fmt ") || qFromLittleEndian<quint32>(header + 16) != 16 ||
        !tagAt(header, 36, "data"))
        return std::nullopt;
    const quint32 rate = qFromLittleEndian<quint32>(header + 24);
    const quint16 blockAlign = qFromLittleEndian<quint16>(header + 32);
    if (rate == 0 || blockAlign == 0)
        return std::nullopt;
    const quint64 frames = qFromLittleEndian<quint32>(header + 40) / blockAlign;
    return quint32(std::min<quint64>(frames * 1000 / rate, 0xFFFFFFFFu));
}
