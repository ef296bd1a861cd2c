#pragma once

#include "app/calllog/call_entry.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <cstddef>
#include <vector>

// Sorts the call list by one of its columns with the call list's quicksort: 1 the stamp as
// text, 2 the length, anything else the description without regard to case (both upper-cased,
// then compared by character code). Each entry's key is found once per sort, not once per
// comparison, and the entries are then moved into the order of their keys, so that a sort of
// a full folder makes no text per comparison and no second list. A stamp key is a view into
// the entry's name; the descriptions are upper-cased once, one after the other into one text
// made for the sort, so that a comparison is a plain comparison of two views, and most are
// decided by the first characters kept in the item itself. What the
// quicksort moves and copies as its pivot is such a small item, and the items go with the sort.
class CallListSorter
{
public:
    void sort(CallList &list, int key);

private:
    // Small, for the swaps: a list never holds more than the listing's 100,001 entries.
    struct Item
    {
        // The text, kept as its start and size rather than a view, for a smaller item.
        const QChar *chars = nullptr;
        qint32 size = 0;
        quint32 index : 31;
        // Whether the text's first 16 characters are each below 256, as head needs them.
        quint32 headWhole : 1;
        // The first 16 characters of the text a byte each, the first in the highest byte, the
        // missing ones 0: where both items have one, it orders them as far as it goes without
        // reading their texts, which lie all over memory. For the sort by length, the length
        // as an unsigned number in the same order.
        quint64 head[2] = {0, 0};

        QStringView text() const { return QStringView(chars, size); }
        void setText(QStringView text)
        {
            chars = text.data();
            size = qint32(text.size());
        }
    };
    static bool before(const Item &a, const Item &b);

    void makeKeys(const CallList &list, int key);
    // The descriptions upper-cased into m_upperCase, each item viewing its own.
    void upperCaseDescriptions(const CallList &list);
    // Moves the entries so that position i holds the entry the i-th item names.
    void reorder(CallList &list);

    std::vector<Item> m_items;
    // The upper-cased descriptions, one after the other, which the items' texts view.
    QString m_upperCase;
};
