#pragma once

#include "platform/files/system_result.h"

#include <QByteArray>

#include <chrono>
#include <thread>

// Keeps a held rename lock visibly alive: a thread of its own rewrites the lock file every
// `every`, through the descriptor its holder made it with, so that a rename that takes seconds
// on a slow share is not judged stale by the other studios watching the lock (RenameLockWatch).
// It writes through the descriptor, never by name: were the lock broken and another taken at
// the name meanwhile, the beat goes to the broken file and leaves the new holder's alone.
//
// The thread shares nothing with the holder but the descriptor, which the holder closes only
// after this object is gone; it is told to stop through an eventfd.
class RenameLockHeartbeat
{
public:
    // `owner` is the lock's content before its beat count (see beatText()).
    RenameLockHeartbeat(int fd, QByteArray owner, std::chrono::milliseconds every);
    // Stops the beats and waits for the thread to end.
    ~RenameLockHeartbeat();
    RenameLockHeartbeat(const RenameLockHeartbeat &) = delete;
    RenameLockHeartbeat &operator=(const RenameLockHeartbeat &) = delete;

    // The lock's whole content at beat `beat`: the owner, then the count in eight digits and a
    // newline, so the file keeps one size from beat to beat.
    static QByteArray beatText(const QByteArray &owner, unsigned beat);
    // Writes text over the lock open at fd from its start, flushed: done, or why not (ENOSPC
    // where the write was cut short).
    static files::SystemDone writeBeat(int fd, const QByteArray &text);

private:
    int m_stop = -1;
    std::thread m_thread;
};
