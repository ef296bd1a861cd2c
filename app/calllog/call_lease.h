#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

class QObject;
class QThread;

// The lease of a call being recorded (call_lease_file.h), held by its recorder for as long as
// the call is under its start name. Taken before the call file is made, so that no start-name
// file of a live call is ever without one, and ended once the call has its final name (or is
// discarded).
//
// The first lease is written on the taker's thread, before take() returns; the rewrites run on
// a thread of the lease's own, so a share that hangs holds up that thread and never the
// window. A rewrite writes over the lease in place: the folder itself does not change, so the
// other studios' watchers, which follow the folder's times, do not reload their lists for it.
class CallLease
{
public:
    static constexpr std::chrono::milliseconds RewriteEvery{2000};

    // What take() gave: the lease, or none with the errno value that says why.
    struct Taken
    {
        std::unique_ptr<CallLease> lease;
        int error = 0;
    };

    // Takes the lease of the call under startName in folder: writes it, exclusively, and
    // starts rewriting it every `every`. Refused with EEXIST when a lease stands at that name
    // already: another studio has just taken the same start name, and the recording goes on
    // under another.
    static Taken take(const QString &folder, const QString &startName,
                      std::chrono::milliseconds every = RewriteEvery);

    // Ends the lease.
    ~CallLease();
    CallLease(const CallLease &) = delete;
    CallLease &operator=(const CallLease &) = delete;

    // Stops the rewrites and removes the lease, on the caller's thread, so it is gone when this
    // returns. Without waiting for a rewrite under way: that one can no longer make the lease
    // again, as only the first write makes the file. Nothing once ended.
    void end();

    // The lease file's path.
    const QByteArray &path() const { return m_path; }

private:
    explicit CallLease(QByteArray path);

    QByteArray m_path;
    // Both go by themselves once the rewriter has stopped; null once ended.
    QThread *m_thread = nullptr;
    QObject *m_rewriter = nullptr;
};
