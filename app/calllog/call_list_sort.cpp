#include "app/calllog/call_list_sort.h"

#include "app/calllog/call_sort.h"
#include "app/calllog/upper_case.h"

void CallListSorter::sort(CallList &list, int key)
{
    makeKeys(list, key);
    if (key == 2)
        quickSortCalls(m_items, [](const Item &a, const Item &b) { return a.number < b.number; });
    else
        quickSortCalls(m_items, [](const Item &a, const Item &b) { return a.text < b.text; });
    reorder(list);
}

void CallListSorter::makeKeys(const CallList &list, int key)
{
    m_items.resize(list.size());
    if (key != 1 && key != 2)
        m_upperCase.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        Item &item = m_items[i];
        item.index = quint32(i);
        if (key == 1) {
            item.text = list[i].Stamp;
        } else if (key == 2) {
            item.number = list[i].LengthMs;
        } else {
            upperCaseInto(m_upperCase[i], list[i].Description);
            item.text = m_upperCase[i];
        }
    }
}

void CallListSorter::reorder(CallList &list)
{
    // Cycle by cycle: an entry is held aside, the entries that belong in its place and then in
    // theirs move up, and the held one ends the cycle. A placed position names itself.
    for (std::size_t start = 0; start < m_items.size(); ++start) {
        if (m_items[start].index == quint32(start))
            continue;
        CallEntry held = std::move(list[start]);
        std::size_t at = start;
        for (;;) {
            const std::size_t from = m_items[at].index;
            m_items[at].index = quint32(at);
            if (from == start) {
                list[at] = std::move(held);
                break;
            }
            list[at] = std::move(list[from]);
            at = from;
        }
    }
}
