#include "ui/preview/exif/ExifIfdEntry.h"

#include <QtEndian>

void ExifIfdEntry::FreeValues()
{
    bytes.clear();
    text.clear();
    shorts.clear();
    shorts.shrink_to_fit();
    longs.clear();
    longs.shrink_to_fit();
    rationals.clear();
    rationals.shrink_to_fit();
}

void ExifIfdEntry::SetFormat(quint16 newFormat)
{
    FreeValues();
    format = newFormat;
}

int ExifFormatSize(quint16 format)
{
    switch (format) {
    case kExifByte:
    case kExifAscii:
    case kExifUndefined:
        return 1;
    case kExifShort:
        return 2;
    case kExifLong:
    case kExifSignedLong:
        return 4;
    case kExifRational:
    case kExifSignedRational:
        return 8;
    default:
        return 0;
    }
}

quint16 ExifRead16(const quint8 *p, ExifByteOrder order)
{
    return order == ExifByteOrder::Intel ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
}

quint32 ExifRead32(const quint8 *p, ExifByteOrder order)
{
    return order == ExifByteOrder::Intel ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
}

quint64 ReadRationalRaw(const quint8 *p, ExifByteOrder order)
{
    return quint64(ExifRead32(p, order)) | (quint64(ExifRead32(p + 4, order)) << 32);
}

namespace {

constexpr quint64 kEntryBytes = 12;

// Bytes, texts, shorts, longs and both kinds of rational.
bool Decoded(quint16 format)
{
    return (format >= kExifByte && format <= kExifRational) || format == kExifSignedRational;
}

// Values beyond what one byte array holds are taken for damage.
constexpr quint64 kMaxValueBytes = quint64(1) << 30;

// Where the values of an entry start: inside the entry's own value field
// when they fit into its 4 bytes, else at base + the field. False when they
// do not lie wholly within the block. The sum and the product are taken in
// 64 bits: count (32 bits) times at most 8 cannot overflow them.
bool ValuesAt(const ExifIfdEntry &e, quint64 position, quint64 base, quint64 length, quint64 *at)
{
    const quint64 size = quint64(e.count) * quint64(ExifFormatSize(e.format));
    if (size > kMaxValueBytes)
        return false;
    if (size <= 4) {
        *at = position + 8;
        return true;
    }
    *at = base + e.valueField;
    return *at <= length && size <= length - *at;
}

} // namespace

ExifIfdEntry PeekIfdEntry(ExifByteOrder order, const quint8 *block, quint64 position, quint64 base, quint64 length)
{
    ExifIfdEntry e;
    if (!block || position > length || length - position < kEntryBytes)
        return e;
    const quint8 *p = block + position;
    const quint16 format = ExifRead16(p + 2, order);
    if (ExifFormatSize(format) == 0)
        return e;
    e.tag = ExifRead16(p, order);
    e.format = format;
    e.count = ExifRead32(p + 4, order);
    e.valueField = ExifRead32(p + 8, order);
    quint64 at = 0;
    if (Decoded(format) && !ValuesAt(e, position, base, length, &at))
        return ExifIfdEntry();
    return e;
}

ExifIfdEntry ReadIfdEntry(ExifByteOrder order, const quint8 *block, quint64 position, quint64 base, quint64 length)
{
    ExifIfdEntry e = PeekIfdEntry(order, block, position, base, length);
    if (!e.IsValid() || !Decoded(e.format))
        return e;
    quint64 at = 0;
    ValuesAt(e, position, base, length, &at);
    const quint8 *v = block + at;
    const quint32 n = e.count;
    switch (e.format) {
    case kExifByte:
        e.bytes = QByteArray(reinterpret_cast<const char *>(v), int(n));
        break;
    case kExifAscii:
        e.text = QByteArray(reinterpret_cast<const char *>(v), int(n));
        if (e.text.endsWith('\0'))
            e.text.chop(1);
        break;
    case kExifShort:
        e.shorts.resize(n);
        for (quint32 i = 0; i < n; ++i)
            e.shorts[i] = ExifRead16(v + 2 * quint64(i), order);
        break;
    case kExifLong:
        e.longs.resize(n);
        for (quint32 i = 0; i < n; ++i)
            e.longs[i] = ExifRead32(v + 4 * quint64(i), order);
        break;
    case kExifRational:
    case kExifSignedRational:
        e.rationals.resize(n);
        for (quint32 i = 0; i < n; ++i) {
            const quint64 raw = ReadRationalRaw(v + 8 * quint64(i), order);
            e.rationals[i] = {quint32(raw), quint32(raw >> 32)};
        }
        break;
    }
    return e;
}
