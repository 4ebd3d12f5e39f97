/*
 * Finds where a found entry's data begins on the source, for the FAT and exFAT readers. Each
 * reader turns an entry into a source sector according to its file system kind, and a shared
 * template checks the entry first and turns that sector into a byte position. Entries from NTFS
 * remnants take a detour through their file record, which is read from the source again. Other
 * code reaches the sector lookup through a function pointer that has to be installed first.
 */
#include "fs/fat/FatFamilyHashing.h"

#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/QFileSysThread.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"

#include <limits>
#include <vector>

// For these entries the location is the sector of the file record, relative to the volume, not of
// the data. The record is read and parsed, and its first run gives the cluster; -1 stands for
// every failure.
qint64 NtfsRemnantDataSector(const FoundEntry &t, qint64 volumeStart, quint32 sectorUnits,
                             quint16 remnantClusterSectors, const SectorReader &read)
{
    NTFileSys *ntfs = gApp.NtfsReader;
    if (!ntfs || remnantClusterSectors == 0 || !read)
        return -1;
    const quint32 sectorBytes = (sectorUnits ? sectorUnits : 1) * 512u;
    // A 1024-byte record fills two 512-byte sectors, while larger sectors hold one or more
    // records. With 4096-byte sectors, slot 3 starts at byte 3072; with 512-byte sectors only slot
    // 0 passes the check below.
    const quint32 count = sectorBytes == 512 ? 2 : 1;
    const quint32 bytes = count * sectorBytes;
    const quint32 at = 1024u * t.recordSlot;
    if (quint64(at) + 1024 > bytes || t.location > quint64(std::numeric_limits<qint64>::max() - volumeStart))
        return -1;
    // Room behind the record for the longest walk the record parser makes.
    std::vector<quint8> record(size_t(bytes) + ntfs->RecordBound(), 0);
    if (!read(qint64(t.location) + volumeStart, record.data(), count))
        return -1;
    FileRecordInfo info{};
    // Resident data lies inside the record itself, so there is no run to follow.
    if (!ntfs->ParseFileRecord(record.data() + at, &info) || info.resident)
        return -1;
    const quint32 lcn = ntfs->GetFirstRunLcn(record.data() + at, info.dataOffset);
    // Cluster 0 counts as no run found. With the volume at 2048 and 8 sectors per cluster, cluster
    // 100 gives sector 2848.
    return lcn ? volumeStart + qint64(lcn) * remnantClusterSectors : -1;
}

// *sector is written even when the result is false, so callers must test the result before using
// it.
bool CDosPartition::CameraMovieFirstSector(const FoundEntry &t, qint64 *sector)
{
    if (t.fsKind == FsNtfs) {
        *sector = NtfsRemnantDataSector(t, VolumeStartSector, SectorUnits, NtfsRemnantClusterSectors,
                                        [this](qint64 s, void *b, quint32 c) { return ReadSourceSectors(s, b, c); });
        return *sector >= 0;
    }
    // A find of the signature scan keeps its start sector on the source, one
    // of the cluster search its start sector inside the volume.
    constexpr quint64 kFar = quint64(std::numeric_limits<qint64>::max() / 2);
    // Capping at half the signed range leaves room to add the volume start and offset without
    // overflow.
    const FoundPlace place = PlaceOf(t);
    if (const SourceSector *at = std::get_if<SourceSector>(&place)) {
        *sector = qint64(qMin(at->Value(), kFar));
        return true;
    }
    if (const VolumeSector *at = std::get_if<VolumeSector>(&place)) {
        *sector = VolumeStartSector + qint64(qMin(at->Value(), kFar)) + t.sectorOffset;
        return true;
    }
    const ClusterNumber *first = std::get_if<ClusterNumber>(&place);
    const qint64 cluster = first ? ClusterToSector(first->Value()) : -1;
    *sector = VolumeStartSector + t.sectorOffset + cluster;
    // The cluster is tested, not the sum: a failed lookup of -1 in a volume starting at 63 would
    // still give the plausible sector 62.
    return cluster >= 0;
}

bool CexFAT::CameraMovieFirstSector(const FoundEntry &t, qint64 *sector)
{
    // FAT entries bring their own cluster size and data start, so the exFAT geometry is not used.
    // Location 5 with 8 sectors per cluster, data start 100 and volume start 2048 gives 2188.
    if (t.fsKind == FsFat) {
        *sector = qint64(t.sectorsPerCluster) * qint64(quint32(t.location)) + VolumeStart + qint64(t.dataStart);
        return true;
    }
    if (t.fsKind == FsNtfs) {
        *sector = NtfsRemnantDataSector(t, VolumeStart, SectorUnits, NtfsRemnantCluster,
                                        [this](qint64 s, void *b, quint32 c) { return ReadSourceSectors(s, b, c); });
        return *sector >= 0;
    }
    const quint64 cluster = ClusterToSector(quint32(t.location));
    // Tested before the signed cast, which would turn this marker into -1 and yield a sector near
    // the volume start.
    if (cluster == std::numeric_limits<quint64>::max())
        return false;
    *sector = VolumeStart + qint64(cluster) + t.sectorOffset;
    return true;
}

namespace {

// A FAT-family reader's first data byte: its first sector, for a file with
// bytes whose first cluster lies in the data area (clusters count from 2).
template <class Reader>
qint64 FatFamilyFirstByte(Reader &reader, const FoundEntry &entry)
{
    qint64 sector = -1;
    const bool byContent = (entry.entryFlags & kEntryRemnantOrSignature) != 0;
    // The minimum of 2 holds only where the location is a cluster number; an NTFS entry stores a
    // record's sector there, and content finds may store a sector too.
    const bool listedCluster = entry.fsKind != FsNtfs && !byContent;
    if (entry.size == 0 || (listedCluster && quint32(entry.location) < 2))
        return -1;
    // NTFS entries stay out of this branch because their data can only be found through the file
    // record.
    if (byContent && entry.fsKind != FsNtfs && IsRawScanSource(gApp.SelectedDrive)) {
        // A find of a whole disk is saved along its copy plan: a joined
        // movie from its first part.
        const qint64 end = reader.SourceSectors > 0 ? qMax<qint64>(reader.SourceStart, 0) + reader.SourceSectors : 0;
        return reader.SourceSectorByte(ContentFoundFirstSector(entry, reader.SectorBytes(), end));
    }
    if (!reader.CameraMovieFirstSector(entry, &sector))
        return -1;
    return reader.SourceSectorByte(sector);
}

} // namespace

qint64 CDosPartition::FirstDataByte(const FoundEntry &entry)
{
    return FatFamilyFirstByte(*this, entry);
}

qint64 CexFAT::FirstDataByte(const FoundEntry &entry)
{
    return FatFamilyFirstByte(*this, entry);
}

namespace {

// Source kind 3 selects the exFAT reader, every other value the FAT one. The reader is stored even
// when it is null or the lookup fails; the null test then returns false without calling it.
bool FatFamilyFirstSector(const FoundEntry &entry, quint8 sourceKind, SourceFirstSector *out)
{
    if (sourceKind == 3) {
        CexFAT *exfat = gApp.ExFatReader;
        out->reader = exfat;
        return exfat && exfat->CameraMovieFirstSector(entry, &out->sector);
    }
    CDosPartition *fat = gApp.FatReader;
    out->reader = fat;
    return fat && fat->CameraMovieFirstSector(entry, &out->sector);
}

} // namespace

// The function assigned here is local to this unit, so this pointer is the only way in for other
// code; call this before the pointer is used.
void InstallFatFamilyFirstSector()
{
    QueryFatFamilyFirstSector = FatFamilyFirstSector;
}
