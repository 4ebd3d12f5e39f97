// The box walks of the movie, CR3 and HEIC finders over arbitrary bytes
// behind an "ftyp" box: QuickTime (Blackmagic raw allowed or not), the MP4
// family in every variant, the fragmented-movie stage of both, CR3 and HEIC,
// with the removable-media switch on and off, then the joining passes over
// what the stage recorded.
//
// Input: byte 0 bit 0 removable, bit 1 4096-byte sectors, bits 2-4 the major
// brand written at byte 8 (qt, isom, crx, heic, M4A, 3gp4, f4v, as given);
// byte 1 the MP4 variant (mod 11); then the source image, whose bytes 4-7
// become "ftyp".
#include "core/GlobalApp.h"
#include "fuzz/FuzzImageSource.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/VideoRecords.h"
#include "signatures/finders/Cr3HeicFinders.h"
#include "signatures/finders/MediaWindow.h"
#include "signatures/finders/MovieFinders.h"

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

constexpr size_t kHeader = 2;

// Every record left in the found-movie list is registered under its key.
void CheckRecordsRegistered()
{
    for (const FoundVideoRecord *r = gApp.FoundVideoList; r; r = r->next)
        Check(gApp.FoundVideoIndex.value(r->videoKey) == r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHeader + 12)
        return 0;
    std::vector<uint8_t> image(data + kHeader, data + size);
    std::memcpy(image.data() + 4, "ftyp", 4);
    static const char *const kBrands[] = {"qt  ", "isom", "crx ", "heic", "M4A ", "3gp4", "f4v "};
    const unsigned brand = (data[0] >> 2) & 7;
    if (brand < 7)
        std::memcpy(image.data() + 8, kBrands[brand], 4);
    const bool removable = data[0] & 1;
    const quint8 variant = quint8(data[1] % 11);

    // One source and one engine for every input, as a scan keeps them.
    static FuzzImageSource source;
    static ScopedSectorEngines scoped(&source);
    static RawFileSys raw;
    const quint32 units = (data[0] & 2) ? 8 : 1;
    source.image = image.data();
    source.size = image.size();
    source.sectorBytes = 512 * units;
    raw.SetClusterSectors(units, 0);
    gApp.ScanStopRequested = 0;
    FoundEntryExtent extent{};
    FoundEntry entry{};
    auto fresh = [&] {
        entry = FoundEntry{};
        extent = FoundEntryExtent{};
        entry.extent = &extent;
        raw.RawFileDetailText.clear();
    };
    quint8 skip = 0;

    for (const quint8 braw : {0, 1}) {
        fresh();
        GetMovSize(raw, &entry, 0, 0, braw, braw ? 0 : removable, &skip);
        Check(skip == 0);
    }
    fresh();
    GetMp4Size(raw, &entry, 0, 0, variant, removable);
    fresh();
    RecordQuickTimeMovie(raw, &entry, 0, 0);
    fresh();
    RecordMp4Movie(raw, &entry, 0, 0, variant);
    CheckRecordsRegistered();
    // The two picture finders take only their own major brand.
    fresh();
    Check(!GetCr3Size(raw, &entry, 0, 0) || std::memcmp(image.data() + 8, "crx ", 4) == 0);
    fresh();
    Check(!GetHeicSize(raw, &entry, 0, 0) || std::memcmp(image.data() + 8, "heic", 4) == 0);

    RunVideoPostProcessing(raw, 0);
    FreeVideoLists();
    return 0;
}
