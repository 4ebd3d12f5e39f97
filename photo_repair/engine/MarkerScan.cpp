// The marker scans of a damaged JPEG. A damaged file cannot be parsed as a
// decoder parses it (lengths may be wrong, bytes missing or inserted, several
// pictures one after another), so the scans walk it position by position,
// recognise marker codes and hand every segment they accept to the
// segment-list builder. Only an FF can begin a marker: the walks move from
// FF to FF, which takes the same steps as looking at every byte.
#include "photo_repair/engine/JpegMarkers.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairFileReader.h"

#include <array>

using namespace jpeg;

namespace {

// The 44 marker codes the scans know (second byte), FF D8 having its own
// rule: C0-CB, CD-CF, D0-D7, D9-DB, DD, E0-EF, FE.
constexpr std::array<bool, 256> KnownMarkers()
{
    std::array<bool, 256> known{};
    for (int b = 0xC0; b <= 0xCB; ++b)
        known[size_t(b)] = true;
    for (int b = 0xCD; b <= 0xCF; ++b)
        known[size_t(b)] = true;
    for (int b = 0xD0; b <= 0xD7; ++b)
        known[size_t(b)] = true;
    for (int b = 0xD9; b <= 0xDB; ++b)
        known[size_t(b)] = true;
    known[0xDD] = true;
    for (int b = 0xE0; b <= 0xEF; ++b)
        known[size_t(b)] = true;
    known[0xFE] = true;
    return known;
}
constexpr std::array<bool, 256> kKnown = KnownMarkers();

bool IsKnownMarker(quint16 pair)
{
    return (pair >> 8) == 0xFF && kKnown[pair & 0xFF];
}

bool StopRequested()
{
    return RepairState::AbortRequested.load(std::memory_order_relaxed) != 0;
}

// The next FF at or after from and before end; end when there is none. The
// stop request is looked at between slices of the search, so that a long
// run of other bytes ends soon after it.
qint64 NextFF(RepairFileReader &reader, qint64 from, qint64 end)
{
    constexpr qint64 kSlice = 1 << 20;
    qint64 p = from;
    while (p < end) {
        const qint64 to = qMin(end, p + kSlice);
        const qint64 hit = reader.Find(p, to, 0xFF);
        if (hit < to)
            return hit;
        p = to;
        if (StopRequested())
            return end;
    }
    return end;
}

enum class ScanKind
{
    Full,           // the first scan of the input file
    Rescan,         // the plain writer's scan of its temporary file
    RescanToSecond, // the several-images writer's scan, into the second list
};

class MarkerWalk
{
public:
    MarkerWalk(jpg_repair &engine, ScanKind kind)
        : engine_(engine), kind_(kind), reader_(CurrentFileReader()), size_(RepairState::CurrentFileSize)
    {
    }

    void SegmentWalk(qint64 start);
    void SeveralImagesWalk(qint64 start);
    // Start and end markers of complete pictures (the full scan's count).
    int CountImages(qint64 start);

private:
    std::array<quint8, kSegmentHeadBytes> Head(qint64 p)
    {
        std::array<quint8, kSegmentHeadBytes> head{};
        reader_.Read(p, head.data(), head.size());
        return head;
    }
    static int LengthOf(const std::array<quint8, kSegmentHeadBytes> &head) { return head[2] << 8 | head[3]; }

    void Record(qint64 p, const std::array<quint8, kSegmentHeadBytes> &head)
    {
        if (kind_ == ScanKind::RescanToSecond)
            engine_.AppendSecondSegment(RepairState::SecondSegmentList, RepairState::SecondSegmentListTail,
                                        head.data(), p);
        else
            engine_.AppendSegment(RepairState::SegmentList, RepairState::SegmentListTail, head.data(), p);
    }
    void Record(qint64 p) { Record(p, Head(p)); }

    // Past an embedded picture: behind the first end of image that is not
    // in the file's last two bytes; p + 2 when there is none.
    qint64 SkipEmbeddedImage(qint64 p);
    void EntropyWalk(qint64 p);

    jpg_repair &engine_;
    ScanKind kind_;
    RepairFileReader &reader_;
    qint64 size_;
};

int MarkerWalk::CountImages(qint64 start)
{
    int count = 0;
    bool inside = false;
    qint64 p = start;
    while (p < size_ && !StopRequested()) {
        p = NextFF(reader_, p, size_);
        if (p >= size_)
            break;
        const quint16 pair = reader_.Pair(p);
        if (pair == kSOI && !inside && IsImageOpening(reader_.Pair(p + 2))) {
            ++count;
            inside = true;
            p += 2;
        } else if (pair == kEOI && inside) {
            ++count;
            inside = false;
            p += 2;
        }
        p += 1;
    }
    return count;
}

void MarkerWalk::SeveralImagesWalk(qint64 start)
{
    qint64 p = start;
    while (p < size_ && !StopRequested()) {
        p = NextFF(reader_, p, size_);
        if (p >= size_)
            break;
        if (reader_.Pair(p) == kSOI && IsImageOpening(reader_.Pair(p + 2))) {
            Record(p);
            p += 2;
        }
        p += 1;
    }
}

qint64 MarkerWalk::SkipEmbeddedImage(qint64 p)
{
    // An end of image counts only while q + 2 < size.
    const qint64 last = size_ - 2;
    qint64 q = p + 2;
    while (q < last && !StopRequested()) {
        q = NextFF(reader_, q, last);
        if (q >= last)
            break;
        if (reader_.Pair(q) == kEOI)
            return q + 2;
        ++q;
    }
    return p + 2;
}

void MarkerWalk::SegmentWalk(qint64 start)
{
    const bool full = kind_ == ScanKind::Full;
    int soiCount = 0;
    bool dqtSeen = false;
    bool sof0Seen = false;
    bool sof1Seen = false;
    bool sof2Seen = false;
    bool dhtFits = false; // sticky: some DHT of the scan fitted

    qint64 p = start;
    while (p < size_ && !StopRequested()) {
        if (reader_.Byte(p) != 0xFF) {
            p = NextFF(reader_, p + 1, size_);
            continue;
        }
        const quint16 pair = reader_.Pair(p);
        if (pair != kSOI && !IsKnownMarker(pair)) {
            ++p;
            continue;
        }
        if (pair == kSOI) {
            ++soiCount;
            if (soiCount == 1 && p == 0) {
                Record(p);
                p = 2;
            } else if ((soiCount == 2 && p != 0) || (!full && soiCount == 1)) {
                // A second picture behind the first: only the last two bytes
                // of the file are looked at after it. The rescans take a
                // first start of image away from 0 as such a second one.
                soiCount = 2;
                engine_.SecondImageFound = 1;
                Record(p);
                p = size_ - 2;
            } else if (p == 0) {
                p = 2;
            } else if (p + 2 >= size_) {
                return;
            } else {
                p = SkipEmbeddedImage(p);
            }
            continue;
        }

        bool recordStep = false;
        switch (pair) {
        case kDQT:
            engine_.DqtFound = 1;
            dqtSeen = true;
            recordStep = true;
            break;
        case kDHT: {
            const bool fits = LengthOf(Head(p)) <= 418;
            engine_.DhtLengthFits = fits ? 1 : 0;
            dhtFits = dhtFits || fits;
            recordStep = true;
            break;
        }
        case kSOF0:
            sof0Seen = true;
            recordStep = true;
            break;
        case kSOF1:
            sof1Seen = true;
            recordStep = true;
            break;
        case kSOF2:
            sof2Seen = true;
            recordStep = true;
            break;
        default:
            break;
        }
        if (recordStep) {
            const auto head = Head(p);
            const bool frameSeen = sof0Seen || sof1Seen || sof2Seen;
            if ((full && frameSeen) || engine_.DhtLengthFits || engine_.DqtFound) {
                Record(p, head);
                p += LengthOf(head) + 2;
            } else {
                p += 2;
            }
            if (p >= size_)
                return;
            continue;
        }
        if (pair == kSOS) {
            if (dqtSeen && (sof0Seen || sof1Seen || sof2Seen) && dhtFits) {
                const auto head = Head(p);
                Record(p, head);
                RepairState::ScanDataStart = p;
                EntropyWalk(p + 2 + LengthOf(head));
                return;
            }
            p += 2;
            continue;
        }
        if (pair == kEOI) {
            if (!full || p + 2 >= size_) {
                Record(p);
                return;
            }
            p += 2;
            continue;
        }
        // Any other known marker: a segment of the header (or, before any
        // start of image, no JPEG at all).
        if (soiCount == 0)
            return;
        const auto head = Head(p);
        Record(p, head);
        p += 2 + LengthOf(head);
    }
}

void MarkerWalk::EntropyWalk(qint64 p)
{
    while (p < size_ && !StopRequested()) {
        p = NextFF(reader_, p, size_);
        if (p >= size_)
            return;
        const quint16 pair = reader_.Pair(p);
        if (pair == kEOI && p + 2 == size_) {
            Record(p);
            return;
        }
        // FF 00 is a stuffed FF, D0-D7 restart markers; an FF D8 is stray.
        if (pair != 0xFF00 && pair != kEOI && !IsKnownMarker(pair))
            engine_.AppendStrayMarker(RepairState::StrayMarkerList, RepairState::StrayMarkerListTail,
                                      quint64(p - RepairState::ScanDataStart));
        ++p;
    }
}

} // namespace

void jpg_repair::ScanMarkers(const QString &path, QIODevice *file, qint64 start)
{
    Q_UNUSED(path);
    const qint64 size = RepairState::CurrentFileSize;
    RepairState::ScannedFileSize = size;
    DhtLengthFits = 0;
    DqtFound = 0;
    SecondImageFound = 0;
    RepairState::SeveralImages = 0;
    if (!file || file != RepairState::CurrentFile.get())
        return; // the builder reads CurrentFile: another file cannot be scanned

    MarkerWalk walk(*this, ScanKind::Full);
    RepairFileReader &reader = CurrentFileReader();
    bool noSoi = false;
    if (start < size && !StopRequested()) {
        noSoi = reader.Pair(start) != kSOI;
        if (noSoi || reader.Pair(size - 2) != kEOI)
            RepairState::SeveralImages = 1; // for the moment
    }
    const int count = noSoi ? 0 : walk.CountImages(start);
    RepairState::SeveralImages = count >= 6 || (RepairState::SeveralImages == 1 && (count == 4 || count == 5));
    if (noSoi)
        return;
    if (RepairState::SeveralImages)
        walk.SeveralImagesWalk(start);
    else
        walk.SegmentWalk(start);
}

void jpg_repair::RescanMarkers(const QString &path, QIODevice *file, qint64 start)
{
    Q_UNUSED(path);
    DhtLengthFits = 0;
    DqtFound = 0;
    SecondImageFound = 0;
    if (!file || file != RepairState::CurrentFile.get())
        return;
    MarkerWalk(*this, ScanKind::Rescan).SegmentWalk(start);
}

void jpg_repair::RescanMarkersToSecondList(const QString &path, QIODevice *file, qint64 start)
{
    Q_UNUSED(path);
    DhtLengthFits = 0;
    DqtFound = 0;
    SecondImageFound = 0;
    RepairState::DhtSegmentCount = 0;
    RepairState::DqtTableCount = 0;
    if (!file || file != RepairState::CurrentFile.get())
        return;
    MarkerWalk(*this, ScanKind::RescanToSecond).SegmentWalk(start);
}
