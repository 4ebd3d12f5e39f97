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
#include "fuzz/FuzzFinderInput.h"

namespace {

#define SIG(text) 0, text, sizeof(text) - 1
const FuzzedSignature kTargets[] = {
    {72, SIG("PK\3\4"), 4194303},         {92, SIG("PK\3\4"), 512000},
    {237, SIG("PK\3\4"), 204800},         {247, SIG("PK\3\4"), 512000},
    {248, SIG("PK\3\4"), 512000},         {249, SIG("PK\3\4"), 512000},
    {257, SIG("PK\3\4"), 8},              {71, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), 512000},
    {256, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), 512000},
    {178, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), 512000},
    {188, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), 204800},
    {75, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), 512000},
    {159, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), 512000},
    {166, SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), 512000},
    {74, SIG("%PDF"), 512000},            {77, SIG("%PDF"), 512000},
    {78, SIG("%!PS-Adobe-3.0 EPSF-3.0"), 512000},
    {79, SIG("%!PS-Adobe-2.0 EPSF-1.2"), 512000},
    {80, SIG("%!PS-Adobe"), 512000},      {157, SIG("%!Po"), 512000},
    {158, SIG("%!PS"), 512000},           {168, SIG("\xC5\xD0\xD3\xC6"), 512000},
    {97, SIG("Rar!\x1A\x07\x00"), 4194303}, {216, SIG("\x60\xEA"), 4194303},
    {93, SIG("StuffIt (c)199"), 4194303}, {94, SIG("SIT!"), 4194303},
    {98, SIG("(This file must be converted with BinHex 4.0)"), 4194303},
    {103, SIG("<!DOCTYPE HTML "), 102400}, {105, SIG("<html"), 102400},
    {243, SIG("SQLite format 3\0"), 512000},
};
#undef SIG

constexpr size_t kHeader = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHeader + 64)
        return 0;
    const FuzzedSignature &t = kTargets[data[0] % (sizeof kTargets / sizeof kTargets[0])];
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

    const FuzzedRun run = RunFuzzedFinder(t, std::vector<uint8_t>(data + kHeader, data + size),
                                          (data[1] & 1) ? 8 : 1, flags, data[1] & 2);
    const RawFileSys &raw = FuzzFinderEngine();
    if (run.skip > 1 || (run.skip && !run.accepted))
        std::abort();
    // The illustration finder clears its hand-over mark on every road.
    if (t.typeId == 77 && (raw.Flags.RawAiFlag != 0 || (run.accepted && run.entry.size != raw.PdfHandOverSize)))
        std::abort();
    // A compound document is never taken above 1 GiB.
    const bool compound = t.typeId == 71 || t.typeId == 256 || t.typeId == 178 || t.typeId == 188;
    if (compound && run.accepted && run.entry.size > 0x40000000)
        std::abort();
    return 0;
}
