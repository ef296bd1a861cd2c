#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// A file-creation mask for this process, for as long as it lives.
class ProcessUmask
{
public:
    explicit ProcessUmask(mode_t mask) : m_saved(::umask(mask)) {}
    ~ProcessUmask() { ::umask(m_saved); }
    ProcessUmask(const ProcessUmask &) = delete;
    ProcessUmask &operator=(const ProcessUmask &) = delete;

private:
    mode_t m_saved;
};

// The permission bits of what is at path, or -1 when nothing is there.
inline int permissionBits(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}
