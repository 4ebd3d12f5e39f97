// Phase 3 of the NTFS deep scan: the clusters themselves. With the $MFT
// known, only the clusters that $Bitmap marks free are read; without it,
// every cluster of the volume. A cluster may hold MFT records that no
// longer belong to the $MFT (handled like the metadata pass's), the "."
// and ".." entries of a folder of a FAT file system that used the space
// before (noted for the FAT-remnant pass), or the start of a file that only
// its content identifies (sized by the signature engine, filed under "Raw
// Data"; the clusters and sectors it covers are not examined again).
//
// Also here: the reader's identification of one sector, through the type
// dispatch every reader shares.
#include "fs/ntfs/NTFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/SizingAhead.h"
#include "fs/common/NodeChain.h"
#include "fs/common/SectorTests.h"
#include "model/FoundModel.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QMutexLocker>

#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr quint32 kChunkBytes = 8u * 1024u * 1024u;
constexpr quint32 kBitmapRecord = 6;

} // namespace

// --- Identification ------------------------------------------------------------------------

bool NTFileSys::IdentifyRawFile(const quint8 *sector, char16_t *extension, const platform::RawDevice *handle,
                               const void *mode, FoundEntry *entry, quint64 absoluteSector, bool recordVideoAtoms,
                               quint8 *found)
{
    Q_UNUSED(handle);
    return m_dispatch.Identify(this, IdentifyMutex, sector, extension, mode, entry, absoluteSector, recordVideoAtoms,
                               found);
}

void NTFileSys::AddRawFile(quint64 cluster, quint64 absoluteSector, const quint8 *sector,
                           const platform::RawDevice *handle, quint8 *found, qint64 *size)
{
    const quint16 offset = quint16(absoluteSector - cluster * SectorsPerCluster - quint64(PartitionFirstSector));
    Q_UNUSED(handle);
    RawFileItem item;
    QString name;
    if (!m_dispatch.IdentifyItem(this, IdentifyMutex, sector, absoluteSector, ClusterNumber(cluster), offset, found,
                                 size, item, name))
        return;
    ++RawFileCount;
    m_heldFinds.Hold(item);
}

// --- One cluster ---------------------------------------------------------------------------------

quint64 NTFileSys::ExamineCluster(quint64 cluster, const quint8 *data, quint64 available,
                                  const platform::RawDevice *handle)
{
    const quint32 sectorBytes = SectorBytes();
    const quint32 spc = qMax<quint32>(SectorsPerCluster, 1u);
    const quint64 clusterBytes = quint64(spc) * sectorBytes;
    const quint64 firstSector = cluster * spc;
    // MFT records: the whole cluster is searched for them, and offered to
    // nothing else.
    if (IsFileRecordStart(data)) {
        const quint32 recordBytes = MftRecordBytes ? MftRecordBytes : 1024u;
        const quint32 bound = RecordBound();
        std::vector<quint8> record(size_t(bound) + sectorBytes, 0);
        for (quint64 at = 0; at < clusterBytes && at + recordBytes <= available; at += recordBytes) {
            if (!IsFileRecordStart(data + at))
                continue;
            std::fill(record.begin(), record.end(), 0);
            std::memcpy(record.data(), data + at, size_t(qMin<quint64>(bound, available - at)));
            HandleMftRecord(record.data(), firstSector + at / sectorBytes, quint32(at % sectorBytes), true);
        }
        return 0;
    }
    for (quint32 s = 0; s < spc;) {
        const quint8 *sector = data + quint64(s) * sectorBytes;
        if (IsFatFolderStart(sector)) {
            NoteFatFolderCluster(FatFolderHead, FatFolderTail, sector, qint64(firstSector + s));
            ++s;
            continue;
        }
        quint8 found = 0;
        qint64 size = 0;
        if (gApp.SignatureSearchOn && !StartsWithZeros(sector))
            AddRawFile(cluster, quint64(PartitionFirstSector) + firstSector + s, sector, handle, &found, &size);
        // The file's clusters, or its sectors inside this cluster, are passed over.
        if (const quint64 covered = FreeClusterWalk::StepPastFoundFile(found, size, sectorBytes, spc, &s))
            return covered;
    }
    return 0;
}

// --- Free clusters -----------------------------------------------------------------------------------

bool NTFileSys::LoadBitmapRuns(std::vector<RunRecord> &runs)
{
    runs.clear();
    std::vector<quint8> buffer;
    quint32 slot = 0;
    if (!ReadMftRecord(kBitmapRecord, buffer, &slot) || slot + RecordBound() > buffer.size())
        return false;
    quint8 *record = buffer.data() + slot;
    FileRecordInfo info{};
    if (!ParseFileRecord(record, &info))
        return false;
    quint64 covered = 0;
    if (!HasAttributeList) {
        if (info.resident || info.stream != 0x20 || !info.dataOffset)
            return false;
        runs = DecodeRunListNodes(record, info.dataOffset, &covered);
        return !runs.empty();
    }
    // The list's records in order, from its first entry on; a run list that
    // cannot be decoded in any of them leaves no runs at all.
    ExtensionRecordNode *list = GetExtensionRecords(record);
    std::vector<quint8> part;
    bool failed = list == nullptr;
    for (ExtensionRecordNode *n = list; n && !failed; n = n->next) {
        quint32 partSlot = 0;
        FileRecordInfo partInfo{};
        if (!ReadMftRecord(n->recordNumber, part, &partSlot) || partSlot + RecordBound() > part.size()
            || !ParseFileRecord(part.data() + partSlot, &partInfo) || partInfo.resident || !partInfo.dataOffset) {
            failed = true;
            break;
        }
        const std::vector<RunRecord> more = DecodeRunListNodes(part.data() + partSlot, partInfo.dataOffset, &covered);
        failed = more.empty();
        runs.insert(runs.end(), more.begin(), more.end());
    }
    FreeExtensionRecords(list);
    if (failed)
        runs.clear();
    return !runs.empty();
}

void NTFileSys::SearchFreeClusters()
{
    const quint32 units = qMax(SectorUnits, 1u);
    const quint32 sectorBytes = units * 512u;
    // The $MFT's place: the volume record, else a boot sector.
    if (MftFirstSector == 0 || MftRunCount == 0) {
        if (const Drive *drive = gApp.SelectedDrive)
            if (const VolumeRecord *volume = drive->Volume())
                if (volume->MftSector > 0)
                    MftFirstSector = quint64(volume->MftSector);
    }
    if (MftFirstSector == 0) {
        std::vector<quint8> boot(sectorBytes, 0);
        for (qint64 at : {PartitionFirstSector, LastSector}) {
            std::fill(boot.begin(), boot.end(), 0);
            ReadSourceSectors(at, boot.data(), 1);
            if (boot[510] == 0x55 && boot[511] == 0xAA && std::memcmp(boot.data() + 3, "NTFS", 4) == 0) {
                MftFirstSector = ReadLittleEndian64(boot.data() + 0x30) * SectorsPerCluster;
                MftMirrFirstSector = ReadLittleEndian64(boot.data() + 0x38) * SectorsPerCluster;
                break;
            }
        }
    }
    std::vector<RunRecord> bitmap;
    if (MftFirstSector != 0 && (MftRunCount != 0 || LoadMftRunList()))
        LoadBitmapRuns(bitmap);
    // From here on records are found through the deep scan's locations.
    MftRunList.clear();
    MftRunCount = 0;
    MftRunListLength = 0;
    MftRunCovered = 0;
    MftSectors = 0;

    BeginPhase(tr("Phase 3 of 5"), 1);
    emit SetMaxProgressValue(100);
    if (!bitmap.empty() && SectorsPerCluster)
        WalkFreeClusters(bitmap);
    // The walk reports at its check points only; a walk that ran to its end
    // has covered the volume.
    if (!gApp.ScanStopRequested)
        emit SetProgressValue(100);
    EndClusterSearch();
}

void NTFileSys::WalkFreeClusters(const std::vector<RunRecord> &bitmap)
{
    const quint32 units = qMax(SectorUnits, 1u);
    const quint32 sectorBytes = units * 512u;
    const quint32 spc = SectorsPerCluster;
    const quint64 totalSectors = quint64(qMax<qint64>(VolumeSectors, 0));

    // The walk's questions to this reader.
    class Host : public FreeClusterWalk::Host
    {
    public:
        Host(NTFileSys &r, quint64 total, SizingAhead *sizing) : m_r(r), m_total(total), m_sizing(sizing) {}
        SizingAhead *Sizing() override { return m_sizing; }
        qint64 FirstSectorOf(quint64 cluster) override
        {
            return m_r.PartitionFirstSector + qint64(cluster * m_r.SectorsPerCluster);
        }
        bool Stopped() override { return m_r.WaitWhilePausedOrStopped(); }
        void CheckPoint(quint64 cluster, bool ask) override
        {
            if (ask) {
                m_r.CheckBadSectors();
                m_r.CheckLowMemory();
            }
            const quint64 sector = cluster * m_r.SectorsPerCluster;
            emit m_r.ProcessInfo(QStringLiteral("Reading Cluster %1 of %2").arg(sector).arg(m_total));
            emit m_r.SetProgressValue((unsigned long)(m_total ? sector * 100 / m_total : 0));
        }
        bool ReadClusters(quint64 first, quint64 count, quint8 *buffer) override
        {
            const quint64 bytes = count * m_r.SectorsPerCluster * m_r.SectorBytes();
            return m_r.ReadVolumeSectors(first * m_r.SectorsPerCluster, buffer, quint32(bytes)) != 0;
        }
        bool ReadsConcurrently() override { return m_r.SourceReadsConcurrently(); }
        quint64 Examine(quint64 cluster, const quint8 *data, quint64 available) override
        {
            return m_r.ExamineCluster(cluster, data, available, nullptr);
        }

    private:
        NTFileSys &m_r;
        quint64 m_total;
        SizingAhead *m_sizing;
    };
    const std::unique_ptr<SizingAhead> sizing =
        SizingAhead::Make(*this, m_dispatch.Get(RawEngine(), ReaderDispatch::SourceOf(this)), RawEngine(), sectorBytes);
    Host host(*this, totalSectors, sizing.get());

    FreeClusterWalk::Geometry geometry;
    geometry.sectorBytes = sectorBytes;
    geometry.units = units;
    geometry.sectorsPerCluster = spc;
    geometry.firstCluster = 0;
    geometry.endCluster = totalSectors / spc;
    FreeClusterWalk walk(host, geometry);
    if (!walk.Prepare())
        return;
    std::vector<quint8> sector(sectorBytes, 0);
    qint64 runCluster = 0;
    for (const RunRecord &run : bitmap) {
        runCluster = ApplyRunPosition(runCluster, run.tag, run.offsetField, run.offsetSize);
        const quint64 runSectors = quint64(run.length) * spc;
        for (quint64 s = 0; s < runSectors; ++s) {
            if (WaitWhilePausedOrStopped())
                return;
            // A sparse run of the bitmap reads as all clusters free.
            std::fill(sector.begin(), sector.end(), 0);
            if (run.offsetSize && runCluster >= 0)
                ReadVolumeSectors(quint64(runCluster) * spc + s, sector.data(), sectorBytes);
            // The rest of the bitmap is read even when its clusters are past the volume.
            if (!walk.WalkSector(sector.data()) && gApp.ScanStopRequested)
                return;
        }
    }
}

// --- Every cluster ---------------------------------------------------------------------------------

void NTFileSys::SearchAllClusters()
{
    NextId = 10;
    DeepIds = true;
    const quint32 units = qMax(SectorUnits, 1u);
    const quint32 sectorBytes = units * 512u;
    const quint32 spc = qMax<quint32>(SectorsPerCluster, 1u);
    const quint64 clusterBytes = quint64(spc) * sectorBytes;
    const quint64 totalSectors = quint64(qMax<qint64>(VolumeSectors, 0));
    const quint64 clusterCount = totalSectors / spc;
    const quint64 chunkClusters = qMax<quint64>(1, (kChunkBytes / sectorBytes) / spc);
    RecordsPerRead = units == 4 ? 2 : units == 8 ? 4 : 1;
    std::vector<quint8> chunk;
    try {
        chunk.assign(size_t(qMax<quint64>(1, qMin(chunkClusters, clusterCount)) * clusterBytes), 0);
    } catch (const std::bad_alloc &) {
        EndClusterSearch();
        return;
    }
    BeginPhase(tr("Phase 3 of 5"), 1);
    emit SetMaxProgressValue(100);
    quint64 chunks = 0;
    for (quint64 j = 0; j < clusterCount;) {
        if (WaitWhilePausedOrStopped())
            break;
        if (chunks % (64u * units) == 0) {
            CheckBadSectors();
            CheckLowMemory();
            emit ProcessInfo(QStringLiteral("Reading Cluster %1 of %2").arg(j * spc).arg(totalSectors));
            emit SetProgressValue((unsigned long)(totalSectors ? spc * j * 100 / totalSectors : 0));
            if (WaitWhilePausedOrStopped())
                break;
        }
        ++chunks;
        const quint64 count = qMin<quint64>(chunkClusters, clusterCount - j);
        const quint64 bytes = count * clusterBytes;
        std::memset(chunk.data(), 0, size_t(bytes));
        ReadVolumeSectors(j * spc, chunk.data(), quint32(bytes));
        quint64 next = j + chunkClusters;
        for (quint64 k = 0; k < count;) {
            const quint64 q = ExamineCluster(j + k, chunk.data() + k * clusterBytes, bytes - k * clusterBytes, nullptr);
            if (gApp.ScanStopRequested)
                break;
            if (q <= 1) {
                ++k;
                continue;
            }
            if (k + q < chunkClusters) {
                k += q;
                continue;
            }
            // A file past this chunk: the walk goes on by whole chunks.
            next = j + chunkClusters * qMax<quint64>(1, (q + k - chunkClusters) / chunkClusters);
            break;
        }
        j = next;
    }
    if (!gApp.ScanStopRequested)
        emit SetProgressValue(100);
    EndClusterSearch();
}

void NTFileSys::FileHeldContentFinds()
{
    m_heldFinds.Release(*this, FsNtfs, [this](const RawFileItem &item) { BuildRawDataFolder(&item); });
}

void NTFileSys::EndClusterSearch()
{
    HandleDeferredRecords();
    FileHeldContentFinds();
    if (!gApp.LowMemoryStop && FatFolderHead)
        EstimateFatClusterSize();
    gApp.FreeRunListBuffer();
    // On removable media the movies are joined, also after a stop (the
    // joining clears the stop request to run); a stop stays a stop for the
    // rest of the scan.
    if (RemovableMedia) {
        if (RawFileSys *engine = qobject_cast<RawFileSys *>(SignatureEngine)) {
            const bool stopped = gApp.ScanStopRequested;
            RunVideoPostProcessing(*engine, DriveNumber);
            if (stopped)
                gApp.ScanStopRequested = 1;
        }
    }
}
