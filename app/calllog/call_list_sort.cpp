#include "app/calllog/call_list_sort.h"

#include "app/calllog/call_sort.h"
#include "app/calllog/upper_case.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A before b, by character code, a text before any longer one it begins: what QStringView's
// operator< gives, written out so that the quicksort inlines it. The texts of a call list share
// their first characters more often than not ("Caller ..."), so they are compared four
// characters at a time until they differ.
bool textBefore(QStringView a, QStringView b)
{
    const char16_t *pa = a.utf16();
    const char16_t *pb = b.utf16();
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype i = 0;
    for (; i + 4 <= common; i += 4) {
        quint64 wa;
        quint64 wb;
        std::memcpy(&wa, pa + i, sizeof wa);
        std::memcpy(&wb, pb + i, sizeof wb);
        if (wa != wb)
            break;
    }
    for (; i < common; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i];
    return a.size() < b.size();
}

// The head of a text for Item::head; false when one of its first 16 characters does not fit
// in a byte.
bool makeHead(QStringView text, quint64 (&head)[2])
{
    head[0] = head[1] = 0;
    const qsizetype n = std::min<qsizetype>(text.size(), 16);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0xff)
            return false;
        head[i / 8] |= quint64(c) << (8 * (7 - i % 8));
    }
    return true;
}

} // namespace

bool CallListSorter::before(const Item &a, const Item &b)
{
    if (a.headWhole && b.headWhole) {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
    }
    return textBefore(a.text(), b.text());
}

void CallListSorter::sort(CallList &list, int key)
{
    makeKeys(list, key);
    if (key == 2)
        quickSortCalls(m_items, [](const Item &a, const Item &b) { return a.head[0] < b.head[0]; });
    else
        // Through a lambda, which the quicksort inlines, as it does not a function's address.
        quickSortCalls(m_items, [](const Item &a, const Item &b) { return before(a, b); });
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
        item.headWhole = 0;
        if (key == 1) {
            item.setText(list[i].stampView());
            item.headWhole = makeHead(item.text(), item.head) ? 1 : 0;
        } else if (key == 2)
            // Biased, so that the unsigned head orders as the signed length.
            item.head[0] = quint64(qint64(list[i].LengthMs) - qint64(INT32_MIN));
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
        m_items[i].setText(list[i].descriptionView());
        total += m_items[i].size;
    }
    // Written through a pointer, the text made to its size at once: what upper case makes of
    // text that is not ASCII may need more, and is then added at the end.
    m_upperCase.resize(total);
    qsizetype at = 0;
    // What the descriptions after the one being written need.
    qsizetype rest = total;
    QString upper;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QStringView description = m_items[i].text();
        rest -= description.size();
        QChar *out = m_upperCase.data() + at;
        qsizetype done = 0;
        for (; done < description.size(); ++done) {
            const char16_t u = description[done].unicode();
            if (u >= 0x80)
                break;
            out[done] = QChar(u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u);
        }
        // Upper case may change the length of other text (ß gives SS).
        if (done < description.size()) {
            upperCaseInto(upper, description);
            if (at + upper.size() + rest > m_upperCase.size())
                m_upperCase.resize(at + upper.size() + rest);
            std::copy(upper.begin(), upper.end(), m_upperCase.begin() + at);
            at += upper.size();
        } else {
            at += description.size();
        }
        ends[i] = at;
    }
    qsizetype from = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Item &item = m_items[i];
        item.setText(QStringView(m_upperCase).sliced(from, ends[i] - from));
        item.headWhole = makeHead(item.text(), item.head) ? 1 : 0;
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
