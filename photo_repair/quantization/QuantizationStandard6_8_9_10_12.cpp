/*
 * Holds the known table sets for first values 6, 7, 8, 9, 16 and 18 and matches the captured
 * prefixes against those of one value. Besides sets scaled by quality and sets written out, many
 * are Annex K times a fraction with a fixed first step. Each value has its own builder; the lookup
 * keeps the finished lists and picks one by DqtPrefix0. The numbers given to sets are places in
 * the full list, not vector indices: number 10 under first value 6 is the fourth element.
 */
#include "photo_repair/quantization/QuantizationStandard6_8_9_10_12.h"

#include "photo_repair/engine/RepairState.h"

using namespace dqt;

// Sets left out (tables of the camera's own), by first value and list:
//   6, two-table:   2, 3, 5, 6, 8, 9
//   8, two-table:   2, 4, 5, 6
//   9, two-table:   4, 5
//   16, two-table:  3, 4, 7
//   18, two-table:  1, 2
// Sets that begin like an earlier one in every table are kept, although
// they are never taken (6: no. 7 after no. 4; 8, three-table: no. 3 after
// no. 2).

namespace {

// "Annex K x n/d, DC v" for both tables.
CandidateSet FactorPair(int number, int n, int d, int dc)
{
    // The fixed first step is what files a set under its value. With 182/256 the 16 of Annex K
    // would become 11.375, but dc = 6 puts the set among those beginning with 6.
    return Numbered(number, FactorTwoTableSet(n, d, Rounding::Nearest, dc));
}

// Sets number, number + 1, ... of "Annex K x n/256, DC v", one per n.
void AppendFactorPairs(CandidateLists &lists, int number, std::initializer_list<int> factors, int dc)
{
    // The order of the factors is the order of the sets. Call this after the list is assigned,
    // since a later assignment to twoTable would discard the appended sets.
    for (int n : factors)
        lists.twoTable.push_back(FactorPair(number++, n, 256, dc));
}

CandidateLists Lists6()
{
    // Set 1 needs rounding down: 16 x 223/512 is 6.97, which gives 6, while rounding to nearest
    // would give 7. Set 7 differs from set 4 only at position 36, past the 25 values a prefix can
    // hold.
    CandidateLists lists;
    lists.twoTable = {
        Numbered(1, TwoTableSet(FactorTable(AnnexK::Luminance, 223, 512, Rounding::Down),
                                TableFromText("7 x3 10 9 10 20 11 11 20 43 28 24 28 28 43 x49"))),
        Numbered(4, ScaledTwoTableSet(80)),
        Numbered(7, TwoTableSet(WithValues(LuminanceAt(80), {{36, 28}}), ChrominanceAt(80))), // coefficient 35 is 28, not 29
        FactorPair(10, 182, 256, 6),
        FactorPair(11, 185, 256, 6),
        FactorPair(12, 195, 256, 6),
        FactorPair(13, 206, 256, 6),
    };
    // Makes the first element the choice for a patched pair, so putting another set in front
    // changes what such files receive.
    lists.patchedPairTest = PairTest::FirstSet;
    return lists;
}

CandidateLists Lists7()
{
    // Qualities 77 and 78 both turn 16 into 7. Their luminance tables part at the third step,
    // where 12 becomes 6 at 77 and 5 at 78.
    CandidateLists lists;
    lists.threeTable = {Numbered(1, ScaledThreeTableSet(77)), Numbered(2, ScaledThreeTableSet(78))};
    return lists;
}

CandidateLists Lists8()
{
    CandidateLists lists;
    lists.twoTable = {
        Numbered(1, ScaledTwoTableSet(75)),
        Numbered(3, FactorTwoTableSet(127, 256)),
    };
    // Nine factors, so these are numbers 7 to 15. Factors this close to 256 leave the later steps
    // near Annex K itself; only the first is fixed at 8.
    AppendFactorPairs(lists, 7, {270, 247, 255, 253, 241, 258, 264, 251, 246}, 8);
    const Table chr76 = ChrominanceAt(76);
    lists.threeTable = {
        Numbered(1, ThreeTableSet(TableFromText("8 4 4 7 3 3 6 2 2 5 5 5 4 6 6 3 7 7 9 8 8 10 9 9 11 10 10 12 11 11 "
                                                "13 12 12 14 13 13 15 14 14 17 15 15 18 17 17 19 18 18 20 19 19 21 "
                                                "20 20 22 21 21 23 22 22 24 23 23 25"),
                                  TableFromText("9 7 7 8 8 8 7 10 10 18 38 25 21 25 49 x50"),
                                  TableFromText("9 7 7 9 8 9 18 10 10 18 38 25 21 25 51 x50"))),
        Numbered(2, ScaledThreeTableSet(76)),
        Numbered(3, ThreeTableSet(WithValues(LuminanceAt(76), {{41, 33}}), chr76, chr76)), // coefficient 40 is 33, not 42
        Numbered(4, ScaledThreeTableSet(75)),
    };
    lists.patchedPairTest = PairTest::FirstSet;
    return lists;
}

CandidateLists Lists9()
{
    // Three fractions or scales reach 9 differently: quality 72 from 8.96, 141/256 from 8.81
    // rounded up, 532/1000 from 8.51. Rounding up shows in later steps too: 11 x 141/256 = 6.06
    // becomes 7.
    CandidateLists lists;
    lists.twoTable = {
        Numbered(1, TwoTableSet(TableFromText("9 6 6 8 6 5 9 8 7 8 10 9 9 11 13 22 15 13 12 12 13 28 19 21 16 22 33 "
                                              "29 35 34 33 28 32 31 36 41 52 44 36 39 49 39 30 31 45 61 45 49 54 55 "
                                              "58 58 58 34 42 63 68 62 56 66 51 55 57 54"),
                                TableFromText("9 9 9 12 10 12 20 12 12 20 15 10 10 10 15 26 26 10 10 26 26 79 26 x5 "
                                              "79 x37"))),
        Numbered(2, ScaledTwoTableSet(72)),
        Numbered(3, FactorTwoTableSet(141, 256, Rounding::Up)),
        Numbered(6, FactorTwoTableSet(532, 1000)),
    };
    AppendFactorPairs(lists, 7, {303, 281, 289, 297, 280, 301, 275, 276}, 9);
    lists.threeTable = {Numbered(1, ScaledThreeTableSet(73))};
    lists.patchedPairTest = PairTest::FirstSet;
    return lists;
}

CandidateLists Lists16()
{
    CandidateLists lists;
    lists.twoTable = {
        Numbered(1, TwoTableSet(TableFromText("16 11 11 11 12 11 16 12 12 16 23 15 13 15 23 27 20 16 16 20 27 31 "
                                              "23 x5 31 17 12 x6 17 12 x28"),
                                TableFromText("17 15 15 17 19 17 21 18 18 21 20 14 14 14 20 20 14 x4 20 17 12 x5 17 "
                                              "17 12 x6 17 12 x28"))),
        FactorPair(2, 514, 256, 16),
        Numbered(5, ScaledTwoTableSet(50)), // quality 50: Annex K itself
        Numbered(6, ScaledTwoTableSet(50)),
    };
    // The patched-pair rule stays at its default here, unlike in the lists for 6, 8 and 9.
    return lists;
}

CandidateLists Lists18()
{
    // Quality 44 gives 5000 / 44 = 113 percent, and 16 becomes 18.08, stored as 18.
    CandidateLists lists;
    lists.twoTable = {Numbered(3, ScaledTwoTableSet(44))};
    return lists;
}

} // namespace

const CandidateLists *Quantization_standard_6_8_9_10_12::Catalogue(quint8 firstValue)
{
    // The first call builds all six lists, whichever value is asked for. They last until the
    // program ends, so the returned pointers stay valid.
    static const CandidateLists lists6 = Lists6();
    static const CandidateLists lists7 = Lists7();
    static const CandidateLists lists8 = Lists8();
    static const CandidateLists lists9 = Lists9();
    static const CandidateLists lists16 = Lists16();
    static const CandidateLists lists18 = Lists18();
    switch (firstValue) {
    case 6:
        return &lists6;
    case 7:
        return &lists7;
    case 8:
        return &lists8;
    case 9:
        return &lists9;
    case 16:
        return &lists16;
    case 18:
        return &lists18;
    default:
        return nullptr;
    }
}

const quint8 *Quantization_standard_6_8_9_10_12::WriteMatchingSegment(int prefixLength)
{
    return MatchCandidates(Catalogue(RepairState::DqtPrefix0[0]), prefixLength);
}
