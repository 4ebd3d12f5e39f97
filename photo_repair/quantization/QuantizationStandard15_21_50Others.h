// The table family of the large first values 10, 11, 12, 13, 20, 21, 27,
// 32, 33, 43, 50 and 80: photos saved at medium to low quality. Two-table
// lists for each value, one three-table set for 10, 11 and 12.
#pragma once

#include "photo_repair/quantization/CandidateMatching.h"

class Quantization_standard_15_21_50_others
{
public:
    Quantization_standard_15_21_50_others() = default;
    virtual ~Quantization_standard_15_21_50_others() = default;

    // The common matching over the lists of the first value of
    // RepairState::DqtPrefix0, with this family's pair rules: v = 32 takes
    // its set only when the second captured table begins with 33; a patched
    // pair of v = 33 or 80 takes the set at once.
    const quint8 *MatchTables(int prefixLength);

    // The lists of a first value; nullptr for the values the family lacks.
    static const dqt::CandidateLists *Catalogue(quint8 firstValue);
};
