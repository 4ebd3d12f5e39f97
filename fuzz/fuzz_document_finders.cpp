// The document and archive size finders over arbitrary bytes behind a valid
// signature: the ZIP walk of every container finder, the compound-file
// estimate and directory, the PDF walk (plain, linearized, and through the
// illustration finder), the PostScript end searches, the RAR, ARJ and
// BinHex walks, HTML and SQLite.
//
// Input: byte 0 picks the type id; byte 1 bit 0 4096-byte sectors, bit 1 a
// stop request; bytes 2-3 the verdict flags the finder finds on entry (as
// an earlier finder of the same header leaves them); then the source image,
// over whose start the type's signature is written.
#include "core/GlobalApp.h"
#include "fuzz/FuzzImageSource.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"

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

struct Target
{
    quint16 id;
    quint32 maximumKb;
    const char *signature;
    size_t length;
};

#define SIG(text) text, sizeof(text) - 1
const Target kTargets[] = {
    {72, 4194303, SIG("PK\3\4")},         {92, 512000, SIG("PK\3\4")},
    {237, 204800, SIG("PK\3\4")},         {247, 512000, SIG("PK\3\4")},
    {248, 512000, SIG("PK\3\4")},         {249, 512000, SIG("PK\3\4")},
    {257, 8, SIG("PK\3\4")},              {71, 512000, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")},
    {256, 512000, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")},
    {178, 512000, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")},
    {188, 204800, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")},
    {75, 512000, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")},
    {159, 512000, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")},
    {166, 512000, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")},
    {74, 512000, SIG("%PDF")},            {77, 512000, SIG("%PDF")},
    {78, 512000, SIG("%!PS-Adobe-3.0 EPSF-3.0")},
    {79, 512000, SIG("%!PS-Adobe-2.0 EPSF-1.2")},
    {80, 512000, SIG("%!PS-Adobe")},      {157, 512000, SIG("%!Po")},
    {158, 512000, SIG("%!PS")},           {168, 512000, SIG("\xC5\xD0\xD3\xC6")},
    {97, 4194303, SIG("Rar!\x1A\x07\x00")}, {216, 4194303, SIG("\x60\xEA")},
    {93, 4194303, SIG("StuffIt (c)199")}, {94, 4194303, SIG("SIT!")},
    {98, 4194303, SIG("(This file must be converted with BinHex 4.0)")},
    {103, 102400, SIG("<!DOCTYPE HTML ")}, {105, 102400, SIG("<html")},
    {243, 512000, SIG("SQLite format 3\0")},
};
#undef SIG

constexpr size_t kHeader = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHeader + 64)
        return 0;
    const Target &t = kTargets[data[0] % (sizeof kTargets / sizeof kTargets[0])];
    std::vector<uint8_t> image(data + kHeader, data + size);
    std::memcpy(image.data(), t.signature, t.length);

    FuzzImageSource source;
    source.image = image.data();
    source.size = image.size();
    source.sectorBytes = (data[1] & 1) ? 4096 : 512;
    ScopedSectorEngines scoped(&source);
    gApp.ScanStopRequested = (data[1] & 2) ? 1 : 0;

    // One engine for all runs, as a reader keeps one: its read buffers are
    // lent again and again.
    static RawFileSys raw;
    raw.SetClusterSectors(source.sectorBytes / 512, 0);
    raw.RawFileDetailText.clear();
    raw.Flags = RawFileFlags();
    RawFileFlags &f = raw.Flags;
    quint8 RawFileFlags::*const verdicts[] = {
        &RawFileFlags::RawDocFlag,       &RawFileFlags::RawXlsFlag,       &RawFileFlags::RawPptFlag,
        &RawFileFlags::RawPagesFlag,     &RawFileFlags::RawNumbersFlag,   &RawFileFlags::RawKeyFlag,
        &RawFileFlags::RawOdfFlag,       &RawFileFlags::RawPlainZipFlag,  &RawFileFlags::RawSessionBundleFlag,
        &RawFileFlags::RawQuickLookFlag, &RawFileFlags::RawOpsFolderFlag, &RawFileFlags::RawAiFlag,
    };
    const quint16 bits = quint16(data[2] | (data[3] << 8));
    for (size_t i = 0; i < sizeof verdicts / sizeof verdicts[0]; ++i)
        f.*verdicts[i] = quint8((bits >> i) & 1);

    const SizeFinder *finder = BuiltInFinders().Find(t.id);
    Check(finder != nullptr);
    FoundEntryExtent extent{};
    FoundEntry entry{};
    entry.extent = &extent;
    quint8 skip = 0;
    const bool accepted = (*finder)({raw, &entry, 0, 0, t.maximumKb, &skip, false});
    Check(skip <= 1);
    Check(!skip || accepted);
    // The illustration finder clears its hand-over mark on every road.
    if (t.id == 77)
        Check(f.RawAiFlag == 0 && (!accepted || entry.size == raw.PdfHandOverSize));
    // A compound document is never taken above 1 GiB.
    if (t.id == 71 || t.id == 256 || t.id == 178 || t.id == 188)
        Check(!accepted || entry.size <= 0x40000000);
    gApp.ScanStopRequested = 0;
    return 0;
}
