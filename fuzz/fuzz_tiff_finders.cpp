// The TIFF-based size finders through the FAT reader's type dispatch, over
// random IFDs behind a TIFF header: every finder whose signature the header
// matches runs in id order until one accepts, as in a scan.
//
// Input: byte 0 bits 0-2 the header (0 "II*\0", 1 "MM\0*", 2 "II*\0" with
// IFD0 at 8, 3 a CR2 header with IFD0 at 16, 4 Olympus "IIRO", 5 Panasonic
// "IIU\0", 6 "II*\0" with the Phase One mark at 8, 7 "MM\0*" with IFD0 at
// 8), bit 7 4096-byte sectors; the rest is the source image, whose first
// bytes the header replaces.
#include "core/GlobalApp.h"
#include "fuzz/FuzzImageSource.h"
#include "fuzz/FuzzSignatureList.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QMutex>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool Setup()
{
    LoadFuzzSignatureList();
    if (gApp.ActiveHeaderList.empty())
        std::abort(); // without the list nothing would be fuzzed
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = Setup();
    (void)ready;
    static FuzzImageSource source;
    static ScopedSectorEngines scoped(&source);
    static QMutex mutex;
    static RawFileSys engine;
    if (size < 2)
        return 0;
    static const char *const kHeaders[] = {"II*\0", "MM\0*", "II*\0\x08\0\0\0", "II*\0\x10\0\0\0CR\x02\0",
                                           "IIRO", "IIU\0", "II*\0\x10\0\0\0IIIICwaR", "MM\0*\0\0\0\x08"};
    static const size_t kLengths[] = {4, 4, 8, 12, 4, 4, 16, 8};
    const int kind = data[0] & 7;
    const quint32 units = (data[0] & 0x80) ? 8 : 1;
    std::vector<uint8_t> image(data + 1, data + size);
    if (image.size() < 512 * units)
        image.resize(512 * units);
    std::memcpy(image.data(), kHeaders[kind], kLengths[kind]);
    source.image = image.data();
    source.size = image.size();
    source.sectorBytes = 512 * units;
    engine.SetClusterSectors(units, 0);

    RawTypeDispatch dispatch(RawDispatchPolicyFor(RawReaderKind::Fat), engine, mutex);
    dispatch.SourceSectorCount = qint64(source.size / source.sectorBytes);
    FoundEntryExtent extent{};
    FoundEntry entry{};
    entry.extent = &extent;
    char16_t extension[33] = {};
    quint8 skip = 0;
    quint8 mode[kFileHeaderRecordSize] = {};
    const bool ok = dispatch.IdentifyRawFile(image.data(), qsizetype(source.sectorBytes), extension, nullptr, mode,
                                             &entry, 0, 0, 0, &skip);
    if (ok && (entry.size < 1 || entry.size > source.size))
        std::abort();
    if (engine.RawFileDetailText.size() > 512)
        std::abort();
    return 0;
}
