/*
 * Reads a folder's call list on a pool thread and hands it over through a mutex-guarded job that
 * both sides own, while a watcher notes changes.
 */
#include "app/calllog/call_listing.h"

#include "app/calllog/calls_folder_watcher.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QWaitCondition>

// Shared with the pool's thread, which may still be reading when the listing goes.
struct CallListing::Job
{
    mutable QMutex mutex;
    QWaitCondition read;
    bool done = false;
    ListedCalls listed;
};

CallListing::CallListing(const QString &folder, int limit, QObject *parent)
    : QObject(parent), m_folder(folder), m_job(std::make_shared<Job>())
{
    m_watcher = std::make_unique<CallsFolderWatcher>(folder);
    connect(m_watcher.get(), &CallsFolderWatcher::changed, this, [this] { m_heardChange = true; });
    QThreadPool::globalInstance()->start([job = m_job, folder, limit] {
        // Read before locking, so that isDone() does not block for the whole read.
        ListedCalls listed = readCallList(folder, limit, 0);
        const QMutexLocker lock(&job->mutex);
        job->listed = std::move(listed);
        job->done = true;
        job->read.wakeAll();
    });
}

// Defined where CallsFolderWatcher is complete, as the unique_ptr's deleter needs.
CallListing::~CallListing() = default;

bool CallListing::isDone() const
{
    const QMutexLocker lock(&m_job->mutex);
    return m_job->done;
}

ListedCalls CallListing::takeList()
{
    QMutexLocker lock(&m_job->mutex);
    // wait() releases the mutex so that the reader can set done; the loop covers spurious wakeups.
    while (!m_job->done)
        m_job->read.wait(&m_job->mutex);
    return std::move(m_job->listed);
}

std::unique_ptr<CallsFolderWatcher> CallListing::takeWatcher()
{
    // Leaves m_watcher null, so a second call gives no watcher.
    return std::move(m_watcher);
}
