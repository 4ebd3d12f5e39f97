// The table family of first value 1 (pictures saved at the highest
// qualities): one two-table and one three-table list.
#pragma once

#include "photo_repair/quantization/CandidateMatching.h"

class Quantization_StandardTables
{
public:
    Quantization_StandardTables() = default;
    virtual ~Quantization_StandardTables() = default;

    // The common matching over the family's lists; a patched pair takes a
    // set either of whose tables agrees (never one without comparing).
    const quint8 *WriteMatchingSegment(int prefixLength);

    static const dqt::CandidateLists &Catalogue();
};
