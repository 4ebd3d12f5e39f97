// DNG: one of four roads by the first 8 bytes. Big-endian files follow the
// DNG private data to an embedded TIFF header (a maker note) and its preview
// directory; files whose first directory lies at 18 follow a private-data or
// strip entry; little-endian files and all others take the first suitable
// JPEG of the file. The header kind stands in RepairState while its road
// runs.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/raw_previews/RawExtractors.h"

namespace raw_previews {

namespace {

// Sets a header-kind flag for as long as its road runs.
class HeaderKindFlag
{
public:
    explicit HeaderKindFlag(quint8 &flag) : m_flag(flag) { m_flag = 1; }
    ~HeaderKindFlag() { m_flag = 0; }
    HeaderKindFlag(const HeaderKindFlag &) = delete;
    HeaderKindFlag &operator=(const HeaderKindFlag &) = delete;

private:
    quint8 &m_flag;
};

void LittleEndianRoad(RawPreviewFile &file)
{
    // Only the first FF D8 FF EE stream, and nothing when it has no end.
    const quint64 p = file.Find(0, file.Size(), 0xFF, true, [&file](quint64 at) { return file.Quad(at) == 0xFFD8FFEE; });
    if (p != kNowhere) {
        const quint64 q = file.FindEnd(p + 4, true);
        if (q != kNowhere)
            file.WritePreview({quint32(p), quint32(q + 2 - p)}, 1);
        return;
    }
    const Candidate found = file.FirstPair({0xFFDB, 0xFFEE, 0xFFC4}, false);
    if (found.length != 0 && quint64(found.offset) + found.length + 4 < file.Size())
        file.WritePreview(found, 1);
}

void BigEndianRoad(RawPreviewFile &file)
{
    Candidate first;
    Candidate second;
    const quint32 privateData = file.FindTagValue(8, [&file](quint64 e) { return file.TagEither(e, 0xC634); });
    // A TIFF header within the first 50 bytes of the private data; its kind
    // sets the byte order of all read inside it.
    quint64 header = kNowhere;
    for (quint64 at = privateData; at < quint64(privateData) + 50 && !RawPreviewFile::StopRequested(); ++at) {
        if (file.HeaderAt(at) != TiffHeader::None) {
            header = at;
            break;
        }
    }
    if (header != kNowhere) {
        file.SetByteOrder(file.HeaderAt(header));
        if (NikonPreviewCandidate(file, header, second, UnpairedOffset::EndsWalk))
            first = file.FollowOn(quint32(second.offset + second.length), {0xFFEE});
    }
    CollectingSearch fallback;
    fallback.starts = StartMarkers{0xFFE0, 0xFFDB, 0xFFC4, 0xFFEE};
    FinishTwoPreviews(file, first, second, fallback, false);
}

// The JPEG at `at` and its length: its end search from at + 4 when FF E0
// follows the start (nothing when at + 4 is past the end), else from at.
// False when it has no end.
bool StreamAt(RawPreviewFile &file, quint64 at, bool skipApp0Only, Candidate &stream)
{
    quint64 from = at;
    if (!skipApp0Only || file.Pair(at + 2) == 0xFFE0) {
        from = at + 4;
        if (from >= file.Size())
            return false;
    }
    const quint64 q = file.FindEnd(from, false);
    if (q == kNowhere)
        return false;
    stream.length = quint32(q + 2 - at);
    return true;
}

void IfdAt18Road(RawPreviewFile &file)
{
    Candidate first;
    Candidate second;
    const quint64 size = file.Size();
    bool matched = false;
    quint32 value = 0;
    file.WalkEntries(18, 20, [&](quint64 e) {
        if (!file.TagEither(e, 0xC634) && file.Pair(e) != 0x0111)
            return WalkStep::Next;
        matched = true;
        value = file.U32(e + 8);
        return WalkStep::End;
    });
    // The JPEG after candidate 1, when one starts right at its end.
    auto secondJpeg = [&](quint64 end) {
        if (end < size && file.Pair(end) == 0xFFD8) {
            second.offset = quint32(end);
            StreamAt(file, end, true, second);
        }
    };
    // The first FF D8 FF E0 / FF D8 FF DB stream of the file: search A
    // (with the JPEG after it) or search B (without).
    auto search = [&](bool withSecond) {
        const quint64 p = file.Find(0, size, 0xFF, true, [&file](quint64 at) {
            const quint32 quad = file.Quad(at);
            return quad == 0xFFD8FFE0 || quad == 0xFFD8FFDB;
        });
        if (p == kNowhere)
            return;
        first = {quint32(p), 0};
        if (StreamAt(file, p, false, first) && withSecond)
            secondJpeg(quint64(first.offset) + first.length);
    };
    if (!matched || value == 0) {
        search(true);
    } else if (value >= size || file.Pair(value) != 0xFFD8) {
        search(false);
    } else {
        first.offset = value;
        if (RawPreviewFile::StopRequested() || !StreamAt(file, value, true, first))
            search(false);
        else
            secondJpeg(quint64(first.offset) + first.length);
    }
    CollectingSearch fallback;
    fallback.starts = StartMarkers{0xFFE0, 0xFFDB, 0xFFC4};
    FinishTwoPreviews(file, first, second, fallback, true);
}

void OtherRoad(RawPreviewFile &file)
{
    const quint64 p = file.Find(0, file.Size(), 0xFF, true, [&file](quint64 at) {
        const quint32 quad = file.Quad(at);
        return quad == 0xFFD8FFE0 || quad == 0xFFD8FFDB || quad == 0xFFD8FFEE;
    });
    if (p == kNowhere || p + 4 >= file.Size())
        return;
    const quint64 q = file.FindEnd(p + 4, false);
    if (q != kNowhere)
        file.WritePreview({quint32(p), quint32(q + 2 - p)}, 1);
}

} // namespace

void ExtractDng(jpg_repair &, RawPreviewFile &file)
{
    const TiffHeader header = file.HeaderAt(0);
    if (header == TiffHeader::Little) {
        const HeaderKindFlag kind(RepairState::DngLittleEndianHeader);
        LittleEndianRoad(file);
    } else if (header == TiffHeader::Big) {
        const HeaderKindFlag kind(RepairState::DngBigEndianHeader);
        file.bigEndian = true;
        BigEndianRoad(file);
    } else if (file.BytesAre(0, "MM\0\x2A\0\0\0\x12", 8) || file.Pair(0) == 0xFFD8) {
        const HeaderKindFlag kind(RepairState::DngIfdAt18Header);
        file.bigEndian = true;
        IfdAt18Road(file);
    } else {
        OtherRoad(file);
    }
}

} // namespace raw_previews

void jpg_repair::ExtractDngPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractDng);
}
