#pragma once

#include <QByteArray>

#include <chrono>

// The lock over the renames in one calls folder, for file systems that can neither rename
// without replacing nor make a second link to a file (SFTP mounts, many SMB and NFS set-ups).
// Every program renaming a call there takes it first, so that between its look at the new name
// and its rename no other program over the folder renames a call onto that name.
//
// The lock is the hidden file RenameLockName in the folder, made with O_CREAT | O_EXCL, which
// SFTP, SMB and NFS carry through to the server, so exactly one of two programs making it at
// once succeeds. It holds its owner's host name and process id. It is broken as stale when its
// owner is a process of this host that has ended, or when it is older than staleAfter (its
// owner crashed or lost the folder while holding it: a rename takes milliseconds).
class RenameLock
{
public:
    static constexpr const char *RenameLockName = ".ondavox-rename.lock";
    static constexpr std::chrono::seconds DefaultStaleAfter{30};
    static constexpr std::chrono::milliseconds DefaultWaitLimit{2000};

    // Tries to take the lock of folder (its path as the file system has it) for up to
    // waitLimit; see held().
    explicit RenameLock(const QByteArray &folder,
                        std::chrono::milliseconds waitLimit = DefaultWaitLimit,
                        std::chrono::seconds staleAfter = DefaultStaleAfter);
    // Lets go of the lock if it is held.
    ~RenameLock();
    RenameLock(const RenameLock &) = delete;
    RenameLock &operator=(const RenameLock &) = delete;

    // Whether the lock is held; when not, errno tells why: EAGAIN when another program held it
    // all the while, otherwise why the lock file could not be made.
    bool held() const { return m_held; }
    // The text the lock file of this process holds: host name, a space, process id, newline.
    static QByteArray ownerText();

private:
    bool tryTake();
    // Removes a lock file found stale; true when it was.
    bool breakIfStale(std::chrono::seconds staleAfter);

    QByteArray m_path;
    bool m_held = false;
};
