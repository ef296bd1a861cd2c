#include "app/calllog/call_list_sort.h"

#include "app/calllog/call_sort.h"
#include "app/calllog/upper_case.h"

#include <algorithm>

void CallListSorter::sort(CallList &list, int key)
{
    makeKeys(list, key);
    if (key == 2)
        quickSortCalls(m_items, [](const Item &a, const Item &b) { return a.number < b.number; });
    else if (key == 1)
        quickSortCalls(m_items, [](const Item &a, const Item &b) { return a.text < b.text; });
    else
        quickSortCalls(m_items, [](const Item &a, const Item &b) { return a.text < b.text; });
    reorder(list);
    // Nothing of a sort is needed by the next: a full folder's keys are not held between sorts.
    m_items = {};
    m_upperCase = {};
}

void CallListSorter::makeKeys(const CallList &list, int key)
{
    m_items.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        Item &item = m_items[i];
        item.index = quint32(i);
        if (key == 1)
            item.text = list[i].stampView();
        else if (key == 2)
            item.number = list[i].LengthMs;
    }
    if (key != 1 && key != 2)
        upperCaseDescriptions(list);
}

void CallListSorter::upperCaseDescriptions(const CallList &list)
{
    // The items view the descriptions in the names first; where each upper-cased one lies in
    // the one text is kept by offset until the text is made, and only then may they view it.
    std::vector<qsizetype> ends(list.size());
    qsizetype total = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        m_items[i].text = list[i].descriptionView();
        total += m_items[i].text.size();
    }
    m_upperCase.reserve(total);
    QString upper;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QStringView description = m_items[i].text;
        const qsizetype from = m_upperCase.size();
        m_upperCase.resize(from + description.size());
        QChar *out = m_upperCase.data() + from;
        bool ascii = true;
        for (const QChar c : description) {
            const char16_t u = c.unicode();
            if (u >= 0x80) {
                ascii = false;
                break;
            }
            *out++ = QChar(u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u);
        }
        // Upper case may change the length of other text (ß gives SS).
        if (!ascii) {
            upperCaseInto(upper, description);
            m_upperCase.resize(from);
            m_upperCase += upper;
        }
        ends[i] = m_upperCase.size();
    }
    qsizetype from = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        m_items[i].text = QStringView(m_upperCase).sliced(from, ends[i] - from);
        from = ends[i];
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
