/*
 * Times how long each lock path has kept the same content, starting over whenever the content
 * differs.
 */
#include "app/calllog/rename_lock_watch.h"

RenameLockWatch::RenameLockWatch(Clock now) : m_now(std::move(now)) {}

RenameLockWatch &RenameLockWatch::ofThisThread()
{
    thread_local RenameLockWatch watch;
    return watch;
}

bool RenameLockWatch::seenUnchangedFor(const QByteArray &path, const QByteArray &content,
                                       std::chrono::milliseconds period)
{
    const auto now = m_now();
    const auto seen = m_seen.find(path);
    // A first sight only starts the time, so even a period of zero needs a second call to give
    // true.
    if (seen == m_seen.end() || seen->content != content) {
        m_seen.insert(path, Seen{content, now});
        return false;
    }
    return now - seen->since >= period;
}

void RenameLockWatch::forget(const QByteArray &path)
{
    m_seen.remove(path);
}
