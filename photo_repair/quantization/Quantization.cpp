/*
 * Fills in the missing starts of a JPEG's quantisation tables, then searches the known table sets
 * for one that agrees with them. Input and results travel through the static fields of
 * RepairState, so a call depends on what earlier calls left there. Filling comes first because the
 * search is steered by the first value of DqtPrefix0: a start that is still empty picks no family,
 * and nothing is searched. DqtNoMatch serves both as the loop condition and as the outcome.
 */
#include "photo_repair/quantization/Quantization.h"

#include "photo_repair/engine/RepairState.h"
#include "photo_repair/quantization/QuantizationStandard02.h"
#include "photo_repair/quantization/QuantizationStandard15_21_50Others.h"
#include "photo_repair/quantization/QuantizationStandard345.h"
#include "photo_repair/quantization/QuantizationStandard6_8_9_10_12.h"
#include "photo_repair/quantization/QuantizationStandardTables.h"

#include <algorithm>

namespace {

using Prefix = std::array<quint8, 25>;

// The 25 values put in for three absent tables.
constexpr Prefix kThreeAbsentFill = {4, 1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 2, 2, 2, 3, 5, 3, 3, 3, 3, 3, 6, 4, 5, 3};

// Only the first entry decides: a prefix with a nonzero start and zeros further on counts as
// present.
bool Absent(const Prefix &prefix)
{
    return prefix[0] == 0; // no quantiser step is 0
}

// Two tables: a missing one takes the other's values, two missing ones 25 ones.
bool CompletePair()
{
    Prefix &first = RepairState::DqtPrefix0;
    Prefix &second = RepairState::DqtPrefix1;
    if (!Absent(first) && !Absent(second))
        return false;
    // Tested before the one-sided cases, which would otherwise copy one empty prefix over the
    // other. The ones put in here lead FamilyOf to StandardTables.
    if (Absent(first) && Absent(second)) {
        first.fill(1);
        second.fill(1);
        RepairState::DqtGuessed = 1;
    } else if (Absent(first)) {
        first = second;
    } else {
        second = first;
    }
    return true;
}

bool CompleteTriple()
{
    Prefix &p0 = RepairState::DqtPrefix0;
    Prefix &p1 = RepairState::DqtPrefix1;
    Prefix &p2 = RepairState::DqtPrefix2;
    // Both flags are read before any filling, since the copies below would hide the gaps from the
    // return value.
    const bool none = Absent(p0) && Absent(p1) && Absent(p2);
    const bool any = Absent(p0) || Absent(p1) || Absent(p2);
    if (none) {
        p0 = p1 = p2 = kThreeAbsentFill;
        RepairState::DqtGuessed = 1;
        return true;
    }
    // The order of the three steps matters. At least one prefix is present here, so p0 is filled
    // first, p1 can then copy p0, and p2 can copy p1. With only p2 captured, p0 takes p2 and p1
    // takes p0, which leaves three equal prefixes.
    if (Absent(p0))
        p0 = Absent(p1) ? p2 : p1;
    if (Absent(p1))
        p1 = p0;
    if (Absent(p2))
        p2 = p1;
    return any;
}

void CompletePrefixes()
{
    // A DQT length counts its own 2 bytes and 65 for each table of one-byte steps: 67 is one
    // table, 132 two and 197 three.
    switch (RepairState::DqtSegmentLength) {
    case 132:
        if (CompletePair())
            RepairState::DqtPairPatched = 1;
        break;
    case 67:
        // Each segment holds one table here, so the table count tells how many prefixes to
        // complete. The results are dropped: neither patched flag is set on this path.
        if (RepairState::DqtTableCount == 2)
            CompletePair();
        else if (RepairState::DqtTableCount == 3)
            CompleteTriple();
        break;
    case 197:
        if (CompleteTriple())
            RepairState::DqtTriplePatched = 1;
        break;
    default:
        break;
    }
}

} // namespace

DqtFamily Quantization::FamilyOf(quint8 firstValue)
{
    // The labels must stay in step with the first values the family catalogues know. Despite the
    // family names, 10 and 12 go to Standard15_21_50Others. An absent start, 0, ends in the
    // default.
    switch (firstValue) {
    case 1:
        return DqtFamily::StandardTables;
    case 2:
        return DqtFamily::Standard02;
    case 3:
    case 4:
    case 5:
        return DqtFamily::Standard345;
    case 6:
    case 7:
    case 8:
    case 9:
    case 16:
    case 18:
        return DqtFamily::Standard6_8_9_10_12;
    case 10:
    case 11:
    case 12:
    case 13:
    case 20:
    case 21:
    case 27:
    case 32:
    case 33:
    case 43:
    case 50:
    case 80:
        return DqtFamily::Standard15_21_50Others;
    default:
        return DqtFamily::None;
    }
}

const quint8 *Quantization::MatchFamily(DqtFamily family, int prefixLength)
{
    switch (family) {
    case DqtFamily::Standard02: {
        Quantization_standard_02 matcher;
        return matcher.MatchTables(prefixLength);
    }
    case DqtFamily::Standard345: {
        Quantization_standard_3_4_5 matcher;
        return matcher.MatchTables(prefixLength);
    }
    case DqtFamily::Standard15_21_50Others: {
        Quantization_standard_15_21_50_others matcher;
        return matcher.MatchTables(prefixLength);
    }
    case DqtFamily::StandardTables: {
        Quantization_StandardTables matcher;
        return matcher.WriteMatchingSegment(prefixLength);
    }
    case DqtFamily::Standard6_8_9_10_12: {
        Quantization_standard_6_8_9_10_12 matcher;
        return matcher.WriteMatchingSegment(prefixLength);
    }
    case DqtFamily::None:
        break;
    }
    return nullptr;
}

const quint8 *Quantization::CompleteDqtTables()
{
    CompletePrefixes();
    const quint8 *taken = nullptr;
    // The length shrinks only while nothing is taken, so a set agreeing in 20 values is found at n
    // = 20, before one agreeing in just 8 could be. Without a family, all 25 rounds pass without a
    // search.
    for (int n = 25; n >= 1 && RepairState::DqtNoMatch == 1; --n) {
        const DqtFamily family = FamilyOf(RepairState::DqtPrefix0[0]);
        if (family == DqtFamily::None)
            continue;
        taken = MatchFamily(family, n);
    }
    if (RepairState::DqtNoMatch != 0)
        return nullptr;
    if (taken)
        return taken;
    // Matched before this call: the buffer of the segment length stands.
    switch (RepairState::DqtSegmentLength) {
    case 67:
        return RepairState::DqtSegment1.data();
    case 132:
        return RepairState::DqtSegment2.data();
    case 197:
        return RepairState::DqtSegment3.data();
    default:
        return nullptr;
    }
}
