// The table family of first values 6, 7, 8, 9, 16 and 18 (written 10 and 12
// in hexadecimal in its name): two-table lists for 6, 8, 9, 16 and 18,
// three-table lists for 7, 8 and 9.
#pragma once

#include "photo_repair/quantization/CandidateMatching.h"

class Quantization_standard_6_8_9_10_12
{
public:
    Quantization_standard_6_8_9_10_12() = default;
    virtual ~Quantization_standard_6_8_9_10_12() = default;

    // The common matching over the lists of the first value of
    // RepairState::DqtPrefix0. A patched pair takes the list's first set at
    // once for 6, 8 and 9, and a set either of whose tables agrees for 16
    // and 18.
    const quint8 *WriteMatchingSegment(int prefixLength);

    // The lists of a first value; nullptr for values this family has none for.
    static const dqt::CandidateLists *Catalogue(quint8 firstValue);
};
