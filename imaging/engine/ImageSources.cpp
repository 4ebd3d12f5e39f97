#include "imaging/engine/ImageSources.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DrivePurge.h"
#include "disk/DriveRecords.h"
#include "disk/FileSystemNames.h"
#include "disk/ImageVolumes.h"
#include "disk/SectorEngines.h"
#include "imaging/engine/ImageTrailer.h"
#include "imaging/engine/ImageVolumeRows.h"
#include "platform/RawDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int kSectorSizeAt = int(offsetof(ImageTrailer, SectorSize));
constexpr int kSignatureAt = int(offsetof(ImageTrailer, Signature));

quint32 UnitsOfSectorSize(quint32 sectorSize)
{
    return sectorSize < 512 ? 1 : sectorSize / 512;
}

// Byte position of `sector`; false when it does not fit a file offset.
bool ByteOffset(quint64 sector, quint32 units, qint64 *offset)
{
    const quint64 sectorBytes = quint64(units) * 512;
    if (sector > quint64(std::numeric_limits<qint64>::max()) / sectorBytes)
        return false;
    *offset = qint64(sector * sectorBytes);
    return true;
}

// The raw-region layout a volume without a recognised file system is read
// with: FAT32 with one-sector tables.
void SetRawVolumeLayout(VolumeRecord &v)
{
    v.FsCode = 2;
    v.FatSectors = 1;
    v.ReservedSectors = 1;
    v.RootEntries = 0;
    v.ClusterSectors = 1;
    v.RootCluster = 1;
}

} // namespace

namespace {

qint64 CountedSectors(const ImageTail &tail)
{
    const quint64 counted = tail.trailer.SectorCount;
    return counted > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                 : qint64(counted);
}

} // namespace

QString ImageSizeText(const ImageTail &tail)
{
    return FormatSizeString(tail.SectorUnits(), CountedSectors(tail));
}

quint32 GetImageSectorUnits(const QString &imagePath)
{
    if (imagePath.isEmpty())
        return 1;
    QFile file(imagePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kImageTrailerBytes)
        return 1;
    if (!file.seek(file.size() - kImageTrailerBytes))
        return 1;
    const QByteArray trailer = file.read(kImageTrailerBytes);
    if (trailer.size() != kImageTrailerBytes)
        return 1;
    return UnitsOfSectorSize(ReadLittleEndian32(trailer.constData() + kSectorSizeAt));
}

ImageLoadResult LoadImageDrive(const QString &imagePath)
{
    if (imagePath.isEmpty())
        return ImageLoadResult::NotOurs;
    {
        QFile probe(imagePath);
        if (!probe.open(QIODevice::ReadOnly) || !imagePath.endsWith(QLatin1String(".img"), Qt::CaseSensitive))
            return ImageLoadResult::Undefined;
    }
    ImageTail tail = ReadImageTail(imagePath, gApp.Product);
    if (!tail.ok) {
        // Another product's image (or no image at all) is passed over in
        // silence; an image of ours that cannot be used is named.
        QFile file(imagePath);
        QByteArray trailer;
        if (file.open(QIODevice::ReadOnly) && file.size() >= kImageTrailerBytes && file.seek(file.size() - kImageTrailerBytes))
            trailer = file.read(kImageTrailerBytes);
        const bool ours = trailer.size() == kImageTrailerBytes
            && trailer.mid(kSignatureAt, kImageSignatureBytes) == ImageSignatureFor(gApp.Product);
        return ours ? ImageLoadResult::Undefined : ImageLoadResult::NotOurs;
    }
    const quint8 type = tail.Type();
    if (type != ImageTypeFixedDisk && type != ImageTypeVolume && type != ImageTypeRemovableDisk)
        return ImageLoadResult::Undefined;

    const quint32 units = tail.SectorUnits();
    const qint64 sectors = CountedSectors(tail);
    Drive *drive = tail.source.release();
    if (DiskRecord *disk = drive->Disk()) {
        disk->SectorCount = sectors;
        disk->SectorUnits = units;
    } else if (VolumeRecord *volume = drive->Volume()) {
        volume->SectorUnits = units;
        if (volume->RawRegion == 16)
            SetRawVolumeLayout(*volume);
    }
    drive->SetImagePath(imagePath);
    drive->SetDisplayName(QFileInfo(imagePath).fileName());
    drive->SetDateText(tail.trailer.GetCreatedText());
    drive->SetSizeText(ImageSizeText(tail));

    // The earlier image sources go first (a selection of one with them);
    // the selection moves to the new drive before anything else can look
    // at the list.
    PurgeImageDrives();
    {
        QMutexLocker build(&DriveListBuildLock());
        drive->Id = gApp.NextDriveId++;
        AppendDrive(drive);
    }
    gApp.ImageFilePath = drive->GetImagePath();
    gApp.SelectedDrive = drive;
    return ImageLoadResult::Loaded;
}

namespace {

void MakeSelected(Drive *d, const QString &name)
{
    d->SetDisplayName(name);
    d->SetSizeText(d->Volume()->GetSizeText());
    gApp.SelectedDrive = d;
    gApp.ImageFilePath = d->GetImagePath();
}

// The file system a listed row names, as the drive builder's kinds.
quint8 RowFileSysKind(const ImageVolumeRow &row)
{
    if (const int marker = row.fsKindText.toInt())
        return quint8(marker);
    if (row.fsName == QLatin1String("HFS+") || row.fsName == QLatin1String("HFSX"))
        return FileSysHfsPlus;
    if (IsExtVolumeName(row.fsName))
        return FileSysExt;
    if (row.fsName == QLatin1String("UDF"))
        return FileSysUdf;
    return FileSysNone;
}

} // namespace

void SelectImageVolume(const QString &imagePath, qint64 firstSector, int marker, quint32 apfsVolumeOid,
                       quint32 apfsFsIndex)
{
    gApp.SelectedDrive = nullptr;
    const quint32 units = GetImageSectorUnits(imagePath);
    // Each click would otherwise append the image's volumes once more.
    PurgeDriveList([&imagePath](const Drive &d) {
        return d.Kind == DriveKindImageVolume && d.GetImagePath() == imagePath;
    });
    if (firstSector < 0)
        return;
    // The row the page shows names the drive, so that the scan and its
    // results call the volume what the list called it; a row that starts
    // past the end of the file (a damaged table) is no volume to scan.
    const qint64 fileSectors = QFileInfo(imagePath).size() / (qint64(units ? units : 1) * 512);
    ImageVolumeRow row{};
    bool listed = false;
    for (const ImageVolumeRow &r : ListImageVolumes(imagePath)) {
        if (qint64(r.firstSector) == firstSector && r.fsKindText.toInt() == marker
            && (marker != FileSysApfs
                || (r.apfsVolumeOid.toUInt() == apfsVolumeOid && r.apfsFsIndex.toUInt() == apfsFsIndex))) {
            row = r;
            listed = true;
            break;
        }
    }
    if (firstSector >= fileSectors)
        return;
    AddImageDrives(imagePath, units);

    {
        QMutexLocker build(&DriveListBuildLock());
        for (Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            if (d->Kind != DriveKindImageVolume || !v || d->GetImagePath() != imagePath || v->StartSector != firstSector)
                continue;
            if (marker == FileSysApfs && (v->ApfsVolumeOid != apfsVolumeOid || v->ApfsVolumeIndex2 != apfsFsIndex))
                continue;
            MakeSelected(d, listed ? row.name : v->GetShortName());
            return;
        }
    }
    // A row the table walks give no drive (an Apple-style GPT, a GPT whose
    // protective entry is missing, ext filling the image): its drive is made
    // from the row, unless the row runs past the end of the file.
    if (!listed || marker == FileSysApfs || row.sectorCount == 0
        || row.sectorCount > quint64(fileSectors - firstSector))
        return;
    if (Drive *d = AddListedImageVolume(imagePath, units, row.firstSector, row.sectorCount, RowFileSysKind(row),
                                        row.fsName == QLatin1String("HFSX"), row.name))
        MakeSelected(d, row.name);
}

int ReadPlainImageSectors(quint32 units, const QString &imagePath, quint64 sector, void *buffer, quint32 bytes)
{
    units = units ? units : 1;
    std::memset(buffer, 0, bytes);
    qint64 offset = 0;
    if (!ByteOffset(sector, units, &offset))
        return 0;
    const platform::RawDevice file = platform::RawDevice::Open(imagePath);
    if (!file.IsOpen())
        return 0;
    const qint64 got = file.ReadAt(offset, buffer, bytes);
    if (got == qint64(bytes))
        return 1;
    // What was read stays; the rest reads as zeros.
    const qint64 kept = qMax<qint64>(got, 0);
    std::memset(static_cast<char *>(buffer) + kept, 0, size_t(bytes - quint64(kept)));
    return 0;
}

int ReadImageSectors(quint32 units, const QString &imagePath, quint64 sector, void *buffer, quint32 bytes)
{
    if (!gApp.BitLockerMode)
        return ReadPlainImageSectors(units, imagePath, sector, buffer, bytes);
    units = units ? units : 1;
    std::memset(buffer, 0, bytes);
    const VolumeRecord *volume = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
    if (!volume || volume->StartSector < 0 || sector < quint64(volume->StartSector))
        return 0;
    qint64 offset = 0;
    if (!ByteOffset(sector - quint64(volume->StartSector), units, &offset))
        return 0;
    const platform::RawDevice file = platform::RawDevice::Open(imagePath);
    if (!file.IsOpen())
        return 0;
    std::vector<char> scratch(bytes, 0);
    if (Engines().BitLockerReadSectors(units, scratch.data(), buffer, bytes, offset, 1, file))
        return 1;
    std::memset(buffer, 0, bytes);
    return 0;
}
