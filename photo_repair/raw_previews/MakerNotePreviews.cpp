// Previews kept outside the plain TIFF tags: Pentax PEF and Epson ERF in the
// maker note of the Exif directory, TIFF files of image editors in a
// Photoshop image resource block. All accept either byte order.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/raw_previews/RawExtractors.h"

namespace raw_previews {

namespace {

// The maker note's offset: IFD0 at 8 -> 0x8769 (Exif IFD) -> 0x927C, tags
// compared in either byte order; 0 when a link is missing.
quint32 MakerNoteOffset(RawPreviewFile &file)
{
    const quint32 exif = file.FindTagValue(8, [&file](quint64 e) { return file.TagEither(e, 0x8769); });
    if (exif == 0)
        return 0;
    return file.FindTagValue(exif, [&file](quint64 e) { return file.TagEither(e, 0x927C); });
}

} // namespace

void ExtractPef(jpg_repair &, RawPreviewFile &file)
{
    file.SetByteOrder(file.HeaderAt(0));
    const quint16 entries = file.U16(8);
    Candidate preview;
    const quint32 note = MakerNoteOffset(file);
    if (note != 0 && file.BytesAre(note, "AOC\0", 4)) {
        // PreviewImageLength (0x0003) is looked for at two places of the
        // Pentax directory, its tag as the bytes 00 03; PreviewImageStart
        // (0x0004) is the entry after it.
        quint64 next = quint64(note) + 44;
        if (file.Pair(quint64(note) + 32) == 0x0003) {
            preview.length = file.U32(quint64(note) + 40);
            preview.offset = file.U32(quint64(note) + 52);
            next = quint64(note) + 64;
        }
        if (file.Pair(next) == 0x0003) {
            preview.length = file.U32(next + 8);
            preview.offset = file.U32(next + 20);
        }
    }
    Candidate thumbnail;
    const quint32 ifd1 = file.U32(8 + 2 + 12 * quint64(entries));
    if (quint64(ifd1) + 4 < file.Size()) {
        thumbnail = file.PairWalkIfd(ifd1, UnpairedOffset::EndsWalk,
                                     [&file](quint64 e) { return file.TagEither(e, 0x0201); });
    }
    file.SoiTest(preview);
    file.SoiTest(thumbnail);
    if (preview.IsEmpty() && thumbnail.IsEmpty()) {
        // A start counts only when its first segment is followed by a
        // baseline frame or another quantisation table.
        CollectingSearch search;
        search.extraTest = [&file](quint64 p) {
            const quint16 next = file.Pair(p + 4 + file.Pair(p + 4));
            return next == 0xFFC0 || next == 0xFFDB;
        };
        search.endTestsStop = true;
        search.dropEndsNearFileEnd = false;
        RawPreviewFile::CandidatesOf(file.Collect(search), preview, thumbnail);
    }
    file.WritePreview(preview, 1, QStringLiteral(".jpeg"));
    file.WritePreview(thumbnail, 2, QStringLiteral(".jpeg"));
}

void ExtractErf(jpg_repair &, RawPreviewFile &file)
{
    file.SetByteOrder(file.HeaderAt(0));
    Candidate preview;
    const quint32 note = MakerNoteOffset(file);
    if (note != 0 && file.BytesAre(note, "EPSON\0\x01\0", 8)) {
        // Tag 0x0280: its value count is the length, its value + 1 the
        // offset (the stored preview's first byte is not the JPEG's).
        file.WalkEntries(quint64(note) + 8, quint64(note) + 10, [&](quint64 e) {
            if (!file.TagEither(e, 0x0280))
                return WalkStep::Next;
            preview.length = file.U32(e + 4);
            preview.offset = file.U32(e + 8) + 1;
            return WalkStep::End;
        });
    }
    file.SoiTest(preview);
    if (preview.IsEmpty()) {
        // Previews stored as EE D8 FF DB / FF C4 ...: the JPEG from the D8 on.
        const quint64 p = file.Find(0, file.Size(), 0xEE, true, [&file](quint64 at) {
            const quint16 next = file.Pair(at + 2);
            return file.Byte(at + 1) == 0xD8 && (next == 0xFFDB || next == 0xFFC4);
        });
        if (p != kNowhere) {
            const quint64 q = file.FindEnd(p + 4, false);
            if (q != kNowhere) {
                preview.offset = quint32(p + 1);
                preview.length = quint32(q + 2 - (p + 1));
            }
        }
    }
    file.WritePreview(preview, 1, QStringLiteral(".jpg"), true);
}

void ExtractTiff(jpg_repair &, RawPreviewFile &file)
{
    if (file.BytesAre(0, "MM\0\x2A", 4))
        file.bigEndian = true;
    const quint32 ifd0 = file.U32(4);
    const quint32 start = file.FindTagValue(ifd0, [&file](quint64 e) {
        return file.TagEither(e, 0x8769) || file.TagEither(e, 0x8649);
    });
    Candidate thumbnail;
    // The first Photoshop thumbnail resource (0x0409 or 0x040C) from there;
    // its JPEG follows 40 bytes after "8BIM" and runs to the last FF D9 of
    // the file.
    const quint64 resource = file.Find(start, file.Size(), '8', true, [&file](quint64 r) {
        const quint16 id = file.Pair(r + 4);
        return file.BytesAre(r, "8BIM", 4) && (id == 0x0409 || id == 0x040C);
    });
    if (resource != kNowhere) {
        const quint64 data = resource + 40;
        if (file.Pair(data) == 0xFFD8) {
            thumbnail.offset = quint32(data);
            for (quint64 q = file.FindEnd(data, true); q != kNowhere; q = file.FindEnd(q + 1, true))
                thumbnail.length = quint32(q + 2 - data);
        }
    }
    file.SoiTest(thumbnail);
    if (thumbnail.IsEmpty())
        thumbnail = file.FirstPair({0xFFDB, 0xFFC4}, true);
    file.WritePreview(thumbnail, 1);
}

} // namespace raw_previews

void jpg_repair::ExtractPefPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractPef);
}

void jpg_repair::ExtractErfPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractErf);
}

void jpg_repair::ExtractTiffPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractTiff);
}
