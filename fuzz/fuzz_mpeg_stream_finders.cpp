// The MPEG systems-layer walks over random bytes behind their start codes
// (input layout: fuzz/FuzzFinderInput.h): program streams (packs and a
// sequence header), DVD video objects, Sofdec packs and BDAV packets.
#include "fuzz/FuzzFinderInput.h"

namespace {

const FuzzedSignature kFamily[] = {
    {68, 0, "\0\0\1\xBA", 4},
    {69, 0, "\0\0\1\xB3\0\0\0\0\0\0\0\0\0\0\1\xB8", 16},
    {67, 0, "\0\0\1\xBA", 4},
    {241, 0, "\0\0\1\xBA\x21\0\1\0\0\0\0\0\0\0\1", 15},
    {63, 4, "\x47\x40\x00\x10", 4},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzFinderFamily(data, size, kFamily, sizeof kFamily / sizeof kFamily[0]);
}
