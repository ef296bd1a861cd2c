#pragma once

#include <QtGlobal>

#include <vector>

namespace ini {

// The lines of a text found by the hash of the name they give: one slot of two numbers per
// name, so that an index of every section and key of a text costs a few bytes a name, not an
// allocation for each. Two names of one hash are told apart by whoever asks, who knows how to
// read a name from its line.
class LineIndex
{
public:
    static constexpr quint32 None = 0xffffffffu;

    struct Slot
    {
        quint32 hash = 0;
        quint32 line = None;
    };

    void clear()
    {
        m_slots.clear();
        m_used = 0;
    }

    // The slot of the name hashed to hash that isName says is the one, given the slot's line;
    // nullptr when there is none.
    template <typename IsName> const Slot *find(quint32 hash, IsName isName) const
    {
        if (m_slots.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot &slot = m_slots[at];
            if (slot.line == None)
                return nullptr;
            if (slot.hash == hash && isName(slot.line))
                return &slot;
        }
    }

    void setLine(const Slot *slot, quint32 line)
    {
        m_slots[std::size_t(slot - m_slots.data())].line = line;
    }

    // Adds a name not in the index yet.
    void insert(quint32 hash, quint32 line)
    {
        // At most three quarters full, so that a search meets an empty slot soon.
        if (4 * (m_used + 1) > 3 * m_slots.size())
            grow();
        place(Slot{hash, line});
        ++m_used;
    }

private:
    void place(const Slot &slot)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = slot.hash & mask;
        while (m_slots[at].line != None)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.empty() ? 16 : 2 * m_slots.size());
        old.swap(m_slots);
        for (const Slot &slot : old) {
            if (slot.line != None)
                place(slot);
        }
    }

    std::vector<Slot> m_slots; // a power of two of them
    std::size_t m_used = 0;
};

} // namespace ini
