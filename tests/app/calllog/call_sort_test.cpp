// The call list's quicksort: its pivot, the order it leaves equal keys in, and its cost.
#include "app/calllog/call_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Item
{
    int key;
    int id;
};

bool byKey(const Item &a, const Item &b)
{
    return a.key < b.key;
}

std::vector<int> idsAfterSorting(const std::vector<int> &keys)
{
    std::vector<Item> items;
    for (int i = 0; i < int(keys.size()); ++i)
        items.push_back(Item{keys[i], i});
    quickSortCalls(items, byKey);
    std::vector<int> ids;
    for (const Item &item : items)
        ids.push_back(item.id);
    return ids;
}

TEST(CallSort, PivotIsTheMiddleWithHalvesToEven)
{
    struct Case
    {
        int first, last, pivot;
    };
    for (const Case &c : {Case{0, 3, 2}, Case{0, 5, 2}, Case{2, 5, 4}, Case{0, 1, 0}, Case{1, 2, 2},
                          Case{0, 0, 0}, Case{0, 2, 1}, Case{3, 4, 4}, Case{5, 6, 6},
                          Case{0, 100000, 50000}, Case{0, 99999, 50000}, Case{1, 99998, 50000}})
        EXPECT_EQ(pivotIndex(c.first, c.last), c.pivot) << c.first << ".." << c.last;
}

TEST(CallSort, EqualKeysEndInTheQuicksortsOrder)
{
    struct Case
    {
        std::vector<int> keys;
        std::vector<int> ids;
    };
    for (const Case &c : {
             Case{{7}, {0}},
             Case{{7, 7}, {1, 0}},
             Case{{7, 7, 7}, {2, 1, 0}},
             Case{{7, 7, 7, 7}, {2, 3, 0, 1}},
             Case{{2, 1}, {1, 0}},
             Case{{1, 2}, {0, 1}},
             Case{{3, 1, 2}, {1, 2, 0}},
             Case{{1, 7, 7}, {0, 2, 1}},
         }) {
        EXPECT_EQ(idsAfterSorting(c.keys), c.ids) << ::testing::PrintToString(c.keys);
    }
    // Sorting the sorted list again swaps equal neighbours back and forth.
    std::vector<Item> twice{{7, 0}, {7, 1}};
    quickSortCalls(twice, byKey);
    quickSortCalls(twice, byKey);
    EXPECT_EQ(twice[0].id, 0);
}

// The quicksort as written out step by step, recursing on both sides.
void referenceQuickSort(std::vector<Item> &items, int first, int last)
{
    int lo = first;
    int hi = last;
    const Item pivot = items[pivotIndex(first, last)];
    while (lo <= hi) {
        while (items[lo].key < pivot.key && lo < last)
            ++lo;
        while (pivot.key < items[hi].key && hi > first)
            --hi;
        if (lo <= hi) {
            std::swap(items[lo], items[hi]);
            ++lo;
            --hi;
        }
    }
    if (first < hi)
        referenceQuickSort(items, first, hi);
    if (lo < last)
        referenceQuickSort(items, lo, last);
}

TEST(CallSort, LeavesTheOrderOfRecursingOnBothSides)
{
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + int(random() % 200);
        const int keys = 1 + int(random() % 8);
        std::vector<Item> items;
        for (int i = 0; i < n; ++i)
            items.push_back(Item{int(random() % keys), i});
        std::vector<Item> expected = items;
        referenceQuickSort(expected, 0, n - 1);
        quickSortCalls(items, byKey);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(items[i].id, expected[i].id) << "round " << round << " index " << i;
    }
}

TEST(CallSort, EmptyListsAreLeftAlone)
{
    std::vector<Item> none;
    quickSortCalls(none, byKey);
    EXPECT_TRUE(none.empty());
}

// Keys of 100,000 entries in the orders a folder can give: each ends sorted, and the count of
// comparisons stays within a small multiple of n log2 n, far below the n^2 / 4 of a quadratic
// sort.
TEST(CallSort, SortsEveryOrderWithoutQuadraticCost)
{
    constexpr int N = 100000;
    std::mt19937 random(1996);
    std::vector<int> randomKeys(N);
    for (int &k : randomKeys)
        k = int(random() % 50000);
    std::vector<int> sorted = randomKeys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> reversed(sorted.rbegin(), sorted.rend());
    struct Case
    {
        const char *name;
        std::vector<int> keys;
    };
    const std::vector<Case> cases = {{"random", randomKeys},
                                     {"sorted", sorted},
                                     {"reversed", reversed},
                                     {"all equal", std::vector<int>(N, 7)},
                                     {"two keys", [] {
                                          std::vector<int> k(N);
                                          for (int i = 0; i < N; ++i)
                                              k[i] = i % 2;
                                          return k;
                                      }()}};
    const double bound = 4.0 * N * std::log2(double(N));
    for (const Case &c : cases) {
        std::vector<Item> items;
        for (int i = 0; i < N; ++i)
            items.push_back(Item{c.keys[i], i});
        long long comparisons = 0;
        quickSortCalls(items, [&](const Item &a, const Item &b) {
            ++comparisons;
            return a.key < b.key;
        });
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), byKey)) << c.name;
        EXPECT_LT(double(comparisons), bound) << c.name;
        std::vector<int> ids;
        for (const Item &item : items)
            ids.push_back(item.id);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids.front(), 0) << c.name;
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << c.name;
    }
}

} // namespace
