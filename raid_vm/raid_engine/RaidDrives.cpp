// The virtual RAID disk and its volumes put into the program-wide drive list.
#include "raid_vm/raid_engine/RaidSearch.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DrivePurge.h"
#include "disk/DriveRecords.h"
#include "disk/PartitionTables.h"
#include "disk/VirtualRaid.h"

#include <QMutexLocker>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 kSector = 512;

qint64 Product(quint64 a, quint64 b)
{
    quint64 p = 0;
    if (__builtin_mul_overflow(a, b, &p) || p > quint64(std::numeric_limits<qint64>::max()))
        return 0;
    return qint64(p);
}

// The file-system fields of a RAID volume from its partition's kind byte
// and boot sector.
void DescribeVolume(const RaidPartitionRecord &partition, VolumeRecord &v)
{
    const quint8 *boot = partition.BootSector;
    const quint8 kind = partition.TypeCode;
    const bool exfat = std::memcmp(boot + 3, "EXFAT", 5) == 0;
    auto fat = [&](quint8 code, const char *name, bool fat32) {
        v.FsCode = code;
        v.FileSysKind = FileSysFat;
        v.SetFsName(QString::fromLatin1(name));
        FatBpbInfo info{};
        ParseFatBpb(boot, kSector, info);
        v.ClusterSectors = info.sectorsPerCluster;
        v.FatSectors = quint32(std::max(info.sectorsPerFat, 0));
        v.ReservedSectors = quint32(std::max(info.reservedSectors, 0));
        v.RootEntries = fat32 ? 0 : info.rootDirSectors;
        v.RootCluster = fat32 ? info.rootCluster : 0;
    };
    switch (kind) {
    case 1:
        fat(0, "FAT", false);
        return;
    case 4:
    case 6:
    case 14:
        fat(1, "FAT", false);
        return;
    case 11:
    case 12:
        fat(2, "FAT32", true);
        return;
    default:
        break;
    }
    const bool ntfsKind = kind == 5 || kind == 7 || kind == 15 || kind == 66 || kind == 134 || kind == 135;
    if (exfat) {
        v.FsCode = 3;
        v.FileSysKind = FileSysExFat;
        v.SetFsName(QStringLiteral("exFAT"));
        // The cluster size is the power of two the boot sector names;
        // volume length / cluster count overshoots it by the heap offset
        // and the tail (a 16 MiB volume of 4 KiB clusters gives 9).
        const quint8 shift = boot[0x6D];
        v.ClusterSectors = shift <= 7 ? quint8(1u << shift) : 0;
        v.FatSectors = qFromLittleEndian<quint32>(boot + 0x54);
        v.ReservedSectors = qFromLittleEndian<quint32>(boot + 0x50);
        v.RootCluster = qFromLittleEndian<quint32>(boot + 0x60);
    } else if (ntfsKind) {
        v.FsCode = 7;
        v.FileSysKind = FileSysNtfs;
        v.SetFsName(QStringLiteral("NTFS"));
        const quint8 perCluster = boot[0x0D];
        v.NtfsClusterSectors = perCluster;
        v.MftSector = Product(qFromLittleEndian<quint64>(boot + 0x30), perCluster);
        v.MftMirrSector = Product(qFromLittleEndian<quint64>(boot + 0x38), perCluster);
    } else {
        v.FsCode = 4;
        v.FileSysKind = FileSysFat;
        v.SetFsName(QStringLiteral("RAW"));
    }
}

} // namespace

void RaidSearch::AddVirtualRaidDrives(bool diskOnly)
{
    // The entries of an earlier RAID (and the reserved kinds next to them).
    PurgeDriveList(DrivePurge::VirtualRaid);
    QMutexLocker lock(&DriveListBuildLock());

    // The drive list's records give the virtual RAID disk (kind 16) a
    // volume record; its pages and the lost-partition search read it there.
    Drive *disk = NewDrive(DriveKindVirtualRaidDisk);
    disk->Id = gApp.DriveListTail ? quint16(gApp.DriveListTail->Id + 1) : 0;
    VolumeRecord *record = disk->Volume();
    const qint64 sectors = std::max<qint64>(gApp.RaidVirtualSectors, 0);
    record->DriveNumber = 255;
    record->SectorCount = sectors;
    record->EndSector = sectors;
    record->TotalBytes = Product(quint64(sectors), kSector);
    record->SectorUnits = 1;
    record->SetSizeText(FormatSizeString(1, sectors));
    disk->SetSizeText(FormatSizeString(1, sectors));
    AppendDrive(disk);

    if (!diskOnly) {
        quint16 id = disk->Id;
        int number = 0;
        for (const RaidPartitionRecord &partition : gApp.RaidPartitions) {
            Drive *drive = NewDrive(DriveKindVirtualRaidVolume);
            drive->Id = ++id;
            VolumeRecord *v = drive->Volume();
            v->Letter = 255;
            v->SetShortName(QStringLiteral("Raid-Vol ") + QString::number(number++));
            v->SetTypeText(QStringLiteral("FIXED"));
            v->SectorUnits = 1;
            v->StartSector = partition.Start;
            v->SectorCount = std::max<qint64>(partition.Size, 0);
            v->EndSector = v->StartSector + v->SectorCount;
            v->TotalBytes = Product(quint64(v->SectorCount), kSector);
            v->SetSizeText(FormatSizeString(1, v->SectorCount));
            drive->SetSizeText(FormatSizeString(1, v->SectorCount));
            v->ParentDiskId = disk->Id;
            DescribeVolume(partition, *v);
            if (v->GetFsName() != QLatin1String("RAW"))
                v->SetLabel(QStringLiteral("RaidVol"));
            AppendDrive(drive);
        }
    }
    gApp.RaidDriveListChanged = true;
}
