// NEF, NRW, CR2, ORF and RW2: at most two previews, one located through the
// file's TIFF structure (Nikon maker note, sub-directories, strip tags, or a
// TIFF header embedded further in) and the JPEG that follows it in the file.
// Only when nothing is found does the marker search of the whole file run.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/raw_previews/RawExtractors.h"

namespace raw_previews {

namespace {

const StartMarkers kDqtStarts{0xFFDB};
const StartMarkers kCr2Starts{0xFFC4, 0xFFDB};

// Directories of CR2's IFD1 above this size are not walked.
constexpr quint16 kLargestCr2Thumbnail = 54;

// The double search: the first JPEG of the file as candidate 2 (a start
// without an end keeps its offset), the one after it as candidate 1.
void DoubleSearch(RawPreviewFile &file, const StartMarkers &starts, Candidate &first, Candidate &second)
{
    second = file.FirstPair(starts, true, 0, true);
    first = file.FollowOn(quint64(second.offset) + second.length, starts);
}

// The candidate after a located one.
Candidate FollowOnOf(RawPreviewFile &file, const Candidate &located)
{
    return file.FollowOn(quint32(located.offset + located.length), kDqtStarts);
}

} // namespace

void FinishTwoPreviews(RawPreviewFile &file, Candidate &first, Candidate &second, const CollectingSearch &fallback,
                       bool zeroMayPass)
{
    file.SoiTest(first, zeroMayPass);
    file.SoiTest(second, zeroMayPass);
    if (first.IsEmpty() && second.IsEmpty())
        RawPreviewFile::CandidatesOf(file.Collect(fallback), first, second);
    file.WritePreview(first, 1);
    file.WritePreview(second, 2);
}

bool NikonPreviewCandidate(RawPreviewFile &file, quint64 base, Candidate &preview, UnpairedOffset unpaired)
{
    const quint32 directory =
        file.FindTagValue(base + 8, [&file](quint64 e) { return file.TagEither(e, 0x0011); });
    bool found = false;
    preview = file.PairWalkIfd(base + directory, unpaired, [&file](quint64 e) { return file.TagEither(e, 0x0201); },
                               quint32(base), &found);
    return found;
}

void ExtractNef(jpg_repair &, RawPreviewFile &file)
{
    file.SetByteOrder(file.HeaderAt(0));
    Candidate first;
    Candidate second;
    const quint32 exif = file.FindTagValue(8, [&file](quint64 e) { return file.TagEither(e, 0x8769); });
    const quint32 note =
        exif == 0 ? 0 : file.FindTagValue(exif, [&file](quint64 e) { return file.TagEither(e, 0x927C); });
    // The Nikon maker note: "Nikon", then at +10 a TIFF header whose offsets
    // the directories count from; its own byte order is not consulted.
    if (note != 0 && file.BytesAre(note, "Nikon", 5)
        && NikonPreviewCandidate(file, quint64(note) + 10, second, UnpairedOffset::GoesOn)) {
        first = FollowOnOf(file, second);
    }
    FinishTwoPreviews(file, first, second, CollectingSearch(), false);
}

void ExtractNrw(jpg_repair &, RawPreviewFile &file)
{
    Candidate first;
    Candidate second;
    if (file.HeaderAt(0) == TiffHeader::Little) {
        // SubIFDs first; the same walk then looks for IFD0's own JPEG.
        bool subIfds = false;
        quint32 table = 0;
        file.WalkIfd(8, [&](quint64 e) {
            if (!subIfds) {
                if (file.TagIs(e, 0x014A)) {
                    subIfds = true;
                    table = file.U32(e + 8);
                }
                return WalkStep::Next;
            }
            if (!file.TagIs(e, 0x0201))
                return WalkStep::Next;
            first.offset = file.U32(e + 8);
            if (file.NextIsLength(e))
                first.length = file.U32(e + 20);
            return WalkStep::End;
        });
        if (subIfds && table != 0) {
            second = file.PairWalkIfd(file.U32(table), UnpairedOffset::GoesOn,
                                      [&file](quint64 e) { return file.TagIs(e, 0x0201); });
        }
    }
    // Its own fallback: starts also before a start of scan, checked by the
    // segment that follows the first one.
    CollectingSearch fallback;
    fallback.starts = StartMarkers{0xFFDB, 0xFFC4, 0xFFDA};
    fallback.extraTest = [&file](quint64 p) {
        const quint16 next = file.Pair(p + 4 + file.Pair(p + 4));
        return next == 0xFFDB || next == 0xFFC4;
    };
    fallback.stepAfterFailedTest = 5;
    fallback.recordStartOnlyBefore8 = true;
    fallback.endTestsStop = true;
    FinishTwoPreviews(file, first, second, fallback, false);
}

void ExtractCr2(jpg_repair &, RawPreviewFile &file)
{
    Candidate first;
    Candidate second;
    const quint64 size = file.Size();
    if (!file.BytesAre(0, "II\x2A\0", 4) || !file.BytesAre(8, "CR\x02\0", 4)) {
        DoubleSearch(file, kCr2Starts, first, second);
    } else {
        // IFD0 at 16 whatever the header says; IFD1 follows its entries.
        const quint64 entries = file.U16(16);
        const quint32 ifd1 = 22 + 12 * entries >= size ? 0 : file.U32(18 + 12 * entries);
        const quint16 thumbnailEntries = quint64(ifd1) + 4 >= size ? 0 : file.U16(ifd1);
        if (thumbnailEntries == 0) {
            DoubleSearch(file, kCr2Starts, first, second);
        } else {
            file.WalkIfd(
                ifd1,
                [&](quint64 e) {
                    if (!file.TagIs(e, 0x0201))
                        return WalkStep::Next;
                    second.offset = e + 20 < size ? file.U32(e + 8) : 0;
                    if (file.NextIsLength(e)) {
                        second.length = file.U32(e + 20);
                        return WalkStep::End;
                    }
                    return WalkStep::SkipNext;
                },
                kLargestCr2Thumbnail);
            // StripOffsets and StripByteCounts, found as their stored bytes
            // anywhere in the file.
            const quint64 p = file.Find(0, size, 0x11, true, [&file](quint64 at) { return file.Byte(at + 1) == 0x01; });
            if (p != kNowhere) {
                first.offset = p + 20 >= size ? 0 : file.U32(p + 8);
                const quint64 q =
                    file.Find(p + 12, size, 0x17, false, [&file](quint64 at) { return file.Byte(at + 1) == 0x01; });
                if (q != kNowhere)
                    first.length = file.U32(q + 8);
            }
        }
    }
    FinishTwoPreviews(file, first, second, CollectingSearch(), false);
}

void ExtractOrf(jpg_repair &, RawPreviewFile &file)
{
    Candidate first;
    Candidate second;
    if (!file.BytesAre(0, "IIRO", 4)) {
        DoubleSearch(file, kDqtStarts, first, second);
    } else {
        const quint64 entries = file.U16(8);
        second = file.PairWalkIfd(file.U32(10 + 12 * entries), UnpairedOffset::EndsWalk,
                                  [&file](quint64 e) { return file.TagIs(e, 0x0201); });
        if (quint32(second.offset + second.length) != 0)
            first = FollowOnOf(file, second);
        else
            DoubleSearch(file, kDqtStarts, first, second);
    }
    FinishTwoPreviews(file, first, second, CollectingSearch(), false);
}

void ExtractRw2(jpg_repair &, RawPreviewFile &file)
{
    Candidate first;
    Candidate second;
    TiffHeader kind = TiffHeader::None;
    quint64 endedAt = 0;
    const quint64 found = file.FindTiffHeader(&kind, &endedAt);
    file.SetByteOrder(kind);
    // Without an embedded header the base is 0, but the first directory's
    // count is read 8 bytes after where the search ended.
    const quint64 base = found == kNowhere ? 0 : found;
    const quint64 entries = file.U16(endedAt + 8);
    const quint64 directory = base + file.U32(base + 10 + 12 * entries);
    const quint16 count = file.U16(directory);
    if (count >= 1 && count <= kLargestDirectory) {
        bool named = false;
        second = file.PairWalkIfd(directory, UnpairedOffset::EndsWalk,
                                  [&file](quint64 e) { return file.TagEither(e, 0x0201); }, quint32(base), &named);
        if (named)
            first = FollowOnOf(file, second);
    } else {
        // Scan mode: at each FF D8 FF E1 the next FF D8 FF DB stream is
        // candidate 2 and the JPEG after it candidate 1.
        quint64 from = directory + 2;
        for (;;) {
            const quint64 q = file.Find(from, file.Size(), 0xFF, false, [&file](quint64 at) {
                return file.Quad(at) == 0xFFD8FFE1;
            });
            if (q == kNowhere)
                break;
            const quint64 p = file.Find(q, file.Size(), 0xFF, false, [&file](quint64 at) {
                return file.Quad(at) == 0xFFD8FFDB;
            });
            if (p == kNowhere)
                break;
            second.offset = quint32(p);
            const quint64 e = file.FindEnd(p + 4, false);
            if (e == kNowhere)
                break;
            second.length = quint32(e + 2 - p);
            quint64 last = e;
            const Candidate next = FollowOnOf(file, second);
            if (next.offset != 0) {
                first.offset = next.offset;
                if (next.length != 0) {
                    first.length = next.length;
                    last = quint64(next.offset) + next.length - 2;
                }
            }
            from = last + 1;
        }
    }
    FinishTwoPreviews(file, first, second, CollectingSearch(), false);
}

} // namespace raw_previews

void jpg_repair::ExtractNefPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractNef);
}

void jpg_repair::ExtractNrwPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractNrw);
}

void jpg_repair::ExtractCr2Preview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractCr2);
}

void jpg_repair::ExtractOrfPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractOrf);
}

void jpg_repair::ExtractRw2Preview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractRw2);
}
