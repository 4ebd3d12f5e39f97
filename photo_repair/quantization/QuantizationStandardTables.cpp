#include "photo_repair/quantization/QuantizationStandardTables.h"

using namespace dqt;

// No. 3 is built from its stated example. Sets left out (tables of the
// camera's own):
//   two-table:   4-6, 8-12, 16-20, 22, 24, 25, 27, 29-31, 33-38, 40, 44, 48, 50,
//                51, 55-58, 60, 61
//   three-table: 2, 3
// No. 18 would be taken only when both its tables agree, also for a patched
// pair (bothTablesWhenPatched), and no. 36 begins both tables with 3: both
// wait for their tables.

namespace {

Table LumBy(int n, int d, Rounding r = Rounding::Nearest)
{
    return FactorTable(AnnexK::Luminance, n, d, r);
}

Table ChrBy(int n, int d, Rounding r = Rounding::Nearest)
{
    return FactorTable(AnnexK::Chrominance, n, d, r);
}

CandidateSet Factor(int number, int n, int d, Rounding r = Rounding::Nearest)
{
    return Numbered(number, FactorTwoTableSet(n, d, r));
}

CandidateLists MakeCatalogue()
{
    CandidateLists lists;
    lists.twoTable = {
        Numbered(1, ScaledTwoTableSet(100)),
        Factor(2, 1, 20),
        Numbered(3, TwoTableSet(TableFromText("1 x43 2 x11 3 x10"), TableFromText("1 x10 2 2 1 2 2 3 x49"))),
        Numbered(7, ScaledTwoTableSet(97)),
        Numbered(13, ScaledTwoTableSet(99)),
        Factor(14, 61, 1000, Rounding::Up),
        Numbered(15, ScaledTwoTableSet(96)),
        // quality 98's chrominance table first, then its luminance table
        Numbered(21, WithIdentifiers(TwoTableSet(ChrominanceAt(98), LuminanceAt(98)), {1, 0})),
        Numbered(23, TwoTableSet(Transposed(LumBy(3, 50, Rounding::Down)), ChrBy(1, 20))),
        Numbered(26, TwoTableSet(Transposed(LumBy(9, 256, Rounding::Up)), ChrominanceAt(98))),
        Numbered(28, FactorTwoTableSet(73, 256, Rounding::Nearest, 1)),
        Factor(32, 17, 256),
        Numbered(39, TwoTableSet(Transposed(LuminanceAt(99)), ChrominanceAt(99))),
        Numbered(41, TwoTableSet(LumBy(3, 200, Rounding::Up), ChrBy(3, 128))),
        Numbered(42, TwoTableSet(LumBy(9, 256, Rounding::Up), ChrominanceAt(98))),
        Factor(43, 7, 128, Rounding::Up),
        Factor(45, 15, 256, Rounding::Up),
        Factor(46, 11, 256, Rounding::Up),
        Factor(47, 7, 256, Rounding::Up),
        Factor(49, 9, 256, Rounding::Down),
        Factor(52, 7, 256),
        Factor(53, 15, 256),
        Factor(54, 9, 256),
        Factor(59, 123, 1024, Rounding::Down),
    };
    lists.threeTable = {Numbered(1, ScaledThreeTableSet(100))};
    lists.pairTest = PairTest::BothTables;
    lists.patchedPairTest = PairTest::EitherTable;
    return lists;
}

} // namespace

const CandidateLists &Quantization_StandardTables::Catalogue()
{
    static const CandidateLists lists = MakeCatalogue();
    return lists;
}

const quint8 *Quantization_StandardTables::WriteMatchingSegment(int prefixLength)
{
    return MatchCandidates(&Catalogue(), prefixLength);
}
