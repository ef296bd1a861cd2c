#pragma once

#include "platform/shape/call_shape.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <list>
#include <memory>
#include <optional>

// What the program learns by reading a call through, kept in memory for the calls opened last:
// opening one of them again shows its shape at once. Nothing of it is written anywhere, least
// of all into the calls folder.

// A call file as it is now: the same path with another size or time of change is another
// sound (a file replaced under its name), and is read again.
struct CallFileKey
{
    QString path;
    qint64 size = -1;
    qint64 changedNs = -1;

    friend bool operator==(const CallFileKey &, const CallFileKey &) = default;
};

// The key of the file at path now; none when it cannot be looked at.
std::optional<CallFileKey> callFileKey(const QString &path);

struct CallFacts
{
    std::shared_ptr<const shape::CallShape> shape;
    // The integrated loudness in LUFS, once measured; -infinity for silence.
    std::optional<double> loudnessLufs;
};

// The facts of the last `capacity` calls, the one used last kept longest.
class CallFactsCache
{
public:
    static constexpr std::size_t DefaultCapacity = 8;

    explicit CallFactsCache(std::size_t capacity = DefaultCapacity) : m_capacity(capacity) {}

    // The facts of a call, which becomes the one used last; null when they are not kept.
    const CallFacts *find(const CallFileKey &key);
    // Keeps facts of a call, in place of any kept before for the same key; the call used
    // longest ago goes when the cache is full.
    void put(const CallFileKey &key, CallFacts facts);
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry
    {
        CallFileKey key;
        CallFacts facts;
    };
    std::size_t m_capacity;
    // The one used last first.
    std::list<Entry> m_entries;
};
