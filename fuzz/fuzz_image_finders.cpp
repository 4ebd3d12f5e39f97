// The BMP, PSD, PSP, PGM, PPM, PICT, WPG, EMF, FLIC and ANM size finders over
// random bytes behind their signatures (input layout: fuzz/FuzzFinderInput.h).
#include "fuzz/FuzzFinderInput.h"

namespace {

const FuzzedSignature kFamily[] = {
    {17, 0, "BM\0\0\0\0\0\0\0\0", 10},
    {25, 0, "Paint Shop Pro ", 15},
    {26, 139, "Vjpeg", 5},
    {76, 0, "8BPS\0\1", 6},
    {192, 0, "P5\n", 3},
    {193, 0, "P6\n", 3},
    {198, 0, "\xFFWPC", 4},
    {199, 40, " EMF\0", 5},
    {207, 4, "\x12\xAF", 2},
    {240, 0, "ANIM", 4},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzFinderFamily(data, size, kFamily, sizeof kFamily / sizeof kFamily[0]);
}
