// The fuzz targets of the size finders: byte 0 of the input chooses one of
// the family's finders (bits 0-6, modulo the family's size) and the sector
// size (bit 7: 4096 bytes); the rest is the source image, with the chosen
// type's signature written over it at its offset so that the finder gets
// past its start test. The finder is called as the dispatch calls it, and
// what it leaves must be sane; reads past the input fail.
#pragma once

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
};

inline void FuzzQuiet(QtMsgType, const QMessageLogContext &, const QString &) {}

inline int FuzzFinderFamily(const uint8_t *data, size_t size, const FuzzedSignature *family, size_t count)
{
    static const bool quiet = (qInstallMessageHandler(FuzzQuiet), true);
    (void)quiet;
    static FuzzImageSource source;
    static ScopedSectorEngines scoped(&source);
    // One engine for every input, so that the finders' large buffers are
    // reused as they are in a scan.
    static RawFileSys engine;
    if (size < 2 || count == 0)
        return 0;
    const FuzzedSignature &signature = family[(data[0] & 0x7F) % count];
    const quint32 units = (data[0] & 0x80) ? 8 : 1;
    std::vector<uint8_t> image(data + 1, data + size);
    if (image.size() < signature.offset + signature.length)
        image.resize(signature.offset + signature.length);
    std::memcpy(image.data() + signature.offset, signature.bytes, signature.length);
    source.image = image.data();
    source.size = image.size();
    source.sectorBytes = 512 * units;
    engine.SetClusterSectors(units, 0);
    engine.RawFileDetailText.clear();

    FoundEntryExtent extent{};
    FoundEntry entry{};
    entry.extent = &extent;
    quint8 skip = 0;
    const SizeFinder *finder = BuiltInFinders().Find(signature.typeId);
    if (!finder)
        std::abort();
    const SizeFinderCall call{engine, &entry, 0, 0, 204800, &skip, false};
    const bool accepted = (*finder)(call);
    if (skip > 1 || (!accepted && skip != 0))
        std::abort();
    // Describing texts stay short: camera texts, dimensions and the sector.
    if (engine.RawFileDetailText.size() > 512)
        std::abort();
    return 0;
}
