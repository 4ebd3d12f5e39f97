// What every quantisation-table family shares: the candidate sets (complete
// DQT segments of two or three 8-bit tables in zig-zag order), the IJG
// quality scaling of the Annex K example tables from which many of them are
// made, the "a xn" notation of the tables given value by value, and the one
// matching procedure a family runs over its lists.
//
// A family is constant data (its lists, their try order and the few places
// where it departs from the common procedure) plus a MatchTables that hands
// the right lists to MatchCandidates. Everything a match reads or writes is
// in RepairState: the captured prefixes, the segment length and index, the
// patch flags, DqtNoMatch and the three output buffers.
#pragma once

#include <QtGlobal>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace dqt {

using Table = std::array<quint8, 64>;

// The example tables of ITU-T T.81 Annex K: K.1 luminance, K.2 chrominance.
enum class AnnexK
{
    Luminance,
    Chrominance,
};

// Position k (zig-zag order) holds the coefficient at natural index
// kZigzagToNatural[k] of the 8x8 block.
extern const std::array<quint8, 64> kZigzagToNatural;

// K.1 or K.2 scaled to quality q (1..100) the way the IJG encoder does it:
// scale 5000 / q below 50, else 200 - 2q; each value (b * scale + 50) / 100
// kept within 1..255; stored in zig-zag order.
Table ScaledTable(AnnexK which, int quality);

// K.1 and K.2 at an IJG quality (ScaledTable).
inline Table LuminanceAt(int quality)
{
    return ScaledTable(AnnexK::Luminance, quality);
}
inline Table ChrominanceAt(int quality)
{
    return ScaledTable(AnnexK::Chrominance, quality);
}

// A table written as 64 values in zig-zag order, "a xn" standing for a
// repeated n times ("2 x10 3" is ten 2s and a 3; "2x10" works too). A text
// that does not give exactly 64 values of 1..255 yields all zeros, which no
// prefix agrees with (and the catalogue tests catch).
Table TableFromText(const char *text);

// A copy of table with some values replaced: {position, value}, positions
// counted from 1 in zig-zag order.
Table WithValues(Table table, std::initializer_list<std::pair<int, int>> values);

// Every value of the table replaced by `value` for the first `count` positions.
Table WithFirstValues(Table table, int count, quint8 value);

// How "Annex K x n/d" rounds: to the nearest integer with halves up, down
// or up.
enum class Rounding
{
    Nearest,
    Down,
    Up,
};

// K.1 or K.2 with every value multiplied by n/d, rounded, kept within
// 1..255, in zig-zag order.
Table FactorTable(AnnexK which, int n, int d, Rounding rounding = Rounding::Nearest);

// A zig-zag table of the block with rows and columns exchanged.
Table Transposed(const Table &table);
// The block's values read row by row instead of in zig-zag order.
Table RowOrder(const Table &table);

constexpr int kTwoTableSetBytes = 134;
constexpr int kThreeTableSetBytes = 199;

// One complete DQT segment: FF DB, the length field (132 or 197), then per
// table its identifier byte and its 64 values.
struct CandidateSet
{
    std::vector<quint8> bytes;
    // This set of a two-table list is taken only when both tables agree,
    // also when the pair was patched.
    bool bothTablesWhenPatched = false;
    // Its number in the family's list as the camera catalogue counts it (0:
    // not given). Sets with a table of the camera's own that no rule and no
    // listing gives are left out, never made up; the rest keep their order
    // and numbers, and each family's source names the numbers left out.
    int number = 0;

    int TableCount() const { return bytes.size() == kThreeTableSetBytes ? 3 : 2; }
    // The 64 values of table k.
    const quint8 *TableValues(int k) const { return bytes.data() + 5 + 65 * k; }
};

CandidateSet TwoTableSet(const Table &table0, const Table &table1);
CandidateSet ThreeTableSet(const Table &table0, const Table &table1, const Table &table2);
// K.1 and K.2 at a quality; the three-table form repeats K.2.
CandidateSet ScaledTwoTableSet(int quality);
CandidateSet ScaledThreeTableSet(int quality);
// "Annex K x n/d" for both tables (K.1, K.2); dc non-zero: "DC dc" too.
CandidateSet FactorTwoTableSet(int n, int d, Rounding rounding = Rounding::Nearest, int dc = 0);
// The set with its list number.
CandidateSet Numbered(int number, CandidateSet set);
// The set with other identifier bytes in front of its tables (a list may
// hold a chrominance table first).
CandidateSet WithIdentifiers(CandidateSet set, std::initializer_list<quint8> ids);

// How a set of a two-table list is tested for a 132-byte segment.
enum class PairTest
{
    BothTables,  // both captured prefixes agree with the set's tables
    EitherTable, // table 0 agrees, or else table 1
    FirstSet,    // the list's first set is taken without comparing
};

// The lists of one first value (or of a whole family) in try order, with
// the pair tests the family uses for them.
struct CandidateLists
{
    std::vector<CandidateSet> twoTable;
    std::vector<CandidateSet> threeTable;
    PairTest pairTest = PairTest::BothTables;           // DqtPairPatched 0
    PairTest patchedPairTest = PairTest::EitherTable;   // DqtPairPatched 1
    // Non-zero: a two-table set is taken only when moreover the second
    // captured table begins with this value.
    quint8 requiredSecondFirstValue = 0;
};

// The common matching procedure over lists, comparing the first
// prefixLength (1..25; any other length takes nothing) values. On a take it fills exactly one of
// RepairState::DqtSegment1/2/3 (by RepairState::DqtSegmentLength), sets
// RepairState::DqtNoMatch 0 and returns that buffer; otherwise it sets
// DqtNoMatch 1, leaves every buffer as it was and returns nullptr. Null
// lists (a first value the family has none for) take nothing.
const quint8 *MatchCandidates(const CandidateLists *lists, int prefixLength);

} // namespace dqt
