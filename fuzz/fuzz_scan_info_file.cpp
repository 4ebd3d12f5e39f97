// Whole scan-information files from arbitrary bytes: the parser never reads
// past the input, keeps the first two blocks at their fixed sizes, takes no
// state block larger than the input and no entry name longer than 255 units.
#include "saving/ScanInfoFormat.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ScanInfoImage image = ParseScanInfoFile(reinterpret_cast<const char *>(data), qsizetype(size));
    Require(image.header.size() == kScanInfoHeaderBytes);
    Require(image.sourceBlock.size() == kScanInfoSourceBlockBytes);
    qsizetype taken = 0;
    for (const ScanInfoBlock &block : image.state)
        taken += block.bytes.size();
    Require(taken <= qsizetype(size));
    for (const LoadedFoundEntry &entry : image.entries)
        Require(entry.name.size() <= 255);
    Require(!image.damaged || !image.problem.isEmpty());
    return 0;
}
