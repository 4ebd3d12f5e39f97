#include "ui/preview/exif/ExifInfo.h"

#include "ui/preview/exif/ExifIfdEntry.h"

#include <cstring>

namespace {

// Every position below is a 64-bit sum of 32-bit values from the file, so
// that no offset plus the header position and no count times an entry size
// can wrap around and land inside the data.
constexpr quint64 kTiffBase = 6;
constexpr quint64 kEntryBytes = 12;

const char kExifHeader[6] = {'E', 'x', 'i', 'f', '\0', '\0'};

double RationalValue(quint32 numerator, quint32 denominator)
{
    return denominator == 0 ? 0.0 : double(numerator) / double(denominator);
}

double RationalValue(const ExifRational &r)
{
    return RationalValue(r.first, r.second);
}

double SignedRationalValue(const ExifRational &r)
{
    return r.second == 0 ? 0.0 : double(qint32(r.first)) / double(qint32(r.second));
}

// The record's fields that directory entries fill, one bit each, so that a
// directory can be walked from its last entry to its first and each field
// taken from the last entry that sets it, as a forward walk that overwrites
// would, while the values of an entry are decoded only when it still sets
// a field. A crafted directory of 65,535 entries over one large text
// then costs one copy of the text, not 65,535.
enum Field : int {
    kBitsPerSample,
    kOrientation,
    kImageDescription,
    kMake,
    kModel,
    kSoftware,
    kDateTime,
    kRightsText,
    kExifIfdAt,
    kGpsIfdAt,
    kExposureTime,
    kFNumber,
    kExposureProgram,
    kIsoSpeed,
    kDateTimeOriginal,
    kDateTimeDigitized,
    kShutterSpeedValue,
    kExposureBiasValue,
    kSubjectDistance,
    kMeteringMode,
    kFlash,
    kFocalLength,
    kSubSecTimeOriginal,
    kImageWidth,
    kImageHeight,
    kFocalPlaneXResolution,
    kFocalPlaneYResolution,
    kFocalPlaneResolutionUnit,
    kFocalLength35mm,
    kLensFocalMin,
    kLensFocalMax,
    kLensFNumberMin,
    kLensFNumberMax,
    kLensMake,
    kLensModel,
};

constexpr quint64 Bit(Field f)
{
    return quint64(1) << f;
}

// The fields an IFD0 entry sets, given its tag, format and count.
quint64 Ifd0Fields(const ExifIfdEntry &e)
{
    const bool text = e.format == kExifAscii;
    const bool shortValue = e.format == kExifShort && e.count >= 1;
    switch (e.tag) {
    case 0x0102: return shortValue ? Bit(kBitsPerSample) : 0;
    case 0x0112: return shortValue ? Bit(kOrientation) : 0;
    case 0x010E: return text ? Bit(kImageDescription) : 0;
    case 0x010F: return text ? Bit(kMake) : 0;
    case 0x0110: return text ? Bit(kModel) : 0;
    case 0x0131: return text ? Bit(kSoftware) : 0;
    case 0x0132: return text ? Bit(kDateTime) : 0;
    case 0x8298: return text ? Bit(kRightsText) : 0;
    // The Exif and GPS IFD pointers are taken in whatever format they come.
    case 0x8769: return Bit(kExifIfdAt);
    case 0x8825: return Bit(kGpsIfdAt);
    default: return 0;
    }
}

// The fields an Exif IFD entry sets: only with the tag's format and at least
// one value. Shutter speed and exposure bias are signed rationals in the
// standard and as cameras write them; unsigned ones are taken too.
quint64 ExifFields(const ExifIfdEntry &e)
{
    if (e.count == 0)
        return 0;
    const bool rational = e.format == kExifRational;
    const bool anyRational = rational || e.format == kExifSignedRational;
    const bool shortValue = e.format == kExifShort;
    const bool text = e.format == kExifAscii;
    const bool dimension = shortValue || e.format == kExifLong;
    switch (e.tag) {
    case 0x829A: return rational ? Bit(kExposureTime) : 0;
    case 0x829D: return rational ? Bit(kFNumber) : 0;
    case 0x8822: return shortValue ? Bit(kExposureProgram) : 0;
    case 0x8827: return shortValue ? Bit(kIsoSpeed) : 0;
    case 0x9003: return text ? Bit(kDateTimeOriginal) : 0;
    case 0x9004: return text ? Bit(kDateTimeDigitized) : 0;
    case 0x9201: return anyRational ? Bit(kShutterSpeedValue) : 0;
    case 0x9204: return anyRational ? Bit(kExposureBiasValue) : 0;
    case 0x9206: return rational ? Bit(kSubjectDistance) : 0;
    case 0x9207: return shortValue ? Bit(kMeteringMode) : 0;
    case 0x9209: return shortValue ? Bit(kFlash) : 0;
    case 0x920A: return rational ? Bit(kFocalLength) : 0;
    case 0x9291: return text ? Bit(kSubSecTimeOriginal) : 0;
    case 0xA002: return dimension ? Bit(kImageWidth) : 0;
    case 0xA003: return dimension ? Bit(kImageHeight) : 0;
    case 0xA20E: return rational ? Bit(kFocalPlaneXResolution) : 0;
    case 0xA20F: return rational ? Bit(kFocalPlaneYResolution) : 0;
    case 0xA210: return shortValue ? Bit(kFocalPlaneResolutionUnit) : 0;
    case 0xA405: return shortValue ? Bit(kFocalLength35mm) : 0;
    case 0xA432: {
        // Focal range, then aperture range: as many as the entry holds.
        if (!rational)
            return 0;
        const Field lens[4] = {kLensFocalMin, kLensFocalMax, kLensFNumberMin, kLensFNumberMax};
        quint64 bits = 0;
        for (quint32 k = 0; k < 4 && k < e.count; ++k)
            bits |= Bit(lens[k]);
        return bits;
    }
    case 0xA433: return text ? Bit(kLensMake) : 0;
    case 0xA434: return text ? Bit(kLensModel) : 0;
    default: return 0;
    }
}

// Where the Exif and GPS directories start in the block.
struct SubIfds
{
    quint64 exif;
    quint64 gps;
};

double ExifRationalField(const ExifIfdEntry &e)
{
    return e.format == kExifSignedRational ? SignedRationalValue(e.rationals[0]) : RationalValue(e.rationals[0]);
}

quint32 DimensionValue(const ExifIfdEntry &e)
{
    return e.format == kExifLong ? e.longs[0] : e.shorts[0];
}

// Sets the fields in `bits` from the decoded entry, whose format and count
// the field test above has checked.
void Apply(ExifInfo &info, SubIfds &subIfds, const ExifIfdEntry &e, quint64 bits)
{
    const auto has = [bits](Field f) { return (bits & Bit(f)) != 0; };
    if (has(kBitsPerSample)) info.BitsPerSample = e.shorts[0];
    if (has(kOrientation)) info.Orientation = e.shorts[0];
    if (has(kImageDescription)) info.ImageDescription = e.text;
    if (has(kMake)) info.Make = e.text;
    if (has(kModel)) info.Model = e.text;
    if (has(kSoftware)) info.Software = e.text;
    if (has(kDateTime)) info.DateTime = e.text;
    if (has(kRightsText)) info.RightsText = e.text;
    if (has(kExifIfdAt)) subIfds.exif = e.valueField + kTiffBase;
    if (has(kGpsIfdAt)) subIfds.gps = e.valueField + kTiffBase;
    if (has(kExposureTime)) info.ExposureTime = RationalValue(e.rationals[0]);
    if (has(kFNumber)) info.FNumber = RationalValue(e.rationals[0]);
    if (has(kExposureProgram)) info.ExposureProgram = e.shorts[0];
    if (has(kIsoSpeed)) info.IsoSpeed = e.shorts[0];
    if (has(kDateTimeOriginal)) info.DateTimeOriginal = e.text;
    if (has(kDateTimeDigitized)) info.DateTimeDigitized = e.text;
    if (has(kShutterSpeedValue)) info.ShutterSpeedValue = ExifRationalField(e);
    if (has(kExposureBiasValue)) info.ExposureBiasValue = ExifRationalField(e);
    if (has(kSubjectDistance)) info.SubjectDistance = RationalValue(e.rationals[0]);
    if (has(kMeteringMode)) info.MeteringMode = e.shorts[0];
    if (has(kFlash)) {
        const quint16 v = e.shorts[0];
        info.FlashFired = quint8(v & 1);
        info.FlashReturnedLight = (v >> 1) & 3;
        info.FlashMode = (v >> 3) & 3;
    }
    if (has(kFocalLength)) info.FocalLength = RationalValue(e.rationals[0]);
    if (has(kSubSecTimeOriginal)) info.SubSecTimeOriginal = e.text;
    if (has(kImageWidth)) info.ImageWidth = DimensionValue(e);
    if (has(kImageHeight)) info.ImageHeight = DimensionValue(e);
    if (has(kFocalPlaneXResolution)) info.FocalPlaneXResolution = RationalValue(e.rationals[0]);
    if (has(kFocalPlaneYResolution)) info.FocalPlaneYResolution = RationalValue(e.rationals[0]);
    if (has(kFocalPlaneResolutionUnit)) info.FocalPlaneResolutionUnit = e.shorts[0];
    if (has(kFocalLength35mm)) info.FocalLength35mm = e.shorts[0];
    if (has(kLensFocalMin)) info.LensFocalMin = RationalValue(e.rationals[0]);
    if (has(kLensFocalMax)) info.LensFocalMax = RationalValue(e.rationals[1]);
    if (has(kLensFNumberMin)) info.LensFNumberMin = RationalValue(e.rationals[2]);
    if (has(kLensFNumberMax)) info.LensFNumberMax = RationalValue(e.rationals[3]);
    if (has(kLensMake)) info.LensMake = e.text;
    if (has(kLensModel)) info.LensModel = e.text;
}

// A directory of `count` entries at `at` whose entry table lies within the
// block (the caller has checked that).
struct Directory
{
    ExifByteOrder order;
    const quint8 *block;
    quint64 length;
    quint64 at;
    quint32 count;

    quint64 EntryAt(quint32 k) const { return at + 2 + kEntryBytes * k; }
};

// Takes each field from the last entry that sets it.
void WalkDirectory(ExifInfo &info, SubIfds &subIfds, const Directory &dir, quint64 (*fieldsOf)(const ExifIfdEntry &))
{
    quint64 filled = 0;
    for (quint32 k = dir.count; k-- > 0;) {
        const quint64 position = dir.EntryAt(k);
        const ExifIfdEntry head = PeekIfdEntry(dir.order, dir.block, position, kTiffBase, dir.length);
        if (!head.IsValid())
            continue;
        const quint64 fresh = fieldsOf(head) & ~filled;
        if (fresh == 0)
            continue;
        Apply(info, subIfds, ReadIfdEntry(dir.order, dir.block, position, kTiffBase, dir.length), fresh);
        filled |= fresh;
    }
}

// The entry count of the directory at `at`, when its table and the next
// directory's offset after it fit into the block.
bool DirectoryFits(ExifByteOrder order, const quint8 *block, quint64 length, quint64 at, quint32 *count)
{
    if (at + 2 > length)
        return false;
    *count = ExifRead16(block + at, order);
    return at + 6 + kEntryBytes * *count <= length;
}

// Where a latitude or longitude goes in the record, and the reference
// that makes it negative.
struct Coordinate
{
    double &degrees;
    double &minutes;
    double &seconds;
    double &value;
    const char &ref;
    char negative;
    bool read = false;

    void Finish()
    {
        if (!read)
            return;
        value = (minutes / 60 + degrees) + seconds / 3600;
        if (ref == negative)
            value = -value;
    }
};

// The GPS directory; its entries are read in place. The references may
// stand before or after their values, so the signs are applied at the end.
void ReadGps(ExifInfo &info, const Directory &dir)
{
    Coordinate latitude{info.GpsLatDegrees, info.GpsLatMinutes, info.GpsLatSeconds, info.GpsLatitude, info.GpsLatRef, 'S'};
    Coordinate longitude{info.GpsLonDegrees, info.GpsLonMinutes, info.GpsLonSeconds, info.GpsLongitude, info.GpsLonRef, 'W'};
    bool altitude = false;
    for (quint32 k = 0; k < dir.count; ++k) {
        const quint8 *p = dir.block + dir.EntryAt(k);
        const quint16 tag = ExifRead16(p, dir.order);
        const quint16 format = ExifRead16(p + 2, dir.order);
        const quint32 count = ExifRead32(p + 4, dir.order);
        const quint32 value = ExifRead32(p + 8, dir.order);
        const quint8 firstByte = p[8];
        const quint64 valuesAt = value + kTiffBase;
        // Rationals (signed ones too) that lie wholly within the block.
        const bool rationals = (format == kExifRational || format == kExifSignedRational) && count >= 1
            && valuesAt <= dir.length && quint64(count) * 8 <= dir.length - valuesAt;
        const auto rationalAt = [&](int i) {
            const quint64 raw = ReadRationalRaw(dir.block + valuesAt + 8 * i, dir.order);
            return RationalValue(quint32(raw), quint32(raw >> 32));
        };
        switch (tag) {
        case 1:
            info.GpsLatRef = firstByte == 0 ? '?' : char(firstByte);
            break;
        case 3:
            info.GpsLonRef = firstByte == 0 ? '?' : char(firstByte);
            break;
        case 5:
            info.GpsAltitudeRef = firstByte;
            break;
        case 2:
        case 4:
            if (rationals && count == 3) {
                Coordinate &c = tag == 2 ? latitude : longitude;
                c.degrees = rationalAt(0);
                c.minutes = rationalAt(1);
                c.seconds = rationalAt(2);
                c.read = true;
            }
            break;
        case 6:
            if (rationals) {
                info.GpsAltitude = rationalAt(0);
                altitude = true;
            }
            break;
        case 11:
            if (rationals)
                info.GpsDop = rationalAt(0);
            break;
        default:
            break;
        }
    }
    latitude.Finish();
    longitude.Finish();
    if (altitude && info.GpsAltitudeRef == 1)
        info.GpsAltitude = -info.GpsAltitude;
}

// The length of the data up to and with its last FF D9 pair (the pair may
// not start at byte 0), or 0 when there is none.
quint32 ThroughLastEndOfImage(const quint8 *data, quint32 length)
{
    for (quint32 j = length - 1; j-- > 1;) {
        if (data[j] == 0xFF && data[j + 1] == 0xD9)
            return j + 2;
    }
    return 0;
}

// The first "Exif" with a TIFF header in either byte order at +6, all ten
// bytes within the data; `length` when there is none.
quint64 FindHeicExifBlock(const quint8 *data, quint64 length)
{
    static const quint8 kIntel[4] = {0x49, 0x49, 0x2A, 0x00};
    static const quint8 kMotorola[4] = {0x4D, 0x4D, 0x00, 0x2A};
    for (quint64 i = 0; i + 10 <= length; ++i) {
        const void *hit = std::memchr(data + i, 'E', length - 9 - i);
        if (!hit)
            break;
        i = quint64(static_cast<const quint8 *>(hit) - data);
        if (std::memcmp(data + i, "Exif", 4) == 0
            && (std::memcmp(data + i + 6, kIntel, 4) == 0 || std::memcmp(data + i + 6, kMotorola, 4) == 0))
            return i;
    }
    return length;
}

} // namespace

void ExifInfo::Clear()
{
    *this = ExifInfo();
}

ExifParseResult ExifInfo::ParseImage(const quint8 *data, quint32 length, const QString &type)
{
    Clear();
    if (type.contains(QLatin1String("JPEG")) || type.contains(QLatin1String("JPG"))) {
        if (!data || length < 4 || data[0] != 0xFF || data[1] != 0xD8)
            return kExifNoImage;
        // What follows the last end-of-image marker is not the picture's.
        const quint64 n = ThroughLastEndOfImage(data, length);
        if (n == 0)
            return kExifNoImage;
        // The first FF E1 anywhere is taken for the APP1 segment.
        quint64 i = 0;
        while (i + 1 < n && !(data[i] == 0xFF && data[i + 1] == 0xE1))
            ++i;
        if (i + 4 > n)
            return kExifNoBlock;
        const quint64 segment = quint64(data[i + 2]) << 8 | data[i + 3];
        if (i + 2 + segment > n || segment < 16)
            return kExifCorrupt;
        return ParseExifBlock(data + i + 4, quint32(n - i - 4));
    }
    if (type.contains(QLatin1String("HEIC")) || type.contains(QLatin1String("HEIF"))) {
        // The brand of the file-type box. The EXIF item has no length in
        // front of it that could be checked, and HEIC files need not hold
        // an FF D9 pair anywhere: the block runs to the end of the data.
        if (!data || length < 12 || std::memcmp(data + 8, "heic", 4) != 0)
            return kExifNoImage;
        const quint64 i = FindHeicExifBlock(data, length);
        if (i + 4 > length)
            return kExifNoBlock;
        return ParseExifBlock(data + i, quint32(length - i));
    }
    // TIFF files and every other type: a defined error, not an empty success.
    return kExifNoImage;
}

ExifParseResult ExifInfo::ParseExifBlock(const quint8 *block, quint32 length)
{
    Clear();
    const quint64 n = length;
    if (!block || n < 6 || std::memcmp(block, kExifHeader, 6) != 0)
        return kExifNoBlock;
    if (n < 14)
        return kExifCorrupt;
    ExifByteOrder order;
    if (block[6] == 0x49 && block[7] == 0x49)
        order = ExifByteOrder::Intel;
    else if (block[6] == 0x4D && block[7] == 0x4D)
        order = ExifByteOrder::Motorola;
    else
        return kExifBadByteOrder;
    IntelByteOrder = order == ExifByteOrder::Intel;
    if (ExifRead16(block + 8, order) != 42)
        return kExifCorrupt;

    Directory dir{order, block, n, ExifRead32(block + 10, order) + kTiffBase, 0};
    if (dir.at >= n || !DirectoryFits(order, block, n, dir.at, &dir.count))
        return kExifCorrupt;
    // Absent until IFD0 points at them.
    SubIfds subIfds{n, n};
    WalkDirectory(*this, subIfds, dir, Ifd0Fields);

    // An Exif IFD beyond the data leaves its fields cleared; the GPS IFD is
    // still read.
    if (subIfds.exif + 4 <= n) {
        dir.at = subIfds.exif;
        if (!DirectoryFits(order, block, n, dir.at, &dir.count))
            return kExifCorrupt;
        SubIfds ignored = subIfds;
        WalkDirectory(*this, ignored, dir, ExifFields);
    }
    if (subIfds.gps + 4 > n)
        return kExifOk;
    dir.at = subIfds.gps;
    if (!DirectoryFits(order, block, n, dir.at, &dir.count))
        return kExifCorrupt;
    ReadGps(*this, dir);
    return kExifOk;
}
