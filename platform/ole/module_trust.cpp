#include "platform/ole/module_trust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace ole {

namespace {

// Why the file or folder at path would let someone other than user put code in its place.
std::optional<QString> ownershipProblem(const QString &path, uid_t user, bool folder)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("%1 cannot be examined: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        return folder ? QStringLiteral("%1 is not a folder").arg(path)
                      : QStringLiteral("%1 is not a regular file").arg(path);
    if (info.st_uid != user && info.st_uid != 0)
        return QStringLiteral("%1 belongs to user %2, neither this user nor root")
            .arg(path)
            .arg(info.st_uid);
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("%1 is writable by %2")
            .arg(path, (info.st_mode & S_IWOTH) ? u"everyone" : u"its group");
    return std::nullopt;
}

} // namespace

std::optional<QString> registeredModuleRefusal(const QString &path, uid_t user)
{
    const QFileInfo named(path);
    const QString file = named.canonicalFilePath();
    if (file.isEmpty())
        return QStringLiteral("%1 cannot be found").arg(path);
    // The folder the file lies in and, when the registered name is a link, the folder the
    // name lies in: whoever may write either could put another file in its place.
    QStringList folders{QFileInfo(file).path()};
    const QString namedFolder = QFileInfo(named.absolutePath()).canonicalFilePath();
    if (!namedFolder.isEmpty() && namedFolder != folders.first())
        folders << namedFolder;

    if (auto problem = ownershipProblem(file, user, false))
        return problem;
    for (const QString &folder : folders) {
        if (auto problem = ownershipProblem(folder, user, true))
            return problem;
    }
    return std::nullopt;
}

} // namespace ole
