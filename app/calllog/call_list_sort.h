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
// a full folder makes no text per comparison and no second list. A key is a view into the
// entry's name; only a description that is not all ASCII has its upper case made and kept for
// the sort, since ASCII is upper-cased character by character as it is compared. What the
// quicksort moves and copies as its pivot is such a small item, and the items go with the sort.
class CallListSorter
{
public:
    void sort(CallList &list, int key);

private:
    // Small, for the swaps: a list never holds more than the listing's 100,001 entries.
    struct Item
    {
        QStringView text;
        qint32 number = 0;
        quint32 index : 31;
        // The text is ASCII, to be upper-cased as it is compared; otherwise it is upper case.
        quint32 foldAscii : 1;
    };
    static bool before(const Item &a, const Item &b);

    void makeKeys(const CallList &list, int key);
    // Moves the entries so that position i holds the entry the i-th item names.
    void reorder(CallList &list);

    std::vector<Item> m_items;
    // The upper-cased descriptions that are not all ASCII, which their items' texts view.
    std::vector<QString> m_upperCase;
};
