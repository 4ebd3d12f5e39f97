/*
 * Holds the known table sets for twelve larger first values and matches the captured prefixes
 * against those of one value. The sets sit in a map keyed by the first value of table 0, so each
 * set filed under a key must begin with that number. A call looks up the lists by DqtPrefix0 and
 * passes them to the shared matching, which also follows the pair rules stored with them. The map
 * is built on the first lookup and not changed afterwards.
 */
#include "photo_repair/quantization/QuantizationStandard15_21_50Others.h"

#include "photo_repair/engine/RepairState.h"

#include <map>

using namespace dqt;

namespace {

// A luminance table at quality q, with single steps replaced by the pairs in except. Each pair is
// a position and a value; positions count from 1 in zig-zag order, so {1, 10} sets the first step
// to 10.
Table Lum(int q, std::initializer_list<std::pair<int, int>> except = {})
{
    return WithValues(ScaledTable(AnnexK::Luminance, q), except);
}

// The same for chrominance. Without exceptions the plain scaled table results.
Table Chr(int q, std::initializer_list<std::pair<int, int>> except = {})
{
    return WithValues(ScaledTable(AnnexK::Chrominance, q), except);
}

std::map<int, CandidateLists> MakeCatalogue()
{
    auto text = TableFromText;
    std::map<int, CandidateLists> lists;

    // Set 1 shows how a key comes about: quality 70 takes 60 percent of Annex K, so 16 becomes 9.6
    // and is stored as 10. Set 6 starts from quality 38, whose first step would be 21; its
    // exception at position 1 sets 10, without which the set would not fit this key. Sets 4 and 5
    // are close neighbours: their tables 0 part only at the 23rd value, 45 against 46, and their
    // tables 1 at the 11th, 128 against 129. Only long prefixes separate them.
    lists[10].twoTable = {
        /* 1 */ ScaledTwoTableSet(70),
        /* 2 */ TwoTableSet(Lum(70, {{11, 10}, {44, 32}}), Chr(70, {{10, 12}})),
        /* 3 */
        TwoTableSet(text("10 14 15 17 15 12 20 17 16 17 22 21 20 24 30 50 32 30 27 x2 30 61 43 46 36 50 72 63 76 75 "
                         "71 63 70 68 80 89 114 97 80 84 108 86 68 70 99 135 101 108 118 122 128 129 128 77 96 140 "
                         "150 139 124 149 114 125 128 123"),
                    text("10 22 x2 30 26 30 58 32 x2 58 123 82 70 82 123 x50")),
        /* 4 */
        TwoTableSet(text("10 14 16 18 16 13 21 18 17 18 23 22 21 25 31 52 34 31 29 x2 31 64 45 48 38 52 75 66 79 78 "
                         "74 66 73 71 83 93 119 101 83 88 113 89 71 73 104 141 105 113 123 127 134 135 134 80 100 "
                         "147 157 145 130 156 119 131 134 128"),
                    text("10 23 x2 31 27 31 61 34 x2 61 128 86 73 86 128 x50")),
        /* 5 */
        TwoTableSet(text("10 14 16 18 16 13 21 18 17 18 23 22 21 25 31 52 34 31 29 x2 31 64 46 48 38 52 76 67 80 78 "
                         "74 67 73 72 84 94 120 102 84 89 114 90 72 73 104 142 106 114 124 128 134 136 134 81 100 "
                         "147 158 146 130 157 120 132 134 129"),
                    text("10 23 x2 31 27 31 61 34 x2 61 129 86 73 86 129 x50")),
        /* 6 */
        TwoTableSet(Lum(38, {{1, 10}, {37, 120}, {57, 158}, {61, 120}}), Chr(38, {{1, 10}, {5, 27}})),
        /* 7 */
        TwoTableSet(text("10 13 14 17 14 12 19 17 16 17 22 20 19 23 29 48 31 29 26 x2 29 59 42 44 35 48 70 61 73 72 "
                         "68 61 67 66 77 86 110 94 77 82 104 83 66 67 96 131 97 104 114 118 124 125 124 74 92 136 "
                         "145 134 120 144 110 121 124 119"),
                    text("10 22 x2 29 25 29 56 31 x2 56 119 79 67 79 119 x50")),
        /* 8 */
        TwoTableSet(text("10 13 15 17 15 12 20 17 16 17 22 21 20 23 29 49 32 29 27 x2 29 60 43 45 36 49 71 63 75 74 "
                         "70 63 69 67 79 88 113 96 79 83 107 85 67 69 98 134 99 107 117 120 126 128 126 76 94 139 "
                         "148 137 123 147 113 124 126 121"),
                    text("10 22 x2 29 26 29 58 32 x2 58 121 81 69 81 121 x50")),
        /* 9 */
        TwoTableSet(text("10 14 15 18 15 13 20 18 17 18 23 22 20 24 31 51 33 31 28 x2 31 62 45 47 37 51 74 65 78 76 "
                         "73 65 71 70 82 92 117 99 82 87 111 88 70 71 102 139 103 111 121 125 131 132 131 79 98 144 "
                         "154 143 127 153 117 129 131 126"),
                    text("10 23 x2 31 27 31 60 33 x2 60 126 84 71 84 126 x50")),
    };
    lists[10].threeTable = {ScaledThreeTableSet(70)};

    // Quality 65 takes 70 percent of Annex K: 16 becomes 11.2, stored as 11.
    lists[11].twoTable = {
        /* 1 */ ScaledTwoTableSet(65),
        /* 2 */
        TwoTableSet(text("11 7 x3 8 7 11 8 x2 11 15 10 9 10 15 18 13 11 x2 13 18 20 17 x2 18 17 x2 20 x2 15 17 x4 15 "
                         "20 x2 23 24 26 24 23 20 32 x2 34 x2 32 x2 46 44 x3 46 51 x10"),
                    text("11 10 x2 11 13 11 14 12 x2 14 18 14 x3 18 20 14 x4 20 25 17 x2 18 17 x2 25 32 23 20 x4 23 "
                         "32 29 30 26 x3 30 29 35 x2 32 x2 35 x2 44 x2 41 44 x2 51 x10")),
        /* 3 */
        TwoTableSet(text("11 15 16 19 16 14 22 19 18 19 25 23 22 26 33 55 36 33 30 x2 33 67 48 51 40 55 80 70 84 82 "
                         "78 70 77 75 88 99 126 107 88 93 119 95 75 77 110 149 111 119 130 134 141 143 141 85 106 "
                         "155 166 154 137 165 126 138 141 136"),
                    text("11 25 x2 33 29 33 64 36 x2 64 136 90 77 90 136 x50")),
        /* 4 */
        TwoTableSet(text("11 16 17 20 17 14 23 20 19 20 26 24 23 27 34 57 37 34 32 x2 34 70 50 53 42 57 83 73 87 86 "
                         "82 73 80 79 92 103 132 112 92 97 125 99 79 80 115 156 116 125 136 140 148 149 148 89 110 "
                         "162 173 161 143 172 132 145 148 142"),
                    text("11 26 x2 34 30 34 67 37 x2 67 142 95 80 95 142 x50")),
        /* 5: values 63 and 64 of table 1 are not known; they repeat the
              140 of the values before them. */
        TwoTableSet(text("11 16 17 20 17 14 23 20 18 20 26 24 23 27 34 57 37 34 31 x2 34 69 50 52 41 57 82 72 86 85 "
                         "81 72 79 78 91 102 130 111 91 96 123 98 78 79 113 155 115 123 135 139 146 147 146 88 109 "
                         "160 172 159 142 170 130 143 146 140"),
                    text("11 26 x2 34 30 34 67 37 x2 67 140 94 79 94 140 x48 140 140")),
        /* 6 */
        TwoTableSet(text("11 15 16 19 16 13 22 19 17 19 24 23 22 26 32 54 35 32 30 x2 32 66 47 50 39 54 78 69 82 81 "
                         "77 69 75 74 86 97 124 105 86 91 117 93 74 75 108 146 109 117 128 132 138 140 138 83 103 "
                         "152 163 151 134 161 124 136 138 133"),
                    text("11 24 x2 32 28 32 63 35 x2 63 133 89 75 89 133 x50")),
    };
    // Quality 67 also begins with 11, from 16 x 66 percent = 10.56. It parts from quality 65 at
    // the second luminance step, where 11 becomes 7 instead of 8.
    lists[11].threeTable = {ScaledThreeTableSet(67)};

    // The tables 0 of both sets share their first 28 values, more than the 25 a prefix holds, so
    // table 0 cannot decide between them. Table 1 does from its 13th value on: 14 in set 1, 15 in
    // set 2.
    lists[12].twoTable = {
        /* 1 */
        TwoTableSet(text("12 8 x3 9 8 12 9 x2 12 17 11 10 11 17 21 15 12 x2 15 21 24 19 x2 21 19 x2 24 17 12 x6 17 "
                         "12 x28"),
                    text("13 11 x2 13 14 13 16 14 x2 16 20 14 x3 20 x2 14 x4 20 17 12 x5 17 x2 12 x6 17 12 x28")),
        /* 2 */
        TwoTableSet(text("12 8 x3 9 8 12 9 x2 12 17 11 10 11 17 21 15 12 x2 15 21 24 19 x2 21 19 x2 24 23 18 20 x4 "
                         "18 23 x2 27 28 30 28 27 23 36 x2 39 x2 36 x2 53 51 x3 53 59 x10"),
                    text("13 11 x2 13 14 13 16 14 x2 16 20 14 15 14 20 x2 16 17 x2 16 20 19 20 x2 21 20 x2 29 37 26 "
                         "23 x4 26 37 32 35 30 x3 35 32 40 x2 37 x2 40 x2 50 x2 48 50 x2 59 x10")),
    };
    // Quality 61 takes 78 percent: 16 becomes 12.48, stored as 12.
    lists[12].threeTable = {ScaledThreeTableSet(61)};

    // Table 0 is the same in both sets. Their tables 1 agree for 14 values and part at the 15th,
    // where quality 60 has 79 and set 2 has 50, so a shorter prefix cannot tell the sets apart.
    lists[13].twoTable = {
        /* 1 */ ScaledTwoTableSet(60),
        /* 2 */ TwoTableSet(Lum(60), text("14 x3 19 17 19 38 21 x2 38 79 53 45 53 50 x50")),
    };

    // Below quality 50 the scale is 5000 / q percent: quality 40 gives 125 percent, and 16 becomes
    // 20. Of the three luminance exceptions in set 1 only the one at position 9 lies within a
    // 25-value prefix; the other two affect just the table that is written out.
    lists[20].twoTable = {
        /* 1 */ TwoTableSet(Lum(40, {{9, 15}, {48, 101}, {63, 126}}), Chr(40)),
        /* 2 */
        TwoTableSet(text("20 16 x2 25 18 25 39 23 39 50 40 25 40 50 46 38 x4 46 62 53 x6 62 68 65 x6 68 x29"),
                    text("21 25 x2 34 22 34 40 24 x2 40 36 40 32 40 54 68 54 43 x2 54 68 x3 66 53 66 68 x38")),
    };

    // Table 1 is near quality 38, where the scale is 131 percent. The exceptions move single steps
    // by one: at positions 2 and 3, 18 would scale to 24, but the set has 23.
    lists[21].twoTable = {TwoTableSet(
        text("21 14 15 18 15 13 21 18 17 18 23 22 21 25 31 52 34 31 29 x2 31 64 46 48 38 52 76 67 80 79 75 67 73 72 "
             "84 95 121 102 84 89 114 91 72 73 105 143 106 114 125 129 135 137 135 81 101 149 159 147 132 158 121 "
             "133 135 130"),
        Chr(38, {{2, 23}, {3, 23}, {5, 27}, {12, 87}, {14, 87}}))};

    lists[27].twoTable = {TwoTableSet(
        text("27 26 x2 41 29 41 65 38 x2 65 66 47 x3 66 39 28 x4 39 34 23 x5 34 17 12 x6 17 12 x28"),
        text("29 41 x2 52 38 52 34 24 x2 34 20 14 x3 20 x2 14 x4 20 17 12 x5 17 x2 12 x6 17 12 x28"))};

    // Taken when either table agrees and the second captured table begins
    // with 33 (its own table 1 begins with 34), patched or not.
    lists[32].twoTable = {TwoTableSet(
        text("32 33 x2 51 36 51 81 48 x2 81 66 47 x3 66 39 28 x4 39 34 23 x5 34 17 11 x6 17 12 x28"),
        text("34 51 x2 52 38 41 34 24 x2 34 20 14 x3 20 x2 14 x4 20 17 12 x5 17 12 x6 1 16 12 x28"))};
    lists[32].pairTest = PairTest::EitherTable;
    lists[32].requiredSecondFirstValue = 33;

    lists[33].twoTable = {TwoTableSet(
        text("33 22 25 29 25 20 33 29 27 29 37 35 33 39 50 83 54 50 45 x2 50 102 73 77 60 83 121 106 127 125 119 "
             "106 117 114 133 150 192 162 133 142 181 144 114 117 167 227 169 181 198 204 215 217 215 129 160 236 "
             "252 234 208 250 192 211 215 206"),
        Chr(24, {{5, 43}, {13, 117}}))};
    // The list has a single set, so a patched pair beginning with 33 is given this one. The copied
    // half of such a pair carries no evidence of its own about the second table.
    lists[33].patchedPairTest = PairTest::FirstSet;

    // The steps of 255 are at the ceiling of a one-byte table entry; a larger step could not be
    // stored in such a table.
    lists[43].twoTable = {TwoTableSet(
        text("43 29 32 38 32 27 43 38 35 38 48 46 43 51 65 108 70 65 59 x2 65 133 95 100 78 108 157 138 165 163 154 "
             "138 152 149 174 195 250 212 174 184 236 187 149 152 217 255 220 236 255 x5 168 209 255 x5 250 255 x3"),
        text("46 48 x2 65 57 65 127 70 x2 127 255 179 152 179 255 x50"))};

    // Quality 16 gives 5000 / 16 = 312 percent, and 16 becomes 49.92, stored as 50.
    lists[50].twoTable = {ScaledTwoTableSet(16)};

    // Quality 10 gives 500 percent: 16 becomes 80, while the many chrominance steps of 99 would
    // reach 495 and are held at 255.
    lists[80].twoTable = {ScaledTwoTableSet(10)};
    lists[80].patchedPairTest = PairTest::FirstSet;
    return lists;
}

} // namespace

const CandidateLists *Quantization_standard_15_21_50_others::Catalogue(quint8 firstValue)
{
    // The map lives until the program ends, so the pointers handed out stay valid. A new first
    // value needs both a key here and a case in Quantization::FamilyOf; without the case no search
    // reaches the new lists.
    static const std::map<int, CandidateLists> lists = MakeCatalogue();
    // Uses find because operator[] would insert an empty entry for an unknown value and cannot be
    // called on a const map.
    const auto it = lists.find(firstValue);
    return it == lists.end() ? nullptr : &it->second;
}

const quint8 *Quantization_standard_15_21_50_others::MatchTables(int prefixLength)
{
    return MatchCandidates(Catalogue(RepairState::DqtPrefix0[0]), prefixLength);
}
