// The EXIF reader over arbitrary bytes, as a JPEG, as a HEIC file and as a
// bare EXIF block: nothing is read outside the data (AddressSanitizer), the
// result is one of the five defined ones, a parse that found no image, no
// block or no byte order leaves the record cleared, and a second parse of
// the same bytes into a record that held other data gives the same record.
//
// Input: the file, whole.
#include "ui/preview/exif/ExifInfo.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

bool Cleared(const ExifInfo &i)
{
    return !i.IntelByteOrder && i.Make.isEmpty() && i.Model.isEmpty() && i.ImageDescription.isEmpty()
        && i.Software.isEmpty() && i.DateTime.isEmpty() && i.DateTimeOriginal.isEmpty() && i.LensMake.isEmpty()
        && i.LensModel.isEmpty() && i.Orientation == 0 && i.ImageWidth == 0 && i.FNumber == 0 && i.GpsLatitude == 0
        && i.GpsLongitude == 0 && i.GpsAltitude == 0 && i.LensFocalMin == 0 && i.GpsLatRef == '?'
        && i.GpsLonRef == '?';
}

bool Same(const ExifInfo &a, const ExifInfo &b)
{
    const auto same = [](double x, double y) { return x == y || (x != x && y != y); };
    return a.IntelByteOrder == b.IntelByteOrder && a.Make == b.Make && a.Model == b.Model
        && a.DateTimeOriginal == b.DateTimeOriginal && a.LensModel == b.LensModel && a.ImageWidth == b.ImageWidth
        && a.ImageHeight == b.ImageHeight && same(a.FNumber, b.FNumber) && same(a.GpsLatitude, b.GpsLatitude)
        && same(a.GpsLongitude, b.GpsLongitude) && same(a.GpsAltitude, b.GpsAltitude)
        && same(a.LensFNumberMax, b.LensFNumberMax) && a.GpsLatRef == b.GpsLatRef && a.GpsLonRef == b.GpsLonRef;
}

void Check(int result, const ExifInfo &info)
{
    Require(result == kExifOk || result == kExifNoImage || result == kExifNoBlock || result == kExifBadByteOrder
            || result == kExifCorrupt);
    if (result == kExifNoImage || result == kExifNoBlock || result == kExifBadByteOrder)
        Require(Cleared(info));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    const quint32 length = quint32(size);
    ExifInfo first;
    ExifInfo again;
    // A record that held another photo's data before.
    again.Make = "earlier";
    again.GpsLatitude = 12;
    again.GpsLatRef = 'N';

    for (const char *type : {"JPG", "HEIC"}) {
        const QString kind = QLatin1String(type);
        const int result = first.ParseImage(data, length, kind);
        Check(result, first);
        Require(again.ParseImage(data, length, kind) == result && Same(first, again));
    }
    const int result = first.ParseExifBlock(data, length);
    Check(result, first);
    Require(again.ParseExifBlock(data, length) == result && Same(first, again));
    return 0;
}
