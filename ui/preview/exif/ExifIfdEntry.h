// One 12-byte entry of a TIFF image file directory inside an EXIF block:
// tag, format, count and the 4-byte value field, which holds the values
// themselves when they fit into 4 bytes and otherwise their offset from the
// TIFF header. Positions are 64-bit so that an offset from the file plus
// the header position can never wrap.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <utility>
#include <vector>

enum class ExifByteOrder { Intel, Motorola };

// The tag an entry gets when its format is unknown or its values do not
// lie within the block: it matches none of the tags the reader takes.
constexpr quint16 kExifInvalidTag = 0xFF;

// TIFF value formats.
enum ExifFormat : quint16 {
    kExifByte = 1,
    kExifAscii = 2,
    kExifShort = 3,
    kExifLong = 4,
    kExifRational = 5,
    kExifUndefined = 7,
    kExifSignedLong = 9,
    kExifSignedRational = 10,
};

// A rational as stored: numerator and denominator, each the 32 bits of the
// file (a signed rational keeps its two's-complement bits).
using ExifRational = std::pair<quint32, quint32>;

struct ExifIfdEntry
{
    quint16 tag = kExifInvalidTag;
    quint16 format = kExifInvalidTag;
    quint32 valueField = 0;
    quint32 count = 0;

    // The decoded values; only the container of the entry's format is
    // filled. Bytes and ASCII keep the file's bytes (ASCII less one
    // trailing NUL); shorts and longs are converted from the block's byte
    // order; rationals (signed ones too) are numerator and denominator
    // pairs. Undefined and signed long values are not decoded.
    QByteArray bytes;
    QByteArray text;
    std::vector<quint16> shorts;
    std::vector<quint32> longs;
    std::vector<ExifRational> rationals;

    bool IsValid() const { return tag != kExifInvalidTag || format != kExifInvalidTag; }

    // Drops every decoded value.
    void FreeValues();
    // Drops the old values and takes the new format.
    void SetFormat(quint16 newFormat);
};

// The size in bytes of one value of a format, 0 for a format that is not
// one of TIFF's.
int ExifFormatSize(quint16 format);

// 16- and 32-bit values at `p` in the given byte order.
quint16 ExifRead16(const quint8 *p, ExifByteOrder order);
quint32 ExifRead32(const quint8 *p, ExifByteOrder order);

// The first 4 bytes at `p` as the numerator in the low half, the next 4 as
// the denominator in the high half, each in the given byte order.
quint64 ReadRationalRaw(const quint8 *p, ExifByteOrder order);

// The entry at `position` of a block of `length` bytes whose TIFF header
// starts at `base`. An entry that does not fit, has an unknown format, or
// whose values end beyond the block comes back invalid (tag 0xFF).
ExifIfdEntry ReadIfdEntry(ExifByteOrder order, const quint8 *block, quint64 position, quint64 base, quint64 length);

// What ReadIfdEntry would decode, without decoding it: the entry's tag,
// format, count and value field, and whether the entry is valid. Lets a
// directory walk skip the values of entries it does not take, so that a
// crafted directory of many entries over one large value stays cheap.
ExifIfdEntry PeekIfdEntry(ExifByteOrder order, const quint8 *block, quint64 position, quint64 base, quint64 length);
