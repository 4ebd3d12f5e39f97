/*
 * Turns the box order, the tile class and the item count N of a HEIC source into the item numbers
 * its rebuilt header needs. The answers come from one constant table whose cells are small
 * formulas, worked out only once a row matches. The tile class is not passed in: it is read from
 * RepairState::HeicLayoutFlags, which must already be set for the file when FindHeicProfile is
 * called. KnownSliceCounts reads the same table without those flags.
 */
#include "photo_repair/heic/HeicProfiles.h"

#include "photo_repair/engine/RepairState.h"

#include <algorithm>
#include <initializer_list>

namespace {

// A number of a profile: fixed, the slice count, or N less something.
struct Number
{
    enum Kind
    {
        Fixed,
        SliceCount,
        NMinus,
    } kind;
    quint32 value;

    quint32 Of(quint32 sliceCount, quint32 n) const
    {
        switch (kind) {
        case SliceCount:
            return sliceCount;
        case NMinus:
            // An N below the subtrahend gives 0 instead of wrapping round to a huge count; the
            // rebuild refuses a profile with 0 tiles.
            return n >= value ? n - value : 0;
        case Fixed:
            break;
        }
        return value;
    }
};

constexpr Number Fix(quint32 v)
{
    return {Number::Fixed, v};
}
constexpr Number kCount{Number::SliceCount, 0};
constexpr Number NLess(quint32 v)
{
    return {Number::NMinus, v};
}

// A row matches when its order, its flag and one of its accepted N all fit. For example, an
// mdat-first source with flag 7 and N = 51 gives 49 items, 48 tiles and grid item 49. The grid
// item has to stay above the tile numbers, because tiles take the IDs 1..T.
struct Row
{
    HeicOrder order;
    int layoutFlag; // the class: its flag (1..16), as the slice count sets it
    std::initializer_list<quint32> accepted;
    Number itemCount;
    Number tiles;
    Number grid;
};

// One row per class and order (the class of 6, 35 and 55 slices has two
// meta-first rows, told apart by N). The slice counts of each flag are
// those of the layout flags.
const Row kRows[] = {
    {HeicOrder::MetaFirst, 2, {51, 52, 53, 54, 55, 65, 66, 67}, Fix(49), Fix(48), Fix(49)},      // 48
    {HeicOrder::MetaFirst, 5, {43, 44, 45, 57, 58, 60, 63}, Fix(41), Fix(40), Fix(41)},          // 40, 42
    {HeicOrder::MetaFirst, 6, {31, 33, 41, 42, 44}, Fix(29), Fix(28), Fix(29)},                  // 28
    {HeicOrder::MetaFirst, 1, {9}, Fix(7), kCount, Fix(7)},                                      // 6, 35, 55
    {HeicOrder::MetaFirst, 1, {38, 39, 40, 50, 52, 53, 54}, Fix(36), kCount, Fix(36)},           // 6, 35, 55
    {HeicOrder::MetaFirst, 3, {39, 40, 41, 50, 51}, Fix(37), Fix(36), Fix(37)},                  // 36
    {HeicOrder::MetaFirst, 4, {28, 30, 39, 40, 42}, Fix(26), Fix(25), Fix(26)},                  // 25
    {HeicOrder::MdatFirst, 7, {51, 73}, NLess(2), NLess(3), NLess(2)},                           // 49, 71
    {HeicOrder::MdatFirst, 10, {33, 38}, NLess(2), NLess(3), NLess(2)},                          // 31, 36
    {HeicOrder::MdatFirst, 8, {39, 52}, NLess(2), NLess(3), NLess(2)},                           // 37, 50
    {HeicOrder::MdatFirst, 11, {28}, Fix(26), Fix(25), Fix(26)},                                 // 26
    {HeicOrder::MdatFirst, 9, {43, 63}, NLess(2), NLess(3), NLess(2)},                           // 41, 61
    {HeicOrder::MdatFirst, 12, {31}, Fix(29), Fix(28), Fix(29)},                                 // 29
    {HeicOrder::MdatFirst, 13, {27, 35, 53}, NLess(2), NLess(3), NLess(2)},                      // 25, 33, 51
    {HeicOrder::MdatFirst, 14, {24}, Fix(22), Fix(21), Fix(22)},                                 // 22
    {HeicOrder::MdatFirst, 15, {269, 435}, NLess(2), NLess(3), NLess(2)},                        // 267, 433
    {HeicOrder::MdatFirst, 16, {45}, Fix(43), Fix(42), Fix(43)},                                 // 43
};

} // namespace

QString HeicOrderName(HeicOrder order)
{
    switch (order) {
    case HeicOrder::MetaFirst:
        return QStringLiteral("MetaFirst");
    case HeicOrder::MdatFirst:
        return QStringLiteral("MdatFirst");
    case HeicOrder::None:
        break;
    }
    return QStringLiteral("unknown");
}

// *profile is written only on Found. With HeicOrder::None no row fits, so the result is NoProfile.
HeicProfileResult FindHeicProfile(HeicOrder order, quint32 sliceCount, quint32 n, HeicProfile *profile)
{
    bool classHasRow = false;
    for (const Row &row : kRows) {
        // Flags are numbered from 1, the array from 0.
        if (row.order != order || RepairState::HeicLayoutFlags[size_t(row.layoutFlag - 1)] == 0)
            continue;
        // Noted before N is looked at, to tell the two refusals apart: with only flag 2 set and N
        // = 50, meta-first gives ItemsRefused, while mdat-first, which has no row for that flag,
        // gives NoProfile.
        classHasRow = true;
        // A row that does not list N lets the search go on, which the two rows of flag 1 need: N =
        // 38 fails the first and matches the second, so 35 slices give 35 tiles and grid item 36.
        for (quint32 accepted : row.accepted) {
            if (accepted == n) {
                profile->itemCount = row.itemCount.Of(sliceCount, n);
                profile->tiles = row.tiles.Of(sliceCount, n);
                profile->gridItem = row.grid.Of(sliceCount, n);
                return HeicProfileResult::Found;
            }
        }
    }
    return classHasRow ? HeicProfileResult::ItemsRefused : HeicProfileResult::NoProfile;
}

std::vector<quint32> KnownSliceCounts(HeicOrder order)
{
    std::vector<quint32> counts;
    for (const Row &row : kRows) {
        if (row.order != order)
            continue;
        for (quint32 count : SliceCountsOfLayoutFlag(row.layoutFlag))
            counts.push_back(count);
    }
    std::sort(counts.begin(), counts.end());
    // std::unique drops only neighbouring equals, hence the sort first; the two meta-first rows of
    // flag 1 add the same counts twice.
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}
