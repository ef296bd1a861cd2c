#pragma once

#include "app/calllog/call_spool.h"
#include "app/calllog/publish_call.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// A call in the spool that is not in the calls folder yet.
struct WaitingCall
{
    // The final name it is to take, its name in the spool.
    QString name;
    // What it waits for, in plain words; empty until a try has failed.
    QString reason;
};

// Publishes the calls of one spool into the calls folder it is for, one at a time, each with
// publishCall() on a thread of Qt's pool, so the GUI thread never waits on the share. A call the
// share does not take stays in the spool and is tried again every retry interval, for as long
// as it takes; a call is waiting from the moment it is handed over until it is published.
// Everything it tells, it tells on the thread it lives on.
class CallPublisher : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultRetryInterval{5000};

    explicit CallPublisher(const CallSpool &spool, QObject *parent = nullptr);
    // Stops the copy under way without waiting for the share: the part file it leaves is
    // removed at the next try, and the call stays in the spool.
    ~CallPublisher() override;

    // How long a call that the share did not take waits before the next try, and how long a
    // copy may go without progress before the operator is told the share does not answer.
    void setRetryInterval(std::chrono::milliseconds interval);

    // Publishes only into a folder on a network file system: the calls folder is a share, and
    // where it is found on this machine's own disk, the share is not mounted.
    void setShareOnly(bool shareOnly) { m_shareOnly = shareOnly; }

    // At start-up: makes the spool, repairs the calls a crash cut off in it (CallSpool::recover())
    // and begins publishing every call it holds.
    void start();
    // At Stop: the call just recorded into the spool under startName, recordedMs long, takes
    // its final name there and is published. The name it waits under: its final name, or its
    // start name where the spool's disk refused the rename.
    QString publishRecorded(const QString &startName, quint32 recordedMs);

    // A start name a recording into the spool held in the calls folder and could not let go
    // of at Stop (the share was away): let go of once the share takes a call again.
    void letGoOfNameLater(const QString &startName);

    // The calls waiting, the one being copied first.
    QList<WaitingCall> waitingCalls() const;
    const CallSpool &spool() const { return m_spool; }

signals:
    // The call is in the calls folder under finalName and gone from the spool.
    void published(const QString &finalName);
    // The call name could not be published yet, and why; told once for each call.
    void waiting(const QString &name, const QString &reason);
    // How far the copy of the call name is, 0 to 100.
    void progress(const QString &name, int percent);

private:
    struct Queued
    {
        WaitingCall call;
        bool told = false;
    };

    void enqueue(const QString &name);
    void tryFirst();
    void finished();
    void tick();
    void tell(Queued &queued, const QString &reason);

    CallSpool m_spool;
    bool m_shareOnly = false;
    QStringList m_namesToLetGo;
    QList<Queued> m_queue;
    QFutureWatcher<PublishResult> m_watcher;
    QTimer m_tick;
    bool m_copying = false;
    // Ticks since the copy under way last moved: at two, a whole interval went by without.
    int m_quietTicks = 0;
    int m_percent = -1;
};

// What the operator is told of a call that waits: that it is safe, where, why it waits, and
// that it goes to the calls folder by itself.
QString waitingCallText(const WaitingCall &call, const CallSpool &spool);
