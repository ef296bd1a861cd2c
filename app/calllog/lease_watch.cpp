/*
 * Judges leases by polling: each query reads the lease file afresh and compares its text with the
 * one remembered under the same path. Nothing runs between queries, so a change is timed when a
 * query notices it. Queries also trigger the sweep of remembered entries.
 */
#include "app/calllog/lease_watch.h"

#include "app/calllog/call_lease_file.h"
#include "app/calllog/studio_host.h"
#include "app/log_categories.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// m_lastForget is declared after m_clock, so it can already call it here.
LeaseWatch::LeaseWatch(const QString &folder, Clock clock)
    : m_folder(QFile::encodeName(folder)), m_clock(std::move(clock)), m_host(studioHostName()),
      m_lastForget(m_clock())
{
}

bool LeaseWatch::live(const QString &startName)
{
    const auto now = m_clock();
    if (now - m_lastForget >= ForgetGoneEvery)
        forgetGone(now);
    const QByteArray path = m_folder + '/' + callLeaseName(startName).toUtf8();
    const LeaseRead read = readLeaseFile(path);
    if (read.found == LeaseRead::Found::Absent) {
        // A lease made again later at this name is a new one, to be watched from its start.
        m_seen.remove(path);
        return false;
    }
    auto it = m_seen.find(path);
    if (read.found == LeaseRead::Found::Unreadable) {
        // With empty text stored, the first non-empty read counts as a change and restarts the
        // time.
        if (it == m_seen.end())
            it = m_seen.insert(path, Seen{{}, now, false});
        if (!it->unreadable)
            qCWarning(lcCallLog) << "cannot read the lease" << path << ", taking its call for one"
                                 << "being recorded:" << std::strerror(read.error);
        it->unreadable = true;
        return true;
    }
    if (it == m_seen.end()) {
        it = m_seen.insert(path, Seen{read.text, now, false});
    } else {
        it->unreadable = false;
        if (it->text != read.text) {
            it->text = read.text;
            it->lastChanged = now;
        }
    }
    if (leaseHolderEnded(read.text, m_host))
        return false;
    // Last changed at 100 s, a lease is live at 109 s and dead at 110 s.
    return now - it->lastChanged < ChangeWithin;
}

void LeaseWatch::forgetGone(std::chrono::steady_clock::time_point now)
{
    m_lastForget = now;
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        struct stat info;
        // Other errors keep the entry: dropped during an outage, a dead lease would return as new
        // and count as live.
        if (::lstat(it.key().constData(), &info) != 0 && errno == ENOENT)
            it = m_seen.erase(it);
        else
            ++it;
    }
}
