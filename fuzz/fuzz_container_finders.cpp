// The walks of the EBML (Matroska), ASF, FLV, RealMedia, MOI and MXF finders
// over random bytes behind their signatures (input layout:
// fuzz/FuzzFinderInput.h).
#include "fuzz/FuzzFinderInput.h"

namespace {

const FuzzedSignature kFamily[] = {
    {62, 0, "\x1A\x45\xDF\xA3", 4},
    {36, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE", 15},
    {48, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE", 15},
    {84, 0, "FLV\x01", 4},
    {42, 0, ".RMF", 4},
    {66, 0, "V6\0\0", 4},
    {61, 0, "\x06\x0E\x2B\x34\x02\x05\x01\x01\x0D\x01\x02", 11},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzFinderFamily(data, size, kFamily, sizeof kFamily / sizeof kFamily[0]);
}
