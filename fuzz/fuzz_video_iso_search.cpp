// The ISO BMFF road's movie-box walk and searches over arbitrary bytes in
// memory, with the track analysis stubbed. The first byte picks the damaged
// video's search or the reference's and whether the stub "closes" the
// file; the rest is the file, which may be padded with zeros up to 12 MiB
// so that the near-end windows are reached. Nothing may crash, and every
// search ends.
#include "video_repair/engine/MovieBoxSearch.h"
#include "video_repair/engine/WindowReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const bool reference = data[0] & 1;
    const bool closes = data[0] & 2;
    // Bits 2-5: pad to a multiple of 1 MiB up to 12 MiB (0: no padding).
    const size_t padTo = size_t((data[0] >> 2) & 15) % 13 << 20;
    std::vector<uint8_t> file(data + 1, data + size);
    if (file.size() < padTo)
        file.resize(padTo, 0);

    WindowReader reader(file.data(), file.size());
    int parses = 0;
    MovieBoxSearch::Hooks hooks;
    hooks.parse = [&](quint64 header, const MovieBoxFind &, quint64 *readOffset) {
        ++parses;
        *readOffset = header + 24;
        return !closes;
    };
    MovieBoxSearch search(reader, nullptr, hooks);
    const MovieBoxFind find = reference ? search.Reference() : search.Native();
    if (find.parsed && !find.found)
        std::abort();
    if (closes && parses > 1)
        std::abort();
    return 0;
}
