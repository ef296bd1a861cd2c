/*
 * Keeps the facts of recently opened calls in a list ordered by use, searched from the front by
 * path, size and time of change. Both finding and putting move a call to the front, so the one
 * dropped is at the back.
 */
#include "app/clip/call_facts_cache.h"

#include <QFile>

#include <sys/stat.h>

std::optional<CallFileKey> callFileKey(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return CallFileKey{path, qint64(info.st_size),
                       qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

const CallFacts *CallFactsCache::find(const CallFileKey &key)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->key == key) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            // The pointer holds only until put() replaces or drops this entry.
            return &m_entries.front().facts;
        }
    }
    return nullptr;
}

void CallFactsCache::put(const CallFileKey &key, CallFacts facts)
{
    if (m_capacity == 0)
        return;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->key == key) {
            m_entries.erase(it);
            break;
        }
    }
    m_entries.push_front(Entry{key, std::move(facts)});
    if (m_entries.size() > m_capacity)
        m_entries.pop_back();
}
