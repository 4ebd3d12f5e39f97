// The table family of first values 3, 4 and 5: two-table lists for each,
// three-table lists for 3 and 4 (none for 5).
#pragma once

#include "photo_repair/quantization/CandidateMatching.h"

class Quantization_standard_3_4_5
{
public:
    Quantization_standard_3_4_5() = default;
    virtual ~Quantization_standard_3_4_5() = default;

    // The common matching over the lists of the first value of
    // RepairState::DqtPrefix0; a patched pair takes the list's first set
    // at once.
    const quint8 *MatchTables(int prefixLength);

    // The lists of a first value; nullptr for values other than 3, 4, 5.
    static const dqt::CandidateLists *Catalogue(quint8 firstValue);
};
