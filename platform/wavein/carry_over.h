#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace wavein {

// Captured bytes that found no queued buffer, oldest first, up to a fixed capacity: a ring, so
// bytes go in and come out without moving what stays. Its memory is taken when it is made and
// touched only as far as it is used. Not locked: its owner locks.
class CarryOver
{
public:
    explicit CarryOver(std::size_t capacity)
        : m_bytes(capacity > 0 ? new char[capacity] : nullptr), m_capacity(capacity)
    {
    }

    std::size_t size() const { return m_used; }
    bool empty() const { return m_used == 0; }
    std::size_t room() const { return m_capacity - m_used; }
    std::size_t capacity() const { return m_capacity; }

    // Appends as much of data as there is room for; how much that was.
    std::size_t put(const char *data, std::size_t count)
    {
        const std::size_t n = std::min(count, m_capacity - m_used);
        if (n == 0)
            return 0;
        const std::size_t tail = (m_head + m_used) % m_capacity;
        const std::size_t first = std::min(n, m_capacity - tail);
        std::memcpy(m_bytes.get() + tail, data, first);
        std::memcpy(m_bytes.get(), data + first, n - first);
        m_used += n;
        return n;
    }

    // Moves up to count of the oldest bytes to out; how many.
    std::size_t take(char *out, std::size_t count)
    {
        const std::size_t n = std::min(count, m_used);
        if (n == 0)
            return 0;
        const std::size_t first = std::min(n, m_capacity - m_head);
        std::memcpy(out, m_bytes.get() + m_head, first);
        std::memcpy(out + first, m_bytes.get(), n - first);
        m_head = n == m_used ? 0 : (m_head + n) % m_capacity;
        m_used -= n;
        return n;
    }

    // Appends data, giving up the oldest bytes held, and the oldest of data itself, for what
    // goes beyond `limit` (at most the capacity): what is held is then the newest `limit` bytes.
    void putNewest(const char *data, std::size_t count, std::size_t limit)
    {
        limit = std::min(limit, m_capacity);
        if (count > limit) {
            data += count - limit;
            count = limit;
        }
        discardOldest(m_used + count > limit ? m_used + count - limit : 0);
        put(data, count);
    }

    // Gives up the oldest count bytes held, or all there are.
    void discardOldest(std::size_t count)
    {
        const std::size_t n = std::min(count, m_used);
        m_head = n == m_used ? 0 : (m_head + n) % m_capacity;
        m_used -= n;
    }

    void clear() { m_head = m_used = 0; }

private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_capacity;
    std::size_t m_head = 0;
    std::size_t m_used = 0;
};

} // namespace wavein
