#pragma once

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <functional>

// What one thread of this program has seen of the rename locks it met, to judge whether a
// lock's holder has stopped: a holder rewrites its lock every few seconds, so a lock whose
// content this watch has seen unchanged for long enough, by its own steady clock, has no
// living holder. No file time enters: another studio's clock may be minutes off this one's.
//
// A watch is used by one thread only; ofThisThread() gives each thread its own, so the GUI
// thread and a worker thread renaming in the same folder need no lock between them.
class RenameLockWatch
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit RenameLockWatch(Clock now = &std::chrono::steady_clock::now);

    // The watch of the calling thread, on the steady clock.
    static RenameLockWatch &ofThisThread();

    std::chrono::steady_clock::time_point now() const { return m_now(); }

    // Notes that the lock at `path` holds `content` now; true when this watch has seen exactly
    // that content there, with no other in between, for at least `period`.
    bool seenUnchangedFor(const QByteArray &path, const QByteArray &content,
                          std::chrono::milliseconds period);
    // Drops what was seen at `path`: the lock there was taken or broken.
    void forget(const QByteArray &path);

private:
    struct Seen
    {
        QByteArray content;
        std::chrono::steady_clock::time_point since;
    };

    Clock m_now;
    QHash<QByteArray, Seen> m_seen;
};
