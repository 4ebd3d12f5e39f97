#include "forensic/image/ForensicVolumes.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DrivePurge.h"
#include "disk/DriveRecords.h"
#include "disk/ImageVolumes.h"
#include "disk/FileSystemNames.h"
#include "disk/MacVolumes.h"
#include "disk/PartitionTables.h"
#include "disk/SectorText.h"
#include "forensic/image/ForensicImageParser.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <limits>

namespace {

constexpr quint32 kSector = 512;

QByteArray ReadImage(const QString &path, quint64 sector, quint32 bytes, bool *ok = nullptr)
{
    QByteArray buffer(int(bytes), '\0');
    const bool read = ProgramImageParser().ReadSectors(path, sector, buffer.data(), bytes);
    if (ok)
        *ok = read;
    return buffer;
}

// MBR entry types that make the image a disk.
bool IsDiskEntryType(quint8 type)
{
    switch (type) {
    case 0x01: case 0x04: case 0x05: case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E: case 0x0F:
    case 0x42: case 0x83: case 0x86: case 0x87: case 0xEE:
        return true;
    default:
        return false;
    }
}

quint16 NextVolumeId()
{
    return gApp.DriveListTail ? quint16(gApp.DriveListTail->Id + 1) : 0;
}

void AddDiskImageDrive(const QString &path, qint64 sectors, quint32 units)
{
    Drive *drive = NewDrive(DriveKindDiskImage);
    drive->Id = gApp.NextDriveId++;
    drive->SetImagePath(path);
    drive->SetDisplayName(QFileInfo(path).fileName());
    drive->SetSizeText(FormatSizeString(units, sectors));
    DiskRecord *disk = drive->Disk();
    disk->SectorCount = sectors;
    disk->SectorUnits = units;
    AppendDrive(drive);
}

void SetFileSystem(VolumeRecord &v, quint8 kind, const char *name)
{
    v.FileSysKind = kind;
    v.SetFsName(QLatin1String(name));
}

// A volume of no file system known: the raw region the image pages give
// such an image, one sector a cluster, read by its content alone.
void SetRawRegion(VolumeRecord &v, qint64 sectors)
{
    v.FsCode = 2;
    SetFileSystem(v, FileSysFat, "FAT32");
    v.RawRegion = 16;
    v.FatSectors = 1;
    v.ReservedSectors = 1;
    v.RootEntries = 0;
    v.ClusterSectors = 1;
    v.RootCluster = 1;
    v.TotalBytes = sectors > std::numeric_limits<qint64>::max() / kSector ? std::numeric_limits<qint64>::max()
                                                                          : sectors * kSector;
}

// The image as one volume of `sectors` sectors of `units` x 512 bytes:
// its file system by the first sectors.
void AddVolumeImageDrive(const QString &path, qint64 sectors, quint32 units)
{
    const QString name = QFileInfo(path).fileName();
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->Id = NextVolumeId();
    drive->SetImagePath(path);
    drive->SetDisplayName(name);
    VolumeRecord &v = *drive->Volume();
    v.SetShortName(name);
    v.SectorUnits = units;
    // Read through the image, as a volume inside an image file is: no
    // drive number of the system's (0 and 1 would make it a floppy drive).
    v.DriveNumber = 255;
    AppendDrive(drive);

    const QByteArray boot = ReadImage(path, 0, kSector);
    const quint8 *s = SectorData(boot);
    // The FAT type text: its 8 bytes end where the boot code that the
    // short jump at byte 0 reaches begins, two bytes after the jump's own
    // displacement would put it.
    const quint8 jump = s[1];
    const QString fatText = jump >= 6 ? QString::fromLatin1(boot.mid(jump - 6, 5)) : QString();
    if (SectorHasText(boot, 3, "NTFS")) {
        SetFileSystem(v, FileSysNtfs, "NTFS");
    } else if (SectorHasText(boot, 3, "EXFAT")) {
        SetFileSystem(v, FileSysExFat, "exFAT");
        const quint64 length = ReadLittleEndian64(s + 0x48);
        v.TotalBytes = length > quint64(std::numeric_limits<qint64>::max()) / (kSector * units)
            ? std::numeric_limits<qint64>::max()
            : qint64(length * kSector * units);
    } else if (fatText.contains(QLatin1String("FAT32"), Qt::CaseInsensitive)) {
        v.FsCode = 2;
        SetFileSystem(v, FileSysFat, "FAT32");
    } else if (fatText.contains(QLatin1String("FAT16"), Qt::CaseInsensitive)) {
        v.FsCode = 1;
        SetFileSystem(v, FileSysFat, "FAT16");
    } else if (const int fat = FatTypeOfBootSector(boot); fat >= 0) {
        // A FAT volume without the type text, or a FAT12 one (a floppy):
        // the type its cluster count gives.
        v.FsCode = quint8(fat);
        v.FileSysKind = FileSysFat;
        v.SetFsName(FatTypeName(fat));
    } else {
        const QByteArray header = ReadImage(path, 2, kSector);
        bool blockRead = false;
        const QByteArray block = ReadImage(path, 0, 4096, &blockRead);
        if (SectorHasText(header, 0, "H+") || SectorHasText(header, 0, "HX")) {
            SetFileSystem(v, FileSysHfsPlus, "HFS+");
        } else if (blockRead && SectorHasText(block, 32, "NXSB")
                   && GetVol::AddApfsContainerVolumes(1, path, 0, quint64(sectors) * units)) {
            // The container's volumes stand for it; the image keeps its name.
            return;
        } else {
            bool superblockRead = false;
            const QByteArray superblock = ReadImage(path, 2, 4096, &superblockRead);
            if (superblockRead && ReadLittleEndian16(SectorData(superblock) + 0x38) == 0xEF53)
                SetFileSystem(v, FileSysExt, "ext4");
            else
                SetRawRegion(v, sectors * qint64(units));
        }
    }
    v.StartSector = 0;
    v.SectorCount = sectors;
    v.EndSector = sectors;
}

} // namespace

bool VolumeBootSectorTest(const QByteArray &sector)
{
    return VolumeBootSectorKind(sector) != BootSectorKind::None;
}

quint8 ImageLayoutOf(QByteArray head, bool bootSectorDecides)
{
    if (head.size() < int(2 * kSector))
        head.append(QByteArray(int(2 * kSector) - head.size(), '\0'));
    if (!SectorHasBootSignature(head))
        return SectorHasText(head, 32, "NXSB") ? DriveKindDiskImage : DriveKindVolumeImage;
    if (SectorHasText(head, int(kSector), "EFI PART"))
        return DriveKindDiskImage;
    const bool bootSector = bootSectorDecides && VolumeBootSectorTest(head.left(int(kSector)));
    for (int entry = 0; entry < 4; ++entry) {
        if (IsDiskEntryType(quint8(head.at(446 + 16 * entry + 4))))
            return DriveKindDiskImage;
        if (bootSector)
            return DriveKindVolumeImage;
    }
    return DriveKindVolumeImage;
}

quint8 DetectImageLayout(const QString &path)
{
    return ImageLayoutOf(ReadImage(path, 0, 2 * kSector), true);
}

void DiscoverVolumes()
{
    PurgeImageDrives();
    ForensicImageParser &parser = ProgramImageParser();
    const QString path = parser.ImagePath;
    if (!parser.IsSectorImageType() || parser.MediaSize < qint64(kSector))
        return;
    // The sectors the image records (an E01 of a 4 KiB-sector disk: 4096
    // bytes), in which its tables count.
    const quint32 sectorBytes = parser.ImageSectorBytes();
    const quint32 units =
        sectorBytes % kSector == 0 && sectorBytes / kSector <= kMaxSectorUnits ? sectorBytes / kSector : 1;
    const qint64 sectors = parser.MediaSize / (qint64(kSector) * units);
    // The APFS prober and the scans read the image through the sector
    // dispatcher, which serves it while the image path names it.
    gApp.ImageFilePath = path;
    const quint8 layout = DetectImageLayout(path);

    QMutexLocker build(&DriveListBuildLock());
    if (layout == DriveKindVolumeImage) {
        AddVolumeImageDrive(path, sectors, units);
        return;
    }
    AddDiskImageDrive(path, sectors, units);
    ImageWalkSource source;
    source.read = [path, units](quint64 lba, void *buffer, quint32 bytes) {
        return ProgramImageParser().ReadSectors(path, lba * units, buffer, bytes);
    };
    source.sectors = sectors;
    source.mbrHfsPlus = false;
    source.gptHfsPlus = true;
    source.apfsContainerAtStart = true;
    gApp.PartitionWalk.EbrBase = 0;
    gApp.PartitionWalk.ExtendedStart = 0;
    if (AddImageVolumes(units, path, 0, source))
        return;
    GetVol apfs;
    if (apfs.AddApfsImageVolumes(units, path, source))
        return;
    AddImageFileDrive(path, units, source);
}
