// The bytes of a repaired JPEG: start of image, the header segments a
// decoder needs (quantisation tables completed from the catalogues, Huffman
// tables replaced by standard ones where the head matches), the frame,
// restart interval and scan headers as found, the entropy-coded data copied
// unchanged but for the stray FF bytes the scan found, and end of image.
// Application segments, comments and any other marker are left behind.
#include "photo_repair/engine/HuffmanCatalogue.h"
#include "photo_repair/engine/JpegMarkers.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/quantization/Quantization.h"

#include <QFile>

#include <cstring>
#include <vector>

using namespace jpeg;

namespace {

constexpr qint64 kPiece = 1024;

bool IsKeptMarker(quint16 marker)
{
    switch (marker) {
    case kDQT:
    case kSOF0:
    case kSOF1:
    case kSOF2:
    case kDHT:
    case kSOS:
    case kDRI:
        return true;
    default:
        return false;
    }
}

void WriteAt(QIODevice &out, qint64 position, const void *bytes, qint64 length)
{
    if (out.seek(position))
        out.write(static_cast<const char *>(bytes), length);
}

// Copies length bytes of the source from its position to out's end: the
// remainder of the length modulo 1024 first, then whole pieces. What the
// source lacks is not invented: the copy stops there.
void CopyChunk(QIODevice &source, QIODevice &out, qint64 length)
{
    char piece[kPiece];
    qint64 size = length % kPiece ? length % kPiece : kPiece;
    qint64 copied = 0;
    while (copied < length) {
        const qint64 got = source.read(piece, size);
        if (got <= 0 || out.write(piece, got) != got)
            return;
        copied += got;
        if (got < size)
            return;
        size = kPiece;
    }
}

// A whole segment as it stands in the source (marker included), zero past
// the source's end.
std::vector<quint8> ReadSegment(QIODevice &source, qint64 markerPosition, qint64 bytes)
{
    std::vector<quint8> segment(size_t(qMax<qint64>(bytes, 0)));
    if (!segment.empty())
        ReadAt(source, markerPosition, segment.data(), quint32(segment.size()));
    return segment;
}

int SumOfCounts(const std::vector<quint8> &segment, qint64 at)
{
    int sum = 0;
    for (qint64 i = at; i < at + 16; ++i)
        sum += i < qint64(segment.size()) ? segment[size_t(i)] : 0;
    return sum;
}

// A single DHT segment holding every table: where tables 2 to 4 stand in it
// and their class bytes and counts (zero where the counts point past the
// segment's end).
void LocateTablesOfSingleDht(const std::vector<quint8> &segment)
{
    std::array<quint8, 17> *heads[] = {&RepairState::DhtTable2Head, &RepairState::DhtTable3Head,
                                       &RepairState::DhtTable4Head};
    qint32 *offsets[] = {&RepairState::DhtTable2Offset, &RepairState::DhtTable3Offset,
                         &RepairState::DhtTable4Offset};
    qint64 offset = 21 + SumOfCounts(segment, 5);
    for (int t = 0; t < 3; ++t) {
        *offsets[t] = qint32(offset);
        heads[t]->fill(0);
        for (int i = 0; i < 17 && offset + i < qint64(segment.size()); ++i)
            (*heads[t])[size_t(i)] = segment[size_t(offset + i)];
        offset += 17 + SumOfCounts(segment, offset + 1);
    }
}

class StreamWriter
{
public:
    StreamWriter(QIODevice &source, QIODevice &out) : source_(source), out_(out) {}

    void Write(const MarkerSegment *start);

private:
    void WriteRecord(const MarkerSegment &record, qint64 chunk);
    void WriteDqt(const MarkerSegment &record, qint64 chunk);
    void WriteDht(const MarkerSegment &record);
    void PositionSource(const MarkerSegment &record)
    {
        quint8 byte;
        ReadAt(source_, record.offset - 3, &byte, 1); // leaves the source at the marker
    }
    void CopySegment(const MarkerSegment &record, qint64 bytes)
    {
        const std::vector<quint8> segment = ReadSegment(source_, record.offset - 2, bytes);
        out_.write(reinterpret_cast<const char *>(segment.data()), qint64(segment.size()));
    }

    QIODevice &source_;
    QIODevice &out_;
    int composed_ = 0;       // composed DQT segments of this call
    bool scanWritten_ = false;
};

void StreamWriter::Write(const MarkerSegment *start)
{
    static const quint8 kStart[2] = {0xFF, 0xD8};
    WriteAt(out_, 0, kStart, 2);
    for (const MarkerSegment *record = start; record; record = record->next) {
        if (record->marker == kDQT
            && (record->length == 67 || record->length == 132 || record->length == 197))
            RepairState::DqtSegmentLength = record->length;
        if (!IsKeptMarker(record->marker))
            continue;
        qint64 chunk;
        if (record->marker == kSOS) {
            // Up to the end of image; without one, every byte to the end of
            // the source: the last bytes of a file cut short are picture
            // data too, and the end of image is written behind them.
            chunk = record->next && record->next->marker == kEOI
                        ? record->next->offset - record->offset
                        : RepairState::CurrentFileSize - (record->offset - 2);
        } else {
            chunk = qint64(record->length) + 2;
        }
        if (chunk <= 0)
            continue;
        PositionSource(*record);
        WriteRecord(*record, chunk);
    }

    static const quint8 kEnd[2] = {0xFF, 0xD9};
    WriteAt(out_, out_.size(), kEnd, 2);

    // The stray FF bytes of the coded data become 00, counted from the scan
    // header this call wrote; without one there is nothing to patch.
    if (!scanWritten_)
        return;
    static const quint8 kZero = 0;
    for (const StrayMarker *stray = RepairState::StrayMarkerList; stray; stray = stray->next) {
        const qint64 position = RepairState::ScanDataOutputOffset + qint64(stray->distance);
        if (position >= 0 && position < out_.size())
            WriteAt(out_, position, &kZero, 1);
    }
}

void StreamWriter::WriteRecord(const MarkerSegment &record, qint64 chunk)
{
    switch (record.marker) {
    case kSOS:
        if (!scanWritten_) {
            scanWritten_ = true;
            RepairState::ScanDataOutputOffset = out_.size();
        }
        out_.seek(out_.size());
        CopyChunk(source_, out_, chunk);
        break;
    case kDQT:
        WriteDqt(record, chunk);
        break;
    case kDHT:
        WriteDht(record);
        break;
    default: // frame headers and the restart interval, whole
        CopySegment(record, chunk);
        break;
    }
}

void StreamWriter::WriteDqt(const MarkerSegment &record, qint64 chunk)
{
    const int length = record.length;
    if (length == 67) {
        std::array<quint8, 69> composed;
        {
            Quantization quantization;
            PositionSource(record);
            quantization.CompleteDqtTables();
            composed = RepairState::DqtSegment1;
        }
        ++RepairState::DqtSegmentIndex;
        if (RepairState::DqtNoMatch != 0) {
            CopyChunk(source_, out_, chunk);
            return;
        }
        const std::vector<quint8> own = ReadSegment(source_, record.offset - 2, 69);
        ++composed_;
        if (composed_ <= 3) {
            // the file's marker and length, then the table's number and values
            quint8 segment[69];
            std::memcpy(segment, own.data(), 4);
            segment[4] = quint8(composed_ - 1);
            std::memcpy(segment + 5, composed.data() + 5, 64);
            out_.write(reinterpret_cast<const char *>(segment), sizeof segment);
        }
        RepairState::DqtNoMatch = 1;
        return;
    }
    if (length == 132 || length == 197) {
        std::vector<quint8> composed;
        {
            Quantization quantization;
            quantization.CompleteDqtTables();
            PositionSource(record);
            if (length == 132)
                composed.assign(RepairState::DqtSegment2.begin(), RepairState::DqtSegment2.end());
            else
                composed.assign(RepairState::DqtSegment3.begin(), RepairState::DqtSegment3.end());
        }
        if (RepairState::DqtNoMatch == 0) {
            out_.write(reinterpret_cast<const char *>(composed.data()), qint64(composed.size()));
            ++composed_;
            RepairState::DqtNoMatch = 1;
        } else {
            CopySegment(record, chunk);
        }
        return;
    }
    CopySegment(record, chunk); // four tables or a length no catalogue knows
}

void StreamWriter::WriteDht(const MarkerSegment &record)
{
    Hoffmann hoffmann;
    RepairState::DhtReplacementLength = 0;
    const qint64 bytes = qint64(record.length) + 2;
    const std::vector<quint8> segment = ReadSegment(source_, record.offset - 2, bytes);
    if (RepairState::DhtSegmentCount == 1)
        LocateTablesOfSingleDht(segment);

    // The lookup head: marker, length, the first table's class byte and
    // counts, and for short segments its first symbols; zero past the end.
    const int length = record.length;
    const int headBytes = length < 25 ? 21 : length == 25 ? 27 : length == 26 ? 28 : 29;
    quint8 head[29] = {};
    std::memcpy(head, segment.data(), size_t(qMin<qint64>(headBytes, bytes)));
    hoffmann.FindStandardTable(head, length);

    if (RepairState::DhtReplacementLength != 0) {
        std::vector<quint8> replaced(size_t(bytes), 0);
        std::memcpy(replaced.data(), RepairState::DhtReplacement.data(),
                    size_t(qMin<qint64>(RepairState::DhtReplacementLength, bytes)));
        out_.write(reinterpret_cast<const char *>(replaced.data()), bytes);
    } else {
        out_.write(reinterpret_cast<const char *>(segment.data()), bytes);
    }
}

// The record after the first image of the list: the first SOI, then an SOS
// after it, then an EOI after that; none when the list ends first.
const MarkerSegment *PastFirstImage(const MarkerSegment *record)
{
    const quint16 steps[] = {kSOI, kSOS, kEOI};
    int step = 0;
    for (; record && step < 3; record = record->next) {
        if (record->marker == steps[step])
            ++step;
    }
    return step == 3 ? record : nullptr;
}

void WriteStream(const MarkerSegment *start, QIODevice &out)
{
    QFile source(RepairState::UseTempFile == 1 ? RepairState::TempFilePath : RepairState::InputPath);
    if (!source.open(QIODevice::ReadOnly))
        return; // the callers have just written or scanned it
    StreamWriter(source, out).Write(start);
}

} // namespace

void SaveFile::WriteRepairedJpeg(QIODevice &out, int skipFirstImage)
{
    const MarkerSegment *start = RepairState::SegmentList;
    if (skipFirstImage == 1)
        start = PastFirstImage(start);
    WriteStream(start, out);
}

void SaveFile::WriteRepairedSubImage(QIODevice &out)
{
    WriteStream(RepairState::SecondSegmentList, out);
}
