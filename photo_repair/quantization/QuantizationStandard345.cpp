#include "photo_repair/quantization/QuantizationStandard345.h"

#include "photo_repair/engine/RepairState.h"

using namespace dqt;

// The lists hold the sets known value for value, in their relative try
// order. Of the full lists (two-table sets: 20 for first value 3, 30 for 4,
// 17 for 5; three-table sets: 3 for first value 3, 25 for 4) the camera
// tables not listed here are still to be added; their places are noted as
// list positions beside the sets that are here.

namespace {

CandidateLists WithPatchedFirstSet(CandidateLists lists)
{
    lists.patchedPairTest = PairTest::FirstSet;
    return lists;
}

CandidateLists Lists3()
{
    const Table pos14Table0 = TableFromText("3 6 6 9 16 9 16 x10 20 x20 24 x28");
    CandidateLists lists;
    lists.twoTable = {
        /* 1 */ ScaledTwoTableSet(90),
        /* 14 */ TwoTableSet(pos14Table0, TableFromText("4 32 32 64 x7 128 x5 254 x49")),
        /* 16 */ TwoTableSet(pos14Table0, TableFromText("4 16 16 32 x7 64 x5 128 x49")),
    };
    lists.threeTable = {
        /* 1 */ ScaledThreeTableSet(92),
        /* 2 */ ScaledThreeTableSet(91),
    };
    return WithPatchedFirstSet(lists);
}

CandidateLists Lists4()
{
    // Quality 100 is every value 1; the first value of each table becomes 4.
    const Table lum100 = WithFirstValues(ScaledTable(AnnexK::Luminance, 100), 1, 4);
    const Table chr100 = WithFirstValues(ScaledTable(AnnexK::Chrominance, 100), 1, 4);
    CandidateLists lists;
    lists.twoTable = {
        /* 1 */
        TwoTableSet(TableFromText("4 3 3 2 1 1 2 1 2 1 2 1 2 1 2 1 4 1 4 x46"),
                    TableFromText("4 3 3 2 2 1 1 1 2 1 2 1 2 1 2 1 6 x7 7 x41")),
        /* 2 */ ScaledTwoTableSet(87),
        /* 4 */ ScaledTwoTableSet(88),
    };
    lists.threeTable = {
        /* 6 */ ThreeTableSet(lum100, chr100, chr100),
    };
    return WithPatchedFirstSet(lists);
}

CandidateLists Lists5()
{
    CandidateLists lists;
    lists.twoTable = {
        /* 1 */ ScaledTwoTableSet(85),
        /* 10 */
        TwoTableSet(WithFirstValues(ScaledTable(AnnexK::Luminance, 93), 5, 5), ScaledTable(AnnexK::Chrominance, 93)),
        /* 12 */
        TwoTableSet(WithFirstValues(ScaledTable(AnnexK::Luminance, 66), 1, 5),
                    WithFirstValues(ScaledTable(AnnexK::Chrominance, 66), 1, 5)),
    };
    return WithPatchedFirstSet(lists);
}

} // namespace

const CandidateLists *Quantization_standard_3_4_5::Catalogue(quint8 firstValue)
{
    static const CandidateLists lists3 = Lists3();
    static const CandidateLists lists4 = Lists4();
    static const CandidateLists lists5 = Lists5();
    switch (firstValue) {
    case 3:
        return &lists3;
    case 4:
        return &lists4;
    case 5:
        return &lists5;
    default:
        return nullptr;
    }
}

const quint8 *Quantization_standard_3_4_5::MatchTables(int prefixLength)
{
    return MatchCandidates(Catalogue(RepairState::DqtPrefix0[0]), prefixLength);
}
