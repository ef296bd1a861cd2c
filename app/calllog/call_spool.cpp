#include "app/calllog/call_spool.h"

#include "app/calllog/call_file_name.h"
#include "app/calllog/call_recovery.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/free_call_name.h"
#include "app/log_categories.h"
#include "app/settings/setting_keys.h"

#include "platform/files/regular_file.h"
#include "platform/ini/store_file.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wave/pcm_wave.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString NoteName = QStringLiteral("calls-folder.txt");

// How many hex digits of the hash name a spool: 64 bits tell apart any calls folders one studio
// will ever have.
constexpr int HashDigits = 16;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes one folder 0750, or finds one there.
std::optional<QString> makeFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0750) == 0) {
        // The umask may have taken bits from 0750 too.
        if (::chmod(path.constData(), 0750) != 0)
            return folder + QStringLiteral(": ") + systemReason(errno);
        return std::nullopt;
    }
    const int error = errno;
    struct stat info;
    if (error == EEXIST && ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return std::nullopt;
    return folder + QStringLiteral(": ") + systemReason(error == EEXIST ? ENOTDIR : error);
}

// The milliseconds of audio the header of the call at path says it holds; 0 for a file without
// the recorder's header, whose length nothing tells.
quint32 heldMilliseconds(const QString &path)
{
    const int fd = files::openRegularFile(QFile::encodeName(path), O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    char bytes[pcmwave::HeaderBytes];
    pcmwave::Header header;
    const bool read = ::pread(fd, bytes, sizeof bytes, 0) == ssize_t(sizeof bytes) &&
                      pcmwave::readHeader(bytes, &header) && header.format.avgBytesPerSec > 0;
    ::close(fd);
    if (!read)
        return 0;
    return quint32(std::uint64_t(header.dataSize) * 1000 / header.format.avgBytesPerSec);
}

} // namespace

QString callSpoolsFolder()
{
    return QFileInfo(settings_store::filePath(setting_keys::Application)).path() +
           QStringLiteral("/Spool");
}

CallSpool::CallSpool(const QString &callsFolder)
    : m_callsFolder(QDir::cleanPath(QDir(callsFolder).absolutePath()))
{
    const QByteArray hash =
        QCryptographicHash::hash(m_callsFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    m_folder = callSpoolsFolder() + u'/' + QString::fromLatin1(hash.left(HashDigits));
}

QString CallSpool::filePath(const QString &name) const
{
    return m_folder + u'/' + name;
}

std::optional<QString> CallSpool::make() const
{
    QString why;
    if (!ini::makeStoreFolder(QFileInfo(callSpoolsFolder()).path(), &why))
        return why;
    if (std::optional<QString> refused = makeFolder(callSpoolsFolder()))
        return refused;
    if (std::optional<QString> refused = makeFolder(m_folder))
        return refused;
    const QString notePath = m_folder + u'/' + NoteName;
    if (QFileInfo::exists(notePath))
        return std::nullopt;
    // The note only helps a person, so the spool works without it; it is written whole or not
    // at all, and tried again at the next start.
    QSaveFile note(notePath);
    if (!note.open(QIODevice::WriteOnly) || note.write(m_callsFolder.toUtf8() + '\n') < 0 ||
        !note.commit())
        qCWarning(lcCallLog) << "cannot write the note of the spool" << m_folder << ":"
                             << note.errorString();
    return std::nullopt;
}

QStringList CallSpool::calls() const
{
    QStringList names;
    listCallFiles(m_folder, [&](QStringView name) { names << name.toString(); });
    return names;
}

QStringList CallSpool::recover() const
{
    QStringList waiting;
    for (const QString &name : calls()) {
        if (hasFinalName(name)) {
            waiting << name;
            continue;
        }
        // A call a recorder holds is neither repaired nor renamed: it is still being recorded.
        const QString path = filePath(name);
        recoverCallFile(path);
        if (const std::optional<QString> finalName =
                giveCallFinalName(m_folder, name, heldMilliseconds(path))) {
            waiting << *finalName;
            // Cut off, its recording could not let go of the name it held in the calls folder.
            letGoOfLeftStartName(m_callsFolder, name);
        } else if (errno == EBUSY)
            qCDebug(lcCallLog) << "the call" << name << "in the spool is being recorded";
        else
            qCWarning(lcCallLog) << "the call" << name << "in the spool" << m_folder
                                 << "keeps its start name:" << systemReason(errno);
    }
    return waiting;
}
