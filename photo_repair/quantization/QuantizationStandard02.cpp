/*
 * Supplies the known table sets whose table 0 begins with 2 and runs the shared matching over
 * them. Some sets are computed from the Annex K tables by quality, the others are spelled out in a
 * run notation. One list serves the whole family, so no lookup by first value is needed: FamilyOf
 * sends only starts of 2 here. The list is built once and then shared by the calls for each prefix
 * length.
 */
#include "photo_repair/quantization/QuantizationStandard02.h"

using namespace dqt;

namespace {

// Positions 1 to 19 in try order; tables not made by the quality scaling
// are given value by value in zig-zag order.
CandidateLists MakeCatalogue()
{
    // Under the usual quality scaling, 95, 94 and 93 take 10, 12 and 14 percent of the Annex K
    // luminance start 16: 1.6, 1.92 and 2.24, all stored as 2. Quality 92 gives 2.56, stored as 3,
    // and so belongs to another family.
    auto lum = [](int q) { return ScaledTable(AnnexK::Luminance, q); };
    auto chr = [](int q) { return ScaledTable(AnnexK::Chrominance, q); };
    // In the strings a number followed by xN stands for N equal steps, and the runs of a table
    // must add up to 64. Table 1 of position 5, for example, is 6 + 1 + 2 + 1 + 1 + 1 + 1 + 1 +
    // 50.
    auto text = TableFromText;

    CandidateLists lists;
    // Many sets start alike, so order and prefix length both matter. Ten captured 2s fit table 0
    // of positions 2, 10, 11, 12, 14 and 15 equally. Positions 3 and 16 have the same table 1, and
    // their tables 0 part only at the 21st value, 6 against 5; at lengths of 20 or less nothing
    // tells them apart. An insertion before position 7 also shifts the index used below the list.
    lists.twoTable = {
        /* 1 */ ScaledTwoTableSet(95),
        /* 2 */
        TwoTableSet(text("2 x10 3 2 x3 3 4 3 2 x2 3 4 5 4 x5 5 6 5 x6 6 x2 7 x2 8 7 x2 6 9 x2 10 x2 9 x2 12 x15"),
                    text("3 x3 5 4 5 9 6 x2 9 13 10 9 10 13 15 14 x4 15 x2 12 x5 15 x2 12 x6 15 12 x28")),
        /* 3 */
        TwoTableSet(text("2 x3 3 2 3 4 2 x2 4 5 4 3 4 5 6 5 x4 6 8 7 x5 8 11 9 x6 11 x8 12 x21"),
                    text("3 x3 7 4 7 13 7 x2 13 15 13 x3 15 x2 14 x4 15 x2 12 x5 15 x2 12 x6 15 12 x28")),
        /* 4 */ ScaledTwoTableSet(94),
        /* 5 */
        TwoTableSet(text("2 1 x5 2 1 x3 2 x5 4 3 2 x4 5 3 4 3 4 6 5 6 x3 5 x3 6 7 9 8 6 7 8 7 5 x2 8 11 8 x2 9 x2 "
                         "10 x3 6 7 11 12 11 10 12 9 10 x3"),
                    text("2 x6 5 3 x2 5 10 6 5 6 10 x50")),
        /* 6 */
        TwoTableSet(text("2 x5 1 2 x7 3 x2 6 4 3 x4 7 5 x2 4 6 8 7 8 x3 7 8 x2 9 10 13 11 9 x2 12 10 8 x2 11 15 11 "
                         "12 13 14 x4 9 11 16 17 15 14 17 13 14 x3"),
                    text("2 x3 3 x3 6 4 x2 6 14 9 8 9 14 x50")),
        /* 7 */
        TwoTableSet(text("2 1 x5 2 1 x3 2 x4 3 5 3 x2 2 x2 3 6 4 x2 3 5 7 6 7 x3 6 7 6 8 9 11 9 8 x2 10 8 6 7 10 "
                         "13 10 x2 11 12 x2 13 12 7 9 14 15 14 12 15 11 12 x3"),
                    text("3 x3 4 3 4 8 4 x2 8 18 12 10 12 18 x50")),
        /* 8 */ ScaledTwoTableSet(93),
        /* 9 */
        TwoTableSet(text("2 3 x2 4 3 4 6 5 x2 6 9 6 5 6 9 11 8 6 x2 8 11 12 10 x5 12 x37"),
                    text("2 3 x2 5 4 5 8 6 x2 8 12 10 8 10 12 x3 10 x2 12 x45")),
        /* 10 */
        TwoTableSet(text("2 x10 4 2 x2 4 x2 5 4 x5 7 5 x2 4 5 9 7 9 x3 7 9 x2 11 x2 14 12 11 x2 12 11 x2 9 12 16 "
                         "12 x2 14 x2 16 x3 9 12 18 x3 16 18 14 16 x3"),
                    text("2 4 x5 7 4 x2 7 16 11 9 11 16 x50")),
        /* 11 */
        TwoTableSet(text("2 x14 3 5 3 x5 5 4 x2 3 5 6 x2 7 x2 6 x4 7 8 10 8 7 x2 9 8 6 x2 9 12 9 x2 10 x2 11 x3 7 "
                         "8 12 13 12 11 13 10 11 x3"),
                    text("2 x3 3 x3 5 3 x2 5 11 7 6 7 11 x50")),
        /* 12 */
        TwoTableSet(text("2 x36 3 x2 2 x2 3 2 x3 3 4 3 x4 4 x3 2 3 4 x5 3 4 x2 3"),
                    text("2 x10 3 2 x3 3 x50")),
        /* 13 */
        TwoTableSet(text("2 1 x5 2 1 x2 2 3 2 1 2 3 x2 2 x4 3 x8 4 3 4 x4 3 4 x2 5 6 x3 5 4 7 x2 8 x2 7 x2 10 x5 "
                         "12 x10"),
                    text("2 x3 4 3 4 7 4 x2 7 10 8 7 8 10 12 x49")),
        /* 14 */
        TwoTableSet(text("2 x15 4 3 2 x4 5 4 x2 3 4 6 5 6 x3 5 6 x3 7 9 8 6 7 9 7 6 x2 8 11 8 9 10 x5 6 8 11 12 "
                         "11 10 12 9 10 x3"),
                    chr(95)),
        /* 15 */
        TwoTableSet(text("2 x10 3 2 x2 3 x2 5 3 x5 6 4 5 4 5 7 6 7 x3 6 7 x2 8 9 11 9 8 x2 10 8 7 x2 10 13 10 x2 "
                         "11 12 x4 8 9 13 14 13 12 14 11 12 x3"),
                    text("2 3 x5 6 3 x2 6 12 8 7 8 12 x50")),
        /* 16 */
        TwoTableSet(text("2 x3 3 2 3 4 2 x2 4 5 4 3 4 5 6 5 x11 6 8 7 x5 8 11 9 x6 12 x22"),
                    text("3 x3 7 4 7 13 7 x2 13 15 13 x3 15 x2 14 x4 15 x2 12 x5 15 x2 12 x6 15 12 x28")),
        /* 17 */
        TwoTableSet(text("2 1 x2 2 1 x2 2 x2 1 2 x5 3 6 3 x5 7 5 x2 4 6 8 7 9 x2 8 7 8 x2 9 10 13 11 9 10 13 10 "
                         "8 x2 12 16 12 13 14 x2 15 x3 9 11 16 18 16 15 18 13 15 x2 14"),
                    text("2 x3 3 x3 7 3 x2 7 14 9 8 9 14 x50")),
        /* 18 */
        TwoTableSet(text("2 1 x5 2 1 x3 2 x4 3 5 3 x2 2 x2 3 6 4 x2 3 5 7 6 7 x3 6 7 x2 8 9 11 10 8 x2 11 8 7 x2 "
                         "10 14 10 11 12 x2 13 x3 8 10 14 15 14 13 15 11 13 x2 12"),
                    text("2 x3 3 2 3 6 3 x2 6 12 8 7 8 12 x50")),
        /* 19 */
        TwoTableSet(text("2 1 x2 2 1 x2 2 x2 1 2 x6 3 2 x5 4 3 x4 5 4 5 x3 4 5 x3 6 7 6 5 6 7 6 5 x2 6 9 7 x2 "
                         "8 x5 5 6 9 8 9 x3 7 8 x3"),
                    text("2 x6 4 2 x2 4 8 5 x3 8 x50")),
    };
    // Its table 0 shares its first 25 values with position 18's: a patched
    // pair takes it only when both tables agree.
    lists.twoTable[6].bothTablesWhenPatched = true;
    // The second and third tables are both the chrominance table, as the two colour components use
    // equal steps in this set.
    lists.threeTable = {ThreeTableSet(lum(93), chr(93), chr(93))};
    return lists;
}

} // namespace

const CandidateLists &Quantization_standard_02::Catalogue()
{
    // Built on the first call and kept until the program ends, so the reference stays valid and
    // the strings are not parsed again for each of the up to 25 prefix lengths.
    static const CandidateLists lists = MakeCatalogue();
    return lists;
}

const quint8 *Quantization_standard_02::MatchTables(int prefixLength)
{
    return MatchCandidates(&Catalogue(), prefixLength);
}
