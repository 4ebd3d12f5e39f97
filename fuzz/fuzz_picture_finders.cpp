// The JPEG, PNG, MNG and GIF size finders over random bytes behind their
// signatures (input layout: fuzz/FuzzFinderInput.h).
#include "fuzz/FuzzFinderInput.h"

namespace {

const FuzzedSignature kFamily[] = {
    {14, 0, "\xFF\xD8\xFF\xE0", 4},
    {14, 0, "\xFF\xD8\xFF\xE1", 4},
    {18, 0, "GIF89a", 6},
    {19, 0, "\x89PNG\r\n\x1a\n", 8},
    {195, 0, "\x8AMNG\r\n\x1a\n", 8},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzFinderFamily(data, size, kFamily, sizeof kFamily / sizeof kFamily[0]);
}
