/*
 * Works a queue of spooled calls with one background copy at a time. enqueue(), the timer and a
 * successful finish lead to tryFirst(), which copies the head of the queue on a pool thread; the
 * future watcher brings progress and the result back to this object's thread, where finished()
 * drops the call or moves it to the end. The queue, the copying flag and the tick counter are
 * touched only on that thread, so they need no lock.
 */
#include "app/calllog/call_publisher.h"

#include "app/calllog/shared_folder.h"

#include "app/calllog/free_call_name.h"
#include "app/log_categories.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

namespace {

// Progress is counted in KiB, so a slow share still moves it between two ticks.
constexpr qint64 ProgressUnit = 1024; // bytes

} // namespace

CallPublisher::CallPublisher(const CallSpool &spool, QObject *parent)
    : QObject(parent), m_spool(spool)
{
    m_tick.setInterval(DefaultRetryInterval);
    connect(&m_tick, &QTimer::timeout, this, &CallPublisher::tick);
    connect(&m_watcher, &QFutureWatcher<PublishResult>::finished, this, &CallPublisher::finished);
    connect(&m_watcher, &QFutureWatcher<PublishResult>::progressValueChanged, this,
            [this](int kib) {
                m_quietTicks = 0;
                const int maximum = m_watcher.progressMaximum();
                // Widened before multiplying, as an int would overflow beyond some 21 million KiB.
                // 750 of 3000 KiB gives 25; a call under 1 KiB has a maximum of 0 and counts as
                // 100.
                const int percent = maximum > 0 ? int(qint64(kib) * 100 / maximum) : 100;
                if (percent != m_percent && !m_queue.isEmpty()) {
                    m_percent = percent;
                    emit progress(m_queue.first().call.name, percent);
                }
            });
}

CallPublisher::~CallPublisher()
{
    // Disconnected first, so that no slot runs on a half-destroyed object. The worker holds copies
    // of all it uses, so it may outlive this one; it sees the cancel at its next progress
    // callback.
    m_watcher.disconnect(this);
    m_watcher.future().cancel();
}

void CallPublisher::setRetryInterval(std::chrono::milliseconds interval)
{
    m_tick.setInterval(interval);
}

void CallPublisher::start()
{
    if (const std::optional<QString> refused = m_spool.make())
        qCWarning(lcCallLog) << "cannot make the spool:" << *refused;
    // The first call starts copying at once; the others queue behind it.
    for (const QString &name : m_spool.recover())
        enqueue(name);
}

QString CallPublisher::publishRecorded(const QString &startName, quint32 recordedMs)
{
    const files::SystemResult<QString> finalName =
        nameFinishedCall(m_spool.folder(), startName, recordedMs);
    if (finalName) {
        enqueue(*finalName);
        return *finalName;
    }
    // The spool's own disk refused; the start-up repair gives the name next time.
    const QString reason = finalName.error().reason();
    qCWarning(lcCallLog) << "the call" << startName
                         << "keeps its start name in the spool:" << reason;
    emit waiting(startName,
                 QStringLiteral("The call could not be given its final name on this studio's "
                                "disk (%1); it is published at the next start.")
                     .arg(reason));
    return startName;
}

void CallPublisher::letGoOfNameLater(const QString &startName)
{
    if (!m_namesToLetGo.contains(startName))
        m_namesToLetGo << startName;
}

QList<WaitingCall> CallPublisher::waitingCalls() const
{
    QList<WaitingCall> calls;
    calls.reserve(m_queue.size());
    for (const Queued &queued : m_queue)
        calls << queued.call;
    return calls;
}

void CallPublisher::enqueue(const QString &name)
{
    m_queue << Queued{WaitingCall{name, QString()}};
    // A running timer is not restarted, so a new call does not put off the next retry.
    if (!m_tick.isActive())
        m_tick.start();
    tryFirst();
}

void CallPublisher::tryFirst()
{
    if (m_copying || m_queue.isEmpty())
        return;
    m_copying = true;
    m_quietTicks = 0;
    // No real percentage, so that even 0 is emitted for a new copy.
    m_percent = -1;
    const QString name = m_queue.first().call.name;
    m_watcher.setFuture(QtConcurrent::run(
        [shareOnly = m_shareOnly](QPromise<PublishResult> &promise, const QString &file,
                                  const QString &folder, const QString &name) {
            // A share unmounted leaves its mount point behind as a folder of this disk, which
            // answers like any other: a call published into it would be hidden under the
            // share once that is mounted again.
            if (shareOnly && !isSharedFileSystem(folder)) {
                // Any error but ENOENT keeps the call queued in finished().
                promise.addResult(PublishResult{
                    QString(), ENOTCONN,
                    QStringLiteral("The share of the calls folder %1 is not mounted.").arg(folder),
                    false});
                return;
            }
            promise.addResult(publishCall(file, folder, name, [&](qint64 copied, qint64 total) {
                promise.setProgressRange(0, int(total / ProgressUnit));
                promise.setProgressValue(int(copied / ProgressUnit));
                return !promise.isCanceled();
            }));
        },
        m_spool.filePath(name), m_spool.callsFolder(), name));
}

void CallPublisher::finished()
{
    // Cleared before anything else, as tryFirst() does nothing while it is set.
    m_copying = false;
    if (m_queue.isEmpty() || m_watcher.future().resultCount() == 0)
        return;
    const PublishResult result = m_watcher.result();
    // Still the call that was copied: new calls are only appended, and nothing but this method
    // takes one out.
    Queued queued = m_queue.takeFirst();
    if (result.published()) {
        qCDebug(lcCallLog) << "published" << queued.call.name << "as" << result.name;
        // The share answers again: the names left held in it can go now.
        m_namesToLetGo.removeIf([this](const QString &startName) {
            return letGoOfLeftStartName(m_spool.callsFolder(), startName);
        });
        emit published(result.name);
    } else if (result.spoolFailed && result.error == ENOENT) {
        qCWarning(lcCallLog) << "the call" << queued.call.name << "has gone from the spool";
    } else {
        qCDebug(lcCallLog) << "the call" << queued.call.name << "waits:" << result.reason;
        // Behind the others, so a call the share refuses for its own sake holds up no other;
        // queued again before it is told of, so whoever lists the waiting calls then sees it.
        m_queue << queued;
        tell(m_queue.last(), result.reason);
        // The next try is left to the timer, or a refusing share would be tried without pause.
        // With A, B, C queued and A refused, the next tick tries B.
        return;
    }
    if (m_queue.isEmpty())
        m_tick.stop();
    tryFirst();
}

void CallPublisher::tick()
{
    // At the default 5 s, a copy that last moved 1 s before a tick is reported at the tick after,
    // 6 s into the silence.
    if (!m_copying)
        tryFirst();
    else if (++m_quietTicks >= 2 && !m_queue.isEmpty())
        tell(m_queue.first(), QStringLiteral("The calls folder does not answer."));
}

void CallPublisher::tell(Queued &queued, const QString &reason)
{
    // Updated at every failure, so waitingCalls() gives the latest reason though the signal is
    // emitted once.
    queued.call.reason = reason;
    if (queued.told)
        return;
    queued.told = true;
    emit waiting(queued.call.name, reason);
}

QString waitingCallText(const WaitingCall &call, const CallSpool &spool)
{
    // All three go in with one arg() call, so a "%3" within a call's name stays as typed.
    return QStringLiteral("The call \"%1\" is safe on this studio's disk, in %2. %3 It goes to "
                          "the calls folder by itself as soon as the folder answers again.")
        .arg(call.name, spool.folder(), call.reason);
}
