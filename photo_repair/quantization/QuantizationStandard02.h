// The table family of first value 2: the quantiser steps of high-quality
// photos. Nineteen two-table sets and one three-table set.
#pragma once

#include "photo_repair/quantization/CandidateMatching.h"

class Quantization_standard_02
{
public:
    Quantization_standard_02() = default;
    virtual ~Quantization_standard_02() = default;

    // The common matching over this family's lists (CandidateMatching.h);
    // the set at position 7 needs both tables even for a patched pair.
    const quint8 *MatchTables(int prefixLength);

    static const dqt::CandidateLists &Catalogue();
};
