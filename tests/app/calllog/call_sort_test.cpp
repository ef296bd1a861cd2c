// The call list's quicksort: its pivot, the order it leaves equal keys in, and its cost.
#include "app/calllog/call_list_sort.h"
#include "app/calllog/call_sort.h"
#include "app/calllog/reused_text.h"
#include "app/calllog/upper_case.h"
#include "tests/app/calllog/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The sort compares key alone; id is the position before sorting and shows where each of several
// equal keys went.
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
    // A half goes to the even neighbour: 0..3 has its middle at 1.5 and gives 2, while 0..5 at 2.5
    // gives 2 as well. Always rounding up or always rounding down would fail some of these cases,
    // and another pivot changes the order of equal keys.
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
    // The sort is not stable, and the tests fix the order it leaves. With four equal keys the
    // first pass swaps the outer and then the inner pair, giving 3 2 1 0; sorting each half swaps
    // it once more and gives 2 3 0 1.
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
    // A copy, not a reference: the swaps below can move the pivot entry, and the comparisons must
    // keep using its key.
    const Item pivot = items[pivotIndex(first, last)];
    while (lo <= hi) {
        // Both scans stop at a key equal to the pivot, so equal entries are swapped too. This is
        // what reorders them, and it also keeps the halves balanced when all keys are alike.
        while (items[lo].key < pivot.key && lo < last)
            ++lo;
        while (pivot.key < items[hi].key && hi > first)
            --hi;
        // The scans may have passed each other; a swap then would undo the partition. When they
        // meet on one entry it is swapped with itself, and both indexes still move on, which ends
        // the loop.
        if (lo <= hi) {
            std::swap(items[lo], items[hi]);
            ++lo;
            --hi;
        }
    }
    // Here hi is below lo, and an entry left between them equals the pivot and is already in
    // place.
    if (first < hi)
        referenceQuickSort(items, first, hi);
    if (lo < last)
        referenceQuickSort(items, lo, last);
}

TEST(CallSort, LeavesTheOrderOfRecursingOnBothSides)
{
    // A fixed seed gives the same lists on every run, so a failing round can be repeated.
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + int(random() % 200);
        // At most 8 different keys in up to 200 entries make long runs of equal ones, where a
        // different order of work would show.
        const int keys = 1 + int(random() % 8);
        std::vector<Item> items;
        for (int i = 0; i < n; ++i)
            items.push_back(Item{int(random() % keys), i});
        std::vector<Item> expected = items;
        // n is at least 1, which the reference needs because it reads a pivot before anything
        // else.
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
    // 50,000 possible values for 100,000 entries, so this order has repeated keys as well.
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
    // About 4 * 100,000 * 16.6, or 6.6 million comparisons, against 2.5 billion for n^2 / 4.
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
        // Sorted keys alone would not reveal an entry overwritten by a copy of another. The ids,
        // put in order, must start at 0 and hold no value twice.
        std::vector<int> ids;
        for (const Item &item : items)
            ids.push_back(item.id);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids.front(), 0) << c.name;
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << c.name;
    }
}

// The call list sorted with keys made once per entry ends in the order of the quicksort run on
// whole entries, converting both texts at every comparison.
TEST(CallListSort, EndsAsTheQuicksortOnWholeEntries)
{
    // Several of these are equal in upper case, such as "straße" and "STRASSE", so the description
    // sort has ties between texts that differ as written.
    const QStringList descriptions = {QStringLiteral("caller one"), QStringLiteral("CALLER ONE"),
                                      QStringLiteral("Caller Two"), QStringLiteral("straße"),
                                      QStringLiteral("STRASSE"),    QStringLiteral("éclair"),
                                      QStringLiteral("Éclair"),     QStringLiteral(""),
                                      QStringLiteral("zed"),        QStringLiteral("[bracket]")};
    std::mt19937 random(7);
    CallList list;
    // 3000 entries share 10 descriptions, 40 stamps and 50 lengths, so every sort key has many
    // ties. A name looks like "zed» 960717000012 µ37;5.wav", in which 37 is the length and 5 the
    // entry's number.
    for (int i = 0; i < 3000; ++i) {
        // The number of the entry follows its length, where the length's number has ended: it
        // tells equal entries apart.
        const QString description = descriptions[int(random() % descriptions.size())];
        const QString stamp = QString::number(960717000000LL + random() % 40);
        const QString length = QString::number(random() % 50);
        list.push_back(CallEntry::listed(description + QStringLiteral("» ") + stamp +
                                         QStringLiteral(" µ") + length + u';' + QString::number(i) +
                                         QStringLiteral(".wav")));
        // Makes sure the names are taken apart as meant; otherwise the sorts could agree while
        // comparing the wrong fields.
        ASSERT_EQ(list.back().Description(), description);
        ASSERT_EQ(list.back().Stamp(), stamp);
        ASSERT_EQ(list.back().LengthMs, length.toInt());
    }
    const auto fileNames = [](const CallList &l) {
        QStringList names;
        for (const CallEntry &e : l)
            names << e.CallFileName;
        return names;
    };
    // One sorter serves all rounds, so anything it keeps from an earlier sort must not affect a
    // later one.
    CallListSorter sorter;
    // The list is sorted in place and carries its order into the next round, where it decides how
    // ties come out. The expected copy is therefore taken anew before each sort.
    for (int key : {0, 1, 2, 0, 2, 1}) {
        CallList expected = list;
        quickSortCalls(expected, [key](const CallEntry &a, const CallEntry &b) {
            if (key == 1)
                return a.Stamp() < b.Stamp();
            if (key == 2)
                return a.LengthMs < b.LengthMs;
            return a.Description().toUpper() < b.Description().toUpper();
        });
        sorter.sort(list, key);
        // The entry number makes every file name different, so equal lists of names mean that ties
        // were ordered alike too.
        ASSERT_EQ(fileNames(list), fileNames(expected)) << key;
    }
}

// The keys of the description sort and the search for an edited description: upper case as
// QString::toUpper() makes it, ASCII or not.
TEST(UpperCase, IsWhatToUpperMakes)
{
    // Starts out longer than the texts below and is reused for all of them, so characters left
    // from an earlier key would show.
    QString key = QStringLiteral("a much longer key from before");
    for (const char *text : {"caller one", "CALLER ONE", "Mixed 123 !~", "", "straße", "éclair",
                             "ǆ digraph", "ﬁne", "z{|}~"}) {
        const QString t = QString::fromUtf8(text);
        upperCaseInto(key, t);
        EXPECT_EQ(key, t.toUpper()) << text;
        EXPECT_TRUE(equalsInUpperCase(t, t.toUpper())) << text;
        EXPECT_FALSE(equalsInUpperCase(t, t.toUpper() + u'X')) << text;
    }
    // Upper case can be longer than the text it comes from: 6 characters become 7 here, so unequal
    // lengths do not rule out a match.
    EXPECT_TRUE(equalsInUpperCase(u"Straße", u"STRASSE"));
    // Only the first text is converted; the second has to be in upper case already, and so a
    // lower-case text does not even match itself.
    EXPECT_FALSE(equalsInUpperCase(u"caller one", u"caller one"));
    EXPECT_FALSE(equalsInUpperCase(u"caller onf", u"CALLER ONE"));
    // In ASCII "{" lies 32 above "[", the same distance as between "a" and "A". A conversion that
    // took 32 off characters beyond "z" would wrongly match them.
    EXPECT_FALSE(equalsInUpperCase(u"{", u"["));
}

// Texts written over in their storage stay values: a copy taken before keeps what it had.
TEST(ReusedText, WritesOverWithoutTouchingCopies)
{
    // Not a QStringLiteral, whose characters are in static read-only data: this text has storage
    // of its own that can be written over.
    QString text = QString::fromLatin1("a long description from before");
    const QChar *storage = text.constData();
    assignText(text, u"short");
    EXPECT_EQ(text, QStringLiteral("short"));
    // The same address shows that the shorter text went into the existing storage.
    EXPECT_EQ(text.constData(), storage);
    // The copy shares its storage with text until one of them changes, so the next assignment must
    // not write in place.
    const QString copy = text;
    assignText(text, u"other");
    EXPECT_EQ(copy, QStringLiteral("short"));
    EXPECT_EQ(text, QStringLiteral("other"));
    // Too long for the storage at hand, so here a larger one has to be obtained.
    assignText(text, u"a text longer than any storage it had before, by far");
    EXPECT_EQ(text, QStringLiteral("a text longer than any storage it had before, by far"));
    assignText(text, QStringView());
    EXPECT_TRUE(text.isEmpty());
    QString none;
    assignText(none, u"new");
    EXPECT_EQ(none, QStringLiteral("new"));
}

} // namespace
