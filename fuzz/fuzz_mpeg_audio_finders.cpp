// The MPEG audio frame walks over random bytes behind their first frame or
// tag (input layout: fuzz/FuzzFinderInput.h): MP3 with and without ID3v2,
// bare MPEG-1 and MPEG-2 frames, and the ADTS search.
#include "fuzz/FuzzFinderInput.h"

namespace {

const FuzzedSignature kFamily[] = {
    {43, 0, "ID3\x03", 4},
    {44, 0, "ID3\x04", 4},
    {172, 0, "\xFF\xFA\x90", 3},
    {173, 0, "\xFF\xE3\x40", 3},
    {45, 0, "\xFF\xFB\x90", 3},
    {46, 0, "\xFF\xF3\x90", 3},
    {37, 0, "\xFF\xF1\x50", 3},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzFinderFamily(data, size, kFamily, sizeof kFamily / sizeof kFamily[0]);
}
