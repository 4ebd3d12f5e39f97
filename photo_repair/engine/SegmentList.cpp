// The segment-list builder: one record per accepted marker segment, with the
// pictures embedded in application segments (Exif thumbnails, previews) and,
// for files holding more than one picture, behind a start of image.
#include "photo_repair/engine/JpegMarkers.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairFileReader.h"

#include <cstring>

using namespace jpeg;

namespace {

// Which markers may follow the FF D8 of an embedded picture.
enum class StartTest
{
    // Inside an application segment: header markers with plausible lengths.
    Application,
    // Behind a start of image of the file: the header markers, any length.
    StartOfImage,
};

bool PassesStartTest(StartTest test, quint16 marker, quint16 length)
{
    if (test == StartTest::Application) {
        switch (marker) {
        case kDQT: return length <= 197;
        case kDHT: return length <= 418;
        case kAPP0: return length <= 16;
        case kSOF0: return length <= 17;
        case kSOS: return length <= 12;
        case kAPP13: return length <= 12;
        case kAPP14:
        case kAPP2:
        case kAPP1: return true;
        default: return false;
        }
    }
    return IsImageOpening(marker);
}

// Counts stop at the top of their 16-bit range instead of wrapping.
void CountMark(quint16 &marks)
{
    if (marks != 0xFFFF)
        ++marks;
}

struct ImageScan
{
    StartTest test = StartTest::Application;
    bool startOfImageRecord = false; // an SOI record: a start sets imageFound
    bool firstImageOnly = false;     // end when the first picture closes
    bool jumpApplicationSegments = false;
};

// Walks the positions first..last (inclusive) for the start and end markers
// of embedded pictures; only an FF can begin a marker, so the walk goes from
// FF to FF. Extents past the record's table are counted, not kept.
void ScanImages(MarkerSegment &segment, quint16 &marks, qint64 first, qint64 last, const ImageScan &scan)
{
    RepairFileReader &reader = CurrentFileReader();
    int index = 0;
    bool open = false;
    qint64 openStart = 0;
    qint64 p = first;
    while (p <= last && !RepairState::AbortRequested) {
        p = reader.Find(p, last + 1, 0xFF);
        if (p > last)
            break;
        const quint16 pair = reader.Pair(p);
        if (pair == kSOI && !open) {
            if (PassesStartTest(scan.test, reader.Pair(p + 2), reader.Pair(p + 4))) {
                if (index < kMaxEmbeddedImages)
                    segment.imageStart[size_t(index)] = qint32(p);
                openStart = p;
                CountMark(marks);
                open = true;
                if (scan.startOfImageRecord)
                    segment.imageFound = 1;
            }
            p += 2;
        } else if (pair == kEOI && open) {
            const qint64 length = p - openStart + 2;
            if (index < kMaxEmbeddedImages)
                segment.imageLength[size_t(index)] = qint32(length);
            if (length > 0)
                RepairState::ThumbnailFound = 1;
            ++index;
            CountMark(marks);
            open = false;
            if (scan.firstImageOnly)
                break;
            p += 1;
        } else if (scan.jumpApplicationSegments && (pair == kAPP1 || pair == kAPP2 || pair == kAPP13)) {
            p += 2 + reader.Pair(p + 2);
        } else {
            p += 1;
        }
    }
}

void CaptureDqtPrefix(std::array<quint8, 25> &prefix, const quint8 *segment, int at)
{
    std::memcpy(prefix.data(), segment + at, prefix.size());
}

} // namespace

void jpg_repair::AppendSegment(MarkerSegment *&list, MarkerSegment *&tail, const quint8 *head, qint64 offset)
{
    if (list && (RepairState::RepairLoopActive != 1 || !tail || tail->next))
        return;
    AppendRecord(list, tail, head, offset, false);
}

void jpg_repair::AppendSecondSegment(MarkerSegment *&list, MarkerSegment *&tail, const quint8 *head,
                                     qint64 position)
{
    if (RepairState::SubImageScanActive == 1)
        RepairState::CurrentFileSize = RepairState::ScannedFileSize;
    if (list && (!tail || tail->next))
        return;
    AppendRecord(list, tail, head, position, true);
}

void jpg_repair::AppendRecord(MarkerSegment *&list, MarkerSegment *&tail, const quint8 *head, qint64 offset,
                              bool second)
{
    auto *segment = new MarkerSegment;
    segment->marker = quint16(head[0] << 8 | head[1]);
    segment->offset = offset + 2;
    std::memcpy(segment->head.data(), head, segment->head.size());

    const qint64 size = RepairState::CurrentFileSize;
    const quint16 field = quint16(head[2] << 8 | head[3]);
    // A length that reaches past the end of the file is not believed.
    const quint16 length = field < size - offset ? field : 0;
    const quint16 marker = segment->marker;
    const bool plain = ((marker == kSOI || marker == kEOI) && !SecondImageFound && !RepairState::SeveralImages)
                       || (marker == kEOI && list);

    if (plain) {
        // start or end of the file's own picture: length 0
    } else if (marker == kAPP1 || marker == kAPP2) {
        segment->length = length;
        ScanImages(*segment, marker == kAPP1 ? segment->app1Marks : segment->app2Marks, offset, offset + field,
                   {StartTest::Application, false, false, false});
    } else if (marker == kAPP13) {
        segment->length = length;
        ScanImages(*segment, segment->app13Marks, offset, offset + 2 + field,
                   {StartTest::Application, false, false, false});
    } else if (marker == kSOI && SecondImageFound == 1 && RepairState::SeveralImages != 1) {
        // a second picture behind the first: every picture to the end of the file
        segment->length = length;
        ScanImages(*segment, segment->soiMarks, offset, size, {StartTest::StartOfImage, true, false, false});
    } else if (marker == kSOI && RepairState::SeveralImages == 1) {
        // one picture of a series: its own extent, its thumbnails jumped over
        // (the second list stops at the first end it meets)
        segment->length = length;
        ScanImages(*segment, segment->soiMarks, offset, size, {StartTest::StartOfImage, true, true, !second});
    } else {
        segment->length = length;
        if (marker == kSOF0 || marker == kSOF1 || marker == kSOF2) {
            // length, precision, height, width, component count, then three
            // component specifications: byte 16 is the third one's table
            quint8 frame[17];
            CurrentFileReader().Read(offset + 2, frame, sizeof frame);
            RepairState::Component3TableId = frame[16];
        } else if (marker == kDQT && (length == 132 || length == 197 || length == 67)) {
            // Tables of 64 values each behind their identifier byte; the
            // first 25 values (zig-zag order) are taken by position.
            quint8 tables[160];
            CurrentFileReader().Read(offset, tables, sizeof tables);
            if (length == 67) {
                const qint32 count = ++RepairState::DqtTableCount;
                if (count == 1)
                    CaptureDqtPrefix(RepairState::DqtPrefix0, tables, 5);
                else if (count == 2)
                    CaptureDqtPrefix(RepairState::DqtPrefix1, tables, 5);
                else if (count == 3)
                    CaptureDqtPrefix(RepairState::DqtPrefix2, tables, 5);
            } else {
                CaptureDqtPrefix(RepairState::DqtPrefix0, tables, 5);
                CaptureDqtPrefix(RepairState::DqtPrefix1, tables, 70);
                if (length == 197)
                    CaptureDqtPrefix(RepairState::DqtPrefix2, tables, 135);
            }
        } else if (marker == kDHT && DhtLengthFits) {
            ++RepairState::DhtSegmentCount;
        }
    }

    LinkAtTail(list, tail, segment);
}

void jpg_repair::AppendStrayMarker(StrayMarker *&list, StrayMarker *&tail, quint64 value)
{
    if (list && (!tail || tail->next))
        return;
    auto *stray = new StrayMarker;
    stray->distance = value;
    LinkAtTail(list, tail, stray);
}
