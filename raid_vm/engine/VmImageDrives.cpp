/*
 * Turns an opened virtual-machine image into entries of the program's drive list.
 * LoadVmImageDrives removes the previous records and entries, opens the image, reads its size and
 * has the partition tables walked; BuildVmDriveEntries then appends the disk entry and goes
 * through the records. A record of type 16 fans out into the volumes of its APFS container, any
 * other becomes one volume entry through NewVmVolumeEntry. The size has to be read before the walk
 * and the disk entry, which both take gVmDiskSectors. Two origin marks in the entries let
 * IsVmImageDisk and IsVmImageVolume recognise them later.
 */
#include "raid_vm/engine/VmImageDrives.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "core/RaidRecords.h"
#include "disk/ApfsContainerProbe.h"
#include "disk/DriveList.h"
#include "disk/DrivePurge.h"
#include "disk/DriveRecords.h"
#include "disk/DynamicDisk.h"
#include "disk/MacVolumes.h"
#include "disk/NodeChain.h"
#include "disk/PartitionTables.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualMachineDisk.h"

#include <QCoreApplication>

#include <cstring>
#include <limits>

namespace {

constexpr int kSector = 512;
constexpr quint8 kNoLetter = 0xFF;
constexpr quint8 kVmDiskMark = 11;
constexpr quint8 kVmVolumeMark = 10;

// Whole sectors of the current image. LoadVmImageDrives zeroes it before opening, so a failed open
// does not leave the size of the image before.
quint64 gVmDiskSectors = 0;

QString Tr(const char *text)
{
    return QCoreApplication::translate("VirtualMachineDriveWindow", text);
}

// Compares only the five letters at bytes 3 to 7, so whatever pads the rest of the OEM name does
// not matter.
bool OemIsExFat(const std::array<quint8, 512> &boot)
{
    return std::memcmp(boot.data() + 3, "EXFAT", 5) == 0;
}

// a × b, or 0 when it does not fit.
qint64 Product(quint64 a, quint64 b)
{
    // Dividing the limit first tests for overflow without causing one; the check of a against 0
    // protects the division.
    if (a != 0 && b > quint64(std::numeric_limits<qint64>::max()) / a)
        return 0;
    return qint64(a * b);
}

// The fields every volume entry of the image shares, for a partition
// from `start` of `count` sectors.
Drive *NewImageVolume(quint8 kind, quint16 id, qint64 start, qint64 count)
{
    // The entry is not in the list yet: the caller fills in the rest and hands it to AppendDrive.
    Drive *drive = NewDrive(kind);
    drive->Id = id;
    VolumeRecord &v = *drive->Volume();
    v.SetTypeText(QStringLiteral("FIXED"));
    v.SetSizeText(FormatSizeString(1, count));
    v.StartSector = start;
    v.SectorCount = count;
    // The end is exclusive: a start of 2048 with 4096 sectors gives 6144, the first sector after
    // the partition.
    v.EndSector = start + count;
    v.TotalBytes = Product(quint64(count), kSector);
    v.Letter = kNoLetter;
    v.SectorUnits = 1;
    v.VirtualVolumeMark = kVmVolumeMark;
    return drive;
}

void SetFatGeometry(VolumeRecord &v, const std::array<quint8, 512> &boot, bool fat32)
{
    // Starts zeroed, so a field the parser does not fill reaches the record as 0.
    FatBpbInfo info{};
    ParseFatBpb(boot.data(), kSector, info);
    v.ClusterSectors = info.sectorsPerCluster;
    v.FatSectors = quint32(info.sectorsPerFat);
    v.ReservedSectors = quint32(info.reservedSectors);
    // FAT12 and FAT16 keep the root directory in a fixed area, FAT32 in a cluster chain, so only
    // one of RootEntries and RootCluster is filled.
    v.RootEntries = fat32 ? 0 : info.rootDirSectors;
    v.RootCluster = fat32 ? info.rootCluster : 0;
}

void SetExFatGeometry(VolumeRecord &v, const std::array<quint8, 512> &boot)
{
    // The cluster size from its own field (a power of two, byte 109): the
    // volume length over the cluster count also counts the FAT region and
    // comes out too large. Clusters past 255 sectors do not fit and stay 0.
    const quint8 shift = boot[109];
    // A shift of 3 gives 8 sectors and 7 gives 128; 8 would give 256, one more than the byte can
    // hold.
    v.ClusterSectors = shift < 8 ? quint8(1u << shift) : 0;
    v.FatSectors = ReadLittleEndian32(boot.data() + 84);
    // exFAT has no reserved-sector count; the offset of its first FAT from the volume start, at
    // byte 80, serves as one.
    v.ReservedSectors = ReadLittleEndian32(boot.data() + 80);
    v.RootCluster = ReadLittleEndian32(boot.data() + 96);
    v.RootEntries = 0;
}

void SetNtfsGeometry(VolumeRecord &v, const std::array<quint8, 512> &boot)
{
    const quint16 cluster = boot[13];
    v.NtfsClusterSectors = cluster;
    // The boot sector gives the MFT and its mirror as cluster numbers, so both become sectors
    // counted from the volume start: with 8 sectors per cluster, cluster 786432 is sector 6291456.
    v.MftSector = Product(cluster, ReadLittleEndian64(boot.data() + 48));
    v.MftMirrSector = Product(cluster, ReadLittleEndian64(boot.data() + 56));
}

// The code has a meaning only together with the kind: 0 is used for FAT type 0x01, for BTRFS and
// for plain HFS+ alike.
void SetFileSystem(VolumeRecord &v, quint8 fsCode, const char *fsName, quint8 kind)
{
    v.FsCode = fsCode;
    v.SetFsName(QString::fromLatin1(fsName));
    v.FileSysKind = kind;
}

// The entries of the APFS container at the record's partition: its volumes
// of no role, data and backup, none of a Fusion set's second device.
void AppendApfsVolumeEntries(const VmPartitionNode &record, quint16 &nextId)
{
    ApfsContainerProbe &probe = ApfsProber();
    probe.Reset(1, 0);
    // A container that cannot be probed adds no entry and uses up no id.
    if (!probe.ProbeContainer(0, quint64(record.Start), QString(), 0))
        return;
    for (const ApfsVolumeRecord *r = probe.VolumeList; r; r = r->next) {
        if (!ApfsImageVolumeListed(r->role) || r->fusionRole == 2)
            continue;
        // The id is taken after the filter above, so volumes left out make no gap in the
        // numbering. All volumes of a container share its start and size, because they share its
        // space.
        Drive *drive = NewImageVolume(DriveKindApfsVolume, nextId++, record.Start, record.Size);
        VolumeRecord &v = *drive->Volume();
        v.ApfsVolume = 1;
        v.ApfsContainerIndex = probe.ContainerCount;
        v.ApfsVolumeIndex = r->volumeIndex;
        v.ApfsVolumeIndex2 = r->volumeIndex;
        v.ApfsVolumeOid = r->objectId;
        v.ApfsVolumeFields[0] = r->allocatedBlocks;
        v.ApfsVolumeFields[1] = r->objectMapOid;
        v.ApfsVolumeFields[2] = r->rootTreeOid;
        v.PartitionType = 16;
        v.EncryptedApfs = r->encrypted;
        v.ApfsFields[VolumeRecord::kApfsFusionFlagAt] = r->fusionFlag;
        WriteLittleEndian16(v.ApfsFields + VolumeRecord::kApfsRoleAt, r->role);
        WriteLittleEndian64(v.ApfsFields + VolumeRecord::kApfsSuperblockBlockAt, r->superblockBlock);
        const QString name = r->Name();
        v.SetShortName(name.isEmpty() ? Tr("Untitled") : name);
        v.SetLabel(QStringLiteral("APFS Disk"));
        SetFileSystem(v, 16, "APFS", FileSysApfs);
        AppendDrive(drive);
    }
    // Raised only after the loop, so that all volumes of this container carry the same container
    // index.
    ++probe.ContainerCount;
    probe.FreeVolumeList();
}

} // namespace

void FreeVmPartitionRecords()
{
    // The tail pointed into the chain being freed, so it has to be cleared along with it.
    FreeNodeChain(gApp.VmPartitionsHead);
    gApp.VmPartitionsTail = nullptr;
}

QString VmVolumeNamePrefix(quint32 imageType)
{
    switch (imageType) {
    case 2: return QStringLiteral("VDI-Vol ");
    case 3: return QStringLiteral("VHD-Vol ");
    case 4: return QStringLiteral("VHDX-Vol ");
    case 5: return QStringLiteral("QCOW2-Vol ");
    default: return QStringLiteral("VMDK-Vol ");
    }
}

bool IsVmImageDisk(const Drive &drive)
{
    // The kind alone would match other disks of the list too; the mark set in BuildVmDriveEntries
    // tells the image's disk apart.
    return (drive.Kind == DriveKindFixedDisk || drive.Kind == DriveKindRemovableDisk) && drive.Disk()
           && drive.Disk()->VirtualDiskMark == kVmDiskMark;
}

bool IsVmImageVolume(const Drive &drive)
{
    // The Linux kinds are tested as a range, so a kind added between the two bounds would count as
    // an image volume as well.
    return (drive.Kind == DriveKindVolume || (drive.Kind >= DriveKindLinuxVolume && drive.Kind <= DriveKindNasBtrfsVolume))
           && drive.Volume() && drive.Volume()->VirtualVolumeMark == kVmVolumeMark;
}

quint64 VmDiskSectors()
{
    return gVmDiskSectors;
}

quint64 ReadVmDiskSize()
{
    // An image type outside the known kinds, or a size that is not positive, counts as 0 bytes.
    const qint64 bytes = IsVmImageKind(gApp.VmImageType) ? VmDiskSizeBytes() : 0;
    const quint64 size = bytes > 0 ? quint64(bytes) : 0;
    // A partial last sector is dropped here, while the returned byte count keeps it: 1000000 bytes
    // give 1953 sectors.
    gVmDiskSectors = size >> 9;
    return size;
}

// Returns an entry with id 0 that belongs to no list yet; the caller numbers and appends it.
Drive *NewVmVolumeEntry(const VmPartitionNode &record, const QString &name)
{
    const quint32 type = record.TypeCode;
    if (type == 16)
        return nullptr;
    const bool linuxFs = type == 0x83 || type == kVmTypeBtrfs;
    Drive *drive = NewImageVolume(linuxFs ? DriveKindLinuxVolume : DriveKindVolume, 0, record.Start, record.Size);
    VolumeRecord &v = *drive->Volume();
    v.SetShortName(name);
    // Every volume row has its type, a Linux one too.
    v.SetLabel(Tr("Partition"));
    const std::array<quint8, 512> &boot = record.BootSector;
    switch (type) {
    case 0x01:
        SetFileSystem(v, 0, "FAT", FileSysFat);
        SetFatGeometry(v, boot, false);
        break;
    case 0x04: case 0x06: case 0x0E:
        SetFileSystem(v, 1, "FAT", FileSysFat);
        SetFatGeometry(v, boot, false);
        break;
    case 0x0B: case 0x0C:
        SetFileSystem(v, 2, "FAT32", FileSysFat);
        SetFatGeometry(v, boot, true);
        break;
    case 0x05: case 0x07: case 0x0F: case 0x42: case 0x86: case 0x87:
        // Type 0x07 is shared by NTFS and exFAT, so the OEM name in the boot sector decides
        // between them.
        if (OemIsExFat(boot)) {
            SetFileSystem(v, 3, "exFAT", FileSysExFat);
            SetExFatGeometry(v, boot);
        } else {
            SetFileSystem(v, 7, "NTFS", FileSysNtfs);
            SetNtfsGeometry(v, boot);
        }
        break;
    case 0x83:
        SetFileSystem(v, 131, "EXTx", FileSysExt);
        break;
    case kVmTypeBtrfs:
        SetFileSystem(v, 0, "BTRFS", FileSysBtrfs);
        break;
    case kVmTypeHfsPlus: {
        // HFSX says so in its volume header, 1024 bytes into the volume.
        quint8 header[kSector];
        // Two sectors of 512 bytes are the 1024 bytes to the header. The read result is tested
        // first because a failed read may leave the buffer unset; the volume then goes by HFS+.
        const bool hfsx = ReadWriteSectors512(1, record.Start + 2, header, kSector) != 0 && header[0] == 'H'
                          && header[1] == 'X';
        SetFileSystem(v, hfsx ? 1 : 0, hfsx ? "HFSX" : "HFS+", FileSysHfsPlus);
        // The field has 32 bits, so the start is limited to that range instead of wrapping round.
        v.HfsWrapperSector = quint32(qBound<qint64>(0, record.Start, std::numeric_limits<quint32>::max()));
        break;
    }
    default:
        if (OemIsExFat(boot)) {
            SetFileSystem(v, 3, "exFAT", FileSysExFat);
            SetExFatGeometry(v, boot);
        } else {
            SetFileSystem(v, 2, "FAT32", FileSysFat);
        }
        break;
    }
    // A BitLocker volume goes by that name, as the drive list shows a
    // locked one; its backup boot sector tells BitLocker To Go's stub.
    const QByteArray first(reinterpret_cast<const char *>(boot.data()), kSector);
    const qint64 start = record.Start;
    // The backup sector is passed as a function, which leaves it to the detector whether that
    // second read is made.
    if (IsBitLockerBootSector(first, [start] {
            QByteArray backup(kSector, '\0');
            ReadWriteSectors512(1, start + 6, backup.data(), kSector);
            return backup;
        })) {
        // This has to follow the switch, whose SetFileSystem calls would overwrite the name. Code
        // and kind stay as the partition type set them.
        v.BitLocker = 1;
        v.SetFsName(QStringLiteral("BitLocker"));
    }
    return drive;
}

void BuildVmDriveEntries(bool diskOnly)
{
    gApp.SelectedDrive = nullptr;
    Drive *diskEntry = NewDrive(DriveKindFixedDisk);
    diskEntry->Id = 0;
    DiskRecord &disk = *diskEntry->Disk();
    disk.DriveNumber = 0x80;
    // The count is limited to the signed range, so a huge size cannot turn negative.
    disk.SectorCount = qint64(qMin<quint64>(gVmDiskSectors, quint64(std::numeric_limits<qint64>::max())));
    disk.SectorUnits = 1;
    disk.SetSizeText(FormatSizeString(1, disk.SectorCount));
    disk.VirtualDiskMark = kVmDiskMark;
    AppendDrive(diskEntry);
    if (diskOnly)
        return;

    const QString prefix = VmVolumeNamePrefix(gApp.VmImageType);
    quint16 nextId = 1;
    // Names count records while ids count entries, and the disk has id 0. With an NTFS record, an
    // APFS record of two listed volumes and a Linux record, a VMDK gives "VMDK-Vol 0" with id 1,
    // the APFS volumes ids 2 and 3, and "VMDK-Vol 2" with id 4.
    int n = 0;
    for (const VmPartitionNode *record = gApp.VmPartitionsHead; record; record = record->next, ++n) {
        if (record->TypeCode == 16) {
            AppendApfsVolumeEntries(*record, nextId);
            continue;
        }
        // Type 16 was handled above, so the result is not null here.
        Drive *drive = NewVmVolumeEntry(*record, prefix + QString::number(n));
        drive->Id = nextId++;
        AppendDrive(drive);
    }
}

VmImageLoadResult LoadVmImageDrives(const QString &path)
{
    VmImageLoadResult result;
    // Old records and entries go before the open is tried, so an image that fails to open does not
    // leave those of the previous one on show.
    FreeVmPartitionRecords();
    PurgeDriveList(DrivePurge::ScannedSource);
    gVmDiskSectors = 0;
    const quint32 type = gApp.VmImageType;
    // The result still holds its default status, InvalidFile, at this point.
    if (!IsVmImageKind(type) || !OpenVmImageFile(VmZozozudi(), type, path))
        return result;
    // Called for its side effect: it sets gVmDiskSectors, which the walk and the disk entry below
    // need.
    ReadVmDiskSize();
    // One walk for the four formats, through the dispatcher, so that a
    // VHDX lists what the same disk as a VMDK, VDI or VHD lists.
    bool headerMissing = false;
    ListVmImageVolumes(qint64(qMin<quint64>(gVmDiskSectors, quint64(std::numeric_limits<qint64>::max()))),
                       &headerMissing);
    result.dynamicHeaderMissing = headerMissing;
    result.missingBytes = VmDiskMissingBytes();
    // Without records there is nothing to number, so only the disk entry is made.
    BuildVmDriveEntries(gApp.VmPartitionsHead == nullptr);
    result.status = gApp.VmPartitionsHead ? VmImageLoad::Listed : VmImageLoad::NoPartition;
    return result;
}
