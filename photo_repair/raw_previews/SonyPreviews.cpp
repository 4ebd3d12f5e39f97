// Sony ARW, SR2 and SRF: little-endian TIFF files whose previews stand where
// TIFF puts a JPEG stream, a 0x0201/0x0202 pair in IFD0 or IFD1. When the
// tags give nothing, JPEG markers are searched in the whole file.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/raw_previews/RawExtractors.h"

namespace raw_previews {

namespace {

constexpr char kLittleTiff8[] = "II\x2A\x00\x08\x00\x00\x00";

struct SonyLayout
{
    int headerBytes;             // compared with 49 49 2A 00 08 00 00 00
    bool walkIfd0;               // SRF only counts IFD0's entries
    UnpairedOffset ifd0Unpaired; // an unpaired 0x0201 in IFD0
    bool ifd1AlwaysRead;         // IFD1's offset read also when IFD0 has no entry
};

// The candidates of IFD0 and IFD1 of a Sony file: its header, IFD0 at 8.
void ReadSonyDirectories(RawPreviewFile &file, const SonyLayout &layout, Candidate &ifd0, Candidate &ifd1)
{
    if (!file.BytesAre(0, kLittleTiff8, layout.headerBytes))
        return;
    auto is0201 = [&file](quint64 entry) { return file.TagIs(entry, 0x0201); };
    const quint16 entries = file.U16(8);
    if (layout.walkIfd0)
        ifd0 = file.PairWalkIfd(8, layout.ifd0Unpaired, is0201);
    if (entries == 0 && !layout.ifd1AlwaysRead)
        return;
    const quint32 next = file.U32(8 + 2 + 12 * quint64(entries));
    if (next != 0)
        ifd1 = file.PairWalkIfd(next, UnpairedOffset::GoesOn, is0201);
}

// ARW and SR2: "_1" from IFD0, "_2" from IFD1, else the collecting search.
void ExtractTwoPreviews(RawPreviewFile &file, const SonyLayout &layout, bool endTestsStop)
{
    Candidate first;
    Candidate second;
    ReadSonyDirectories(file, layout, first, second);
    file.SoiTest(first);
    file.SoiTest(second);
    if (first.IsEmpty() && second.IsEmpty()) {
        CollectingSearch search;
        search.endTestsStop = endTestsStop;
        RawPreviewFile::CandidatesOf(file.Collect(search), first, second);
    }
    file.WritePreview(first, 1);
    file.WritePreview(second, 2);
}

} // namespace

void ExtractArw(jpg_repair &, RawPreviewFile &file)
{
    ExtractTwoPreviews(file, {8, true, UnpairedOffset::EndsWalk, false}, false);
}

void ExtractSr2(jpg_repair &, RawPreviewFile &file)
{
    ExtractTwoPreviews(file, {4, true, UnpairedOffset::GoesOn, false}, true);
}

void ExtractSrf(jpg_repair &, RawPreviewFile &file)
{
    Candidate unused;
    Candidate preview;
    ReadSonyDirectories(file, {8, false, UnpairedOffset::GoesOn, true}, unused, preview);
    file.SoiTest(preview);
    if (preview.IsEmpty())
        preview = file.FirstPair({0xFFDB, 0xFFC4}, true);
    file.WritePreview(preview, 1);
}

} // namespace raw_previews

void jpg_repair::ExtractArwPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractArw);
}

void jpg_repair::ExtractSr2Preview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractSr2);
}

void jpg_repair::ExtractSrfPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractSrf);
}
