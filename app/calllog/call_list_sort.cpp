#include "app/calllog/call_list_sort.h"

#include "app/calllog/call_sort.h"
#include "app/calllog/upper_case.h"

#include <algorithm>

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

} // namespace

bool CallListSorter::before(const Item &a, const Item &b)
{
    const qsizetype common = std::min(a.text.size(), b.text.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t ca = a.foldAscii ? asciiUpper(a.text[i].unicode()) : a.text[i].unicode();
        const char16_t cb = b.foldAscii ? asciiUpper(b.text[i].unicode()) : b.text[i].unicode();
        if (ca != cb)
            return ca < cb;
    }
    return a.text.size() < b.text.size();
}

void CallListSorter::sort(CallList &list, int key)
{
    makeKeys(list, key);
    if (key == 2)
        quickSortCalls(m_items, [](const Item &a, const Item &b) { return a.number < b.number; });
    else if (key == 1)
        quickSortCalls(m_items, [](const Item &a, const Item &b) { return a.text < b.text; });
    else
        quickSortCalls(m_items, &CallListSorter::before);
    reorder(list);
    // Nothing of a sort is needed by the next: a full folder's keys are not held between sorts.
    m_items = {};
    m_upperCase = {};
}

void CallListSorter::makeKeys(const CallList &list, int key)
{
    m_items.resize(list.size());
    std::size_t upperCased = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Item &item = m_items[i];
        item.index = quint32(i);
        item.foldAscii = 0;
        if (key == 1) {
            item.text = list[i].stampView();
        } else if (key == 2) {
            item.number = list[i].LengthMs;
        } else {
            item.text = list[i].descriptionView();
            item.foldAscii = isAscii(item.text) ? 1 : 0;
            upperCased += 1 - item.foldAscii;
        }
    }
    if (upperCased == 0)
        return;
    // Made to its size first: the items view its texts.
    m_upperCase.resize(upperCased);
    std::size_t next = 0;
    for (Item &item : m_items) {
        if (item.foldAscii)
            continue;
        upperCaseInto(m_upperCase[next], item.text);
        item.text = m_upperCase[next++];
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
