#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// The call list's sort: a quicksort with the pivot in the middle of each range, whose order of
// equal keys the operator sees (two equal calls change places at every header click), so it is
// kept step for step rather than replaced by std::sort. Both comparisons are strict.

// The middle of first and last, a half going to the even index: 0 and 3 give 2, 0 and 5 give 2,
// 2 and 5 give 4.
constexpr std::ptrdiff_t pivotIndex(std::ptrdiff_t first, std::ptrdiff_t last)
{
    const std::ptrdiff_t sum = first + last;
    const std::ptrdiff_t lower = sum / 2;
    if (sum % 2 == 0)
        return lower;
    return lower % 2 == 0 ? lower : lower + 1;
}

// Sorts items[first..last] ascending by less. Of the two ranges each partition leaves, the
// smaller is sorted by recursion and the larger in the same frame: the ranges do not overlap, so
// the order is that of recursing on both, and the depth stays logarithmic whatever the keys.
template <typename T, typename Less>
void quickSortCalls(std::vector<T> &items, std::ptrdiff_t first, std::ptrdiff_t last, Less less)
{
    while (first < last) {
        std::ptrdiff_t lo = first;
        std::ptrdiff_t hi = last;
        const T pivot = items[pivotIndex(first, last)];
        while (lo <= hi) {
            while (less(items[lo], pivot) && lo < last)
                ++lo;
            while (less(pivot, items[hi]) && hi > first)
                --hi;
            if (lo <= hi) {
                std::swap(items[lo], items[hi]);
                ++lo;
                --hi;
            }
        }
        // Left part first..hi, right part lo..last; either may be empty.
        if (hi - first < last - lo) {
            if (first < hi)
                quickSortCalls(items, first, hi, less);
            first = lo;
        } else {
            if (lo < last)
                quickSortCalls(items, lo, last, less);
            last = hi;
        }
    }
}

template <typename T, typename Less> void quickSortCalls(std::vector<T> &items, Less less)
{
    if (!items.empty())
        quickSortCalls(items, 0, std::ptrdiff_t(items.size()) - 1, less);
}
