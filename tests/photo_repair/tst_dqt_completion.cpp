// Completion of quantisation tables: the quality scaling equals what cjpeg
// writes; the catalogues are well formed and hold the coincidences they
// should; cjpeg pictures of the catalogued qualities get back exactly their
// own tables from their captured prefixes, one segment at a time as the
// header writer asks; and the take rules of the families hold case by case.
#include "PhotoFixtures.h"

#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/quantization/Quantization.h"
#include "photo_repair/quantization/QuantizationStandard02.h"
#include "photo_repair/quantization/QuantizationStandard15_21_50Others.h"
#include "photo_repair/quantization/QuantizationStandard345.h"
#include "photo_repair/quantization/QuantizationStandard6_8_9_10_12.h"
#include "photo_repair/quantization/QuantizationStandardTables.h"
#include "photo_repair/engine/RepairRun.h"
#include "ProgramOutput.h"

#include <QtTest>

#include <cstring>

using namespace dqt;

// Lets QTest carry a whole table in a data column, as factorRules needs; the macro has to stand at
// global scope, outside any namespace.
Q_DECLARE_METATYPE(dqt::Table)

namespace {

// The 8-bit tables of a JPEG's DQT segments, by identifier, in file order.
QVector<QPair<int, Table>> FileTables(const QByteArray &jpeg)
{
    // Walks the segments from byte 2, just behind SOI, and ends at SOS or at the first byte that
    // is not 0xFF. The values stay in the order the file stores them.
    QVector<QPair<int, Table>> tables;
    int at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF && quint8(jpeg[at + 1]) != 0xDA) {
        // The length counts its own two bytes but not the marker, so a segment ends at at + 2 +
        // length.
        const int length = quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]);
        if (quint8(jpeg[at + 1]) == 0xDB) {
            // A table is 65 bytes, the identifier byte and 64 values. Length 67 gives one pass, at
            // t = at + 4. Length 132 gives a second pass at at + 69, whose end at + 134 is just
            // the end of the segment.
            for (int t = at + 4; t + 65 <= at + 2 + length; t += 65) {
                Table values{};
                std::memcpy(values.data(), jpeg.constData() + t + 1, 64);
                // The low four bits are the identifier; the high four hold the precision.
                tables.append({quint8(jpeg[t]) & 0x0F, values});
            }
        }
        at += 2 + length;
    }
    return tables;
}

// Copies 64 bytes, so the pointer must stand on the first value, one past the identifier byte.
Table TableAt(const quint8 *values)
{
    Table t{};
    std::memcpy(t.data(), values, 64);
    return t;
}

// Cuts a table to its first 25 values, the amount RepairState::DqtPrefix0 to DqtPrefix2 hold of a
// table.
std::array<quint8, 25> PrefixOf(const Table &table)
{
    std::array<quint8, 25> prefix{};
    std::copy_n(table.begin(), 25, prefix.begin());
    return prefix;
}

// The prefix of table k of a catalogue set, with k counted from 0 by place in the set and not by
// the identifier byte.
std::array<quint8, 25> PrefixOf(const CandidateSet &set, int k)
{
    return PrefixOf(TableAt(set.TableValues(k)));
}

// Positions count from 1, as in the case names below; at() throws for a position outside the list
// instead of reading past it.
const CandidateSet &Set02(int position)
{
    return Quantization_standard_02::Catalogue().twoTable.at(size_t(position - 1));
}

// Family 345 means the lists for 3, 4 and 5; other numbers, 1521 in this file, mean those of the
// "others". Catalogue() gives null for a first value its family does not hold, so v must be one it
// does.
const CandidateLists &Lists(int family, quint8 v)
{
    return family == 345 ? *Quantization_standard_3_4_5::Catalogue(v)
                         : *Quantization_standard_15_21_50_others::Catalogue(v);
}

// The lists of first value v in the families of 6 to 18 and of 1.
const CandidateLists &ListsOf(quint8 v)
{
    return v == 1 ? Quantization_StandardTables::Catalogue() : *Quantization_standard_6_8_9_10_12::Catalogue(v);
}

// The set of a list by its catalogue number (tables of three: threeTable).
const CandidateSet &SetNo(quint8 v, int tables, int number)
{
    // Numbers are looked up and not used as an index, because they have gaps: first value 9 has 12
    // two-table sets and yet a no. 14.
    const std::vector<CandidateSet> &list = tables == 3 ? ListsOf(v).threeTable : ListsOf(v).twoTable;
    for (const CandidateSet &set : list) {
        if (set.number == number)
            return set;
    }
    // An unknown number yields a default-made set. It is static so that the returned reference
    // outlives the call.
    static const CandidateSet kNone;
    return kNone;
}


// The 69 bytes a one-table take leaves: the four bytes before table k's
// identifier byte, that byte and its values.
std::vector<quint8> Window(const CandidateSet &set, int k)
{
    // For k = 0 the window is bytes 0 to 68: marker, length, identifier and values. For k = 1 it
    // is bytes 65 to 133, so its first four bytes are the last four values of table 0 and no
    // marker.
    return std::vector<quint8>(set.bytes.begin() + 65 * k, set.bytes.begin() + 65 * k + 69);
}

// Fills the three segment buffers before a case runs, so that a buffer written by a take can be
// told from one left alone.
const quint8 kSentinel = 0xEE;

// Has to run before the call under test; Untouched then finds which buffers were written.
void FillBuffers()
{
    RepairState::DqtSegment1.fill(kSentinel);
    RepairState::DqtSegment2.fill(kSentinel);
    RepairState::DqtSegment3.fill(kSentinel);
}

// The length is deduced from the argument, so one check serves the three segment buffers.
template <size_t N>
bool Untouched(const std::array<quint8, N> &buffer)
{
    return std::all_of(buffer.begin(), buffer.end(), [](quint8 b) { return b == kSentinel; });
}

// A state for one edge case: the segment being written and the captured
// prefixes, as the marker scan and the header writer leave them.
void Segment(int length, int index = 0, int tableCount = 0)
{
    // Reset comes first, so the sentinel fill and the fields set after it stand. The prefixes are
    // left at zero, and a first value of 0 counts as a lost table; each case then sets the
    // prefixes that it takes as captured.
    RepairState::Reset();
    FillBuffers();
    RepairState::DqtSegmentLength = length;
    RepairState::DqtSegmentIndex = index;
    RepairState::DqtTableCount = tableCount;
}

// The first value picks the family and the rest decides whether a candidate agrees. Filled(2,
// 200), for example, reaches the family of 2 but agrees with its sets in no more than the first
// value.
std::array<quint8, 25> Filled(quint8 first, quint8 rest)
{
    std::array<quint8, 25> p{};
    p.fill(rest);
    p[0] = first;
    return p;
}

// One row of the edge case table. Setup and expectation are plain functions, so the catalogues are
// read and RepairState is written when the row runs and not while the static array is built.
struct EdgeCase
{
    // Serves as the QTest row name, which is what a failing case reports.
    const char *name;
    void (*setup)();
    // The prefix length of a single family call; 0: the whole completion;
    // -1: a family call with length 0.
    int prefixLength;
    // What the taken buffer must hold; empty: no take.
    std::vector<quint8> (*expected)();
};

// The empty result by which edgeCases recognises that no segment may be written.
std::vector<quint8> NoTake()
{
    return {};
}

// Rows with prefixLength 0 go through CompleteDqtTables, which fills in lost prefixes and sets the
// patch flags itself. Rows with a length call one family directly, without that completion, so
// they must set DqtPairPatched or DqtTriplePatched by hand where the case needs it.
const EdgeCase kEdgeCases[] = {
    {"02 pair at quality 94 takes position 4",
     [] {
         // Quality 94 scales by 200 - 2 * 94 = 12 percent: (16 * 12 + 50) / 100 = 2 and (17 * 12 +
         // 50) / 100 = 2, so the pair belongs to the family of 2.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 94));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 94));
     },
     0, [] { return Set02(4).bytes; }},
    {"02 patched pair passes over position 7 for 18",
     [] {
         // Prefix 1 stays zero, so the completion copies prefix 0 into it and marks the pair as
         // patched. Positions 7 and 18 share these 25 values, as catalogues() checks; the earlier
         // one would win if it were not passed over for patched pairs.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(Set02(7), 0); // the second table is lost
     },
     0, [] { return Set02(18).bytes; }},
    {"02 unpatched: table 1 of 1 and 14 alike, table 0 of 14 decides",
     [] {
         // Table 1 of quality 95 fits position 1 as well as 14. Without the patch flag both tables
         // must agree, and table 0 rules out position 1.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(Set02(14), 0);
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 95));
     },
     25, [] { return Set02(14).bytes; }},
    {"02 patched: position 1 comes first by its table 1",
     [] {
         // The same prefixes as in the case before. The patch flag alone changes the result, since
         // one agreeing table is then enough and position 1 is tried before 14.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(Set02(14), 0);
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 95));
         RepairState::DqtPairPatched = 1;
     },
     25, [] { return Set02(1).bytes; }},
    {"02 one table of quality 93: position 8, not the three-table set",
     [] {
         // Position 8 and the three-table set hold the same first two tables, so the values cannot
         // tell which was taken. The length byte copied along with the window does: 132 for the
         // pair, 197 for the set of three.
         Segment(67, 0, 2);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 93));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 93));
     },
     0, [] { return Window(Set02(8), 0); }},
    {"02 third one-table segment: three-table set only",
     [] {
         // Index 2 is the third segment, and its own prefix is the one searched. Table 2 of the
         // set repeats table 1, and table 1 is tried first, hence the window of table 1 with its
         // identifier.
         Segment(67, 2, 3);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 93));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 93));
         RepairState::DqtPrefix2 = PrefixOf(ScaledTable(AnnexK::Chrominance, 93));
     },
     0, [] { return Window(Quantization_standard_02::Catalogue().threeTable.at(0), 1); }},
    {"02 three tables of quality 93",
     [] {
         Segment(197);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 93));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 93));
         RepairState::DqtPrefix2 = PrefixOf(ScaledTable(AnnexK::Chrominance, 93));
     },
     0, [] { return Quantization_standard_02::Catalogue().threeTable.at(0).bytes; }},
    {"02 three tables, only two agree, unpatched: no take at 25",
     [] {
         // Length 25 calls the family directly, so neither the completion nor a shorter prefix can
         // turn the mismatch of table 2 into a take.
         Segment(197);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 93));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 93));
         RepairState::DqtPrefix2 = Filled(7, 7);
     },
     25, NoTake},
    {"three tables patched: table 2 alone agrees",
     [] {
         // Prefix 0 agrees in its first value alone, which it needs to reach this family, and
         // prefix 1 not at all. With the triple marked as patched, one agreeing table is enough.
         Segment(197);
         RepairState::DqtPrefix0 = Filled(2, 200);
         RepairState::DqtPrefix1 = Filled(9, 9);
         RepairState::DqtPrefix2 = PrefixOf(ScaledTable(AnnexK::Chrominance, 93));
         RepairState::DqtTriplePatched = 1;
     },
     25, [] { return Quantization_standard_02::Catalogue().threeTable.at(0).bytes; }},
    {"02 prefix length 1: first set whose table 1 begins with 3",
     [] {
         // At length 1 the 99s are not compared. The first table of a set must begin with 2 and
         // its second with 3, which position 1 does not satisfy: its chrominance of quality 95
         // begins with (17 * 10 + 50) / 100 = 2.
         Segment(132);
         RepairState::DqtPrefix0 = Filled(2, 99);
         RepairState::DqtPrefix1 = Filled(3, 99);
     },
     1, [] { return Set02(2).bytes; }},
    {"3_4_5 pair at quality 90",
     [] {
         // Quality 90 scales by 20 percent: 16 gives 370 / 100 = 3 and 17 gives 390 / 100 = 3.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 90));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 90));
     },
     25, [] { return ScaledTwoTableSet(90).bytes; }},
    {"3_4_5 patched pair of 4: the first set, not the agreeing quality 88",
     [] {
         // Both prefixes agree with quality 88 in full, and still the first set is expected: for a
         // patched pair of 4 the choice rests on the first value and not on a comparison.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 88));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 88));
         RepairState::DqtPairPatched = 1;
     },
     25, [] { return Lists(345, 4).twoTable.at(0).bytes; }},
    {"3_4_5 patched pair of 3: quality 90 whatever the values",
     [] {
         // The 250s agree with no set of this family, so a take proves that no values beyond the
         // first were compared. Prefix 1 is left at zero for the same reason.
         Segment(132);
         RepairState::DqtPrefix0 = Filled(3, 250);
         RepairState::DqtPairPatched = 1;
     },
     25, [] { return ScaledTwoTableSet(90).bytes; }},
    {"3_4_5 patched pair of 5: quality 85",
     [] {
         // Needs the whole completion: the first value, which picks the family, exists only after
         // prefix 1 has been copied into prefix 0.
         Segment(132);
         RepairState::DqtPrefix1 = Filled(5, 250); // the first table is lost
     },
     0, [] { return ScaledTwoTableSet(85).bytes; }},
    {"3_4_5 three tables of 5: nothing",
     [] {
         // The three-table list of 5 is empty, so even tables of quality 85 that agree with a
         // known pair are not taken in a segment of length 197.
         Segment(197);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 85));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 85));
         RepairState::DqtPrefix2 = PrefixOf(ScaledTable(AnnexK::Chrominance, 85));
     },
     0, NoTake},
    {"3_4_5 third one-table segment of 5: nothing",
     [] {
         // A third one-table segment is looked up in the three-table list too, and that of 5 is
         // empty.
         Segment(67, 2, 3);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 85));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 85));
         RepairState::DqtPrefix2 = PrefixOf(ScaledTable(AnnexK::Chrominance, 85));
     },
     0, NoTake},
    {"3_4_5 third one-table segment of 3: the three-table sets",
     [] {
         // Quality 91 scales by 18 percent, 338 / 100 = 3. Index 2 compares prefix 2, a
         // chrominance table, which table 1 of the set meets first.
         Segment(67, 2, 3);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 91));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 91));
         RepairState::DqtPrefix2 = PrefixOf(ScaledTable(AnnexK::Chrominance, 91));
     },
     0, [] { return Window(ScaledThreeTableSet(91), 1); }},
    {"3_4_5 second one-table segment searched in the lists of the first value",
     [] {
         // Index 1 compares prefix 1, while prefix 0 still picks the lists. The two prefixes come
         // from different sets on purpose: the second segment is not held to the set that fits the
         // first.
         Segment(67, 1, 2);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 90));
         RepairState::DqtPrefix1 = PrefixOf(Lists(345, 3).twoTable.at(1), 1);
     },
     0, [] { return Window(Lists(345, 3).twoTable.at(1), 1); }},
    {"others 10 at quality 70: position 1",
     [] {
         // Quality 70 scales by 60 percent: 1010 / 100 = 10 for luminance and 1070 / 100 = 10 for
         // chrominance.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 70));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 70));
     },
     25, [] { return ScaledTwoTableSet(70).bytes; }},
    {"others patched 80 at once",
     [] {
         // Quality 10 scales by 500 percent, so 16 becomes 80. The remaining values disagree with
         // that set, which shows that the first value alone decides for a patched pair.
         Segment(132);
         RepairState::DqtPrefix0 = Filled(80, 1);
         RepairState::DqtPrefix1 = Filled(200, 2);
         RepairState::DqtPairPatched = 1;
     },
     25, [] { return ScaledTwoTableSet(10).bytes; }},
    {"others patched 33 at once",
     [] {
         Segment(132);
         RepairState::DqtPrefix0 = Filled(33, 1);
         RepairState::DqtPairPatched = 1;
     },
     25, [] { return Lists(1521, 33).twoTable.at(0).bytes; }},
    {"others 32 with a second table of 33",
     [] {
         // The set's own second table begins with 34, so this pair could not be taken by
         // comparison; a second table beginning with 33 is what leads to the take.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(Lists(1521, 32).twoTable.at(0), 0);
         RepairState::DqtPrefix1 = Filled(33, 1);
     },
     0, [] { return Lists(1521, 32).twoTable.at(0).bytes; }},
    {"others 32 with a second table of 34: never",
     [] {
         // Both prefixes are those of the set itself and agree in full, but a second table
         // beginning with 34 blocks the take at every length tried.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(Lists(1521, 32).twoTable.at(0), 0);
         RepairState::DqtPrefix1 = PrefixOf(Lists(1521, 32).twoTable.at(0), 1);
     },
     0, NoTake},
    {"others 32 patched with a second table of 34: never",
     [] {
         // Repeats the case with the patch flag, under which one agreeing table would otherwise
         // do.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(Lists(1521, 32).twoTable.at(0), 0);
         RepairState::DqtPrefix1 = PrefixOf(Lists(1521, 32).twoTable.at(0), 1);
         RepairState::DqtPairPatched = 1;
     },
     0, NoTake},
    {"others 13: table 1 of position 2 decides",
     [] {
         // The two sets of 13 have the same table 0 in all 64 values, so table 1 is the one thing
         // that tells them apart.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 60));
         RepairState::DqtPrefix1 = PrefixOf(Lists(1521, 13).twoTable.at(1), 1);
     },
     25, [] { return Lists(1521, 13).twoTable.at(1).bytes; }},
    {"others 12 three tables at quality 61",
     [] {
         // Quality 61 scales by 78 percent: 1298 / 100 = 12 picks the family, although the
         // chrominance tables begin with 1376 / 100 = 13.
         Segment(197);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 61));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 61));
         RepairState::DqtPrefix2 = PrefixOf(ScaledTable(AnnexK::Chrominance, 61));
     },
     25, [] { return ScaledThreeTableSet(61).bytes; }},
    {"others 13 three tables: nothing",
     [] {
         // Quality 60 gives 1330 / 100 = 13. The whole completion is run, so the shorter prefixes
         // must not produce a take either.
         Segment(197);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 60));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 60));
         RepairState::DqtPrefix2 = PrefixOf(ScaledTable(AnnexK::Chrominance, 60));
     },
     0, NoTake},
    {"others 20 one table, index 0",
     [] {
         Segment(67, 0, 2);
         RepairState::DqtPrefix0 = PrefixOf(Lists(1521, 20).twoTable.at(0), 0);
         RepairState::DqtPrefix1 = PrefixOf(Lists(1521, 20).twoTable.at(0), 1);
     },
     25, [] { return Window(Lists(1521, 20).twoTable.at(0), 0); }},
    {"others 50 third one-table segment: nothing",
     [] {
         // Below quality 50 the scale is 5000 / quality: 5000 / 16 = 312 percent, and (16 * 312 +
         // 50) / 100 = 50.
         Segment(67, 2, 3);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 16));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 16));
         RepairState::DqtPrefix2 = PrefixOf(ScaledTable(AnnexK::Chrominance, 16));
     },
     0, NoTake},
    {"others prefix length 1: every set of 10 begins both tables with 10",
     [] {
         // With one value compared, all sets of 10 agree, so the order of the list decides and
         // quality 70, the first, is taken.
         Segment(132);
         RepairState::DqtPrefix0 = Filled(10, 1);
         RepairState::DqtPrefix1 = Filled(10, 1);
     },
     1, [] { return ScaledTwoTableSet(70).bytes; }},
    {"a 25-value agreement beats an earlier 22-value one",
     [] {
         // Index 4 is position 5. The completion tries 25 values over the whole list before it
         // goes to a shorter prefix; if it went through the lengths set by set, position 4 would
         // win with 22.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(Lists(1521, 10).twoTable.at(4), 0);
         RepairState::DqtPrefix1 = PrefixOf(Lists(1521, 10).twoTable.at(4), 1);
         RepairState::DqtPairPatched = 1; // either table: position 4's first agrees over 22
     },
     0, [] { return Lists(1521, 10).twoTable.at(4).bytes; }},
    {"one-table index 3: nothing",
     [] {
         // Index 3 would be a fourth table, and there is no prefix for one. The prefixes given
         // would agree, so the index alone must prevent the take.
         Segment(67, 3, 3);
         RepairState::DqtPrefix0 = RepairState::DqtPrefix1 = RepairState::DqtPrefix2 =
             PrefixOf(ScaledTable(AnnexK::Luminance, 70));
     },
     0, NoTake},
    {"segment length 262: nothing",
     [] {
         // 262 is 2 + 4 * 65, a segment of four tables; the catalogues hold sets of two and three.
         Segment(262);
         RepairState::DqtPrefix0 = PrefixOf(ScaledTable(AnnexK::Luminance, 70));
         RepairState::DqtPrefix1 = PrefixOf(ScaledTable(AnnexK::Chrominance, 70));
     },
     0, NoTake},
    {"first values 14, 15, 17, 19 reach no family",
     [] {
         // Prefix 0 alone picks the family, so this row reaches the check with 14. The other first
         // values without a family are checked in familyChoice.
         Segment(132);
         RepairState::DqtPrefix0 = Filled(14, 20);
         RepairState::DqtPrefix1 = Filled(15, 20);
     },
     0, NoTake},
    // --- first values 6 to 9, 16, 18 and 1 ---
    {"8 patched (table 1 lost): quality 75 at once, whatever table 0 holds",
     [] {
         // The completion copies prefix 0 into the lost prefix 1 and marks the pair. The 200s
         // agree with nothing, so the take rests on the first value 8.
         Segment(132);
         RepairState::DqtPrefix0 = Filled(8, 200);
     },
     0, [] { return SetNo(8, 2, 1).bytes; }},
    {"8 unpatched: K x 270/256 DC 8",
     [] {
         // Both prefixes were captured, so nothing is patched and the set must be found by
         // comparing both of its tables. This keeps the quick choice of quality 75 apart from the
         // normal search.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(SetNo(8, 2, 7), 0);
         RepairState::DqtPrefix1 = PrefixOf(SetNo(8, 2, 7), 1);
     },
     0, [] { return SetNo(8, 2, 7).bytes; }},
    {"9 patched: its first set at once, not quality 72",
     [] {
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(LuminanceAt(72)); // no. 2 would agree
         RepairState::DqtPrefix1 = PrefixOf(ChrominanceAt(72));
         RepairState::DqtPairPatched = 1;
     },
     25, [] { return SetNo(9, 2, 1).bytes; }},
    {"9 unpatched: quality 72",
     [] {
         // Without the flag the same prefixes lead to no. 2. Quality 72 scales by 56 percent, 946
         // / 100 = 9.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(LuminanceAt(72));
         RepairState::DqtPrefix1 = PrefixOf(ChrominanceAt(72));
     },
     0, [] { return SetNo(9, 2, 2).bytes; }},
    {"16 patched: table 1 of no. 2 alone agrees",
     [] {
         // Unlike 8 and 9, a patched pair of 16 is compared: no. 2 comes out through its second
         // table and not the first set of the list.
         Segment(132);
         RepairState::DqtPrefix0 = Filled(16, 200);
         RepairState::DqtPrefix1 = PrefixOf(SetNo(16, 2, 2), 1);
         RepairState::DqtPairPatched = 1;
     },
     25, [] { return SetNo(16, 2, 2).bytes; }},
    {"16 unpatched: one table is not enough",
     [] {
         // Without the flag table 0 must agree as well, and its 200s do not.
         Segment(132);
         RepairState::DqtPrefix0 = Filled(16, 200);
         RepairState::DqtPrefix1 = PrefixOf(SetNo(16, 2, 2), 1);
     },
     25, NoTake},
    {"16 with Annex K itself: no. 5 (no. 6 is the same)",
     [] {
         // Quality 50 scales by 100 percent and leaves Annex K as it is. No. 5 and no. 6 have
         // equal bytes, so the check below would hold for either.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(LuminanceAt(50));
         RepairState::DqtPrefix1 = PrefixOf(ChrominanceAt(50));
     },
     0, [] { return SetNo(16, 2, 5).bytes; }},
    {"1 unpatched: all ones is no. 1",
     [] {
         Segment(132);
         RepairState::DqtPrefix0 = Filled(1, 1);
         RepairState::DqtPrefix1 = Filled(1, 1);
     },
     25, [] { return SetNo(1, 2, 1).bytes; }},
    {"1 patched: no. 2 through its table 1",
     [] {
         // Table 0 brings no more than the first value 1 that leads to this family; the agreement
         // has to come from table 1.
         Segment(132);
         RepairState::DqtPrefix0 = Filled(1, 200);
         RepairState::DqtPrefix1 = PrefixOf(SetNo(1, 2, 2), 1);
         RepairState::DqtPairPatched = 1;
     },
     25, [] { return SetNo(1, 2, 2).bytes; }},
    {"1 unpatched: no. 2's table 1 alone is not enough",
     [] {
         Segment(132);
         RepairState::DqtPrefix0 = Filled(1, 200);
         RepairState::DqtPrefix1 = PrefixOf(SetNo(1, 2, 2), 1);
     },
     25, NoTake},
    {"7 has no two-table list",
     [] {
         // Quality 77 scales by 46 percent, 786 / 100 = 7. The two-table list of 7 is empty, so a
         // segment of length 132 finds nothing there.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(LuminanceAt(77));
         RepairState::DqtPrefix1 = PrefixOf(ChrominanceAt(77));
     },
     0, NoTake},
    {"7 three tables of quality 78",
     [] {
         // Quality 78 scales by 44 percent, 754 / 100 = 7. No. 1, quality 77, stands before it and
         // must fail on the 25 values.
         Segment(197);
         RepairState::DqtPrefix0 = PrefixOf(LuminanceAt(78));
         RepairState::DqtPrefix1 = RepairState::DqtPrefix2 = PrefixOf(ChrominanceAt(78));
     },
     0, [] { return SetNo(7, 3, 2).bytes; }},
    {"6 has no three-table list",
     [] {
         Segment(197);
         RepairState::DqtPrefix0 = PrefixOf(LuminanceAt(80));
         RepairState::DqtPrefix1 = RepairState::DqtPrefix2 = PrefixOf(ChrominanceAt(80));
     },
     0, NoTake},
    {"16 has no three-table list",
     [] {
         Segment(197);
         RepairState::DqtPrefix0 = PrefixOf(LuminanceAt(50));
         RepairState::DqtPrefix1 = RepairState::DqtPrefix2 = PrefixOf(ChrominanceAt(50));
     },
     0, NoTake},
    {"18 has no three-table list",
     [] {
         // Quality 44 scales by 5000 / 44 = 113 percent, 1858 / 100 = 18.
         Segment(197);
         RepairState::DqtPrefix0 = PrefixOf(LuminanceAt(44));
         RepairState::DqtPrefix1 = RepairState::DqtPrefix2 = PrefixOf(ChrominanceAt(44));
     },
     0, NoTake},
    {"8 three tables of quality 75: no. 4",
     [] {
         // Of the four three-table sets of 8 this is the last, so the three before it must be
         // passed over.
         Segment(197);
         RepairState::DqtPrefix0 = PrefixOf(LuminanceAt(75));
         RepairState::DqtPrefix1 = RepairState::DqtPrefix2 = PrefixOf(ChrominanceAt(75));
     },
     0, [] { return SetNo(8, 3, 4).bytes; }},
    {"9 third one-table segment: table 1 of quality 73 after table 0 failed",
     [] {
         // Prefix 0 of quality 72 picks the lists of 9, while prefix 2 is what index 2 compares.
         // Luminance and chrominance of quality 73 both begin with 9 and part at the second value,
         // (11 * 54 + 50) / 100 = 6 against (18 * 54 + 50) / 100 = 10.
         Segment(67, 2, 3);
         RepairState::DqtPrefix0 = PrefixOf(LuminanceAt(72));
         RepairState::DqtPrefix1 = PrefixOf(ChrominanceAt(72));
         RepairState::DqtPrefix2 = PrefixOf(ChrominanceAt(73));
     },
     25, [] { return Window(SetNo(9, 3, 1), 1); }},
    {"6 third one-table segment: nothing",
     [] {
         Segment(67, 2, 3);
         RepairState::DqtPrefix0 = RepairState::DqtPrefix1 = RepairState::DqtPrefix2 = PrefixOf(LuminanceAt(80));
     },
     0, NoTake},
    {"6 one table of quality 80 (table 0 of no. 4)",
     [] {
         // Quality 80 scales by 40 percent, 690 / 100 = 6. A one-table segment at index 0 is
         // looked up in the two-table list.
         Segment(67, 0, 2);
         RepairState::DqtPrefix0 = PrefixOf(LuminanceAt(80));
         RepairState::DqtPrefix1 = PrefixOf(ChrominanceAt(80));
     },
     0, [] { return Window(SetNo(6, 2, 4), 0); }},
    {"1 one table of quality 98: no. 21's second table, identifier 00",
     [] {
         // No. 21 stores chrominance first, so luminance is its table k = 1 and carries identifier
         // 00. The window shows that the identifier is copied with the table and not derived from
         // k.
         Segment(67, 0, 2);
         RepairState::DqtPrefix0 = PrefixOf(LuminanceAt(98));
         RepairState::DqtPrefix1 = PrefixOf(ChrominanceAt(98));
     },
     0, [] { return Window(SetNo(1, 2, 21), 1); }},
    {"1 third table of quality 97: no longer prefix than 15 in the three-table list",
     [] {
         // The three-table list of 1 holds only the all-ones set. At quality 97 a value k becomes
         // (6 * k + 50) / 100, which is 1 up to k = 24; the 16th value of K.1 in zig-zag order is
         // 40 and gives 2, so 16 values cannot agree.
         Segment(67, 2, 3);
         RepairState::DqtPrefix0 = RepairState::DqtPrefix1 = RepairState::DqtPrefix2 = PrefixOf(LuminanceAt(97));
     },
     16, NoTake},
    {"1 third table of quality 97: all ones at 15",
     [] {
         // The same prefixes through the whole completion, which shortens the prefix until the
         // first 15 values, all ones, agree.
         Segment(67, 2, 3);
         RepairState::DqtPrefix0 = RepairState::DqtPrefix1 = RepairState::DqtPrefix2 = PrefixOf(LuminanceAt(97));
     },
     0, [] { return Window(SetNo(1, 3, 1), 0); }},
    {"1 fourth one-table segment: nothing",
     [] {
         Segment(67, 3, 3);
         RepairState::DqtPrefix0 = RepairState::DqtPrefix1 = RepairState::DqtPrefix2 = Filled(1, 1);
     },
     0, NoTake},
    {"1 segment length 100: nothing",
     [] {
         // 100 is not 2 plus a multiple of 65, so it matches none of the three segment sizes.
         // All-ones prefixes would agree with no. 1 if the length were let through.
         Segment(100);
         RepairState::DqtPrefix0 = RepairState::DqtPrefix1 = Filled(1, 1);
     },
     0, NoTake},
    {"1 prefix length 26: nothing",
     [] {
         // The prefixes hold 25 values, so a length of 26 has to be refused before anything is
         // compared.
         Segment(132);
         RepairState::DqtPrefix0 = RepairState::DqtPrefix1 = Filled(1, 1);
     },
     26, NoTake},
    {"1 prefix length 0 given to the family: nothing",
     [] {
         // Over zero values any set would agree, so length 0 must be refused and not treated as a
         // match.
         Segment(132);
         RepairState::DqtPrefix0 = RepairState::DqtPrefix1 = Filled(1, 1);
     },
     -1, NoTake},
    {"9: 25 agreeing values beat an earlier set's shorter agreement",
     [] {
         Segment(132);
         // no. 13 (K x 275/256, DC 9) and no. 14 (x 276/256) share 26
         // luminance values and a shorter chrominance start
         RepairState::DqtPrefix0 = PrefixOf(SetNo(9, 2, 14), 0);
         // At 25 values the chrominance table rules out no. 13, since both tables of an unpatched
         // pair must agree.
         RepairState::DqtPrefix1 = PrefixOf(SetNo(9, 2, 14), 1);
     },
     0, [] { return SetNo(9, 2, 14).bytes; }},
    {"9: at the shorter length the earlier set comes first",
     [] {
         // Two values are too few to tell no. 13 from no. 14, so the place in the list decides.
         Segment(132);
         RepairState::DqtPrefix0 = PrefixOf(SetNo(9, 2, 14), 0);
         RepairState::DqtPrefix1 = PrefixOf(SetNo(9, 2, 14), 1);
     },
     2, [] { return SetNo(9, 2, 13).bytes; }},
};

} // namespace

// Qt Test runs the slots in the order declared, and a slot ending in _data supplies the rows of
// its namesake. The tests share the global RepairState, so each one sets up what it needs, mostly
// through Segment, and cleanup wipes it afterwards.
class TestDqtCompletion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs after every row, also after a failed one, so no captured prefix or patch flag reaches
    // the next.
    void cleanup() { RepairState::Reset(); }
    void scalingEqualsCjpeg_data();
    void scalingEqualsCjpeg();
    void catalogues();
    void realFilesGetTheirTables_data();
    void realFilesGetTheirTables();
    void completion();
    void familyChoice();
    void edgeCases_data();
    void edgeCases();
    void factorRules_data();
    void factorRules();
    void ruleRowsEqualCjpeg_data();
    void ruleRowsEqualCjpeg();
    void bothTablesWhenPatched();
    void repairedTables_data();
    void repairedTables();

private:
    // The folders of both fixture scripts live as long as the test object and are removed with it.
    JpegFixtures fixtures_;
    QTemporaryDir qualities_;
};

// Makes the pictures once for all tests. If either script fails, Qt Test runs none of the test
// functions, and the message carries the script's error.
void TestDqtCompletion::initTestCase()
{
    QString error;
    QVERIFY2(fixtures_.Make(&error), qPrintable(error));
    QVERIFY2(RunFixtureScript(QStringLiteral("make_quality_jpegs.sh"), {qualities_.path()}, 120000, &error),
             qPrintable(error));
}

// Covers both branches of the quality scale, 5000 / q below 50 and 200 - 2 * q from there on, and
// quality 100, where the scale is 0 and the values are raised to 1.
void TestDqtCompletion::scalingEqualsCjpeg_data()
{
    QTest::addColumn<int>("quality");
    for (int q : {10, 16, 24, 38, 40, 60, 61, 65, 66, 67, 70, 85, 87, 88, 90, 91, 92, 93, 94, 95, 100})
        QTest::addRow("quality %d", q) << q;
}

// Compares all 64 values of both tables. The expectations of the other tests are built with
// ScaledTable and so rest on this one.
void TestDqtCompletion::scalingEqualsCjpeg()
{
    QFETCH(int, quality);
    const auto tables = FileTables(ReadAll(fixtures_.Jpeg(QStringLiteral("quality%1").arg(quality))));
    QCOMPARE(tables.size(), 2);
    QCOMPARE(tables[0].first, 0);
    QVERIFY(tables[0].second == ScaledTable(AnnexK::Luminance, quality));
    QVERIFY(tables[1].second == ScaledTable(AnnexK::Chrominance, quality));
}

// Checks first the form of every set in every family, then the list sizes and the sets that share
// tables or beginnings. The edge cases depend on those coincidences, so a catalogue change that
// breaks one shows up here by itself.
void TestDqtCompletion::catalogues()
{
    struct Family
    {
        const char *name;
        QVector<QPair<int, const CandidateLists *>> lists;
    };
    QVector<Family> families;
    families.append({"02", {{2, &Quantization_standard_02::Catalogue()}}});
    Family f345{"3_4_5", {}};
    for (quint8 v : {3, 4, 5})
        f345.lists.append({v, Quantization_standard_3_4_5::Catalogue(v)});
    families.append(f345);
    Family others{"15_21_50_others", {}};
    for (quint8 v : {10, 11, 12, 13, 20, 21, 27, 32, 33, 43, 50, 80})
        others.lists.append({v, Quantization_standard_15_21_50_others::Catalogue(v)});
    families.append(others);
    Family f6{"6_8_9_10_12", {}};
    for (quint8 v : {6, 7, 8, 9, 16, 18})
        f6.lists.append({v, Quantization_standard_6_8_9_10_12::Catalogue(v)});
    families.append(f6);
    families.append({"1", {{1, &Quantization_StandardTables::Catalogue()}}});

    for (const Family &family : families) {
        for (const auto &entry : family.lists) {
            const auto v = entry.first;
            const auto lists = entry.second;
            QVERIFY2(lists, family.name);
            // A failed check leaves only this lambda; the failure is recorded and the loops go on
            // to the next set.
            auto check = [&](const CandidateSet &set, int tables) {
                const QByteArray what = QByteArray(family.name) + " v=" + QByteArray::number(v);
                QCOMPARE(set.TableCount(), tables);
                QCOMPARE(int(set.bytes.size()), tables == 2 ? kTwoTableSetBytes : kThreeTableSetBytes);
                QCOMPARE(set.bytes[0], quint8(0xFF));
                QCOMPARE(set.bytes[1], quint8(0xDB));
                // The length field is 2 + 65 per table: 132 for two, 197 for three.
                QCOMPARE(set.bytes[2] << 8 | set.bytes[3], tables == 2 ? 132 : 197);
                // The lists are looked up by the first value of table 0, so a set filed under
                // another value could not be reached by its own table.
                QVERIFY2(set.TableValues(0)[0] == v, what.constData());
                const bool chrominanceFirst = v == 1 && set.number == 21;
                for (int k = 0; k < tables; ++k) {
                    // The byte before the values is the identifier. It equals the table's place in
                    // the set, except in no. 21 of first value 1, which holds 1 and then 0.
                    QCOMPARE(set.TableValues(k)[-1], quint8(chrominanceFirst ? 1 - k : k));
                    for (int i = 0; i < 64; ++i)
                        QVERIFY2(set.TableValues(k)[i] >= 1, what.constData()); // 64 values of 1..255
                }
            };
            for (const CandidateSet &set : lists->twoTable)
                check(set, 2);
            for (const CandidateSet &set : lists->threeTable) {
                check(set, 3);
                // table 2 repeats table 1, but in the one set given value by value
                const bool ownChrominance = v == 8 && set.number == 1;
                // Compares both ways: the sets must repeat table 1 as table 2, and the one
                // exception must really differ.
                if (std::strcmp(family.name, "3_4_5") == 0 || std::strcmp(family.name, "6_8_9_10_12") == 0
                    || v == 1)
                    QCOMPARE(std::memcmp(set.TableValues(1), set.TableValues(2), 64) == 0, !ownChrominance);
            }
            // Sets keep the catalogue's order (numbers rising).
            int last = 0;
            // Number 0 passes at any place and starts the comparison afresh, so the rise is
            // checked between numbered neighbours.
            for (const CandidateSet &set : lists->twoTable) {
                QVERIFY(set.number == 0 || set.number > last);
                last = set.number;
            }
        }
    }

    // Sizes as known so far, and the coincidences the try order rests on.
    const CandidateLists &c02 = Quantization_standard_02::Catalogue();
    QCOMPARE(int(c02.twoTable.size()), 19);
    QCOMPARE(int(c02.threeTable.size()), 1);
    // Alike in the 25 captured values but not in all 64: a prefix cannot tell these two positions
    // apart, though a wrong choice would change the picture.
    QVERIFY(std::memcmp(Set02(7).TableValues(0), Set02(18).TableValues(0), 25) == 0);
    QVERIFY(std::memcmp(Set02(7).TableValues(0), Set02(18).TableValues(0), 64) != 0);
    QVERIFY(std::memcmp(Set02(3).TableValues(1), Set02(16).TableValues(1), 64) == 0);
    QVERIFY(std::memcmp(Set02(1).TableValues(1), Set02(14).TableValues(1), 64) == 0);
    // Starts at byte 4, past the marker and the length, which differ between a pair and a set of
    // three, and spans two tables of 65 bytes.
    QVERIFY(std::memcmp(c02.threeTable[0].bytes.data() + 4, Set02(8).bytes.data() + 4, 130) == 0);
    for (const auto &[v, count] : QVector<QPair<int, int>>{{10, 9}, {11, 6}, {12, 2}, {13, 2}, {20, 2}, {21, 1},
                                                            {27, 1}, {32, 1}, {33, 1}, {43, 1}, {50, 1}, {80, 1}})
        QCOMPARE(int(Lists(1521, quint8(v)).twoTable.size()), count);
    // Both sets of 12 begin alike in table 0 and both sets of 13 have the same table 0, so table 1
    // has to decide between them.
    const CandidateLists &v12 = Lists(1521, 12);
    QVERIFY(std::memcmp(v12.twoTable[0].TableValues(0), v12.twoTable[1].TableValues(0), 25) == 0);
    const CandidateLists &v13 = Lists(1521, 13);
    QVERIFY(std::memcmp(v13.twoTable[0].TableValues(0), v13.twoTable[1].TableValues(0), 64) == 0);
    QVERIFY(std::memcmp(Lists(1521, 10).threeTable[0].bytes.data() + 4, Lists(1521, 10).twoTable[0].bytes.data() + 4,
                        130) == 0);
    // The case of a second table beginning with 33 means something only as long as the set's own
    // begins with 34.
    QVERIFY(Lists(1521, 32).twoTable[0].TableValues(1)[0] == 34);
    QVERIFY(Lists(345, 5).threeTable.empty());

    // First values 6 to 18 and 1: the sets the catalogue states (the others
    // are named in the catalogue source), and the sets kept although they
    // begin like an earlier one.
    for (const auto &[v, two, three] : QVector<std::tuple<int, int, int>>{
             {6, 7, 0}, {7, 0, 2}, {8, 11, 4}, {9, 12, 1}, {16, 4, 0}, {18, 1, 0}, {1, 24, 1}}) {
        QCOMPARE(int(ListsOf(quint8(v)).twoTable.size()), two);
        QCOMPARE(int(ListsOf(quint8(v)).threeTable.size()), three);
    }
    // The later set cannot be told from the earlier one by 25 values; the two part further on, as
    // ruleRowsEqualCjpeg shows for their tables 0.
    for (int k = 0; k < 2; ++k)
        QVERIFY(std::memcmp(SetNo(6, 2, 7).TableValues(k), SetNo(6, 2, 4).TableValues(k), 25) == 0);
    for (int k = 0; k < 3; ++k)
        QVERIFY(std::memcmp(SetNo(8, 3, 3).TableValues(k), SetNo(8, 3, 2).TableValues(k), 25) == 0);
    QVERIFY(SetNo(16, 2, 5).bytes == SetNo(16, 2, 6).bytes);
    // A first value outside a family gives a null pointer and not an empty list, so callers must
    // choose the family first.
    QVERIFY(!Quantization_standard_6_8_9_10_12::Catalogue(10));
    QVERIFY(!Quantization_standard_3_4_5::Catalogue(6));
    QVERIFY(!Quantization_standard_15_21_50_others::Catalogue(14));
}

// A joined picture has both tables in one segment of length 132, the plain one has them in two of
// length 67. Qualities 91 and 92 are used in the plain form only.
void TestDqtCompletion::realFilesGetTheirTables_data()
{
    QTest::addColumn<QString>("name");
    for (int q : {85, 87, 88, 90, 91, 92, 93, 94, 95, 60, 65, 70}) {
        QTest::addRow("quality %d", q) << QStringLiteral("quality%1").arg(q);
        if (q != 91 && q != 92)
            QTest::addRow("quality %d joined", q) << QStringLiteral("quality%1-merged").arg(q);
    }
}

// The prefixes come from the marker scan; each DQT segment is then asked
// for as the header writer asks for it.
void TestDqtCompletion::realFilesGetTheirTables()
{
    QFETCH(QString, name);
    const QString path = fixtures_.Jpeg(name);
    const QByteArray bytes = ReadAll(path);
    const auto own = FileTables(bytes);
    QCOMPARE(own.size(), 2);

    // Resets before the file is opened, so the scan starts from a clean shared state and the
    // current file set next stays in place.
    RepairState::Reset();
    RepairState::RepairLoopActive = 1;
    QVERIFY(OpenAsCurrentFile(path));
    jpg_repair engine;
    engine.ScanMarkers(path, RepairState::CurrentFile.get(), 0);

    int table = 0;
    // Takes the DQT segments in file order, while table counts the file's tables over all
    // segments.
    for (const MarkerSegment *s = RepairState::SegmentList; s; s = s->next) {
        if (s->marker != 0xFFDB)
            continue;
        RepairState::DqtSegmentLength = s->length;
        // A new object for each segment works because the prefixes, the segment index and the
        // result flag are kept in RepairState.
        Quantization quantization;
        const quint8 *segment = quantization.CompleteDqtTables();
        QVERIFY2(segment && RepairState::DqtNoMatch == 0, qPrintable(QStringLiteral("table %1").arg(table)));
        if (s->length == 67) {
            QVERIFY(segment == RepairState::DqtSegment1.data());
            // The values start at byte 5, after marker, length and identifier. In a pair the
            // second table's values start 65 bytes later, at byte 70.
            QVERIFY(TableAt(segment + 5) == own[table++].second);
            // The matcher leaves the index alone, so the caller advances it. Without this step the
            // second segment would be searched with the first table's prefix again.
            ++RepairState::DqtSegmentIndex;
        } else {
            QCOMPARE(s->length, quint16(132));
            QVERIFY(TableAt(segment + 5) == own[table++].second);
            QVERIFY(TableAt(segment + 70) == own[table++].second);
        }
        // A 0 left from this take would make the next call search nothing.
        RepairState::DqtNoMatch = 1;
    }
    // Guards against a pass without any DQT segment in the list, in which case the loop would have
    // checked nothing.
    QCOMPARE(table, 2);
}

// Goes through which prefixes are captured and which are lost, for each segment layout, and checks
// the filled-in prefixes, the patch flags and the choice that follows from them.
void TestDqtCompletion::completion()
{
    Quantization quantization;
    // Both prefixes begin with 10, so copying one over the other keeps the family the same.
    const auto k1 = PrefixOf(ScaledTable(AnnexK::Luminance, 70));
    const auto k2 = PrefixOf(ScaledTable(AnnexK::Chrominance, 70));

    // Two tables, both there: nothing changes.
    Segment(132);
    RepairState::DqtPrefix0 = k1;
    RepairState::DqtPrefix1 = k2;
    quantization.CompleteDqtTables();
    QVERIFY(RepairState::DqtPrefix0 == k1 && RepairState::DqtPrefix1 == k2);
    QCOMPARE(RepairState::DqtPairPatched, 0);

    // Only the second: the first is its copy, the family that of the copy.
    Segment(132);
    RepairState::DqtPrefix1 = k2; // begins with 10
    QVERIFY(quantization.CompleteDqtTables());
    QVERIFY(RepairState::DqtPrefix0 == k2);
    QCOMPARE(RepairState::DqtPairPatched, 1);

    // Neither: 25 ones, the first value 1: its all-ones pair.
    Segment(132);
    QVERIFY(quantization.CompleteDqtTables() == RepairState::DqtSegment2.data());
    QVERIFY(RepairState::DqtPrefix0 == Filled(1, 1) && RepairState::DqtPrefix1 == Filled(1, 1));
    // Filling in both tables counts as a patch too, not only copying one from the other.
    QCOMPARE(RepairState::DqtPairPatched, 1);
    QVERIFY(std::equal(RepairState::DqtSegment2.begin(), RepairState::DqtSegment2.end(),
                       SetNo(1, 2, 1).bytes.begin()));

    // Three one-table segments, all lost: the fill of three, no patch flag,
    // the family of 4 searched and a table taken.
    const std::array<quint8, 25> fill3 = {4, 1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 2, 2, 2, 3, 5, 3, 3, 3, 3, 3, 6, 4, 5, 3};
    Segment(67, 0, 3);
    QVERIFY(quantization.CompleteDqtTables());
    QVERIFY(RepairState::DqtPrefix0 == fill3 && RepairState::DqtPrefix1 == fill3 && RepairState::DqtPrefix2 == fill3);
    // The patch flags belong to segments of two or three tables; one-table segments are searched
    // with their own prefix, so none is set.
    QCOMPARE(RepairState::DqtTriplePatched, 0);
    // Byte 5 of a one-table segment is its first value, which here shows that the family of 4
    // supplied the table.
    QCOMPARE(RepairState::DqtSegment1[5], quint8(4));

    // Two one-table segments, the first lost: a copy, no patch flag.
    Segment(67, 0, 2);
    RepairState::DqtPrefix1 = k2;
    quantization.CompleteDqtTables();
    QVERIFY(RepairState::DqtPrefix0 == k2);
    QCOMPARE(RepairState::DqtPairPatched, 0);

    // Three tables in one segment, only the third there.
    Segment(197);
    RepairState::DqtPrefix2 = k2;
    quantization.CompleteDqtTables();
    QVERIFY(RepairState::DqtPrefix0 == k2 && RepairState::DqtPrefix1 == k2);
    // A single captured table fills both others, and the flag then lets one agreeing table of a
    // set suffice.
    QCOMPARE(RepairState::DqtTriplePatched, 1);

    // One one-table segment, lost: no completion, no family.
    Segment(67, 0, 1);
    // With a table count of 1 there is no other table to copy from. The prefix stays zero, and a
    // first value of 0 leads to no family.
    QVERIFY(!quantization.CompleteDqtTables());
    QCOMPARE(RepairState::DqtPrefix0[0], quint8(0));
    QCOMPARE(RepairState::DqtNoMatch, 1);

    // Matched already: nothing searched, the buffers stay.
    Segment(132);
    RepairState::DqtPrefix0 = k1;
    RepairState::DqtPrefix1 = k2;
    // Both prefixes would find a set of 10, so the flag alone must hold back the search; the
    // sentinel still in the buffer proves it.
    RepairState::DqtNoMatch = 0;
    quantization.CompleteDqtTables();
    QVERIFY(Untouched(RepairState::DqtSegment2));
}

void TestDqtCompletion::familyChoice()
{
    // Takes values inside each family and in the gaps between them, with 0 for a lost table, and
    // 81 and 255 above 80, the highest first value used.
    const QVector<QPair<int, DqtFamily>> choices = {
        {0, DqtFamily::None},
        {1, DqtFamily::StandardTables},
        {2, DqtFamily::Standard02},
        {5, DqtFamily::Standard345},
        {6, DqtFamily::Standard6_8_9_10_12},
        {16, DqtFamily::Standard6_8_9_10_12},
        {18, DqtFamily::Standard6_8_9_10_12},
        {10, DqtFamily::Standard15_21_50Others},
        {12, DqtFamily::Standard15_21_50Others},
        {80, DqtFamily::Standard15_21_50Others},
        {14, DqtFamily::None},
        {15, DqtFamily::None},
        {17, DqtFamily::None},
        {19, DqtFamily::None},
        {81, DqtFamily::None},
        {255, DqtFamily::None},
    };
    for (const auto &[v, family] : choices)
        QVERIFY2(Quantization::FamilyOf(quint8(v)) == family, qPrintable(QString::number(v)));
}

// The column carries the index of the row, since EdgeCase is not registered as a metatype.
void TestDqtCompletion::edgeCases_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(kEdgeCases)); ++i)
        QTest::newRow(kEdgeCases[i].name) << i;
}

// Runs one row either through the whole completion or through a single family at one prefix
// length, then checks the return value, the result flag and all three buffers.
void TestDqtCompletion::edgeCases()
{
    QFETCH(int, row);
    const EdgeCase &c = kEdgeCases[row];
    c.setup();
    // Index and length are noted before the call, so the checks do not depend on what the call
    // leaves in RepairState.
    const int index = RepairState::DqtSegmentIndex;
    const int length = RepairState::DqtSegmentLength;
    const quint8 *taken = nullptr;
    if (c.prefixLength == 0) {
        Quantization quantization;
        taken = quantization.CompleteDqtTables();
    } else {
        // 0 already stands for the whole completion in the table, so -1 marks the rows that hand a
        // length of 0 to a family.
        const int p = c.prefixLength < 0 ? 0 : c.prefixLength;
        // Picks the family by the first value of prefix 0. Rows that come this way must set it
        // themselves, because no completion has run.
        switch (Quantization::FamilyOf(RepairState::DqtPrefix0[0])) {
        case DqtFamily::Standard6_8_9_10_12:
            taken = Quantization_standard_6_8_9_10_12().WriteMatchingSegment(p);
            break;
        case DqtFamily::StandardTables:
            taken = Quantization_StandardTables().WriteMatchingSegment(p);
            break;
        case DqtFamily::Standard02:
            taken = Quantization_standard_02().MatchTables(p);
            break;
        case DqtFamily::Standard345:
            taken = Quantization_standard_3_4_5().MatchTables(p);
            break;
        default:
            taken = Quantization_standard_15_21_50_others().MatchTables(p);
            break;
        }
    }
    QCOMPARE(RepairState::DqtSegmentIndex, index); // the header writer's, never the matcher's
    const std::vector<quint8> expected = c.expected();
    if (expected.empty()) {
        // A refused segment must show in three places: a null result, DqtNoMatch still 1 and no
        // byte written to any buffer, not even a part of a candidate.
        QVERIFY(!taken);
        QCOMPARE(RepairState::DqtNoMatch, 1);
        QVERIFY(Untouched(RepairState::DqtSegment1) && Untouched(RepairState::DqtSegment2)
                && Untouched(RepairState::DqtSegment3));
        return;
    }
    QCOMPARE(RepairState::DqtNoMatch, 0);
    const quint8 *buffer = length == 67    ? RepairState::DqtSegment1.data()
                           : length == 132 ? RepairState::DqtSegment2.data()
                                           : RepairState::DqtSegment3.data();
    // The result must point into RepairState's own buffer and not into the catalogue.
    QVERIFY(taken == buffer);
    QCOMPARE(std::vector<quint8>(buffer, buffer + expected.size()), expected);
    // exactly one buffer filled
    QCOMPARE(int(Untouched(RepairState::DqtSegment1)) + int(Untouched(RepairState::DqtSegment2))
                 + int(Untouched(RepairState::DqtSegment3)),
             2);
}

// "Annex K x n/d" in its three roundings, DC v, transposed and row order,
// against values worked out by hand (K.1 begins 16 11 12 14 in zig-zag
// order, 16 11 10 16 24 row by row; K.2 row by row 17 18 24 47 99).
void TestDqtCompletion::factorRules_data()
{
    QTest::addColumn<Table>("table");
    QTest::addColumn<QList<int>>("first");
    using L = QList<int>;
    // 16 * 223 / 512 is 6.97 and 11 * 223 / 512 is 4.79, so rounding down gives 6 and 4 where the
    // next two rows give 7 and 5.
    QTest::newRow("K.1 x 223/512 down") << FactorTable(AnnexK::Luminance, 223, 512, Rounding::Down) << L{6, 4, 5, 6};
    QTest::newRow("K.1 x 223/512 nearest") << FactorTable(AnnexK::Luminance, 223, 512) << L{7, 5, 5, 6};
    QTest::newRow("K.1 x 223/512 up") << FactorTable(AnnexK::Luminance, 223, 512, Rounding::Up) << L{7, 5, 6, 7};
    QTest::newRow("K.1 x 1/2: 5.5 up") << FactorTable(AnnexK::Luminance, 1, 2) << L{8, 6, 6, 7};
    QTest::newRow("K.1 x 1/2 down") << FactorTable(AnnexK::Luminance, 1, 2, Rounding::Down) << L{8, 5, 6, 7};
    // 16 * 3 / 50 is 0.96 and would round down to 0, which is no valid table value; the least
    // value is 1.
    QTest::newRow("K.1 x 3/50 down: 0 kept at 1") << FactorTable(AnnexK::Luminance, 3, 50, Rounding::Down)
                                                  << L{1, 1, 1, 1};
    QTest::newRow("K.2 x 1000/256: 386 kept at 255")
        << FactorTable(AnnexK::Chrominance, 1000, 256) << L{66, 70, 70, 94, 82, 94, 184, 102, 102, 184, 255};
    // 16 * 182 / 256 gives 11, which the first value 6 then replaces; the values after it stay as
    // the factor made them.
    QTest::newRow("K.1 x 182/256, DC 6") << WithFirstValues(FactorTable(AnnexK::Luminance, 182, 256), 1, 6)
                                        << L{6, 8, 9, 10};
    QTest::newRow("K.1 transposed") << Transposed(LuminanceAt(50)) << L{16, 12, 11, 10, 12};
    QTest::newRow("K.1 row order") << RowOrder(LuminanceAt(50)) << L{16, 11, 10, 16, 24};
    // Row by row the fifth value of K.2 is 99, and 99 / 40 gives 2. In zig-zag order, as in the
    // row below, the fifth is 21 and gives 1, so the pair shows that the order was changed.
    QTest::newRow("K.2 x 1/40 down, row order") << RowOrder(FactorTable(AnnexK::Chrominance, 1, 40, Rounding::Down))
                                                << L{1, 1, 1, 1, 2};
    QTest::newRow("K.2 x 1/40 down") << FactorTable(AnnexK::Chrominance, 1, 40, Rounding::Down) << L{1, 1, 1, 1, 1};
}

void TestDqtCompletion::factorRules()
{
    QFETCH(Table, table);
    QFETCH(QList<int>, first);
    for (int k = 0; k < first.size(); ++k)
        QCOMPARE(int(table[size_t(k)]), first[k]);
    // Transposing twice must give back the table, which checks all 64 places and not just the
    // first few listed.
    QVERIFY(Transposed(Transposed(table)) == table);
}

// Every candidate table the catalogue names "IJG quality Q" equals the
// table cjpeg writes at quality Q. Pairs: candidate table = file table.
void TestDqtCompletion::ruleRowsEqualCjpeg_data()
{
    // A set is named by first value, number of tables and catalogue number. A -1 in the last
    // column leaves out a table that is not the one cjpeg writes.
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("tables");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QList<int>>("fileTableOf"); // per candidate table: the file's table, -1 none
    using L = QList<int>;
    QTest::newRow("6 no. 4") << 6 << 2 << 4 << 80 << L{0, 1};
    QTest::newRow("6 no. 7: table 1") << 6 << 2 << 7 << 80 << L{-1, 1};
    QTest::newRow("7 three no. 1") << 7 << 3 << 1 << 77 << L{0, 1, 1};
    QTest::newRow("7 three no. 2") << 7 << 3 << 2 << 78 << L{0, 1, 1};
    QTest::newRow("8 no. 1") << 8 << 2 << 1 << 75 << L{0, 1};
    QTest::newRow("8 three no. 2") << 8 << 3 << 2 << 76 << L{0, 1, 1};
    QTest::newRow("8 three no. 3: tables 1, 2") << 8 << 3 << 3 << 76 << L{-1, 1, 1};
    QTest::newRow("8 three no. 4") << 8 << 3 << 4 << 75 << L{0, 1, 1};
    QTest::newRow("9 no. 2") << 9 << 2 << 2 << 72 << L{0, 1};
    QTest::newRow("9 three no. 1") << 9 << 3 << 1 << 73 << L{0, 1, 1};
    QTest::newRow("16 no. 5: Annex K") << 16 << 2 << 5 << 50 << L{0, 1};
    QTest::newRow("16 no. 6: Annex K") << 16 << 2 << 6 << 50 << L{0, 1};
    QTest::newRow("18 no. 3") << 18 << 2 << 3 << 44 << L{0, 1};
    QTest::newRow("1 no. 1") << 1 << 2 << 1 << 100 << L{0, 1};
    QTest::newRow("1 no. 7") << 1 << 2 << 7 << 97 << L{0, 1};
    QTest::newRow("1 no. 13") << 1 << 2 << 13 << 99 << L{0, 1};
    QTest::newRow("1 no. 15") << 1 << 2 << 15 << 96 << L{0, 1};
    // This set stores chrominance first, so its table 0 is compared with the file's table 1 and
    // the other way round.
    QTest::newRow("1 no. 21: chrominance first") << 1 << 2 << 21 << 98 << L{1, 0};
    QTest::newRow("1 no. 26: table 1") << 1 << 2 << 26 << 98 << L{-1, 1};
    QTest::newRow("1 no. 39: table 1") << 1 << 2 << 39 << 99 << L{-1, 1};
    QTest::newRow("1 no. 42: table 1") << 1 << 2 << 42 << 98 << L{-1, 1};
    QTest::newRow("1 three no. 1") << 1 << 3 << 1 << 100 << L{0, 1, 1};
}

void TestDqtCompletion::ruleRowsEqualCjpeg()
{
    QFETCH(int, value);
    QFETCH(int, tables);
    QFETCH(int, number);
    QFETCH(int, quality);
    QFETCH(QList<int>, fileTableOf);
    const auto file = FileTables(ReadAll(qualities_.filePath(QStringLiteral("q%1.jpg").arg(quality))));
    QCOMPARE(file.size(), 2);
    const CandidateSet &set = SetNo(quint8(value), tables, number);
    // Must hold before the loop reads TableValues(k), because SetNo answers an unknown number with
    // a default-made set.
    QCOMPARE(set.TableCount(), tables);
    for (int k = 0; k < tables; ++k) {
        if (fileTableOf[k] >= 0)
            QVERIFY2(TableAt(set.TableValues(k)) == file[fileTableOf[k]].second, qPrintable(QString::number(k)));
    }
    // The position counts from 1, so 36 is coefficient 35. K.1 has 72 there, and (72 * 40 + 50) /
    // 100 = 29 is what quality 80 gives; with it put in, the table must equal the file's.
    if (value == 6 && number == 7) // quality 80 but for coefficient 35
        QVERIFY(WithValues(TableAt(set.TableValues(0)), {{36, 29}}) == file[0].second);
    // Position 41 holds 87 in K.1, and (87 * 48 + 50) / 100 = 42 at quality 76.
    if (value == 8 && tables == 3 && number == 3) // quality 76 but for coefficient 40
        QVERIFY(WithValues(TableAt(set.TableValues(0)), {{41, 42}}) == file[0].second);
}

// A set marked to need both tables is passed over for a patched pair whose
// table 1 alone agrees; the next set that agrees is taken.
void TestDqtCompletion::bothTablesWhenPatched()
{
    // Uses hand-made lists instead of a catalogue. Both sets share table 1, which is the one the
    // prefixes agree with, so the mark on the first set is all that decides between them.
    CandidateLists lists;
    lists.twoTable = {TwoTableSet(LuminanceAt(98), ChrominanceAt(98)), TwoTableSet(LuminanceAt(90), ChrominanceAt(98))};
    lists.twoTable[0].bothTablesWhenPatched = true;
    lists.patchedPairTest = PairTest::EitherTable;
    Segment(132);
    RepairState::DqtPrefix0 = Filled(1, 200);
    RepairState::DqtPrefix1 = PrefixOf(ChrominanceAt(98));
    RepairState::DqtPairPatched = 1;
    QVERIFY(MatchCandidates(&lists, 25) == RepairState::DqtSegment2.data());
    QVERIFY(std::equal(lists.twoTable[1].bytes.begin(), lists.twoTable[1].bytes.end(), RepairState::DqtSegment2.begin()));
    lists.twoTable[0].bothTablesWhenPatched = false;
    // The buffer still holds the second set from the call before, so finding the first one there
    // proves a new take.
    QVERIFY(MatchCandidates(&lists, 25));
    QVERIFY(std::equal(lists.twoTable[0].bytes.begin(), lists.twoTable[0].bytes.end(), RepairState::DqtSegment2.begin()));
}

// Damaged cjpeg pictures (values 26-64 of every table zeroed) through the
// whole repair: where a candidate holds the file's tables the repaired file
// has them and decodes to the undamaged pixels; elsewhere the candidate the
// rules choose stands in the file, or the damaged segment is kept.
void TestDqtCompletion::repairedTables_data()
{
    QTest::addColumn<QString>("name");
    // "own", "kept", or per table of the file "v tables no. k": the
    // catalogue set (first value, two or three tables, number) and its table
    QTest::addColumn<QString>("expected");
    // One-table segments are matched on their own, so each table of these files has to be found by
    // its own prefix.
    for (int q : {44, 50, 72, 73, 75, 76, 77, 78, 80, 96, 97, 98, 100})
        QTest::addRow("67 quality %d", q) << QStringLiteral("q%1").arg(q) << "own";
    for (int q : {44, 50, 72, 75, 80, 96, 97, 99, 100})
        QTest::addRow("132 quality %d", q) << QStringLiteral("q%1-132").arg(q) << "own";
    // These are the qualities that the three-table sets of 7, 8, 9 and 1 hold.
    for (int q : {73, 75, 76, 77, 78, 100})
        QTest::addRow("197 quality %d", q) << QStringLiteral("q%1-197").arg(q) << "own";
    // At quality 99 a value below 75 becomes 1. The first 25 luminance values are all below that,
    // so the all-ones set comes before no. 13. Chrominance has 99 within its prefix, which gives
    // 2, and so finds no. 13. In a joined segment both tables must agree, hence "own" above.
    QTest::newRow("67 quality 99: all ones first") << "q99" << "1 2 1 0 | 1 2 13 1";
    QTest::newRow("132 quality 98: no pair of its two") << "q98-132" << "1 2 42 0 | 1 2 42 1";
    QTest::newRow("132 quality 77: 7 has no pair") << "q77-132" << "kept";
    QTest::newRow("132 quality 78: 7 has no pair") << "q78-132" << "kept";
    // Quality 82 scales by 36 percent: 626 / 100 and 662 / 100 both give 6. No candidate agrees in
    // full, so a shorter prefix decides, and each one-table segment ends with table 0 of no. 1.
    QTest::newRow("67 quality 82: no set holds its tables") << "q82" << "6 2 1 0 | 6 2 1 0";
    QTest::newRow("132 quality 82: no set holds its tables") << "q82-132" << "6 2 10 0 | 6 2 10 1";
}

void TestDqtCompletion::repairedTables()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString damaged = qualities_.filePath(name + QStringLiteral("-damaged.jpg"));
    const QString original = qualities_.filePath(name + QStringLiteral(".jpg"));
    // The repair has to lie between BeginRepairRun and EndRepairRun; its results are read from the
    // returned outcome afterwards.
    QVERIFY(BeginRepairRun());
    const RepairOutcome outcome = RepairOneFile(damaged);
    EndRepairRun();
    QCOMPARE(outcome.outputPaths.size(), 1);
    const QByteArray repaired = ReadAll(outcome.outputPaths[0]);
    const auto got = FileTables(repaired);
    const auto own = FileTables(ReadAll(original));
    const auto broken = FileTables(ReadAll(damaged));
    // Checked first, because the loops below index both lists with the same k.
    QCOMPARE(got.size(), own.size());
    if (expected == QLatin1String("own")) {
        for (int k = 0; k < own.size(); ++k)
            QVERIFY2(got[k].second == own[k].second, qPrintable(QString::number(k)));
        int exit = -1;
        const QString a = RunProgram(QStringLiteral("bash"), {QStringLiteral("-c"),
                                                              QStringLiteral("djpeg -ppm '%1' | sha256sum").arg(original)},
                                     &exit);
        const QString b = RunProgram(QStringLiteral("bash"),
                                     {QStringLiteral("-c"), QStringLiteral("djpeg -ppm '%1' | sha256sum")
                                                                .arg(outcome.outputPaths[0])},
                                     &exit);
        // Equal hashes of the decoded pixels say more than equal tables: the rest of the file must
        // have come through the repair intact as well.
        QCOMPARE(b, a);
        return;
    }
    // Here the zeroed tables of the damaged file must stand unchanged, which rules out a guessed
    // candidate in their place.
    if (expected == QLatin1String("kept")) {
        for (int k = 0; k < own.size(); ++k)
            QVERIFY(got[k].second == broken[k].second);
        return;
    }
    const QStringList want = expected.split(QStringLiteral(" | "));
    for (int k = 0; k < got.size(); ++k) {
        // "1 2 13 1", for example, reads as first value 1, the two-table list, no. 13, its table
        // 1. The k-th part describes the k-th table of the file.
        const QStringList w = want[k].split(QLatin1Char(' '));
        const CandidateSet &set = SetNo(quint8(w[0].toInt()), w[1].toInt(), w[2].toInt());
        QVERIFY2(TableAt(set.TableValues(w[3].toInt())) == got[k].second, qPrintable(QString::number(k)));
    }
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDqtCompletion)
#include "tst_dqt_completion.moc"
