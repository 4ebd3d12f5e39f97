// Completion of a damaged file's quantisation tables. The header writer
// calls CompleteDqtTables once per DQT segment it writes (one call for a
// segment of two or three tables, one per segment when the file has one
// table per segment). It makes sure every captured prefix the segment needs
// is there, then lets the table family of the first captured value search
// its catalogue, the longest agreeing prefix first.
#pragma once

#include <QtGlobal>

// The table families, chosen by the first value of RepairState::DqtPrefix0.
enum class DqtFamily
{
    None,
    StandardTables,     // 1
    Standard02,         // 2
    Standard345,        // 3, 4, 5
    Standard6_8_9_10_12, // 6, 7, 8, 9, 16, 18
    Standard15_21_50Others, // 10, 11, 12, 13, 20, 21, 27, 32, 33, 43, 50, 80
};

class Quantization
{
public:
    Quantization() = default;
    virtual ~Quantization() = default;

    // Reads and writes RepairState only: completes DqtPrefix0..2 by
    // DqtSegmentLength (and DqtTableCount for one-table segments), may set
    // DqtPairPatched or DqtTriplePatched, then matches with prefix lengths
    // 25 down to 1. On a take DqtNoMatch is 0 and the buffer of the segment
    // length (DqtSegment1, 2 or 3) holds the segment, which is returned;
    // otherwise DqtNoMatch is 1 and nullptr is returned. Nothing is searched
    // when DqtNoMatch is already 0.
    const quint8 *CompleteDqtTables();

    static DqtFamily FamilyOf(quint8 firstValue);

private:
    static const quint8 *MatchFamily(DqtFamily family, int prefixLength);
};
