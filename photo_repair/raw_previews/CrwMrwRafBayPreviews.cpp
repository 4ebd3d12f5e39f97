// Canon CRW (a CIFF heap), Minolta MRW, Fujifilm RAF and Casio BAY: each
// finds its preview through its own directory, checks its start, and falls
// back to a search for JPEG markers. MRW, RAF and BAY find their TIFF
// structure by a search for a TIFF header; offsets inside it count from
// that header.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/raw_previews/RawExtractors.h"

namespace raw_previews {

namespace {

// CRW and BAY: the first pair, kept only when at least 4 bytes follow its
// end.
void FirstPairWithTail(RawPreviewFile &file)
{
    const Candidate found = file.FirstPair({0xFFDB, 0xFFC4}, false);
    if (found.length != 0 && quint64(found.offset) + found.length + 4 < file.Size())
        file.WritePreview(found, 1);
}

// CRW and BAY: a candidate that passes the SOI test is written (nothing
// when its length is 0, and no search then); otherwise the search.
void WriteOrSearch(RawPreviewFile &file, Candidate candidate)
{
    file.SoiTest(candidate);
    if (candidate.IsEmpty())
        FirstPairWithTail(file);
    else
        file.WritePreview(candidate, 1);
}

// MRW: the preview's first byte is not used; FF is written in its place.
void WriteMrwPreview(RawPreviewFile &file, quint64 start, quint32 length)
{
    file.WritePreview({quint32(start), length}, 1, QStringLiteral(".jpg"), true);
}

} // namespace

void ExtractCrw(jpg_repair &, RawPreviewFile &file)
{
    if (!file.BytesAre(0, "II\x1A\0", 4))
        return FirstPairWithTail(file);
    // The root heap from 26 to the end: its last 4 bytes give its table,
    // records of 10 bytes (tag, length, offset from 26).
    const quint64 table = 26 + quint64(file.U32(quint64(file.Size()) - 4));
    const quint16 records = file.U16(table);
    if (records == 0 || records > kLargestDirectory)
        return FirstPairWithTail(file);
    for (quint32 i = 0; i < records; ++i) {
        if (RawPreviewFile::StopRequested())
            return;
        const quint64 record = table + 2 + 10 * quint64(i);
        if (file.U16(record) == 0x2007)
            return WriteOrSearch(file, {file.U32(record + 6) + 26, file.U32(record + 2)});
    }
    FirstPairWithTail(file);
}

void ExtractMrw(jpg_repair &, RawPreviewFile &file)
{
    TiffHeader kind = TiffHeader::None;
    const quint64 base = file.FindTiffHeader(&kind);
    bool started = false;
    quint64 start = 0;
    quint32 length = 0;
    if (base != kNowhere) {
        file.SetByteOrder(kind);
        const quint32 exif = file.FindTagValue(base + 8, [&file](quint64 e) { return file.TagEither(e, 0x8769); });
        const quint32 note =
            exif == 0 ? 0 : file.FindTagValue(base + exif, [&file](quint64 e) { return file.TagEither(e, 0x927C); });
        if (note != 0) {
            // 0x0088 gives the preview's start, 0x0089 directly after it its
            // length.
            file.WalkIfd(base + note, [&](quint64 e) {
                if (!file.TagEither(e, 0x0088))
                    return WalkStep::Next;
                started = true;
                start = quint64(quint32(file.U32(e + 8) + quint32(base) + 1));
                if (file.TagEither(e + 12, 0x0089)) {
                    length = file.U32(e + 20);
                    return WalkStep::End;
                }
                return WalkStep::SkipNext;
            });
        }
    }
    // The start test looks at the rest of the start marker and the next
    // marker's first byte.
    if (started && file.Pair(start) == 0xD8FF) {
        WriteMrwPreview(file, start, length);
        return;
    }
    const quint64 p = file.Find(0, file.Size(), 0xD8, true, [&file](quint64 at) {
        const quint16 next = file.Pair(at + 1);
        return next == 0xFFDB || next == 0xFFC4;
    });
    if (p == kNowhere)
        return;
    const quint64 q = file.FindEnd(p + 3, false);
    if (q != kNowhere)
        WriteMrwPreview(file, p, quint32(q + 2 - p));
}

void ExtractRaf(jpg_repair &, RawPreviewFile &file)
{
    Candidate thumbnail;
    TiffHeader kind = TiffHeader::None;
    const quint64 base = file.FindTiffHeader(&kind);
    if (base != kNowhere) {
        file.SetByteOrder(kind);
        const quint64 entries = file.U16(base + 8);
        const quint64 ifd1 = base + file.U32(base + 10 + 12 * entries);
        const quint16 count = file.U16(ifd1);
        if (count != 0 && count <= kLargestDirectory) {
            // IFD1's entries searched byte by byte for 0x0201.
            const quint64 from = ifd1 + 2;
            for (quint64 x = from; x < from + 12 * quint64(count); ++x) {
                if (RawPreviewFile::StopRequested())
                    break;
                if (!file.TagEither(x, 0x0201))
                    continue;
                thumbnail.offset = file.U32(x + 8) + quint32(base);
                thumbnail.length = file.NextIsLength(x) ? file.U32(x + 20) : 0;
                break;
            }
        }
    }
    Candidate preview;
    const quint64 header = file.Find(0, file.Size(), 'F', true, [&file](quint64 at) {
        return file.BytesAre(at, "FUJIFILM", 8);
    });
    if (header != kNowhere)
        preview = {file.BigU32(header + 84), file.BigU32(header + 88)};
    FinishTwoPreviews(file, preview, thumbnail, CollectingSearch(), false);
}

void ExtractBay(jpg_repair &engine, RawPreviewFile &file)
{
    TiffHeader kind = TiffHeader::None;
    const quint64 base = file.FindTiffHeader(&kind);
    if (base == kNowhere)
        return FirstPairWithTail(file);
    engine.BigEndian = kind == TiffHeader::Big ? 1 : 0;
    file.bigEndian = engine.BigEndian != 0;
    const quint64 entries = file.U16(base + 8);
    const quint64 ifd1 = base + file.U32(base + 10 + 12 * entries);
    WriteOrSearch(file, file.PairWalkIfd(ifd1, UnpairedOffset::EndsWalk,
                                         [&file](quint64 e) { return file.TagEither(e, 0x0201); }, quint32(base)));
}

} // namespace raw_previews

void jpg_repair::ExtractCrwPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractCrw);
}

void jpg_repair::ExtractMrwPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractMrw);
}

void jpg_repair::ExtractRafPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractRaf);
}

void jpg_repair::ExtractBayPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractBay);
}
