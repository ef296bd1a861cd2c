#pragma once

#include "app/calllog/rename_lock_watch.h"

#include <QByteArray>

#include <chrono>
#include <memory>

class RenameLockHeartbeat;

// The lock over the renames in one calls folder that other studios share. Every program
// renaming a call there takes it first, so that between its look at the new name and its
// rename no other program over the folder renames a call onto that name, whether its mount
// keeps links or not.
//
// The lock is the hidden file RenameLockName in the folder, made with O_CREAT | O_EXCL, which
// SFTP, SMB and NFS carry through to the server, so exactly one of two programs making it at
// once succeeds. It holds its owner's host name, process id and a token of this taking, then a
// beat count its holder rewrites every HeartbeatEvery while it holds the lock.
//
// A lock found taken is stale, and broken, when its owner is a process of this host that has
// ended, or when this thread has seen its content unchanged for StaleAfter by its own steady
// clock (RenameLockWatch): its holder stopped beating. A breaker first renames the lock it
// judged stale to a hidden name of its own and reads what it moved, so two breakers never both
// break it and a lock taken afresh meanwhile is put back, not lost; only then does it make its
// own.
//
// Taking without a wait (the default) never pauses: for the GUI thread. A wait pauses between
// tries and belongs on a worker thread. Each thread judges with its own watch, so locks may be
// taken on several threads at once; a held lock may be let go on any thread.
class RenameLock
{
public:
    static constexpr const char *RenameLockName = ".ondavox-rename.lock";
    static constexpr std::chrono::seconds StaleAfter{10};
    static constexpr std::chrono::seconds HeartbeatEvery{2};
    // Long enough to see a lock left by a holder that died go stale.
    static constexpr std::chrono::seconds DefaultWaitLimit{15};
    static constexpr std::chrono::milliseconds NoWait{0};

    // Takes the lock of folder (its path as the file system has it), trying once when
    // waitLimit is NoWait, otherwise until waitLimit has passed by the watch's clock; see
    // held() and error().
    explicit RenameLock(const QByteArray &folder, std::chrono::milliseconds waitLimit = NoWait,
                        RenameLockWatch &watch = RenameLockWatch::ofThisThread());
    // Lets go of the lock if it is still this holder's; one taken over by another stays.
    ~RenameLock();
    RenameLock(const RenameLock &) = delete;
    RenameLock &operator=(const RenameLock &) = delete;

    bool held() const { return m_fd >= 0; }
    // Why the lock is not held, an errno value: EAGAIN when another program holds it (or it
    // could not be told from one that does), otherwise why the lock file could not be made.
    int error() const { return m_error; }
    // Whether the lock file at the lock's name is still the one this holder made: asked just
    // before anything is renamed under it.
    bool stillOwn() const;

    // The start of this process's lock content: host name and process id, each followed by a
    // space.
    static QByteArray ownerText();

private:
    enum class Attempt { Taken, Busy, Again, Failed };

    Attempt attempt(RenameLockWatch &watch);
    void own(int fd, RenameLockWatch &watch);
    // Moves aside the lock judged stale with `judged` as its content, and removes it; true when
    // it was that lock, or none was there any more.
    bool breakStale(const QByteArray &judged);

    QByteArray m_folder;
    QByteArray m_path;
    QByteArray m_owner; // host, process, token, each followed by a space
    int m_fd = -1;
    int m_error = 0;
    std::unique_ptr<RenameLockHeartbeat> m_heartbeat;
};
