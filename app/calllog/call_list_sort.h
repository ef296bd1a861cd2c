#pragma once

#include "app/calllog/call_entry.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <cstddef>
#include <vector>

// Sorts the call list by one of its columns with the call list's quicksort: 1 the stamp as
// text, 2 the length, anything else the description without regard to case (both upper-cased,
// then compared by character code). Each entry's key is made once per sort, not once per
// comparison, and the entries are then moved into the order of their keys, so that a sort of
// a full folder makes no text per comparison and no second list. It keeps its keys' storage
// from sort to sort; what the quicksort moves and copies as its pivot is a plain view of a key.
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
        quint32 index = 0;
    };

    void makeKeys(const CallList &list, int key);
    // Moves the entries so that position i holds the entry the i-th item names.
    void reorder(CallList &list);

    std::vector<Item> m_items;
    // The upper-cased descriptions the items' texts view.
    std::vector<QString> m_upperCase;
};
