#include "photo_repair/engine/JpegHeaderParts.h"

#include "photo_repair/engine/JpegMarkers.h"
#include "photo_repair/engine/RepairFileReader.h"
#include "photo_repair/engine/RepairState.h"

#include <algorithm>
#include <bitset>

using namespace jpeg;

namespace {

quint8 At(const QByteArray &bytes, int i)
{
    return i >= 0 && i < bytes.size() ? quint8(bytes[i]) : 0;
}

int Length(const QByteArray &segment)
{
    return At(segment, 2) << 8 | At(segment, 3);
}

bool Stopped()
{
    return RepairState::AbortRequested.load(std::memory_order_relaxed) != 0;
}

bool IsFrameMarker(quint16 marker)
{
    return marker == kSOF0 || marker == kSOF1 || marker == kSOF2;
}

bool IsProgressive(const QByteArray &frame)
{
    return At(frame, 1) == 0xC2;
}

// The segments a header holds: frames of every process (C0-CF but C8, the
// DHT at C4 and the arithmetic conditioning at CC among them), the scan,
// table and restart segments, application segments and comments.
bool IsHeaderSegment(quint16 marker)
{
    if (marker >= 0xFFC0 && marker <= 0xFFCF)
        return marker != 0xFFC8;
    return marker == kSOS || marker == kDQT || marker == kDRI || (marker >= 0xFFE0 && marker <= 0xFFEF)
           || marker == kCOM;
}

// Whether the length field at pos + 2 fits the kind of segment at pos: the
// length a frame or scan header must have by its component count, room for
// whole quantisation tables, a Huffman table's counts. Damage rarely forges
// a marker and a fitting length together.
bool PlausibleSegment(RepairFileReader &reader, qint64 pos, qint64 size)
{
    const quint16 marker = reader.Pair(pos);
    const qint64 length = reader.Pair(pos + 2);
    if (length < 2 || pos + 2 + length > size)
        return false;
    if (marker == kDQT) {
        for (int wide = 0; wide <= 4; ++wide) {
            const qint64 rest = length - 2 - 129 * wide;
            if (rest >= 0 && rest % 65 == 0 && rest / 65 + wide >= 1 && rest / 65 + wide <= 4)
                return true;
        }
        return false;
    }
    if (marker == kDHT)
        return length >= 2 + 17;
    if (marker == kDRI)
        return length == 4;
    if (marker == kSOS) {
        const int components = reader.Byte(pos + 4);
        return components >= 1 && components <= 4 && length == 6 + 2 * components;
    }
    if (marker >= 0xFFC0 && marker <= 0xFFCF && marker != kDHT && marker != 0xFFCC) {
        const int components = reader.Byte(pos + 9);
        return components >= 1 && components <= 4 && length == 8 + 3 * components;
    }
    return true;
}

QByteArray ReadBytes(RepairFileReader &reader, qint64 pos, qint64 length)
{
    QByteArray bytes(int(length), Qt::Uninitialized);
    reader.Read(pos, bytes.data(), length);
    return bytes;
}

// Each table of a DQT segment on its own; a table whose values hold a 0
// (which no encoder writes: it would divide by nothing) is broken. The walk
// ends where a number byte makes no sense.
void ReadQuantTables(const QByteArray &segment, JpegHeaderParts &parts)
{
    const int end = 2 + Length(segment);
    for (int at = 4; at < end && end <= segment.size();) {
        const quint8 number = At(segment, at);
        const int precision = number >> 4, id = number & 0x0F;
        if (precision > 1 || id > 3)
            return;
        const int values = precision == 0 ? 64 : 128;
        if (at + 1 + values > end)
            return;
        bool sound = true;
        for (int i = 0; i < 64 && sound; ++i) {
            const int value = precision == 0 ? At(segment, at + 1 + i)
                                             : At(segment, at + 1 + 2 * i) << 8 | At(segment, at + 2 + 2 * i);
            sound = value != 0;
        }
        if (sound)
            parts.quantTables[quint8(id)] = segment.mid(at, 1 + values);
        else if (!parts.brokenQuant.contains(quint8(id)))
            parts.brokenQuant << quint8(id);
        at += 1 + values;
    }
}

// A Huffman table a decoder can build and that an encoder could have
// written: some codes, none of them all ones (the code lengths leave room
// for every code), DC categories up to 15, no symbol twice.
bool SoundHuffman(const QByteArray &table, bool dc)
{
    int total = 0;
    quint32 code = 0;
    int last = 0;
    for (int length = 1; length <= 16; ++length) {
        if (At(table, length) != 0)
            last = length;
    }
    for (int length = 1; length <= last; ++length) {
        total += At(table, length);
        code += At(table, length);
        if (code >= (quint32(1) << length))
            return false;
        code <<= 1;
    }
    if (total == 0 || table.size() != 17 + total)
        return false;
    std::bitset<256> seen;
    for (int i = 17; i < table.size(); ++i) {
        const quint8 symbol = At(table, i);
        if (seen[symbol] || (dc && symbol > 15))
            return false;
        seen[symbol] = true;
    }
    return true;
}

void ReadHuffmanTables(const QByteArray &segment, JpegHeaderParts &parts)
{
    const int end = 2 + Length(segment);
    for (int at = 4; at + 17 <= end && end <= segment.size();) {
        const quint8 number = At(segment, at);
        const int tableClass = number >> 4, id = number & 0x0F;
        if (tableClass > 1 || id > 3)
            return;
        int total = 0;
        for (int i = 1; i <= 16; ++i)
            total += At(segment, at + i);
        if (total > 256 || at + 17 + total > end)
            return;
        const QByteArray table = segment.mid(at, 17 + total);
        const quint8 key = quint8(tableClass << 4 | id);
        if (SoundHuffman(table, tableClass == 0))
            parts.huffmanTables[key] = table;
        else if (!parts.brokenHuffman.contains(key))
            parts.brokenHuffman << key;
        at += 17 + total;
    }
}

// The first position after from where a header segment with a fitting
// length starts, or a picture inside the header (FF D8 before one of the
// markers that open a picture); size when there is none.
qint64 NextSegment(RepairFileReader &reader, qint64 from, qint64 size)
{
    for (qint64 pos = from; pos + 1 < size; ++pos) {
        pos = reader.Find(pos, size, 0xFF);
        if (pos + 1 >= size || Stopped())
            return size;
        const quint16 pair = reader.Pair(pos);
        if (pair == kSOI && IsImageOpening(reader.Pair(pos + 2)))
            return pos;
        if (IsHeaderSegment(pair) && PlausibleSegment(reader, pos, size))
            return pos;
    }
    return size;
}

// Behind the end of image of the picture that starts at pos; size when it
// has none.
qint64 PastPicture(RepairFileReader &reader, qint64 pos, qint64 size)
{
    for (qint64 at = pos + 2; at + 1 < size; ++at) {
        at = reader.Find(at, size, 0xFF);
        if (at + 1 >= size || Stopped())
            return size;
        if (reader.Pair(at) == kEOI)
            return at + 2;
    }
    return size;
}

} // namespace

bool SoundFrame(const QByteArray &segment)
{
    const int components = At(segment, 9);
    if (components < 1 || components > 4 || Length(segment) != 8 + 3 * components
        || segment.size() != 2 + Length(segment))
        return false;
    const int precision = At(segment, 4);
    const int height = At(segment, 5) << 8 | At(segment, 6);
    const int width = At(segment, 7) << 8 | At(segment, 8);
    if ((precision != 8 && precision != 12) || height == 0 || width == 0)
        return false;
    for (int i = 0; i < components; ++i) {
        const int at = 10 + 3 * i;
        const int h = At(segment, at + 1) >> 4, v = At(segment, at + 1) & 0x0F;
        if (h < 1 || h > 4 || v < 1 || v > 4 || At(segment, at + 2) > 3)
            return false;
        for (int j = 0; j < i; ++j) {
            if (At(segment, 10 + 3 * j) == At(segment, at))
                return false;
        }
    }
    return true;
}

bool SoundScan(const QByteArray &segment, const QByteArray &frame)
{
    const int components = At(segment, 4);
    if (components < 1 || components > 4 || Length(segment) != 6 + 2 * components
        || segment.size() != 2 + Length(segment))
        return false;
    for (int i = 0; i < components; ++i) {
        const quint8 id = At(segment, 5 + 2 * i);
        const quint8 tables = At(segment, 6 + 2 * i);
        if ((tables >> 4) > 3 || (tables & 0x0F) > 3)
            return false;
        for (int j = 0; j < i; ++j) {
            if (At(segment, 5 + 2 * j) == id)
                return false;
        }
        if (!frame.isEmpty()) {
            bool inFrame = false;
            for (int k = 0; k < At(frame, 9); ++k)
                inFrame = inFrame || At(frame, 10 + 3 * k) == id;
            if (!inFrame)
                return false;
        }
    }
    const int at = 5 + 2 * components;
    const int start = At(segment, at), end = At(segment, at + 1);
    const int high = At(segment, at + 2) >> 4, low = At(segment, at + 2) & 0x0F;
    const bool sequential = start == 0 && end == 63 && high == 0 && low == 0;
    const bool progressive = start <= end && end <= 63 && (start == 0) == (end == 0)
                             && (start == 0 || components == 1) && high <= 13 && low <= 13;
    if (frame.isEmpty())
        return sequential || progressive;
    return IsProgressive(frame) ? progressive : sequential;
}

QVector<quint8> QuantTablesNeeded(const QByteArray &frame)
{
    QVector<quint8> needed;
    for (int i = 0; i < At(frame, 9); ++i) {
        const quint8 id = At(frame, 10 + 3 * i + 2);
        if (!needed.contains(id))
            needed << id;
    }
    return needed;
}

QVector<quint8> HuffmanTablesNeeded(const QByteArray &scan, const QByteArray &frame)
{
    QVector<quint8> needed;
    const int components = At(scan, 4);
    const int at = 5 + 2 * components;
    const int start = At(scan, at), end = At(scan, at + 1), high = At(scan, at + 2) >> 4;
    const bool progressive = frame.isEmpty() ? !(start == 0 && end == 63) : IsProgressive(frame);
    const bool dc = !progressive || (start == 0 && high == 0);
    const bool ac = !progressive || start > 0;
    for (int i = 0; i < components; ++i) {
        const quint8 tables = At(scan, 6 + 2 * i);
        const quint8 dcKey = quint8(tables >> 4), acKey = quint8(0x10 | (tables & 0x0F));
        if (dc && !needed.contains(dcKey))
            needed << dcKey;
        if (ac && !needed.contains(acKey))
            needed << acKey;
    }
    return needed;
}

JpegHeaderParts ReadJpegHeader(RepairFileReader &reader, qint64 size)
{
    JpegHeaderParts parts;
    qint64 pos = 0;
    bool chained = false; // pos is where the segment before ended
    if (reader.Pair(0) == kSOI) {
        pos = 2;
        chained = true;
    }
    while (pos + 4 <= size && !Stopped()) {
        const quint16 marker = reader.Pair(pos);
        if (marker == 0xFFFF) { // fill bytes in front of a marker
            ++pos;
            continue;
        }
        if (IsHeaderSegment(marker) && PlausibleSegment(reader, pos, size)) {
            const qint64 length = reader.Pair(pos + 2);
            const QByteArray segment = ReadBytes(reader, pos, 2 + length);
            pos += 2 + length;
            chained = true;
            if (marker == kSOS) {
                parts.scanFound = true;
                if (SoundScan(segment, parts.frame))
                    parts.scan = segment;
                parts.scanDataStart = pos;
                return parts;
            }
            if (marker == kDQT) {
                ReadQuantTables(segment, parts);
            } else if (marker == kDHT) {
                ReadHuffmanTables(segment, parts);
            } else if (marker == kDRI) {
                parts.restart = segment;
            } else if ((marker >= kAPP0 && marker <= 0xFFEF) || marker == kCOM) {
                parts.extras << segment;
            } else if (marker != 0xFFCC) { // a frame header; arithmetic conditioning is passed over
                parts.frameFound = true;
                if (parts.frame.isEmpty() && IsFrameMarker(marker) && SoundFrame(segment))
                    parts.frame = segment;
            }
            continue;
        }
        if (marker == kSOI && pos > 0) { // a thumbnail whose segment lost its marker
            pos = PastPicture(reader, pos, size);
            chained = false;
            continue;
        }
        if (chained) {
            // Only the marker of the scan header overwritten: the header
            // itself still stands where the segment before ended.
            const qint64 length = reader.Pair(pos + 2);
            const int components = reader.Byte(pos + 4);
            if (components >= 1 && components <= 4 && length == 6 + 2 * components && pos + 2 + length <= size) {
                QByteArray segment = ReadBytes(reader, pos, 2 + length);
                segment[0] = char(0xFF);
                segment[1] = char(0xDA);
                if (SoundScan(segment, parts.frame)) {
                    parts.scanFound = true;
                    parts.scanMarkerLost = true;
                    parts.scan = segment;
                    parts.scanDataStart = pos + 2 + length;
                    return parts;
                }
            }
        }
        chained = false;
        pos = NextSegment(reader, pos + 1, size);
    }
    return parts;
}
