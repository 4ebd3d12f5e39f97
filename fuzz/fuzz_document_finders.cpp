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
#include "fuzz/FuzzFinderTarget.h"

namespace {

#define SIG(text) 0, FINDER_SIGNATURE(text)
const FinderTarget kTargets[] = {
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
    const FinderTarget &t = kTargets[data[0] % (sizeof kTargets / sizeof kTargets[0])];
    RawFileFlags flags;
    quint8 RawFileFlags::*const verdicts[] = {
        &RawFileFlags::RawDocFlag,       &RawFileFlags::RawXlsFlag,       &RawFileFlags::RawPptFlag,
        &RawFileFlags::RawPagesFlag,     &RawFileFlags::RawNumbersFlag,   &RawFileFlags::RawKeyFlag,
        &RawFileFlags::RawOdfFlag,       &RawFileFlags::RawPlainZipFlag,  &RawFileFlags::RawSessionBundleFlag,
        &RawFileFlags::RawQuickLookFlag, &RawFileFlags::RawOpsFolderFlag, &RawFileFlags::RawAiFlag,
    };
    const quint16 bits = quint16(data[2] | (data[3] << 8));
    for (size_t i = 0; i < sizeof verdicts / sizeof verdicts[0]; ++i)
        flags.*verdicts[i] = quint8((bits >> i) & 1);

    const FinderRun run = RunFinderTarget(t, data + kHeader, size - kHeader, data[1] & 1, data[1] & 2, flags);
    const RawFileSys &raw = FinderFuzzEngine();
    FuzzCheck(run.skip <= 1);
    FuzzCheck(!run.skip || run.accepted);
    // The illustration finder clears its hand-over mark on every road.
    if (t.id == 77)
        FuzzCheck(raw.Flags.RawAiFlag == 0 && (!run.accepted || run.entry.size == raw.PdfHandOverSize));
    // A compound document is never taken above 1 GiB.
    if (t.id == 71 || t.id == 256 || t.id == 178 || t.id == 188)
        FuzzCheck(!run.accepted || run.entry.size <= 0x40000000);
    return 0;
}
