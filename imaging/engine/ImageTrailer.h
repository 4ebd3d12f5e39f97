// The program's disk-image files (".img"): the copied sectors from byte 0
// on, then the source's record, then a 512-byte trailer. Nothing describes
// the image at its start; readers find the trailer by seeking from the end.
//
// Writers and readers of images use only the functions below, so that the
// layout lives in one place. Every number in the file is little-endian; the
// record is the disk-image form of disk/DriveRecords (pointers and key
// material as zeros).
#pragma once

#include "disk/DriveRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <memory>

// ImageTrailer::ImageType values, one per kind of source.
enum ImageType : quint32 {
    ImageTypeNone = 0,
    ImageTypeFixedDisk = 6,     // DiskRecord + DiskIdentity
    ImageTypeVolume = 7,        // VolumeRecord
    ImageTypeOpticalDisc = 8,   // the disc's 297-byte DiskRecord
    ImageTypeRemovableDisk = 9, // DiskRecord + DiskIdentity
};

constexpr int kImageTrailerBytes = 512;
constexpr int kImageSignatureBytes = 42;
// An optical disc's sectors are 2048 bytes; its SectorCount counts 512-byte units.
constexpr quint32 kOpticalSectorBytes = 2048;

#pragma pack(push, 1)

struct ImageTrailer
{
    quint64 SectorCount;          // source sectors in the data (type 8: 2048-byte sectors x 4)
    quint32 ImageType;            // readers take its low byte
    char16_t SourceName[64];      // the source's display name
    char Signature[43];           // the product's ImageSignature and a zero
    quint8 Reserved1[13];
    char16_t CreatedText[32];     // "2024/3/7 Thu 09:05:31"
    quint8 Reserved2[64];
    char16_t SourceNameHead[39];  // SourceName's first 39 characters
    quint64 ApfsOmapOid;          // type 7: from the VolumeRecord, else 0
    quint64 ApfsRootTreeOid;
    quint64 ApfsAllocCount;
    quint32 ApfsVolumeOid;
    quint32 ApfsFsIndex;
    quint8 RawRegionMarker;
    quint8 Reserved3[7];
    quint8 FileSysKind;           // type 7: the VolumeRecord's, else 0
    quint32 SectorSize;           // bytes per source sector
    char16_t CreatedTextCopy[32]; // what readers show as the image's date
    quint8 TrailerEnd;            // always 1

    QString GetSourceName() const { return Utf16FieldText(SourceName, 64); }
    QString GetCreatedText() const { return Utf16FieldText(CreatedTextCopy, 32); }
};

#pragma pack(pop)

static_assert(sizeof(ImageTrailer) == kImageTrailerBytes, "ImageTrailer is 512 bytes");
static_assert(offsetof(ImageTrailer, SectorCount) == 0 && offsetof(ImageTrailer, ImageType) == 8
                  && offsetof(ImageTrailer, SourceName) == 12 && offsetof(ImageTrailer, Signature) == 140
                  && offsetof(ImageTrailer, Reserved1) == 183 && offsetof(ImageTrailer, CreatedText) == 196
                  && offsetof(ImageTrailer, Reserved2) == 260
                  && offsetof(ImageTrailer, SourceNameHead) == 324,
              "ImageTrailer layout, names and dates");
static_assert(offsetof(ImageTrailer, ApfsOmapOid) == 402 && offsetof(ImageTrailer, ApfsRootTreeOid) == 410
                  && offsetof(ImageTrailer, ApfsAllocCount) == 418
                  && offsetof(ImageTrailer, ApfsVolumeOid) == 426
                  && offsetof(ImageTrailer, ApfsFsIndex) == 430
                  && offsetof(ImageTrailer, RawRegionMarker) == 434
                  && offsetof(ImageTrailer, Reserved3) == 435 && offsetof(ImageTrailer, FileSysKind) == 442
                  && offsetof(ImageTrailer, SectorSize) == 443
                  && offsetof(ImageTrailer, CreatedTextCopy) == 447
                  && offsetof(ImageTrailer, TrailerEnd) == 511,
              "ImageTrailer layout, volume fields");

// The 42 signature characters of the product's images (ProductKind); the
// data product's for any other value.
QByteArray ImageSignatureFor(quint8 product);
// The image type of a source DriveKind: 0 -> 6, 1 and 24 to 27 -> 7,
// 5 -> 8, 4 -> 9; ImageTypeNone for a kind that is not imaged.
quint32 ImageTypeFor(quint8 driveKind);
// Bytes of the source record that an image of the type holds (by the low
// byte): 589, 709 or 297; 0 for an unknown type.
int ImageRecordBytes(quint32 imageType);
// The local time as the trailer stores it: "2024/3/7 Thu 09:05:31" (no
// leading zeros in the date, the system locale's short weekday name).
QString CreatedText(const QDateTime &when);

// How a source is read for an image: bytes per sector request unit (512,
// or 2048 for an optical disc), its size in 512-byte units (1 when the
// record says 0; 1 for a disc), its drive number and image type. A source
// without a record, or of a kind that is not imaged, is not valid.
struct ImageSource
{
    bool valid = false;
    quint32 imageType = ImageTypeNone;
    quint32 sectorBytes = 512;
    quint32 sectorUnits = 1;
    quint8 driveNumber = 0;

    // Bytes of one source sector, as the image holds it.
    quint32 SourceSectorBytes() const { return sectorBytes * sectorUnits; }
};
ImageSource ImageSourceOf(const Drive &source);

// Appends the source record and the trailer of an image of `source` whose
// data holds `sectorsCopied` source sectors. False (nothing appended) when
// the source is not valid for an image.
bool AppendImageTail(QByteArray &out, const Drive &source, qint64 sectorsCopied, quint8 product,
                     const QDateTime &when);

// What a reader learns from an image file's end.
struct ImageTail
{
    struct DriveFree
    {
        void operator()(Drive *drive) const { FreeDrive(drive); }
    };

    bool ok = false;
    QString error;          // a sentence when not ok
    ImageTrailer trailer{}; // numbers in host order
    // A fresh node of the image's kind (its ImageType) holding a copy of the
    // stored record; a volume image's record has the trailer's APFS values
    // and marker written back. Nothing else of the node is set.
    std::unique_ptr<Drive, DriveFree> source;
    qint64 recordOffset = 0; // where the record begins in the file

    // The image type's low byte, as readers take it.
    quint8 Type() const { return quint8(trailer.ImageType & 0xFF); }
    // The sector size of the image as a source, in 512-byte units.
    quint32 SectorUnits() const { return trailer.SectorSize < 512 ? 1 : trailer.SectorSize / 512; }
};

// Reads and checks the end of the image file at `path` for the running
// product: the name must end in ".img" (case counts), the signature must be
// the product's, the type known, and the record and the counted sectors
// must lie inside the file.
ImageTail ReadImageTail(const QString &path, quint8 product);
// The same checks on the last bytes of a file: `tail` ends where the file
// ends, `fileSize` is the whole file's size. ReadImageTail reads the last
// kImageTrailerBytes + 709 bytes and calls it.
ImageTail ParseImageTail(const QString &path, const QByteArray &tail, qint64 fileSize, quint8 product);
