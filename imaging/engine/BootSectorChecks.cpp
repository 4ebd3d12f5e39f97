// The boot-sector checks of the lost-partition search: whether a sector
// that ends in the boot signature starts a real NTFS, exFAT or FAT volume.
// A candidate is accepted only when a second structure of the volume is
// where its boot sector says (the backup boot sector or the $MFT record,
// the first sector of the allocation table); every position is computed
// with overflow checks, and a position past the disk reads as zeros.
#include "imaging/engine/ThreadForSearchVolume.h"

#include "core/ByteOrder.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/FileSystemNames.h"
#include "disk/PartitionTables.h"
#include "fs/ntfs/NTFileSys.h"

#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr qint64 kExFatBackupDistance = 12;
// Volumes of at most this many sectors are floppy-sized remnants.
constexpr quint64 kSmallestVolume = 4096;

bool IsFatSignatureSector(const quint8 *sector)
{
    return (sector[0] == 0xF8 || sector[0] == 0xF0) && sector[1] == 0xFF && sector[2] == 0xFF;
}

// a + b, false when it leaves the signed 64-bit range or is negative.
bool AddSectors(qint64 a, qint64 b, qint64 *sum) { return !__builtin_add_overflow(a, b, sum) && *sum >= 0; }

bool MultiplySectors(quint64 a, quint64 b, qint64 *product)
{
    quint64 p;
    if (__builtin_mul_overflow(a, b, &p) || p > quint64(std::numeric_limits<qint64>::max()))
        return false;
    *product = qint64(p);
    return true;
}

// The sector count and end sector of a volume that starts at `start`,
// cut at the disk's end: a boot sector may claim more than the disk holds.
void SetExtent(VolumeRecord &v, qint64 start, qint64 count, qint64 end, qint64 diskSectors)
{
    v.StartSector = start;
    v.SectorCount = count;
    v.EndSector = end;
    if (diskSectors > 0 && start < diskSectors && count > diskSectors - start) {
        v.SectorCount = diskSectors - start;
        v.EndSector = diskSectors;
    }
}

} // namespace

int ThreadForSearchVolume::TestMftRecord(qint64 start, qint64 offset)
{
    qint64 at;
    if (offset < 0 || !AddSectors(start, offset, &at))
        return 0;
    const quint32 count = m_sectorUnits == 1 ? 2 : 1;
    const quint32 bytes = count * 512 * m_sectorUnits;
    std::unique_ptr<quint8[]> record(new quint8[bytes]);
    if (!ReadSectors(at, count, record.get()))
        return 0;
    if (std::memcmp(record.get(), "FILE", 4) != 0 || (record[4] != 0x2A && record[4] != 0x30))
        return 0;
    std::unique_ptr<char16_t[]> name(m_recordNamer->GetShortFileName(record.get()));
    static const char16_t kMftName[] = u"$MFT";
    if (!name || NTFileSys::GetNameLength(name.get()) != 4 || std::memcmp(name.get(), kMftName, 8) != 0)
        return 0;
    return IsVolumeAlreadyListed(7, start) ? -1 : 1;
}

bool ThreadForSearchVolume::CheckNtfsBootSector(const quint8 *bootSector, qint64 sector, quint8 kind, qint64 *skip)
{
    const quint64 totalField = ReadLittleEndian64(bootSector + 0x28);
    if (totalField == 0 || totalField > quint64(std::numeric_limits<qint64>::max()) || sector < 0)
        return false;
    const qint64 total = qint64(totalField);
    const quint8 spc = bootSector[0x0D];
    qint64 mftOffset = -1;
    qint64 mirrOffset = -1;
    if (!MultiplySectors(spc, ReadLittleEndian64(bootSector + 0x30), &mftOffset))
        mftOffset = -1;
    if (!MultiplySectors(spc, ReadLittleEndian64(bootSector + 0x38), &mirrOffset))
        mirrOffset = -1;

    qint64 start = -1;
    qint64 skipCount = total;
    qint64 backupAt;
    if (AddSectors(sector, total, &backupAt)) {
        std::unique_ptr<quint8[]> backup(new quint8[512 * m_sectorUnits]);
        if (ReadSectors(backupAt, 1, backup.get()) && std::memcmp(backup.get(), bootSector, 512) == 0) {
            if (IsVolumeAlreadyListed(7, sector))
                return false;
            start = sector;
        }
    }
    // Either record of the table names the volume that starts at `from`.
    auto tablesAt = [&](qint64 from) {
        int found = TestMftRecord(from, mftOffset);
        if (found == 0)
            found = TestMftRecord(from, mirrOffset);
        return found;
    };
    if (start < 0) {
        const int found = tablesAt(sector);
        if (found < 0)
            return false;
        if (found > 0)
            start = sector;
    }
    if (start < 0 && sector >= total) {
        // The candidate is the backup at the end of a volume whose own
        // boot sector is gone.
        const int found = tablesAt(sector - total);
        if (found <= 0)
            return false;
        start = sector - total;
        skipCount = 1;
    }
    if (start < 0)
        return false;
    const qint64 diskSectors = DiskSectorLimit();
    if (m_hideSmallDisk && m_smallDiskThreshold >= qMin(total, diskSectors))
        return false;
    const bool recorded = RecordFoundVolume(kind, [&](Drive &drive) {
        VolumeRecord &v = *drive.Volume();
        v.FsCode = 7;
        v.FileSysKind = FileSysNtfs;
        v.SetFsName(QStringLiteral("NTFS"));
        v.ClusterSectors = spc;
        v.MftSector = qMax<qint64>(mftOffset, 0);
        v.MftMirrSector = qMax<qint64>(mirrOffset, 0);
        qint64 end;
        SetExtent(v, start, total, AddSectors(start, total, &end) ? end : std::numeric_limits<qint64>::max(),
                  diskSectors);
        FormatSizeString(m_sectorUnits, v.SectorCount, v.SizeText);
    });
    if (recorded && skip)
        *skip = skipCount;
    return recorded;
}

bool ThreadForSearchVolume::CheckExFatBootSector(const quint8 *bootSector, qint64 sector, quint8 kind, qint64 *skip)
{
    const quint32 fatOffset = ReadLittleEndian32(bootSector + 0x50);
    const quint32 fatLength = ReadLittleEndian32(bootSector + 0x54);
    const quint64 lengthField = ReadLittleEndian64(bootSector + 0x48);
    const quint32 clusterCount = ReadLittleEndian32(bootSector + 0x5C);
    const quint32 rootCluster = ReadLittleEndian32(bootSector + 0x60);
    if (sector < 0 || lengthField > quint64(std::numeric_limits<qint64>::max()))
        return false;
    const qint64 volumeLength = qint64(lengthField);

    std::unique_ptr<quint8[]> fat(new quint8[512 * m_sectorUnits]);
    qint64 start = sector;
    qint64 fatAt;
    bool signature = AddSectors(sector, fatOffset, &fatAt) && ReadSectors(fatAt, 1, fat.get())
                     && IsFatSignatureSector(fat.get());
    if (!signature && sector >= kExFatBackupDistance) {
        // The backup boot sector lies 12 sectors after the main one.
        start = sector - kExFatBackupDistance;
        signature = AddSectors(start, fatOffset, &fatAt) && ReadSectors(fatAt, 1, fat.get())
                    && IsFatSignatureSector(fat.get());
    }
    if (!signature || IsVolumeAlreadyListed(3, start) || clusterCount == 0)
        return false;
    const quint64 spc = quint64(volumeLength) / clusterCount;
    const quint64 clusterSectors = quint64(clusterCount) * quint32(spc);
    if (clusterSectors <= kSmallestVolume)
        return false;
    if (m_hideSmallDisk && volumeLength <= m_smallDiskThreshold)
        return false;
    const qint64 diskSectors = DiskSectorLimit();
    const bool recorded = RecordFoundVolume(kind, [&](Drive &drive) {
        VolumeRecord &v = *drive.Volume();
        v.FsCode = 3;
        v.FileSysKind = FileSysExFat;
        v.SetFsName(QStringLiteral("exFAT"));
        v.ClusterSectors = quint8(spc);
        v.FatSectors = fatLength;
        v.ReservedSectors = fatOffset;
        v.RootEntries = 0;
        v.RootCluster = rootCluster;
        qint64 end;
        SetExtent(v, start, volumeLength,
                  AddSectors(start, volumeLength - 1, &end) ? end : std::numeric_limits<qint64>::max(),
                  diskSectors);
        FormatSizeString(m_sectorUnits, qint64(clusterSectors), v.SizeText);
    });
    if (recorded && skip)
        *skip = volumeLength - 1;
    return recorded;
}

bool ThreadForSearchVolume::CheckFatBootSector(const quint8 *bootSector, qint64 sector, quint8 kind, qint64 *skip)
{
    FatBpbInfo info{};
    if (sector < 0 || ParseFatBpb(bootSector, 512, info) != 1)
        return false;
    if (info.reservedSectors < 0 || info.sectorsPerFat <= 0 || info.fatType > FatType32)
        return false;
    std::unique_ptr<quint8[]> fat(new quint8[512 * m_sectorUnits]);
    qint64 firstFat;
    qint64 secondFat;
    if (!AddSectors(sector, info.reservedSectors, &firstFat) || !AddSectors(firstFat, info.sectorsPerFat, &secondFat))
        return false;
    const bool signature = (ReadSectors(firstFat, 1, fat.get()) && IsFatSignatureSector(fat.get()))
                           || (ReadSectors(secondFat, 1, fat.get()) && IsFatSignatureSector(fat.get()));
    if (!signature || IsVolumeAlreadyListed(info.fatType, sector))
        return false;
    quint64 entriesPerSector = 128 * quint64(m_sectorUnits);
    if (info.fatType == FatType12)
        entriesPerSector = 512 * quint64(m_sectorUnits) * 8 / 12;
    else if (info.fatType == FatType16)
        entriesPerSector = 256 * quint64(m_sectorUnits);
    const quint64 fatSectors = quint64(info.sectorsPerFat);
    // At most 255 x 2730 x 2^31: well inside 64 bits.
    const qint64 volumeSectors = qint64(info.sectorsPerCluster * entriesPerSector * fatSectors);
    if (quint64(volumeSectors) <= kSmallestVolume)
        return false;
    if (m_hideSmallDisk && volumeSectors <= m_smallDiskThreshold)
        return false;
    const qint64 diskSectors = DiskSectorLimit();
    const bool recorded = RecordFoundVolume(kind, [&](Drive &drive) {
        VolumeRecord &v = *drive.Volume();
        v.FsCode = info.fatType;
        v.FileSysKind = FileSysFat;
        v.SetFsName(FatTypeName(info.fatType));
        v.ClusterSectors = info.sectorsPerCluster;
        v.FatSectors = quint32(info.sectorsPerFat);
        v.ReservedSectors = quint32(info.reservedSectors);
        v.RootEntries = info.rootDirSectors;
        v.RootCluster = info.rootCluster;
        qint64 end;
        SetExtent(v, sector, volumeSectors,
                  AddSectors(sector, volumeSectors - 1, &end) ? end : std::numeric_limits<qint64>::max(),
                  diskSectors);
        FormatSizeString(m_sectorUnits, volumeSectors, v.SizeText);
    });
    if (recorded && skip)
        *skip = qint64(info.sectorsPerCluster) * qint64(entriesPerSector * fatSectors - entriesPerSector);
    return recorded;
}
