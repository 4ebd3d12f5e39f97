// The CRW, RAF, MRW, X3F and ARI size finders over random bytes behind their
// signatures (input layout: fuzz/FuzzFinderInput.h).
#include "fuzz/FuzzFinderInput.h"

namespace {

const FuzzedSignature kFamily[] = {
    {2, 0, "II\x1A\0\0\0HEAPCCDR", 14},
    {10, 0, "FUJIFILMCCD-RAW", 15},
    {11, 0, "\0MRM", 4},
    {13, 0, "FOVb", 4},
    {265, 0, "ARRI", 4},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzFinderFamily(data, size, kFamily, sizeof kFamily / sizeof kFamily[0]);
}
