#include "imaging/engine/ImageTrailer.h"

#include "core/GlobalApp.h"

#include <QFile>
#include <QLocale>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

const char kDataSignature[] = "MEDIAIMAGEUSINGVORLITHORVIDELWINDATARECVRY";
const char kPhotoSignature[] = "MEDIAIMAGEUSINGVORLITHTWINDOWSPHOTORECOVRY";
static_assert(sizeof kDataSignature == kImageSignatureBytes + 1 && sizeof kPhotoSignature == kImageSignatureBytes + 1,
              "signatures are 42 characters");

template <typename T>
void Swap(T &value)
{
    value = qToLittleEndian(value);
}

template <int N>
void SwapText(char16_t (&text)[N])
{
    for (char16_t &c : text)
        c = char16_t(qToLittleEndian(quint16(c)));
}

// Host order <-> file order (the same swap both ways).
void SwapTrailer(ImageTrailer &t)
{
    Swap(t.SectorCount);
    Swap(t.ImageType);
    SwapText(t.SourceName);
    SwapText(t.CreatedText);
    SwapText(t.SourceNameHead);
    Swap(t.ApfsOmapOid);
    Swap(t.ApfsRootTreeOid);
    Swap(t.ApfsAllocCount);
    Swap(t.ApfsVolumeOid);
    Swap(t.ApfsFsIndex);
    Swap(t.SectorSize);
    SwapText(t.CreatedTextCopy);
}

ImageTail Refuse(ImageTail tail, const QString &reason)
{
    tail.ok = false;
    tail.error = reason;
    tail.source.reset();
    return tail;
}

// Bytes of data one unit of SectorCount stands for.
qint64 BytesPerCountedSector(const ImageTail &tail)
{
    return tail.Type() == ImageTypeOpticalDisc ? 512 : qint64(tail.SectorUnits()) * 512;
}

} // namespace

QByteArray ImageSignatureFor(quint8 product)
{
    return QByteArray(product == ProductPhotoRecovery ? kPhotoSignature : kDataSignature, kImageSignatureBytes);
}

quint32 ImageTypeFor(quint8 driveKind)
{
    switch (driveKind) {
    case DriveKindFixedDisk:
        return ImageTypeFixedDisk;
    case DriveKindVolume:
    case DriveKindLinuxVolume:
    case DriveKindMacPartition:
    case DriveKindApfsVolume:
    case DriveKindNasBtrfsVolume:
        return ImageTypeVolume;
    case DriveKindOpticalDisc:
        return ImageTypeOpticalDisc;
    case DriveKindRemovableDisk:
        return ImageTypeRemovableDisk;
    default:
        return ImageTypeNone;
    }
}

int ImageRecordBytes(quint32 imageType)
{
    switch (imageType & 0xFF) {
    case ImageTypeFixedDisk:
    case ImageTypeRemovableDisk:
        return kDiskRecordBytes + kDiskIdentityBytes;
    case ImageTypeVolume:
        return kVolumeRecordBytes;
    case ImageTypeOpticalDisc:
        return kDiskRecordBytes;
    default:
        return 0;
    }
}

QString CreatedText(const QDateTime &when)
{
    const QDate date = when.date();
    return QStringLiteral("%1/%2/%3 %4 %5")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(QLocale::system().dayName(date.dayOfWeek(), QLocale::ShortFormat),
             when.time().toString(QStringLiteral("HH:mm:ss")));
}

ImageSource ImageSourceOf(const Drive &source)
{
    ImageSource s;
    s.imageType = ImageTypeFor(source.Kind);
    if (s.imageType == ImageTypeNone || !source.Record)
        return s;
    if (s.imageType == ImageTypeVolume) {
        const VolumeRecord *volume = source.Volume();
        if (!volume)
            return s;
        s.sectorUnits = volume->SectorUnits ? volume->SectorUnits : 1;
        s.driveNumber = volume->DriveNumber;
    } else {
        const DiskRecord *disk = source.Disk();
        if (!disk)
            return s;
        s.driveNumber = disk->DriveNumber;
        if (s.imageType == ImageTypeOpticalDisc) {
            s.sectorBytes = kOpticalSectorBytes;
            s.sectorUnits = 1;
        } else {
            s.sectorUnits = disk->SectorUnits ? disk->SectorUnits : 1;
        }
    }
    // Units beyond this are no sector size; the request arithmetic stays in range.
    if (s.sectorUnits > 128)
        return s;
    s.valid = true;
    return s;
}

bool AppendImageTail(QByteArray &out, const Drive &source, qint64 sectorsCopied, quint8 product,
                     const QDateTime &when)
{
    const ImageSource s = ImageSourceOf(source);
    if (!s.valid || sectorsCopied < 0)
        return false;

    ImageTrailer t{};
    t.ImageType = s.imageType;
    t.SectorCount = quint64(sectorsCopied) * (s.imageType == ImageTypeOpticalDisc ? 4 : 1);
    t.SectorSize = s.SourceSectorBytes();
    const QString name = source.GetDisplayName();
    SetUtf16FieldText(t.SourceName, 64, name);
    SetUtf16FieldText(t.SourceNameHead, 39, name.left(39));
    const QByteArray signature = ImageSignatureFor(product);
    std::memcpy(t.Signature, signature.constData(), size_t(kImageSignatureBytes));
    const QString created = CreatedText(when);
    SetUtf16FieldText(t.CreatedText, 32, created);
    SetUtf16FieldText(t.CreatedTextCopy, 32, created);
    t.TrailerEnd = 1;

    if (s.imageType == ImageTypeVolume) {
        const VolumeRecord &volume = *source.Volume();
        t.ApfsOmapOid = volume.ApfsVolumeFields[0];
        t.ApfsRootTreeOid = volume.ApfsVolumeFields[1];
        t.ApfsAllocCount = volume.ApfsVolumeFields[2];
        t.ApfsVolumeOid = volume.ApfsVolumeOid;
        t.ApfsFsIndex = volume.ApfsVolumeIndex2;
        t.RawRegionMarker = volume.RawRegion;
        t.FileSysKind = volume.FileSysKind;
        AppendStoredVolumeRecord(out, volume);
    } else if (s.imageType == ImageTypeOpticalDisc) {
        QByteArray record;
        AppendStoredDiskRecord(record, *source.Disk());
        out.append(record.left(kDiskRecordBytes));
    } else {
        AppendStoredDiskRecord(out, *source.Disk());
    }

    SwapTrailer(t);
    out.append(reinterpret_cast<const char *>(&t), kImageTrailerBytes);
    return true;
}

ImageTail ParseImageTail(const QString &path, const QByteArray &tailBytes, qint64 fileSize, quint8 product)
{
    ImageTail tail;
    if (!path.endsWith(QLatin1String(".img"), Qt::CaseSensitive))
        return Refuse(std::move(tail), QStringLiteral("The file name does not end in \".img\"."));
    if (fileSize < kImageTrailerBytes || tailBytes.size() < kImageTrailerBytes)
        return Refuse(std::move(tail), QStringLiteral("The file is too short to be a disk image."));

    const char *trailerAt = tailBytes.constData() + tailBytes.size() - kImageTrailerBytes;
    std::memcpy(&tail.trailer, trailerAt, size_t(kImageTrailerBytes));
    SwapTrailer(tail.trailer);

    const QByteArray signature(tail.trailer.Signature, kImageSignatureBytes);
    if (signature != ImageSignatureFor(product)) {
        const quint8 other = product == ProductPhotoRecovery ? ProductDataRecovery : ProductPhotoRecovery;
        if (signature == ImageSignatureFor(other))
            return Refuse(std::move(tail), QStringLiteral("The disk image was made by another edition of the program."));
        return Refuse(std::move(tail), QStringLiteral("The file is not a disk image of this program."));
    }

    const int recordBytes = ImageRecordBytes(tail.Type());
    if (recordBytes == 0)
        return Refuse(std::move(tail), QStringLiteral("The disk image names a source type it cannot be read as."));
    const qint64 beforeTrailer = fileSize - kImageTrailerBytes;
    if (beforeTrailer < recordBytes)
        return Refuse(std::move(tail), QStringLiteral("The disk image's source record lies outside the file."));
    if (tailBytes.size() < kImageTrailerBytes + recordBytes)
        return Refuse(std::move(tail), QStringLiteral("The disk image's source record could not be read."));

    tail.recordOffset = beforeTrailer - recordBytes;
    const qint64 perSector = BytesPerCountedSector(tail);
    if (tail.trailer.SectorCount > quint64(tail.recordOffset / perSector))
        return Refuse(std::move(tail), QStringLiteral("The disk image counts more sectors than it holds."));

    const char *recordAt = trailerAt - recordBytes;
    auto *drive = new Drive{};
    drive->Kind = tail.Type();
    tail.source.reset(drive);
    if (tail.Type() == ImageTypeVolume) {
        VolumeRecord *volume = LoadStoredVolumeRecord(recordAt, recordBytes);
        volume->ApfsVolumeFields[0] = tail.trailer.ApfsOmapOid;
        volume->ApfsVolumeFields[1] = tail.trailer.ApfsRootTreeOid;
        volume->ApfsVolumeFields[2] = tail.trailer.ApfsAllocCount;
        volume->ApfsVolumeOid = tail.trailer.ApfsVolumeOid;
        volume->ApfsVolumeIndex2 = tail.trailer.ApfsFsIndex;
        volume->RawRegion = tail.trailer.RawRegionMarker;
        drive->Record = volume;
    } else {
        // A disc's record has no identity after it: read it as one without.
        QByteArray record(recordAt, recordBytes);
        record.append(QByteArray(kDiskRecordBytes + kDiskIdentityBytes - recordBytes, '\0'));
        drive->Record = LoadStoredDiskRecord(record.constData(), record.size());
    }
    tail.ok = true;
    return tail;
}

ImageTail ReadImageTail(const QString &path, quint8 product)
{
    QFile file(path);
    if (!path.endsWith(QLatin1String(".img"), Qt::CaseSensitive))
        return ParseImageTail(path, {}, 0, product);
    if (!file.open(QIODevice::ReadOnly)) {
        ImageTail tail;
        tail.error = QStringLiteral("The disk image could not be opened: %1").arg(file.errorString());
        return tail;
    }
    const qint64 size = file.size();
    const qint64 want = qMin<qint64>(size, kImageTrailerBytes + kVolumeRecordBytes);
    QByteArray bytes;
    if (size > 0) {
        if (!file.seek(size - want) || (bytes = file.read(want)).size() != want) {
            ImageTail tail;
            tail.error = QStringLiteral("The end of the disk image could not be read: %1").arg(file.errorString());
            return tail;
        }
    }
    return ParseImageTail(path, bytes, size, product);
}
