// Samsung SRW and Panasonic-style RAW files: the TIFF structure only says
// where to start looking; the previews are then found by their markers, as
// two streams: A, found first, and B, the next FF D8 FF DB after A's end.
// B is written as "_1", A as "_2".
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/raw_previews/RawExtractors.h"

namespace raw_previews {

namespace {

// Where each search of a format tests the stop request.
struct StreamSearchStops
{
    bool aStart;    // A's start in the stream pair search
    bool aEnd;      // A's end in the stream pair search
    bool passes;    // the pass starts
    bool passAEnd;  // A's end within a pass
};

struct StreamPattern
{
    quint32 bytes; // four bytes as they stand; FF D8 alone is matched by two
    int length;    // 2 or 4
};

constexpr StreamPattern kJpegStart{0xFFD80000, 2};
constexpr StreamPattern kDqtStart{0xFFD8FFDB, 4};
constexpr StreamPattern kApp1Start{0xFFD8FFE1, 4};

quint64 FindPattern(RawPreviewFile &file, quint64 from, const StreamPattern &pattern, bool testStop)
{
    return file.Find(from, file.Size(), 0xFF, testStop, [&](quint64 p) {
        return pattern.length == 2 ? file.Pair(p) == quint16(pattern.bytes >> 16) : file.Quad(p) == pattern.bytes;
    });
}

class StreamPair
{
public:
    StreamPair(RawPreviewFile &file, const StreamSearchStops &stops) : m_file(file), m_stops(stops) {}

    Candidate a;
    Candidate b;

    // The stream pair search from P: A starts with `start`, its end is
    // searched from A + endDistance; B follows A's end.
    void SearchFrom(quint64 from, const StreamPattern &start, quint32 endDistance)
    {
        const quint64 p = FindPattern(m_file, from, start, m_stops.aStart);
        if (p == kNowhere)
            return;
        a.offset = quint32(p);
        const quint64 q = m_file.FindEnd(p + endDistance, m_stops.aEnd);
        a.length = q == kNowhere ? 0 : quint32(q + 2 - p);
        const quint32 end = a.offset + a.length;
        if (end != 0 && end < m_file.Size())
            SearchB(end);
    }

    // Passes from `from`: at each position holding `passStart` the pass
    // looks for A from that position + aFrom, then for B after A's end; the
    // streams of the last pass stay.
    void Passes(quint64 from, const StreamPattern &passStart, quint32 aFrom, const StreamPattern &start,
                quint32 endDistance)
    {
        quint64 t = from;
        for (;;) {
            t = FindPattern(m_file, t, passStart, m_stops.passes);
            if (t == kNowhere)
                return;
            const quint64 p = FindPattern(m_file, t + aFrom, start, false);
            if (p == kNowhere)
                return;
            a.offset = quint32(p);
            const quint64 q = m_file.FindEnd(p + endDistance, m_stops.passAEnd);
            if (q == kNowhere)
                return;
            a.length = quint32(q + 2 - p);
            t = q + 1;
            const quint64 end = q + 2;
            if (end < m_file.Size()) {
                const BResult found = SearchB(end);
                if (found == BResult::StartWithoutEnd)
                    return;
                if (found == BResult::Complete)
                    t = quint64(b.offset) + b.length - 1;
            }
        }
    }

private:
    enum class BResult
    {
        None,
        StartWithoutEnd,
        Complete,
    };

    BResult SearchB(quint64 from)
    {
        const quint64 r = FindPattern(m_file, from, kDqtStart, true);
        if (r == kNowhere)
            return BResult::None;
        b.offset = quint32(r);
        const quint64 s = m_file.FindEnd(r + 4, true);
        b.length = s == kNowhere ? 0 : quint32(s + 2 - r);
        return s == kNowhere ? BResult::StartWithoutEnd : BResult::Complete;
    }

    RawPreviewFile &m_file;
    StreamSearchStops m_stops;
};

// The SOI tests, the collecting search when both streams are empty, and
// the writes: B as "_1", A as "_2".
void FinishStreams(RawPreviewFile &file, StreamPair &streams)
{
    file.SoiTest(streams.b);
    file.SoiTest(streams.a);
    if (streams.a.IsEmpty() && streams.b.IsEmpty())
        RawPreviewFile::CandidatesOf(file.Collect(CollectingSearch()), streams.b, streams.a);
    file.WritePreview(streams.b, 1);
    file.WritePreview(streams.a, 2);
}

} // namespace

void ExtractSrw(jpg_repair &, RawPreviewFile &file)
{
    StreamPair streams(file, {true, true, true, true});
    if (file.BytesAre(0, "MM\0\x2A", 4)) {
        file.bigEndian = true;
        const quint16 entries = file.U16(8);
        const quint32 ifd1 = file.U32(8 + 2 + 12 * quint64(entries));
        if (ifd1 != 0) {
            const quint16 count = file.U16(ifd1);
            // IFD1's entries are not read: the streams follow it.
            if (count >= 1 && count <= kLargestDirectory)
                streams.SearchFrom(quint64(ifd1) + 2, kJpegStart, 2);
            else
                streams.Passes(quint64(ifd1) + 2, kDqtStart, 4, kJpegStart, 2);
        }
    } else {
        streams.Passes(0, kDqtStart, 4, kJpegStart, 2);
    }
    FinishStreams(file, streams);
}

void ExtractRaw(jpg_repair &, RawPreviewFile &file)
{
    StreamPair streams(file, {false, false, false, false});
    if (file.BytesAre(0, "IIU\0", 4)) {
        bool found = false;
        quint32 value = 0;
        file.WalkIfd(8, [&](quint64 e) {
            if (!file.TagIs(e, 0x002E))
                return WalkStep::Next;
            found = true;
            value = file.U32(e + 8);
            return WalkStep::End;
        });
        // The stream must start with an Exif segment; its thumbnail is A.
        if (found && value != 0 && file.Quad(value) == kApp1Start.bytes)
            streams.SearchFrom(value, kDqtStart, 4);
    } else {
        streams.Passes(0, kApp1Start, 0, kDqtStart, 4);
    }
    FinishStreams(file, streams);
}

} // namespace raw_previews

void jpg_repair::ExtractSrwPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractSrw);
}

void jpg_repair::ExtractRawPreview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractRaw);
}
