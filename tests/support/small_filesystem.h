#pragma once

#include <QString>

#include <cstdint>

// A file system of a few kilobytes of the test's own, mounted over a folder for as long as this
// object lives: a tmpfs of the given size, so a test meets a disk that fills up, or one mounted
// read-only. Mounting needs root (or CAP_SYS_ADMIN); where it is refused, mounted() is false and
// refusal() says why, for the test to skip with.
class SmallFilesystem
{
public:
    enum Access { Writable, ReadOnly };

    SmallFilesystem(const QString &folder, std::uint64_t bytes, Access access = Writable);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool mounted() const { return m_mounted; }
    const QString &refusal() const { return m_refusal; }

    // Gives the file system a new size, keeping what it holds; false when refused.
    bool resize(std::uint64_t bytes);

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_refusal;
};
