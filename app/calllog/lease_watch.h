#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>

// Which calls of a shared calls folder other studios are recording, told by their leases
// (call_lease_file.h) as this program sees them change. Only what this watch saw, timed by its
// own monotonic clock, counts: a file's time comes from the clock of the server or of the
// writer, which may be seconds or minutes off this machine's, and judged against this one's it
// would show a live call as a finished one, or a cut-off one as live.
//
// A lease counts as live while this watch has seen its content change within ChangeWithin, and
// while it has known the lease for less than that: a lease first seen cannot yet be told from
// one left behind by a recorder that crashed. A lease this watch saw stand unchanged for
// ChangeWithin is dead, and so at once is one naming a process of this host that has ended.
class LeaseWatch
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // A recorder rewrites its lease every two seconds: five rewrites missed are a recorder gone.
    static constexpr std::chrono::seconds ChangeWithin{10};
    // How often the watch looks whether the leases it remembers are still there, forgetting
    // those that went: the lease of a finished call is removed as it takes its final name,
    // and nobody asks for that start name again.
    static constexpr std::chrono::seconds ForgetGoneEvery{60};

    // Watches the leases in folder, timing them by clock.
    explicit LeaseWatch(const QString &folder, Clock clock = &std::chrono::steady_clock::now);

    // Whether the call under startName is being recorded by the lease it has. None, no matter
    // what else, without a lease in the folder; a lease that is there and cannot be read counts
    // as live, as it may be, and is warned of once.
    bool live(const QString &startName);

private:
    struct Seen
    {
        QByteArray text;
        // When the text was first seen, or last seen changed: a lease first seen counts as
        // changed then, since it has not been watched long enough to know it dead.
        std::chrono::steady_clock::time_point lastChanged;
        bool unreadable = false;
    };

    void forgetGone(std::chrono::steady_clock::time_point now);

    QByteArray m_folder;
    Clock m_clock;
    QByteArray m_host;
    // By the lease file's path.
    QHash<QByteArray, Seen> m_seen;
    std::chrono::steady_clock::time_point m_lastForget;
};
