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
// A full identification (any non-null mode).
const int kFullIdentification = 1;

} // namespace

// --- Identification ------------------------------------------------------------------------

RawTypeDispatch *NTFileSys::Dispatch()
{
    RawFileSys *engine = RawEngine();
    if (!engine)
        return nullptr;
    if (!m_dispatch || m_dispatchEngine != engine) {
        m_dispatch.reset(new (std::nothrow) RawTypeDispatch(RawDispatchPolicyFor(RawReaderKind::Ntfs), *engine,
                                                            m_dispatchMutex));
        m_dispatchEngine = engine;
        if (!m_dispatch)
            return nullptr;
        m_dispatch->RecordVideoAtom = [engine](const quint8 *sector, quint8 drive, qint64 at) {
            engine->RecordVideoAtom(sector, drive, at);
        };
    }
    RawTypeDispatch &d = *m_dispatch;
    d.Drive = DriveNumber;
    // Sector numbers are absolute: the source ends where the volume ends.
    const qint64 start = qMax<qint64>(PartitionFirstSector, 0);
    const qint64 count = qMax<qint64>(VolumeSectors, 0);
    d.SourceSectorCount = start > std::numeric_limits<qint64>::max() - count ? std::numeric_limits<qint64>::max()
                                                                             : start + count;
    d.RemovableMedia = RemovableMedia != 0;
    if (ImageRead)
        d.AlternateRead = [this](qint64 at, void *buffer, quint32 bytes) {
            return ReadSourceBytes(at, buffer, bytes);
        };
    else
        d.AlternateRead = nullptr;
    return m_dispatch.get();
}

bool NTFileSys::MatchFileHeader(const quint8 *sector)
{
    HeaderCandidateMap.clear();
    RawTypeDispatch *d = sector ? Dispatch() : nullptr;
    if (!d || !d->MatchFileHeader(sector, SectorBytes()))
        return false;
    for (quint16 id : d->HeaderCandidates())
        HeaderCandidateMap.insert(id, id);
    return !HeaderCandidateMap.isEmpty();
}

int NTFileSys::IdentifyRawFile(const quint8 *sector, char16_t *extension, const platform::RawDevice *handle,
                               const void *mode, FoundEntry *entry, quint64 absoluteSector, bool recordVideoAtoms,
                               quint8 *found)
{
    Q_UNUSED(handle);
    QMutexLocker lock(&IdentifyMutex);
    quint8 localFound = 0;
    quint8 *skip = found ? found : &localFound;
    RawTypeDispatch *d = sector ? Dispatch() : nullptr;
    if (!d)
        return 0;
    const qint64 at = qint64(qMin<quint64>(absoluteSector, quint64(std::numeric_limits<qint64>::max())));
    if (!d->IdentifyRawFile(sector, SectorBytes(), extension, nullptr, mode, entry, at, 0, recordVideoAtoms ? 1 : 0,
                            skip))
        return 0;
    if (mode)
        gApp.RawFileExt = d->DetailText();
    return 1;
}

void NTFileSys::AddRawFile(quint64 cluster, quint64 absoluteSector, const quint8 *sector,
                           const platform::RawDevice *handle, quint8 *found, qint64 *size)
{
    FoundEntry t{};
    FoundEntryExtent block{};
    t.extent = &block;
    t.extentKind = kExtentKindBlock;
    char16_t extension[260] = {};
    if (!IdentifyRawFile(sector, extension, handle, &kFullIdentification, &t, absoluteSector, true, found))
        return;
    *size = qint64(t.size);
    RawFileItem item{};
    for (int i = 0; i < 8 && extension[i]; ++i)
        item.extension[i] = extension[i];
    item.cluster = cluster;
    item.size = t.size;
    item.createdHigh = t.createdTimeHigh;
    item.createdLow = t.createdTimeLow;
    item.rawKey = t.rawKey;
    std::memcpy(item.extent, block.values, sizeof item.extent);
    item.detailValid = (t.detailFlags & 0x40) ? 1 : 0;
    item.rawDetail = t.rawDetail;
    item.sectorOffset = quint16(absoluteSector - cluster * SectorsPerCluster - quint64(PartitionFirstSector));
    QString name;
    if (!gApp.RawFileExt.isEmpty()) {
        int length = 0;
        while (length < 8 && item.extension[length])
            ++length;
        name = DetailTextAsName(gApp.RawFileExt) + QLatin1Char('.') + QString::fromUtf16(item.extension, length);
        item.displayName = reinterpret_cast<const char16_t *>(name.utf16());
    }
    ++RawFileCount;
    BuildRawDataFolder(&item);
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
            if (auto *node = new (std::nothrow) FatFolderClusterNode) {
                node->parentCluster = FatEntryCluster(sector + 32);
                node->ownCluster = FatEntryCluster(sector);
                node->sector = qint64(firstSector + s);
                node->firstEntry = 1;
                AppendToChain(FatFolderHead, FatFolderTail, node);
            }
            ++s;
            continue;
        }
        quint8 found = 0;
        qint64 size = 0;
        if (gApp.SignatureSearchOn && !StartsWithZeros(sector))
            AddRawFile(cluster, quint64(PartitionFirstSector) + firstSector + s, sector, handle, &found, &size);
        if (found != 1 || size <= qint64(sectorBytes)) {
            ++s;
            continue;
        }
        // The file's clusters, or its sectors inside this cluster, are passed over.
        if (quint64(size) > clusterBytes)
            return (quint64(size) + clusterBytes - 1) / clusterBytes;
        const quint64 sectors = (quint64(size) + sectorBytes - 1) / sectorBytes;
        if (s + sectors > spc)
            break;
        s += quint32(sectors);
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
    EndClusterSearch();
}

void NTFileSys::WalkFreeClusters(const std::vector<RunRecord> &bitmap)
{
    const quint32 units = qMax(SectorUnits, 1u);
    const quint32 sectorBytes = units * 512u;
    const quint32 spc = SectorsPerCluster;
    const quint64 clusterBytes = quint64(spc) * sectorBytes;
    const quint32 chunkSectors = kChunkBytes / sectorBytes;
    const quint64 totalSectors = quint64(qMax<qint64>(VolumeSectors, 0));
    const quint64 totalClusters = totalSectors / spc;
    // The bitmap bytes whose clusters fill one chunk, at most one bitmap sector.
    const quint32 blockBytes
        = qMax<quint32>(1u, qMin<quint32>(sectorBytes, sectorBytes / qMax<quint32>(1u, spc * units * 4096u / chunkSectors)));
    const quint64 blockClusters = quint64(blockBytes) * 8;
    std::vector<quint8> chunk;
    std::vector<quint8> sector(sectorBytes, 0);
    try {
        // A block's clusters, or the whole volume when it is smaller.
        chunk.assign(size_t(qMax<quint64>(1, qMin(blockClusters, totalClusters)) * clusterBytes), 0);
    } catch (const std::bad_alloc &) {
        return;
    }

    quint64 u = 0;              // the running cluster
    quint32 blockCounter = 0;
    quint64 blockStart = 0;     // first cluster of the current block
    quint64 chunkBytes = 0;     // bytes read of the block's chunk (0: not read)
    bool chunkRead = false;
    // The start of a block: its text and progress, the two questions at the
    // first block and every 64 x units blocks.
    auto startBlock = [&](bool ask) {
        if (blockCounter == 0 || blockCounter == 64u * units) {
            if (ask) {
                CheckBadSectors();
                CheckLowMemory();
            }
            emit ProcessInfo(QStringLiteral("Reading Cluster %1 of %2").arg(u * spc).arg(totalSectors));
            emit SetProgressValue((unsigned long)(totalSectors ? u * spc * 100 / totalSectors : 0));
            blockCounter = 0;
        }
        ++blockCounter;
        blockStart = u;
        chunkRead = false;
    };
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
            quint32 pos = 0;
            while (pos < sectorBytes) {
                if (u >= totalClusters)
                    break;
                if (WaitWhilePausedOrStopped())
                    return;
                if (pos % blockBytes == 0)
                    startBlock(true);
                const quint8 byte = sector[pos];
                if (byte == 0xFF) {
                    u += 8;
                    ++pos;
                    continue;
                }
                if (!chunkRead) {
                    const quint64 clusters = qMin<quint64>(blockClusters, totalClusters - blockStart);
                    chunkBytes = clusters * clusterBytes;
                    std::memset(chunk.data(), 0, size_t(chunkBytes));
                    ReadVolumeSectors(blockStart * spc, chunk.data(), quint32(chunkBytes));
                    chunkRead = true;
                }
                quint32 next = pos + 1;
                for (quint32 b = 0; b < 8;) {
                    if ((byte >> b) & 1 || u >= totalClusters) {
                        ++u;
                        ++b;
                        continue;
                    }
                    const quint64 w = u - blockStart;
                    const quint64 at = w * clusterBytes;
                    const quint64 q = at < chunkBytes ? ExamineCluster(u, chunk.data() + at, chunkBytes - at, nullptr) : 0;
                    if (gApp.ScanStopRequested)
                        return;
                    if (q <= 1) {
                        ++u;
                        ++b;
                        continue;
                    }
                    if (b + q < 8) {
                        u += q;
                        b += quint32(q);
                        continue;
                    }
                    // The rest of this byte is left, then n - 1 more bytes.
                    u += 8 - b;
                    const quint64 n = (b + q - 8) / 8;
                    for (quint64 k = 1; k + 1 <= n && next < sectorBytes; ++k, ++next) {
                        if (next % blockBytes == 0)
                            startBlock(false);
                        u += 8;
                    }
                    break;
                }
                pos = next;
            }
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
    EndClusterSearch();
}

void NTFileSys::EndClusterSearch()
{
    HandleDeferredRecords();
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
