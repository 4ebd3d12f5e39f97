// Notes the orphan movie atoms of arbitrary sectors, walking every "moov"
// found, then joins them to a movie made from the input, through both
// passes and the end-of-scan rule, over a source whose sectors are the input.
//
// Input: byte 0 bit 0 4096-byte sectors; byte 1 the movie's kind (mod 6);
// bytes 2-5 its header length, 6-9 its media-data size, 10-13 its record
// sector (big-endian); then the source image.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fuzz/FuzzImageSource.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/VideoRecords.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr size_t kHeader = 14;
constexpr size_t kMaxSectors = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHeader)
        return 0;
    const std::vector<uint8_t> image(data + kHeader, data + size);
    FuzzImageSource source;
    source.image = image.data();
    source.size = image.size();
    source.sectorBytes = (data[0] & 1) ? 4096 : 512;
    ScopedSectorEngines scoped(&source);
    gApp.ScanStopRequested = 0;

    RawFileSys raw;
    raw.SetClusterSectors(source.sectorBytes / 512, 0);
    Check(raw.SectorBytes() == source.sectorBytes);

    // Each sector as the reader's buffer holds it: one whole sector, the
    // source's last one padded with zeros.
    std::vector<uint8_t> sector(source.sectorBytes);
    const size_t sectors = (image.size() + source.sectorBytes - 1) / source.sectorBytes;
    for (size_t i = 0; i < sectors && i < kMaxSectors; ++i) {
        std::fill(sector.begin(), sector.end(), 0);
        const size_t at = i * source.sectorBytes;
        std::memcpy(sector.data(), image.data() + at, std::min<size_t>(source.sectorBytes, image.size() - at));
        raw.RecordVideoAtom(sector.data(), 0, qint64(i));
    }
    for (const OrphanAtomRecord *o = gApp.OrphanMdatList; o; o = o->next)
        Check((o->typeOffset == 4 && o->kind == 1) || (o->typeOffset == 500 && o->kind == 4));

    // A movie with the first orphan header's chunk offsets, tried both ways.
    FoundVideoRecord *movie = AppendFoundVideoRecord(qint64(ReadBigEndian32(data + 10)), 1);
    Check(movie != nullptr);
    movie->kind = quint8(data[1] % 6);
    movie->headerLength = ReadBigEndian32(data + 2);
    movie->mediaDataSize = ReadBigEndian32(data + 6);
    RegisterFoundVideoRecord(movie);
    if (gApp.OrphanMoovList) {
        for (const ChunkOffsetNode *c = gApp.OrphanMoovList->chunkOffsets; c; c = c->next)
            Check(AppendChunkOffsets(movie, &c->offset, 1));
    }
    const quint8 kind = movie->kind;
    RunVideoPostProcessing(raw, 0);
    movie->kind = kind;
    raw.ProcessVideoFilesByMoov(0);
    raw.ProcessVideoFilesByMdat(0);
    Check(movie->chunkOffsets == nullptr); // the by-mdat pass frees them

    FreeVideoLists();
    Check(!gApp.FoundVideoList && !gApp.OrphanMdatList && !gApp.OrphanMoovList);
    return 0;
}
