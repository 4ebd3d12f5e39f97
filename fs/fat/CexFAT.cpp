/*
 * Works out where an exFAT volume keeps its FAT and cluster heap, then turns a first cluster and a
 * size into clusters and reads them. Once a source is connected, CheckBootSector settles the
 * geometry and loads a private FAT copy; for a saved scan, RestoreFromScanInfo and AdoptFatCopy
 * supply both. The chain functions depend on that state: they follow the FAT copy, count
 * consecutive clusters or consult the allocation bitmap, and ReadFileDataTo hands the bytes to a
 * sink. Cluster numbers run from 2 to ClusterCount + 1. m_fatLock guards the copy and is not
 * recursive, so its holder must not call a function that takes it.
 */
#include "fs/fat/CexFAT.h"

#include "fs/common/NodeChain.h"
#include "fs/common/ReaderSource.h"

#include "core/ByteOrder.h"
#include "core/FileHashTable.h"
#include "fs/fat/FatFamilyHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "fs/common/ReaderLoop.h"
#include "fs/fat/ExFatScanInfo.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/common/ReaderSignatureEngine.h"
#include "signatures/engine/RawTypeDispatch.h"
#include "signatures/engine/VideoRecords.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QWaitCondition>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace {

constexpr quint32 kMaxClusterBytes = 32u << 20; // the largest exFAT cluster
// With 512-byte sectors a chunk is 1 MiB, or 262144 FAT entries.
constexpr quint32 kFatChunkSectors = 2048;
constexpr quint32 kFatFailedChunksLimit = 16;

// Sector sizes are kept as multiples of 512 bytes. A size of 0 counts as one unit, so buffers and
// divisors built from it never become zero: 0 gives 512 bytes, 8 gives 4096.
quint32 Units(quint32 units)
{
    return units ? units : 1;
}

// Visited test of a chain walk: a bitset over the cluster range when that
// is small, a hash set on very large volumes.
class VisitedClusters
{
public:
    explicit VisitedClusters(quint32 clusterCount)
    {
        // The cluster number itself is the bit index, so the span must reach ClusterCount + 1. For
        // 100 clusters it is 102 bits, held in two words.
        const quint64 span = quint64(clusterCount) + 2;
        // At this limit the bitset takes 2 MiB, allocated and zeroed for each walk; the set grows
        // only with the clusters really met.
        if (span <= (quint64(1) << 24))
            m_bits.assign(size_t((span + 63) / 64), 0);
        else
            m_large = true;
    }
    // True when the cluster was already met; marks it otherwise.
    bool TestAndSet(quint32 c)
    {
        if (m_large)
            return !m_set.insert(c).second;
        // There is no range check here: the caller must have tested the cluster against the heap
        // first, as GetClusterChain does. Cluster 130 is bit 2 of word 2.
        quint64 &word = m_bits[c / 64];
        const quint64 bit = quint64(1) << (c % 64);
        if (word & bit)
            return true;
        word |= bit;
        return false;
    }

private:
    std::vector<quint64> m_bits;
    std::unordered_set<quint32> m_set;
    bool m_large = false;
};

} // namespace

// --- Construction -------------------------------------------------------------------

CexFAT::CexFAT() : m_dispatch(RawReaderKind::ExFat)
{
    InstallFatFamilyFirstSector();
    InitScanState();
    SetReaderLoadFiler(RootKindExFat, &GlobalApp::ExFatReader);
}

CexFAT::~CexFAT()
{
    ClearReaderLoadFiler(RootKindExFat, &GlobalApp::ExFatReader, this);
    ResetScanData();
}

CexFAT *EnsureExFatReader()
{
    return EnsureReader(gApp.ExFatReader);
}

void DeleteExFatReader()
{
    DeleteReader(gApp.ExFatReader);
}

// --- Start values and reset -----------------------------------------------------------

void CexFAT::InitScanState()
{
    // The NTFS reader holds the record operations of the deep scan; made
    // here, before this scan's counters start, because making it resets the
    // program-wide scan state.
    EnsureNtfsReader();
    // What a previous scan left is released rather than dropped.
    ReleaseSignatureEngine();
    FreeChains();
    FreeFolderLists();
    FreeDeletedFolderList();
    m_upCase.clear();
    LocationError.clear();
    NextId = 2;
    ClearSource(0);
    FatOffset = FatLength = ClusterCount = RootCluster = SectorsPerCluster = HeapStart = 0;
    FatState = ExFatFatFollowed;
    NtfsFoldersMade = FatFoldersMade = LostFoldersMade = 0;
    Stopped = Deep = 0;
    RawFileCount = 0;
    ClearDeepSearchState();
    DeepStartCluster = 0;
    GeometryDeclared = 0;
    ChainComplete = 0;

    ClearScanCounters();
    gApp.ScanInterrupted = 0;
    gApp.ScanInfoStored = 0;
    ClearEngineScanState();
}

void CexFAT::ClearDeepSearchState()
{
    std::fill(std::begin(NtfsRemnantVotes), std::end(NtfsRemnantVotes), 0u);
    NtfsRemnantVoteCount = 0;
    NtfsRemnantDecided = 0;
    // The list only points at found entries, so clearing it forgets them without freeing anything.
    m_remnantsAwaitingHash.clear();
    m_heldFinds.Clear();
    NtfsRemnantCluster = 0;
    NtfsGeometryGiven = 0;
    FreeChain(FatFolderHead, FatFolderTail);
    FatFolderCount = 0;
    FatRemnantCluster = 0;
    RawRootMade = 0;
    RawRootId = 0;
    m_rawTypeFolders.clear();
    TypeGroupList.Clear();
}

void CexFAT::FreeChains()
{
    FreeNodeChain(m_chainHead);
}

void CexFAT::ResetScanData()
{
    ReleaseSignatureEngine();
    FreeChains();
    {
        // The lock covers just the closing, so a walk in progress finishes on the mapped copy
        // before it goes away. A walk that starts later gets no entries from ReadFatEntry and ends
        // after its first cluster.
        QMutexLocker lock(&m_fatLock);
        m_fatCopy.Close();
    }
    CloseImageSource();
    FreeVideoLists();
    FileHashTable.Free();
    FreeFolderLists();
    FreeDeletedFolderList();
    ClearDeepSearchState();
    m_dispatch.Reset();
}

void CexFAT::FreeFolderLists()
{
    FreeNamedChain(m_folderHead, m_folderTail);
    FreeChain(m_queueHead, m_queueTail);
    FreeChain(m_fileParentHead, m_fileParentTail);
    // These tables hold bare pointers to the nodes freed above, or numbers taken from them; they
    // have to be emptied together with the lists or later lookups would reach freed memory.
    m_allFolders.clear();
    m_linkedByParent.clear();
    m_linkedById.clear();
    m_heldBack.clear();
    m_treeQueue.clear();
    m_fileParents.clear();
    // The "Raw Data" folders were nodes of the lists.
    m_rawTypeFolders.clear();
    RawRootMade = 0;
    gApp.RootFolderItemCreated = 0;
}

void CexFAT::FreeDeletedFolderList()
{
    FreeNamedChain(m_deletedHead, m_deletedTail);
    m_deletedFolders.clear();
}

// --- Source -----------------------------------------------------------------------------------

void CexFAT::ConnectRawFileSysSignals(bool imageMode)
{
    const Drive *drive = gApp.SelectedDrive;
    if (!drive)
        return;
    switch (drive->Kind) {
    case 0: case 4: case 5: case 6: case 8: case 9: case 16: case 20:
        break;
    default:
        // The deep scan's starting cluster is set to the first cluster of the heap only when the
        // source was actually taken.
        if (TakeVolumeSource(drive, imageMode))
            DeepStartCluster = 2;
        break;
    }
    TakeSourceMarks(drive, gApp.LocationScanActive != 0);

    ReleaseSignatureEngine();
    // The engine is built for one sector size, so a new one is made after the source has been
    // taken.
    SignatureEngine = CreateReaderSignatureEngine(this, SectorUnits);
}

// --- Reading ------------------------------------------------------------------------------------

quint64 CexFAT::ClusterToSector(quint32 cluster) const
{
    // Clusters 0 and 1 do not exist in the heap. The largest 64-bit value marks them as having no
    // sector, and callers must test for it before doing arithmetic.
    if (cluster < 2)
        return std::numeric_limits<quint64>::max();
    // With 8 sectors per cluster and the heap at sector 4096, cluster 5 begins at sector 3 * 8 +
    // 4096 = 4120. The cast comes before the product so that large volumes do not wrap at 32 bits.
    return quint64(cluster - 2) * SectorsPerCluster + HeapStart;
}

bool CexFAT::ReadClusterSectors(quint32 cluster, quint32 sectorInCluster, void *buffer, quint32 count,
                                const platform::RawDevice *handle)
{
    const quint64 relative = ClusterToSector(cluster);
    // The upper bound keeps the sum below positive once it is cast to a signed sector number. A
    // refused cluster is counted as a failed read although the disk is not touched.
    if (relative == std::numeric_limits<quint64>::max() || relative > quint64(1) << 62) {
        CountFailedRead();
        return false;
    }
    // The count may run past the end of the cluster; ReadFileDataTo relies on this to read several
    // consecutive clusters in one call.
    return ReadVolumeSectors(qint64(relative + sectorInCluster), count, buffer, handle);
}

// --- Boot sector ----------------------------------------------------------------------------------

bool CexFAT::ProbeRootBitmap(quint64 heapStart, quint32 spc)
{
    // This uses the reader's RootCluster and ClusterCount, so ParseBootSector has to store them
    // before probing. A root outside the heap is replaced by cluster 4 for the test only.
    const quint32 root = RootCluster >= 2 && quint64(RootCluster) <= quint64(ClusterCount) + 1 ? RootCluster : 4;
    const quint64 sector = heapStart + quint64(spc) * (root - 2);
    if (spc == 0 || sector >= quint64(VolumeLength))
        return false;
    std::vector<quint8> buffer(size_t(Units(SectorUnits)) * 512, 0);
    // The result is not needed: the buffer starts as zeros, and a read that delivers nothing
    // leaves no bitmap entry to find. Entries are 32 bytes long, so offset 32 is the second one.
    ReadVolumeSectors(sector, 1, buffer.data());
    // mkfs puts the volume label first and the allocation bitmap second;
    // other formatters put the bitmap first.
    return buffer[32] == ExFatEntry::Bitmap || buffer[0] == ExFatEntry::Bitmap;
}

bool CexFAT::ParseBootSector(const quint8 *sector, qsizetype sectorBytes)
{
    VolumeFormat = 3;
    ExFatBootFields f;
    const bool usable = ReadExFatBootFields(sector, sectorBytes, f);
    // Half the signed range is the limit, which leaves room for adding the volume start when
    // VolumeEnd is computed.
    VolumeLength = qint64(qMin<quint64>(f.volumeLength, quint64(std::numeric_limits<qint64>::max() / 2)));
    ClusterCount = f.clusterCount;
    FatLength = f.fatLength;
    RootCluster = f.rootCluster;
    FatOffset = f.fatOffset;
    SectorsPerCluster = 0;
    HeapStart = 0;
    GeometryDeclared = 0;
    if (!usable)
        return false;

    VolumeEnd = VolumeStart + VolumeLength;
    // New folder ids start just above the root's cluster number, which keeps them apart from it:
    // root 4 gives 5. A root number that is too small, or that reaches the reserved folder ids,
    // gives 5 as well.
    NextId = RootCluster >= 2 && RootCluster < kExFatNtfsFoldersId ? RootCluster + 1 : 5;

    quint32 spc = 0, heap = 0;
    // Plausible shift fields are not enough; the root folder must also show the bitmap at the
    // place they lead to, otherwise the geometry is derived below.
    if (DeclaredExFatGeometry(f, Units(SectorUnits) * 512, spc, heap) && ProbeRootBitmap(heap, spc)) {
        SectorsPerCluster = spc;
        HeapStart = heap;
        GeometryDeclared = 1;
        return true;
    }

    // Derived geometry, for boot sectors whose shift fields or heap offset
    // are damaged.
    const quint64 derived = quint64(VolumeLength) / ClusterCount;
    // The division drops its remainder, which absorbs the sectors in front of the heap as long as
    // they are few: 1000000 sectors over 124000 clusters give 8.
    SectorsPerCluster = quint32(qMin<quint64>(derived, std::numeric_limits<quint32>::max()));
    // The guess is the first multiple of FatOffset at or behind the end of the FAT. With FatOffset
    // 128 and FatLength 300 the FAT ends at 428, and 128 * (3 + 1) = 512.
    const quint64 guess = quint64(FatOffset) * ((quint64(FatLength) + FatOffset - 1) / FatOffset + 1);
    HeapStart = quint32(qMin<quint64>(guess, std::numeric_limits<quint32>::max()));
    // When the bitmap is not seen there, the sector directly behind the FAT is tried, 428 in the
    // same example. It replaces the guess only if the bitmap shows up.
    if (!ProbeRootBitmap(HeapStart, SectorsPerCluster) && FatOffset <= 2048) {
        const quint64 behindFat = quint64(FatOffset) + FatLength;
        if (behindFat <= std::numeric_limits<quint32>::max()
            && ProbeRootBitmap(behindFat, SectorsPerCluster))
            HeapStart = quint32(behindFat);
    }
    // Success here does not mean that the bitmap was found; only GeometryDeclared tells that the
    // declared values passed the probe.
    return true;
}

int CexFAT::JudgeBootSectors()
{
    const qsizetype bytes = qsizetype(Units(SectorUnits)) * 512;
    std::vector<quint8> sector(size_t(bytes), 0);
    auto acceptable = [&](bool backup) {
        // The test judges the members that ParseBootSector has just stored, so it has to run after
        // the parse and before the next one.
        const quint64 clusterBytes = quint64(SectorsPerCluster) * quint64(bytes);
        // A FAT that fills a tenth of the volume or more is taken as a sign of damaged fields:
        // with 1000000 sectors it must stay below 100000.
        if (SectorsPerCluster == 0 || FatLength == 0 || quint64(FatLength) >= quint64(VolumeLength) / 10
            || clusterBytes > kMaxClusterBytes)
            return false;
        // Of the odd values only 1 passes, and only from the primary sector. A derived value of 3
        // is refused in both places, 8 is accepted in both.
        if (SectorsPerCluster % 2 == 1)
            return !backup && SectorsPerCluster == 1;
        return true;
    };
    ReadVolumeSectors(0, 1, sector.data());
    if (ParseBootSector(sector.data(), bytes) && acceptable(false))
        return 1;
    // Without clearing, a failed read of the backup would have the primary sector's bytes judged a
    // second time.
    std::fill(sector.begin(), sector.end(), 0);
    ReadVolumeSectors(ExFatBoot::BackupSector, 1, sector.data());
    // Parsing overwrites the geometry, so with result 2 the members describe the backup. With
    // result 0 they hold rejected values and must not be used.
    if (ParseBootSector(sector.data(), bytes) && acceptable(true))
        return 2;
    return 0;
}

bool CexFAT::CheckBootSector()
{
    if (JudgeBootSectors() == 0) {
        gApp.ScanStopRequested = 0;
        return false;
    }
    // The FAT work takes FatOffset, FatLength and ClusterCount from the accepted boot sector, so
    // it cannot come earlier.
    PrepareFat();
    return true;
}

// --- FAT --------------------------------------------------------------------------------------------

void CexFAT::PrepareFat()
{
    std::vector<quint8> first(size_t(Units(SectorUnits)) * 512, 0);
    const bool read = ReadVolumeSectors(FatOffset, 1, first.data());
    // The first FAT entry starts with the media byte F8. When it is missing only the verification
    // pass is skipped; the copy is loaded in either case.
    const bool signature = read && first[0] == 0xF8 && first[1] == 0xFF && first[2] == 0xFF;
    emit StopProcess(0);
    if (signature) {
        if (Deep)
            BeginPhase(tr("Phase 1 of 6"), 1);
        else
            BeginPhase(tr("Phase 1 of 4"), 6);
        VerifyFat();
    }
    emit StopProcess(1);
    if (Deep)
        BeginPhase(tr("Phase 2 of 6"), 3);
    else
        BeginPhase(tr("Phase 2 of 4"), 1);
    LoadFatCopy();
    FatState = ExFatFatFollowed;
}

void CexFAT::VerifyFat()
{
    emit ProcessInfo(tr("Verify FAT"));
    emit StopProcess(0);
    emit SetMaxProgressValue(FatLength);
    gApp.EntriesFoundCount = 1;
    emit SetProgressValue(1);
    // Read in chunks; progress is reported per chunk, not per sector.
    std::vector<quint8> buffer(size_t(kFatChunkSectors) * Units(SectorUnits) * 512);
    for (quint32 i = 0; i < FatLength;) {
        if (WaitWhilePausedOrStopped())
            break;
        const quint32 n = qMin(kFatChunkSectors, FatLength - i);
        // The data is thrown away. The pass exists to touch every FAT sector so that read failures
        // are noticed before the copy is made.
        ReadVolumeSectors(quint64(FatOffset) + i, n, buffer.data());
        // The position moves on after a failed read too, so a bad area cannot hold the loop. A FAT
        // of 5000 sectors is read as 2048, 2048 and 904.
        i += n;
        gApp.EntriesFoundCount += n;
        emit SetProgressValue(gApp.EntriesFoundCount);
        CheckBadSectors();
    }
    emit StopProcess(1);
}

void CexFAT::LoadFatCopy()
{
    FatState = ExFatFatFollowed;
    // The lock is held for the whole load, including the signals emitted on the way: a slot
    // running directly on this thread must not ask for a chain or the FAT bytes, or it would
    // deadlock.
    QMutexLocker lock(&m_fatLock);
    if (!m_fatCopy.Create())
        return;
    // Only the part of the FAT that describes clusters is copied: a damaged
    // FatLength cannot make the copy larger than the cluster count needs.
    const quint64 sectorBytes = quint64(Units(SectorUnits)) * 512;
    // Entries are 4 bytes and clusters 0 and 1 have one too. For 1000 clusters and 512-byte
    // sectors that is 4008 bytes, rounded up to 8 sectors.
    const quint64 needed = ((quint64(ClusterCount) + 2) * 4 + sectorBytes - 1) / sectorBytes;
    const quint32 sectors = quint32(qMin<quint64>(FatLength, needed));
    if (!gApp.ScanInfoStored) {
        emit ProcessInfo(tr("Loading FAT"));
        emit SetMaxProgressValue(sectors);
        gApp.EntriesFoundCount = 1;
        emit SetProgressValue(1);
    }
    emit StopProcess(0);
    emit PhaseMsgStart(2);
    std::vector<quint8> buffer(size_t(kFatChunkSectors) * sectorBytes);
    quint32 failedInRow = 0;
    for (quint32 i = 0; i < sectors;) {
        if (WaitWhilePausedOrStopped())
            break;
        const quint32 n = qMin(kFatChunkSectors, sectors - i);
        std::fill(buffer.begin(), buffer.begin() + qsizetype(n * sectorBytes), 0);
        // A failed read appends zeros (those clusters end their chains); a
        // long run of failures means the FAT lies past the end of the
        // source, and the copy ends there instead of growing with zeros.
        failedInRow = ReadVolumeSectors(quint64(FatOffset) + i, n, buffer.data()) ? 0 : failedInRow + 1;
        // A single good chunk resets the count. Sixteen failures in a row are still stored as
        // zeros; the seventeenth ends the copy and is not appended.
        if (failedInRow > kFatFailedChunksLimit)
            break;
        // Chunks must be appended in order and without gaps, because ReadFatEntry finds an entry
        // by its offset alone. Leaving one out would shift the links of all later clusters.
        if (!m_fatCopy.Append(buffer.data(), qsizetype(n * sectorBytes)))
            break;
        i += n;
        gApp.EntriesFoundCount += n;
        emit SetProgressValue(gApp.EntriesFoundCount);
        CheckBadSectors();
    }
    // Mapping is also tried after an early end of the loop, so a partly loaded copy still serves
    // the clusters it covers.
    if (!m_fatCopy.MapForReading())
        m_fatCopy.Close();
    emit StopProcess(1);
    emit PhaseMsgEnd();
}

bool CexFAT::ReadFatEntry(quint32 cluster, quint32 &next) const
{
    const quint64 offset = quint64(cluster) * 4;
    // The caller must hold m_fatLock, since closing the copy would invalidate this pointer.
    // Cluster 10 occupies bytes 40 to 43; an entry not wholly inside the copy is refused.
    if (!m_fatCopy.Data() || offset + 4 > m_fatCopy.Size())
        return false;
    next = ReadLittleEndian32(m_fatCopy.Data() + offset);
    return true;
}

std::vector<quint32> CexFAT::GetClusterChain(quint32 firstCluster, bool limitBySize, qint64 remaining)
{
    std::vector<quint32> chain;
    const quint64 last = quint64(ClusterCount) + 1;
    // This one test also ends a chain: a cleared entry is below 2, and the end marks lie above the
    // last cluster. The all-ones mark is named separately, so a damaged, huge ClusterCount cannot
    // let it through.
    auto inRange = [&](quint32 c) { return c >= 2 && c != 0xFFFFFFFFu && quint64(c) <= last; };
    if (FatState == ExFatNoFat) {
        if (inRange(firstCluster))
            chain.push_back(firstCluster);
        return chain;
    }
    const qint64 clusterBytes = qint64(SectorsPerCluster) * Units(SectorUnits) * 512;
    QMutexLocker lock(&m_fatLock);
    VisitedClusters visited(ClusterCount);
    quint32 c = firstCluster;
    for (;;) {
        if (!inRange(c))
            break;
        // The budget is tested before a cluster is added. With 4096-byte clusters, 10000 bytes
        // leave 5904, 1808 and then -2288, which gives three clusters; a size of 0 gives none.
        if (limitBySize && remaining <= 0)
            break;
        // A FAT whose links form a circle would otherwise never end: 5, 6, 5 returns 5 and 6.
        if (visited.TestAndSet(c))
            break;
        chain.push_back(c);
        if (limitBySize)
            remaining -= clusterBytes;
        quint32 next = 0;
        // The cluster is already in the chain at this point, so a missing entry costs only what
        // would have followed it.
        if (!ReadFatEntry(c, next))
            break;
        c = next;
    }
    return chain;
}

std::vector<quint32> CexFAT::GetClusterChainFromFatFile(quint32 firstCluster, qint64 size, bool contiguous)
{
    // The size plays no part on this path: the whole FAT chain comes back, which may cover more or
    // less than the file.
    if (!contiguous && FatState != ExFatNoFat)
        return GetClusterChain(firstCluster);
    std::vector<quint32> chain;
    const quint64 sectorBytes = quint64(Units(SectorUnits)) * 512;
    if (size <= 0 || SectorsPerCluster == 0 || firstCluster < 2)
        return chain;
    // Rounding up happens twice, to sectors and then to clusters: 5000 bytes are 10 sectors of
    // 512, and with 8 sectors per cluster that makes 2 clusters.
    const quint64 sectors = (quint64(size) + sectorBytes - 1) / sectorBytes;
    quint64 clusters = (sectors + SectorsPerCluster - 1) / SectorsPerCluster;
    // A contiguous run ends at the volume's last cluster.
    const quint64 last = quint64(ClusterCount) + 1;
    if (firstCluster > last)
        return chain;
    // Clamping before the reservation keeps a damaged size from asking for a huge list. The check
    // above ensures that this subtraction cannot wrap.
    clusters = qMin(clusters, last - firstCluster + 1);
    chain.reserve(size_t(clusters));
    for (quint64 i = 0; i < clusters; ++i)
        chain.push_back(quint32(firstCluster + i));
    return chain;
}

// The allocation bitmap's bits, read a sector at a time through the
// bitmap's own chain: whether a cluster is in use (-1 when that cannot be
// read).
class CexFAT::BitmapBits
{
public:
    // Fetching the bitmap's chain takes m_fatLock, so an object of this class must be created
    // while the lock is free.
    explicit BitmapBits(CexFAT &r) : m_r(r), m_chain(r.GetClusterChain(r.BitmapFirstCluster()))
    {
        m_sector.assign(r.SectorBytes(), 0);
    }
    int InUse(quint32 c)
    {
        const quint64 sectorBytes = m_r.SectorBytes();
        const quint64 clusterBytes = quint64(m_r.SectorsPerCluster) * sectorBytes;
        const quint64 last = quint64(m_r.ClusterCount) + 1;
        if (c < 2 || quint64(c) > last || clusterBytes == 0)
            return -1;
        // Bit 0 belongs to cluster 2. Cluster 10002 is bit 10000, so byte 1250; with 512-byte
        // sectors that is byte 226 of the bitmap's third sector, lowest bit.
        const quint64 byte = quint64(c - 2) / 8;
        const quint64 index = byte / clusterBytes;
        if (index >= m_chain.size() || m_chain[size_t(index)] < 2 || quint64(m_chain[size_t(index)]) > last)
            return -1;
        const qint64 at = qint64(m_r.ClusterToSector(m_chain[size_t(index)]) + (byte % clusterBytes) / sectorBytes);
        // One sector answers for 4096 clusters at 512 bytes, so questions asked in ascending order
        // seldom need another read.
        if (at != m_loaded) {
            if (!m_r.ReadVolumeSectors(at, 1, m_sector.data())) {
                // The failed read may have changed the buffer, so the sector held before no longer
                // counts as loaded.
                m_loaded = -1;
                return -1;
            }
            m_loaded = at;
        }
        return (m_sector[size_t(byte % sectorBytes)] >> ((c - 2) % 8)) & 1;
    }

private:
    CexFAT &m_r;
    const std::vector<quint32> m_chain;
    std::vector<quint8> m_sector;
    qint64 m_loaded = -1;
};

std::vector<quint32> CexFAT::IntactDeletedChain(quint32 firstCluster, quint64 size)
{
    std::vector<quint32> chain;
    const quint64 sectorBytes = quint64(Units(SectorUnits)) * 512;
    const quint64 clusterBytes = quint64(SectorsPerCluster) * sectorBytes;
    const quint64 last = quint64(ClusterCount) + 1;
    if (FatState == ExFatNoFat || clusterBytes == 0 || clusterBytes > kMaxClusterBytes || firstCluster < 2
        || firstCluster > last)
        return chain;
    const quint64 need = (size + clusterBytes - 1) / clusterBytes;
    // A one-cluster file has no link to check. The upper limit also bounds the reservation below.
    if (need < 2 || need > quint64(ClusterCount))
        return chain;
    {
        // The lock ends with this block because BitmapBits takes it again further down.
        QMutexLocker lock(&m_fatLock);
        chain.reserve(size_t(need));
        quint32 c = firstCluster;
        // Exactly as many links are followed as the size needs. For three clusters, 20, 21, 30 and
        // then an end mark passes; an end mark after 21, or a further link after 30, rejects the
        // chain.
        for (quint64 i = 0; i < need; ++i) {
            // A cleared entry in the middle passes the end test below, and is caught here on the
            // next turn as cluster 0.
            if (c < 2 || quint64(c) > last)
                return {};
            chain.push_back(c);
            quint32 next = 0;
            if (!ReadFatEntry(c, next))
                return {};
            // The chain must end exactly where the size does.
            if ((i + 1 == need) != (next >= 0xFFFFFFF8u))
                return {};
            c = next;
        }
    }
    // The duplicate search needs sorted numbers, but the chain has to keep file order, so a copy
    // is sorted.
    std::vector<quint32> sorted = chain;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return {};

    // Every cluster of it still free in the allocation bitmap: no file
    // written since has taken one of them.
    BitmapBits bits(*this);
    // An answer of -1 rejects the chain just like a used cluster: what cannot be read is not taken
    // as free.
    for (const quint32 c : chain)
        if (bits.InUse(c) != 0)
            return {};
    return chain;
}

std::vector<quint32> CexFAT::FreeClustersFrom(quint32 firstCluster, quint64 size)
{
    std::vector<quint32> clusters;
    const quint64 clusterBytes = quint64(SectorsPerCluster) * SectorBytes();
    const quint64 last = quint64(ClusterCount) + 1;
    if (clusterBytes == 0 || clusterBytes > kMaxClusterBytes || firstCluster < 2 || firstCluster > last)
        return clusters;
    const quint64 need = (size + clusterBytes - 1) / clusterBytes;
    // Even if all clusters up to the end of the heap were free they would not suffice, so the
    // bitmap need not be read.
    if (need < 2 || need > last - firstCluster + 1)
        return clusters;
    BitmapBits bits(*this);
    // A first cluster in use belongs to a newer file: nothing of this one
    // can be told apart.
    if (bits.InUse(firstCluster) != 0)
        return clusters;
    clusters.reserve(size_t(need));
    // Used clusters are stepped over: starting at 10 with three needed and 11 and 12 in use, the
    // result is 10, 13, 14. The 64-bit counter cannot wrap before it passes the last cluster.
    for (quint64 c = firstCluster; c <= last && clusters.size() < need; ++c) {
        const int used = bits.InUse(quint32(c));
        // One unknown cluster spoils the whole result, because guessing wrongly would misplace all
        // the data after it.
        if (used < 0)
            return {};
        if (!used)
            clusters.push_back(quint32(c));
    }
    if (clusters.size() < need)
        return {};
    return clusters;
}

std::vector<quint32> CexFAT::FileDataClusters(const FoundEntry &e, bool followFat)
{
    // Clamping keeps an oversized location out of range instead of letting it wrap round to a
    // valid but wrong cluster.
    const quint32 first = quint32(qMin<quint64>(e.location, std::numeric_limits<quint32>::max()));
    if (followFat && FatState != ExFatNoFat)
        return GetClusterChain(first, true, qint64(e.size));
    if (IsDeletedEntry(e) && (e.entryFlags & kEntryCompressedOrFatChain) && !(e.entryFlags & kEntryRemnantOrSignature)) {
        // A deleted file that had a FAT chain: that chain while the FAT still
        // holds it whole, else the clusters from its first one that no file
        // holds now (a fragmented file's other pieces lay between clusters
        // of files that are still there); consecutive clusters only when
        // neither can be had.
        std::vector<quint32> chain = IntactDeletedChain(first, e.size);
        if (chain.empty())
            chain = FreeClustersFrom(first, e.size);
        if (!chain.empty())
            return chain;
    }
    // Deleted files of a single cluster end up here as well, since both searches above return
    // nothing for them.
    return GetClusterChainFromFatFile(first, qint64(e.size), true);
}

QByteArray CexFAT::ReadFileData(quint32 firstCluster, quint64 size, bool contiguous)
{
    QByteArray out;
    // The array is filled with int lengths, so a larger size gives an empty result; ReadFileDataTo
    // handles such files piece by piece.
    if (size > quint64(std::numeric_limits<int>::max()))
        return out;
    out.reserve(int(size));
    ReadFileDataTo(firstCluster, size, contiguous, [&out](const quint8 *data, qsizetype bytes) {
        out.append(reinterpret_cast<const char *>(data), int(bytes));
        return true;
    });
    return out;
}

bool CexFAT::ReadFileDataTo(quint32 firstCluster, quint64 size, bool contiguous,
                            const std::function<bool(const quint8 *, qsizetype)> &sink)
{
    const quint64 clusterBytes = quint64(SectorsPerCluster) * Units(SectorUnits) * 512;
    // An impossible cluster size is refused before it can set the size of the buffer.
    if (clusterBytes == 0 || clusterBytes > kMaxClusterBytes || size > quint64(std::numeric_limits<qint64>::max()))
        return false;
    const std::vector<quint32> chain = GetClusterChainFromFatFile(firstCluster, qint64(size), contiguous);
    // A chain shorter than the file limits the output; the missing tail is not made up with zeros.
    const quint64 total = qMin<quint64>(size, chain.size() * clusterBytes);
    // With 4096-byte clusters a run may have 2048 of them. Clusters above 8 MiB would give 0, so
    // at least one is read at a time and a piece can then be as large as that cluster.
    const quint64 maxRun = qMax<quint64>(1, (8u << 20) / clusterBytes);
    // Whole clusters are read, so the buffer holds whole clusters: a run of
    // them may go past `total` by up to one cluster less a byte.
    const quint64 neededClusters = qMax<quint64>(1, (total + clusterBytes - 1) / clusterBytes);
    std::vector<quint8> buffer(size_t(qMin(maxRun, neededClusters) * clusterBytes));
    quint64 done = 0;
    size_t i = 0;
    while (i < chain.size() && done < total) {
        // Runs of consecutive clusters are read at once.
        size_t run = 1;
        while (i + run < chain.size() && run < maxRun && chain[i + run] == chain[i] + run)
            ++run;
        std::fill(buffer.begin(), buffer.begin() + qsizetype(run * clusterBytes), 0);
        ReadClusterSectors(chain[i], 0, buffer.data(), quint32(run * SectorsPerCluster));
        // Reads cover whole clusters, so the last piece is cut to the bytes that still belong to
        // the file.
        const quint64 take = qMin<quint64>(run * clusterBytes, total - done);
        if (!sink(buffer.data(), qsizetype(take)))
            return false;
        done += take;
        i += run;
    }
    return true;
}

// --- Restore ---------------------------------------------------------------------------------------

bool CexFAT::RestoreFromScanInfo(const char *header, qsizetype size)
{
    // Parsing goes into a local header first, so a damaged one leaves the reader's current state
    // untouched.
    ExFatScanInfoHeader h;
    if (!ParseExFatScanInfoHeader(header, size, h))
        return RefuseDamagedScanInfo();
    TakeSavedSource(h, h.imageMode, h.volumeStart, h.volumeEnd, h.volumeLength);
    NtfsRemnantCluster = h.ntfsRemnantCluster;
    VolumeFormat = h.volumeFormat;
    FatRemnantCluster = h.fatRemnantCluster;
    SectorsPerCluster = h.sectorsPerCluster;
    RootCluster = h.rootCluster;
    FatLength = h.fatLength;
    FatState = h.fatState;
    FatOffset = h.fatOffset;
    HeapStart = h.heapStart;
    ClusterCount = h.clusterCount;
    NextId = 5;
    ClearFoundCounts();

    ReleaseSignatureEngine();
    // The engine needs the sector size, so it is created after the saved source has been taken
    // over.
    SignatureEngine = CreateReaderSignatureEngine(this, SectorUnits);
    return CheckRestoredSource(h.source);
}

bool CexFAT::RestoredVolumeOn(quint8 drive, quint32 sectorUnits)
{
    QByteArray sector;
    bool bootFound = false;
    // The main boot region, then its backup twelve sectors on: the layout the
    // scan worked with (length, FAT, cluster count, root folder).
    for (qint64 boot : {qint64(0), qint64(12)}) {
        // An unreadable sector, or one without the exFAT name at byte 3, decides nothing; the next
        // place is tried.
        if (!ReadRestoredVolumeSector(drive, sectorUnits, boot, sector) || sector.mid(3, 8) != "EXFAT   ")
            continue;
        bootFound = true;
        const auto *b = reinterpret_cast<const quint8 *>(sector.constData());
        // All four values must equal the restored ones, so RestoreFromScanInfo has to have filled
        // them before this is called.
        if (ReadLittleEndian64(b + 0x48) == quint64(VolumeLength) && ReadLittleEndian32(b + 0x50) == FatOffset
            && ReadLittleEndian32(b + 0x5C) == ClusterCount && ReadLittleEndian32(b + 0x60) == RootCluster)
            return true;
    }
    // A readable boot sector with other values means a different volume. The FAT test below is too
    // general to overrule it, as another exFAT volume with its FAT at the same sector would pass.
    if (bootFound)
        return false;
    // Both boot regions gone: the FAT's first two entries where the scan
    // found the FAT (the media byte F8, then all ones).
    return FatOffset != 0 && ReadRestoredVolumeSector(drive, sectorUnits, FatOffset, sector)
           && sector.startsWith(QByteArray::fromHex("F8FFFFFFFFFFFFFF"));
}

bool CexFAT::AdoptFatCopy(const QByteArray &fat)
{
    QMutexLocker lock(&m_fatLock);
    if (!m_fatCopy.Create())
        return false;
    // If storing or mapping fails the file is closed again, so no partial copy stays behind to cut
    // chains short.
    if (!m_fatCopy.Append(fat.constData(), fat.size()) || !m_fatCopy.MapForReading()) {
        m_fatCopy.Close();
        return false;
    }
    return true;
}

QByteArray CexFAT::FatCopyBytes() const
{
    QMutexLocker lock(&m_fatLock);
    if (!m_fatCopy.Data())
        return {};
    // The bytes are copied while the lock is held, so the result stays valid after the FAT copy is
    // closed. The length is limited to what an int can express.
    return QByteArray(reinterpret_cast<const char *>(m_fatCopy.Data()), int(qMin<quint64>(m_fatCopy.Size(), 0x7FFFFFFF)));
}
