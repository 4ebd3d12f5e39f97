// The fuzz targets of the size finders: byte 0 of the input chooses one of
// the family's finders (bits 0-6, modulo the family's size) and the sector
// size (bit 7: 4096 bytes); the rest is the source image, with the chosen
// type's signature written over it at its offset so that the finder gets
// past its start test. The finder is called as the dispatch calls it, and
// what it leaves must be sane; reads past the input fail.
#pragma once

#include "core/GlobalApp.h"
#include "fuzz/FuzzImageSource.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

struct FuzzedSignature
{
    quint16 typeId;
    quint32 offset;
    const char *bytes;
    quint32 length;
    quint32 maximumKb = 204800; // the record maximum the dispatch passes
};

inline void FuzzQuiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// One engine for every input, so that the finders' large buffers are
// reused as they are in a scan.
inline RawFileSys &FuzzFinderEngine()
{
    static RawFileSys engine;
    return engine;
}

struct FuzzedRun
{
    bool accepted = false;
    FoundEntryExtent extent{};
    FoundEntry entry{};
    quint8 skip = 0;
};

// Calls the signature's finder on `image` (with the signature written
// over it) as the dispatch calls it: sectors of 512 x `units` bytes, the
// verdict flags an earlier finder of the same header left, a stop request
// or none.
inline FuzzedRun RunFuzzedFinder(const FuzzedSignature &signature, std::vector<uint8_t> image, quint32 units,
                                 const RawFileFlags &flags = RawFileFlags(), bool stop = false)
{
    static const bool quiet = (qInstallMessageHandler(FuzzQuiet), true);
    (void)quiet;
    static FuzzImageSource source;
    static ScopedSectorEngines scoped(&source);
    if (image.size() < signature.offset + signature.length)
        image.resize(signature.offset + signature.length);
    std::memcpy(image.data() + signature.offset, signature.bytes, signature.length);
    source.image = image.data();
    source.size = image.size();
    source.sectorBytes = 512 * units;
    RawFileSys &engine = FuzzFinderEngine();
    engine.SetClusterSectors(units, 0);
    engine.RawFileDetailText.clear();
    engine.Flags = flags;
    gApp.ScanStopRequested = stop ? 1 : 0;

    FuzzedRun run;
    run.entry.extent = &run.extent;
    const SizeFinder *finder = BuiltInFinders().Find(signature.typeId);
    if (!finder)
        std::abort();
    const SizeFinderCall call{engine, &run.entry, 0, 0, signature.maximumKb, &run.skip, false};
    run.accepted = (*finder)(call);
    gApp.ScanStopRequested = 0;
    source.image = nullptr;
    source.size = 0;
    return run;
}

inline int FuzzFinderFamily(const uint8_t *data, size_t size, const FuzzedSignature *family, size_t count)
{
    if (size < 2 || count == 0)
        return 0;
    const FuzzedSignature &signature = family[(data[0] & 0x7F) % count];
    const quint32 units = (data[0] & 0x80) ? 8 : 1;
    const FuzzedRun run = RunFuzzedFinder(signature, std::vector<uint8_t>(data + 1, data + size), units);
    if (run.skip > 1 || (!run.accepted && run.skip != 0))
        std::abort();
    // Describing texts stay short: camera texts, dimensions and the sector.
    if (FuzzFinderEngine().RawFileDetailText.size() > 512)
        std::abort();
    return 0;
}
