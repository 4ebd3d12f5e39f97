// What the size-finder fuzz targets share: the finder to run with the
// signature it needs, and one run of it over the input's bytes with that
// signature written in, on one engine kept for all runs (as a reader keeps
// one, so that its read buffers are lent again and again).
#pragma once

#include "core/GlobalApp.h"
#include "fuzz/FuzzImageSource.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

struct FinderTarget
{
    quint16 id;
    quint32 maximumKb;
    quint32 offset; // of the signature
    const char *signature;
    size_t length;
};
#define FINDER_SIGNATURE(text) text, sizeof(text) - 1

inline void FuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

// The engine of every run.
inline RawFileSys &FinderFuzzEngine()
{
    static RawFileSys raw;
    return raw;
}

struct FinderRun
{
    bool accepted = false;
    FoundEntryExtent extent{};
    FoundEntry entry{};
    quint8 skip = 0;
};

// Runs the target's finder over `bytes` (at least the signature's end long)
// with the signature written in. `flags` are the verdicts the finder finds.
inline FinderRun RunFinderTarget(const FinderTarget &t, const uint8_t *bytes, size_t size, bool largeSectors,
                                 bool stop, const RawFileFlags &flags = RawFileFlags())
{
    std::vector<uint8_t> image(bytes, bytes + size);
    std::memcpy(image.data() + t.offset, t.signature, t.length);
    FuzzImageSource source;
    source.image = image.data();
    source.size = image.size();
    source.sectorBytes = largeSectors ? 4096 : 512;
    ScopedSectorEngines scoped(&source);
    gApp.ScanStopRequested = stop ? 1 : 0;

    RawFileSys &raw = FinderFuzzEngine();
    raw.SetClusterSectors(source.sectorBytes / 512, 0);
    raw.RawFileDetailText.clear();
    raw.Flags = flags;
    const SizeFinder *finder = BuiltInFinders().Find(t.id);
    FuzzCheck(finder != nullptr);
    FinderRun run;
    run.entry.extent = &run.extent;
    run.accepted = (*finder)({raw, &run.entry, 0, 0, t.maximumKb, &run.skip, false});
    gApp.ScanStopRequested = 0;
    return run;
}
