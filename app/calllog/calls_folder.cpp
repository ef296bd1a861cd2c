#include "app/calllog/calls_folder.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool endsWithWav(const char *name, size_t length)
{
    if (length < 4)
        return false;
    const char *e = name + length - 4;
    return e[0] == '.' && (e[1] | 0x20) == 'w' && (e[2] | 0x20) == 'a' && (e[3] | 0x20) == 'v';
}

bool isRegularFile(int folder, const dirent &entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_REG;
    // File systems that do not report the type in the listing.
    struct stat info;
    return fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// The name as text, or a null text when its bytes are not UTF-8: decoding would put U+FFFD
// in, and the name made of that would name another file or none.
QString decodedName(const char *name, size_t length)
{
    const QByteArrayView bytes(name, qsizetype(length));
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter) && text.toUtf8() != bytes)
        return QString();
    return text;
}

QByteArray pathOf(const QString &folder, const QString &name)
{
    return QFile::encodeName(folder) + '/' + name.toUtf8();
}

} // namespace

QString CallsFolder(const QString &programFolder)
{
    return programFolder + QStringLiteral("/Calls");
}

QString CallFilePath(const QString &programFolder, const QString &name)
{
    return CallsFolder(programFolder) + u'/' + name;
}

std::vector<QString> listCallFiles(const QString &folder, int limit)
{
    std::vector<QString> names;
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    const int fd = dirfd(dir);
    int counted = 0;
    while (counted < limit) {
        const dirent *entry = readdir(dir);
        if (!entry)
            break;
        const char *name = entry->d_name;
        const size_t length = strlen(name);
        if (name[0] == '.' || !endsWithWav(name, length) || !isRegularFile(fd, *entry))
            continue;
        ++counted;
        QString text = decodedName(name, length);
        if (!text.isNull())
            names.push_back(std::move(text));
    }
    closedir(dir);
    return names;
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

bool renameCallFile(const QString &folder, const QString &oldName, const QString &newName)
{
    if (!isPlainFileName(oldName) || !isPlainFileName(newName)) {
        errno = EINVAL;
        return false;
    }
    if (renameat2(AT_FDCWD, pathOf(folder, oldName).constData(), AT_FDCWD,
                  pathOf(folder, newName).constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL, for these names, is a file system that cannot rename without replacing.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return renameCallFileByLink(folder, oldName, newName);
}

bool renameCallFileByLink(const QString &folder, const QString &oldName, const QString &newName)
{
    if (!isPlainFileName(oldName) || !isPlainFileName(newName)) {
        errno = EINVAL;
        return false;
    }
    const QByteArray from = pathOf(folder, oldName);
    const QByteArray to = pathOf(folder, newName);
    if (linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) != 0)
        return false;
    if (unlinkat(AT_FDCWD, from.constData(), 0) != 0) {
        // Both names would stand for one call: the new one goes again.
        const int why = errno;
        unlinkat(AT_FDCWD, to.constData(), 0);
        errno = why;
        return false;
    }
    return true;
}

bool removeCallFile(const QString &folder, const QString &name)
{
    if (!isPlainFileName(name)) {
        errno = EINVAL;
        return false;
    }
    return unlinkat(AT_FDCWD, pathOf(folder, name).constData(), 0) == 0;
}
