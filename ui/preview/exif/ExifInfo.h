// The EXIF metadata of a photo held in memory: camera, dates, exposure,
// lens and GPS position, read from a JPEG file's APP1 "Exif" segment or a
// HEIC file's "Exif" item. It walks the TIFF structure of the block (IFD0,
// the Exif IFD and the GPS IFD) in either byte order. A pure function of
// the bytes it is given: it opens no file, keeps no shared state and runs
// in any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The result of a parse; the numbers are what the forensic report prints.
enum ExifParseResult : int {
    kExifOk = 0,
    // Not a JPEG (no FF D8 start, no FF D9 pair), a HEIC file without the
    // "heic" brand, or a type the reader does not handle.
    kExifNoImage = 1982,
    // No APP1 segment or "Exif" block, or the block does not start with
    // "Exif" and two NUL bytes.
    kExifNoBlock = 1983,
    // The TIFF header starts with neither II nor MM.
    kExifBadByteOrder = 1984,
    // A length or a directory does not fit into the data, or the TIFF magic
    // number is not 42.
    kExifCorrupt = 1985,
};

// Texts are the file's 8-bit bytes less one terminating NUL.
struct ExifInfo
{
    bool IntelByteOrder = false;
    QByteArray ImageDescription;
    QByteArray Make;
    QByteArray Model;
    quint16 Orientation = 0;
    quint16 BitsPerSample = 0;
    QByteArray Software;
    QByteArray DateTime;
    QByteArray DateTimeOriginal;
    QByteArray DateTimeDigitized;
    QByteArray SubSecTimeOriginal;
    QByteArray RightsText;
    double ExposureTime = 0;
    double FNumber = 0;
    quint16 ExposureProgram = 0;
    quint16 IsoSpeed = 0;
    double ShutterSpeedValue = 0;
    double ExposureBiasValue = 0;
    double SubjectDistance = 0;
    double FocalLength = 0;
    quint16 FocalLength35mm = 0;
    quint8 FlashFired = 0;
    quint16 FlashReturnedLight = 0;
    quint16 FlashMode = 0;
    quint16 MeteringMode = 0;
    quint32 ImageWidth = 0;
    quint32 ImageHeight = 0;
    // Signed decimal degrees, negative in the south and west; metres,
    // negative below sea level.
    double GpsLatitude = 0;
    double GpsLongitude = 0;
    double GpsAltitude = 0;
    quint8 GpsAltitudeRef = 0;
    double GpsDop = 0;
    double GpsLatDegrees = 0;
    double GpsLatMinutes = 0;
    double GpsLatSeconds = 0;
    char GpsLatRef = '?';
    double GpsLonDegrees = 0;
    double GpsLonMinutes = 0;
    double GpsLonSeconds = 0;
    char GpsLonRef = '?';
    double LensFNumberMin = 0;
    double LensFNumberMax = 0;
    double LensFocalMin = 0;
    double LensFocalMax = 0;
    double FocalPlaneXResolution = 0;
    double FocalPlaneYResolution = 0;
    quint16 FocalPlaneResolutionUnit = 0;
    QByteArray LensMake;
    QByteArray LensModel;

    // Every text empty, every number 0, both GPS references '?'.
    void Clear();

    // Parses `length` bytes of a photo. `type` is the file's upper-cased
    // extension: "JPEG" or "JPG" in it reads a JPEG file, else "HEIC" or
    // "HEIF" a HEIC file; any other type gives kExifNoImage. The record is
    // cleared first and holds, after an error, what was read before it.
    ExifParseResult ParseImage(const quint8 *data, quint32 length, const QString &type);

    // Parses a block that starts with "Exif", two NUL bytes and the TIFF
    // header; offsets inside it count from the header at byte 6. The
    // record is cleared first.
    ExifParseResult ParseExifBlock(const quint8 *block, quint32 length);
};
