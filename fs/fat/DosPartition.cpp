/*
 * Sets up and clears the FAT reader's scan state, connects it to the selected drive, image or
 * volume, and turns cluster numbers into sectors and cluster chains. InitScanState zeroes the
 * geometry and the folder counter, so it has to run before ConnectRawFileSysSignals, which fills
 * in the source's extent and starts the folder ids. The chain methods work from that shared
 * geometry and from FatImage, the FAT held in memory; without a trusted FAT they fall back on
 * consecutive clusters or the first cluster alone. The chains they return are arrays that the
 * caller must release with delete[].
 */
#include "fs/fat/DosPartition.h"

#include "fs/common/NodeChain.h"
#include "fs/common/ReaderLoop.h"
#include "fs/common/ReaderSource.h"

#include "core/ByteOrder.h"
#include "core/FatReaderGeometry.h"
#include "core/FileHashTable.h"
#include "fs/fat/FatFamilyHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorEngines.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/common/ReaderSignatureEngine.h"
#include "signatures/engine/VideoRecords.h"

#include <QCoreApplication>
#include <QWaitCondition>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <vector>

namespace {

// Clusters of a contiguous run beyond which a size is not believed.
constexpr quint64 kMaxChainClusters = quint64(1) << 28;

// Zero becomes one unit of 512 bytes, so the sector size is not zero when an image's length is
// divided by it.
quint32 Units(quint32 units)
{
    return units ? units : 1;
}

// Returns false and leaves out untouched while no FAT reader exists.
bool FatReaderVolumeOf(FatReaderVolume &out)
{
    if (!gApp.FatReader)
        return false;
    out.VolumeSectorCount = gApp.FatReader->VolumeSectorCount;
    out.SectorUnits = gApp.FatReader->SectorUnits;
    return true;
}

} // namespace

// --- Construction -----------------------------------------------------------------

CDosPartition::CDosPartition()
{
    // Lets code outside this class ask for the volume's size and sector units without holding the
    // reader itself.
    QueryFatReaderVolume = FatReaderVolumeOf;
    InstallFatFamilyFirstSector();
    // Deleted camera photos get their embedded pictures from the reader's
    // own type dispatch over their first sector.
    LocateEmbeddedPictures = [this](const quint8 *sector, quint32 bytes, qint64 dataSector, FoundEntry &entry) {
        // The extension and the skip count are required by the call but dropped here; what matters
        // is the picture block that the dispatch writes into the entry.
        char16_t extension[33] = {};
        quint8 skip = 0;
        return IdentifyRawFile(sector, bytes, extension, entry, dataSector, 0, &skip);
    };
    InitScanState();
    SetReaderLoadFiler(RootKindFat, &GlobalApp::FatReader);
}

CDosPartition::~CDosPartition()
{
    // The reverse of the constructor's order: the reader is taken out of the registration first,
    // and its data is freed after that.
    ClearReaderLoadFiler(RootKindFat, &GlobalApp::FatReader, this);
    ResetScanData();
}

CDosPartition *EnsureFatReader()
{
    return EnsureReader(gApp.FatReader);
}

void DeleteFatReader()
{
    DeleteReader(gApp.FatReader);
}

// --- Start values and reset ---------------------------------------------------------

void CDosPartition::InitScanState()
{
    // Anything a previous scan left is released rather than dropped.
    RemnantsAwaitingHash.clear();
    // Also runs from the constructor, where the pointers must already be null or valid for the
    // deletes below. The engine goes before the tables, and each freed pointer is nulled with its
    // count so that no later code trusts an old length.
    ReleaseSignatureEngine();
    FreeFatImage();
    delete[] UsedClusterMap;
    UsedClusterMap = nullptr;
    UsedClusterMapBytes = 0;
    delete[] DirectoryStartTable;
    DirectoryStartTable = nullptr;
    DirectoryStartCount = 0;
    BlankRuns = {};
    BlankRunSectors = 0;
    // The "Raw Data" id set by an earlier scan is not cleared along with the folders;
    // BuildRawDataFolder notices that its record is missing and makes a new folder.
    FreeFolderData();
    FreePendingFolders();
    // The files filed so far point into the model: a scan that starts
    // without a reset (a quick scan) must not meet the last scan's.
    FiledFiles.clear();
    FiledLongNameKeys.clear();

    ClearSource(2);
    SectorsPerCluster = 0;
    FatKind = 0;
    FatCount = 2;
    FatSize = 0;
    RootCluster = 0;
    ReservedSectors = 0;
    RootDirSectors = 0;
    ClusterLimit = 0;
    // Only a placeholder: ConnectRawFileSysSignals moves it to 2 once a source is ready.
    NextFolderId = 0;
    NtfsRemnantClusterSectors = 0;
    std::fill(std::begin(ClusterSizeVotes), std::end(ClusterSizeVotes), 0u);
    SuppressFinalProgressMax = 0;
    ClusterSearchFlag = 0;
    FatGeometrySource = FatFromFirstCopy;
    DeepScanActive = 0;
    RootPlaceKnown = 0;
    LostFoldersCreated = 0;
    NtfsFoldersCreated = 0;
    LastRawCategory = 0;

    ClearScanCounters();
    gApp.SignatureSearchOn = 0;
    ClearEngineScanState();
}

void CDosPartition::ResetScanData()
{
    // 1. The signature engine and the reader's own blocks.
    ReleaseSignatureEngine();
    // Frees the results of a scan as well as its working data, but leaves the geometry alone;
    // resetting that is up to InitScanState.
    delete[] UsedClusterMap;
    UsedClusterMap = nullptr;
    UsedClusterMapBytes = 0;
    delete[] DirectoryStartTable;
    DirectoryStartTable = nullptr;
    DirectoryStartCount = 0;
    BlankRuns = {};
    BlankRunSectors = 0;
    FreeFatImage();
    // 2. The NTFS reader's name-count hash joins here with the no-extension
    //    grouping, which fills it.
    // 3. The program-wide video lists and the hash results.
    FreeVideoLists();
    FileHashTable.Free();
    if (gApp.NtfsReader)
        gApp.NtfsReader->RemnantRecords.clear();
    // 4, 5. Folder records, and the filing state that points at them.
    FreeFolderData();
    FreePendingFolders();
    ClearFilingState();
    FiledFiles.clear();
    FiledLongNameKeys.clear();
    ScanProgressCounter = 0;
    CloseImageSource();
}

void CDosPartition::FreeFolderData()
{
    // The chains own the records, while the maps below only point at them. Both have to go
    // together, or a lookup would return a freed folder. The named variant also releases the name
    // arrays allocated for the folders.
    FreeNamedChain(FolderList, FolderListTail);
    FreeChain(CreatedFolderQueue, CreatedFolderQueueTail);
    FreeChain(OrphanParentList, OrphanParentListTail);
    FolderById.clear();
    CreatedFolders.clear();
    FoldersByParent.clear();
    DeferredFolders.clear();
    FoldersByCluster.clear();
    FoldersWithSelectedFiles.clear();
    HeaderCandidates.clear();
    // Makes AddFolderToModel create the root's tree item again, and count it again, for the next
    // scan.
    gApp.RootFolderItemCreated = 0;
}

void CDosPartition::FreePendingFolders()
{
    // Folders still pending live in a chain of their own and are not reached by FreeFolderData, so
    // callers that clear a scan need both.
    FreeNamedChain(PendingFolderList, PendingFolderListTail);
    PendingFolderByCluster.clear();
}

void CDosPartition::FreeFatImage()
{
    // Null is what the chain methods and DataBehind test to learn that no FAT is loaded, so the
    // pointer must not keep its old value.
    delete[] FatImage;
    FatImage = nullptr;
}

void CDosPartition::ReleaseSignatureEngine()
{
    // The dispatch refers to the engine: it goes first.
    m_rawDispatch.reset();
    m_rawDispatchEngine = nullptr;
    FileSystemReader::ReleaseSignatureEngine();
}

// --- Source ----------------------------------------------------------------------------

bool CDosPartition::ConnectRawFileSysSignals(bool alternateRead)
{
    // Fills the source fields according to the drive's kind. False means that no drive is selected
    // or the image cannot be opened. True does not promise a prepared source: some kinds leave the
    // fields as they were, and NextFolderId then stays unset.
    const Drive *drive = gApp.SelectedDrive;
    if (!drive)
        return false;
    const quint8 kind = drive->Kind;
    const DiskRecord *disk = drive->Disk();
    // The removable mark, and the source kind and removable mark of the hash log.
    TakeSourceMarks(drive, gApp.LogicalImageSource != 0);

    bool prepared = false;
    switch (kind) {
    case 0: case 4:
        if (disk) {
            DriveNumber = disk->DriveNumber;
            SectorUnits = Units(disk->SectorUnits);
            VolumeSectorCount = qMax<qint64>(qint64(disk->SectorCount), 0);
            VolumeEndSector = VolumeSectorCount;
            VolumeStartSector = 0;
            prepared = true;
        }
        break;
    case 6: case 9:
        if (disk) {
            ImagePath = drive->GetImagePath().left(255);
            SectorUnits = Units(disk->SectorUnits);
            // An image the engines have loaded is measured by its disk record, since its file size
            // need not equal the size of the disk inside it.
            if (Engines().IsImageLoaded()) {
                VolumeSectorCount = qMax<qint64>(qint64(disk->SectorCount), 0);
            } else {
                const platform::RawDevice file = platform::RawDevice::Open(ImagePath);
                const qint64 size = file.IsOpen() ? file.Size() : -1;
                if (size < 0) {
                    emit ProcessInfo(tr("The image file cannot be opened: %1").arg(ImagePath));
                    return false;
                }
                // Whole sectors of the image's own size.
                VolumeSectorCount = size / SectorBytes();
            }
            VolumeStartSector = 0;
            VolumeEndSector = VolumeSectorCount;
            prepared = true;
        }
        break;
    case 5: case 8: case 16: case 20:
        break;
    default: {
        // A volume inside an image keeps the current drive number.
        const quint8 driveNumber = DriveNumber;
        prepared = TakeVolumeSource(drive, alternateRead);
        if (prepared) {
            // The volume's file system code serves directly as the FAT width, which the chain
            // methods use to decode entries.
            FatKind = drive->Volume()->FsCode;
            if (kind == DriveKindImageVolume)
                DriveNumber = driveNumber;
        }
        break;
    }
    }
    if (prepared) {
        // Id 1 belongs to the root folder, so the first folder or file found gets 2.
        NextFolderId = 2;
        AlternateRead = alternateRead ? 1 : 0;
    }

    // Comes after the switch because the new engine is built with the SectorUnits set there.
    ReleaseSignatureEngine();
    SignatureEngine = CreateReaderSignatureEngine(this, SectorUnits);
    return true;
}

// --- Reading ------------------------------------------------------------------------------

bool CDosPartition::ReadClusterSectors(quint64 cluster, quint16 sectorOffset, void *buffer, quint16 count,
                                       SectorHandle handle)
{
    // The offset is added after the conversion and is not checked against the cluster's size, so a
    // read may run on into the next cluster.
    const qint64 sector = ClusterToSector(cluster);
    if (sector < 0) {
        CountFailedRead();
        return false;
    }
    return ReadVolumeSectors(sector + sectorOffset, count, buffer, handle);
}

// The result counts from the start of the volume. With 32 reserved sectors, two FATs of 1000, no
// fixed root directory and 8 sectors per cluster, cluster 5 gives 2032 + 8 * 3 = 2056. Clusters 0
// and 1 are not refused; they give sectors ahead of the data area.
qint64 CDosPartition::ClusterToSector(quint64 cluster) const
{
    // Cluster 2 is the first of the data area, which follows the reserved
    // sectors, the FAT copies and (FAT12/16) the root directory.
    if (cluster > (quint64(1) << 40))
        return -1;
    const qint64 dataStart = qint64(ReservedSectors) + qint64(FatCount) * FatSize + RootDirSectors;
    return dataStart + qint64(SectorsPerCluster) * (qint64(cluster) - 2);
}

// --- Cluster chains -------------------------------------------------------------------------

namespace {

// Hands the chain over as a plain array that the caller owns. The length is in bytes, so callers
// divide by 4 to get the number of clusters. An empty chain and a failed allocation both give null
// and leave the length at the zero set by the caller.
quint32 *CopyChain(const std::vector<quint32> &chain, quint32 *lengthBytes)
{
    if (chain.empty())
        return nullptr;
    quint32 *out = new (std::nothrow) quint32[chain.size()];
    if (!out)
        return nullptr;
    std::copy(chain.begin(), chain.end(), out);
    *lengthBytes = quint32(chain.size() * sizeof(quint32));
    return out;
}

// Keeps the window responsive during a long walk for a preview. Event handlers then run in the
// middle of the walk, so FatImage must stay in place until it ends.
void LetEventsRun()
{
    if (gApp.PreviewReadActive)
        QCoreApplication::processEvents();
}

} // namespace

// Follows the FAT unless the caller asks for a contiguous run or no FAT is trusted. The file size
// matters only for the contiguous run; a chain from the FAT is returned in full length.
quint32 *CDosPartition::GetClusterChain(ClusterNumber first, quint32 *lengthBytes, qint64 fileSize, bool contiguous)
{
    quint32 scratch = 0;
    if (!lengthBytes)
        lengthBytes = &scratch;
    *lengthBytes = 0;
    if (first.Value() > 0xFFFFFFFFu)
        return nullptr;
    const quint32 firstCluster = quint32(first.Value());
    if (!contiguous && FatGeometrySource != FatNotTrusted)
        return FollowFatChain(first, lengthBytes, false, 0);

    if (fileSize <= 0 || SectorsPerCluster == 0)
        return nullptr;
    // Rounds up twice: 10000 bytes take 20 sectors of 512 and, at 8 sectors each, 3 clusters, so a
    // file starting at cluster 100 gets 100, 101 and 102.
    const quint64 sectors = (quint64(fileSize) + SectorBytes() - 1) / SectorBytes();
    const quint64 clusters = (sectors + SectorsPerCluster - 1) / SectorsPerCluster;
    // Cluster numbers are 32-bit: the run ends where they would wrap.
    const quint64 count = std::min<quint64>(clusters, quint64(0x100000000) - firstCluster);
    if (count == 0 || count > kMaxChainClusters)
        return nullptr;
    std::vector<quint32> chain;
    try {
        chain.reserve(size_t(count));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    const qint64 clusterBytes = qint64(SectorsPerCluster) * SectorBytes();
    qint64 remaining = fileSize;
    for (quint64 i = 0; i < count && remaining > 0; ++i) {
        chain.push_back(quint32(firstCluster + i));
        remaining -= clusterBytes;
        if ((i + 1) % 256 == 0)
            LetEventsRun();
    }
    return CopyChain(chain, lengthBytes);
}

// Guesses the clusters of a deleted file by taking free ones in ascending order. A file of 3
// clusters starting at 10, with 11 now in use, gets 10, 12 and 13. The chain may be shorter than
// the size asks for if the volume ends first, so callers must check its length.
quint32 *CDosPartition::DeletedFileChain(ClusterNumber first, quint32 *lengthBytes, qint64 fileSize)
{
    quint32 scratch = 0;
    if (!lengthBytes)
        lengthBytes = &scratch;
    *lengthBytes = 0;
    if (FatGeometrySource == FatNotTrusted || !FatImage)
        return GetClusterChain(first, lengthBytes, fileSize, true);
    if (fileSize <= 0 || SectorsPerCluster == 0 || first.Value() < 2 || first.Value() > 0xFFFFFFFFu)
        return nullptr;
    const quint32 firstCluster = quint32(first.Value());
    const qint64 clusterBytes = qint64(SectorsPerCluster) * SectorBytes();
    const quint64 wanted = (quint64(fileSize) + quint64(clusterBytes) - 1) / quint64(clusterBytes);
    // The clusters the volume holds (as the FAT-less bound of ClusterLimit).
    const quint64 end = DataAreaSectors() / SectorsPerCluster + 2;
    if (wanted > kMaxChainClusters)
        return nullptr;
    std::vector<quint32> chain;
    try {
        // Bounded by the volume, so a huge size in a damaged entry does not reserve memory for
        // clusters that cannot exist.
        chain.reserve(size_t(std::min<quint64>(wanted, end)));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    // The first cluster is the entry's own. After it, a cluster the FAT
    // gives to a file was not free when this file was written or has been
    // taken since: in either case it holds none of this file's bytes.
    chain.push_back(firstCluster);
    for (quint64 c = quint64(firstCluster) + 1; chain.size() < wanted && c < end; ++c) {
        quint32 value = 0;
        if (!FatEntryOf(quint32(c), &value))
            break;
        // Zero in the FAT marks a free cluster; other values, bad-cluster marks included, are
        // passed over.
        if (value == 0)
            chain.push_back(quint32(c));
        if ((c - firstCluster) % 256 == 0)
            LetEventsRun();
    }
    return CopyChain(chain, lengthBytes);
}

quint32 *CDosPartition::FollowFatChain(ClusterNumber first, quint32 *lengthBytes, bool limitBySize,
                                       qint64 bytesWanted)
{
    // A number beyond 32 bits is clamped rather than truncated, since truncation could turn it
    // into a valid but wrong cluster.
    const quint32 firstCluster = quint32(qMin<quint64>(first.Value(), 0xFFFFFFFFu));
    quint32 scratch = 0;
    if (!lengthBytes)
        lengthBytes = &scratch;
    *lengthBytes = 0;
    if (FatGeometrySource == FatNotTrusted)
        return CopyChain({firstCluster}, lengthBytes);
    if (!FatImage)
        return nullptr;

    quint32 endMarker = 0x0FFFFFFF;
    if (FatKind == FatKind12)
        endMarker = 0xFF8;
    else if (FatKind == FatKind16)
        endMarker = 0xFFF8;
    const quint64 fatBytes = FatBytes();
    // Entries the FAT holds; a cluster past them has no entry to follow.
    quint64 entries = FatKind == FatKind12 ? fatBytes * 2 / 3 : fatBytes / (FatKind == FatKind16 ? 2 : 4);
    // Caps the table by what the FAT's width can number, so an oversized FAT does not inflate the
    // list of visited clusters. A FAT12 of 4608 bytes holds 3072 entries.
    entries = std::min<quint64>(entries, quint64(endMarker) + 1);
    const qint64 clusterBytes = qint64(SectorsPerCluster) * SectorBytes();

    std::vector<quint32> chain;
    std::vector<bool> seen;
    try {
        // One mark more than there are entries, because the loop lets a cluster equal to entries
        // through.
        seen.assign(size_t(entries) + 1, false);
        // Room for 2 MiB of cluster numbers, or for every entry of a smaller FAT.
        chain.reserve(size_t(std::min<quint64>(entries + 1, quint64(1) << 19)));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }

    quint64 cluster = firstCluster;
    try {
        for (;;) {
            // The comparison with entries must stand before the seen lookup, as it keeps the index
            // in range. A cluster met twice ends the walk, so links 5, 6, 5 give the chain 5, 6
            // instead of an endless loop.
            if (cluster < 2 || cluster >= endMarker || cluster > ClusterLimit || cluster > entries
                || (limitBySize && bytesWanted <= 0) || seen[size_t(cluster)])
                break;
            seen[size_t(cluster)] = true;
            chain.push_back(quint32(cluster));
            // Lets the size end the chain: 10000 bytes with clusters of 4096 fall to 5904, 1808
            // and then below zero, which stops the walk after 3 clusters.
            if (limitBySize)
                bytesWanted -= clusterBytes;
            if (chain.size() % 2048 == 0)
                LetEventsRun();

            // FAT12 packs two entries into three bytes. Cluster 4 starts at byte 6 and takes the
            // low 12 bits of the word there; cluster 5 starts at byte 7 and takes the high 12.
            const quint64 offset = FatKind == FatKind12 ? cluster * 3 / 2
                                                        : cluster * (FatKind == FatKind16 ? 2 : 4);
            const quint64 width = FatKind == FatKind32 ? 4 : 2;
            // An entry that would run past the image ends the walk; the cluster it belongs to is
            // already in the chain and stays.
            if (offset + width > fatBytes)
                break;
            const quint8 *p = FatImage + offset;
            if (FatKind == FatKind32) {
                // The top four bits of a FAT32 entry are reserved and not part of the cluster
                // number.
                cluster = ReadLittleEndian32(p) & 0x0FFFFFFF;
            } else if (FatKind == FatKind16) {
                cluster = ReadLittleEndian16(p);
            } else {
                const quint16 word = ReadLittleEndian16(p);
                cluster = (cluster & 1) ? quint32(word >> 4) : quint32(word & 0xFFF);
            }
        }
    } catch (const std::bad_alloc &) {
        // The chain can outgrow its reserved room, and a failure then discards the partial chain,
        // so a caller does not mistake it for a complete one.
        return nullptr;
    }
    return CopyChain(chain, lengthBytes);
}

// --- Loop rules ---------------------------------------------------------------------------------

void CDosPartition::BeginFatPhase(int fivePhase, quint32 fiveColour, int sevenPhase, quint32 sevenColour)
{
    // Deep and location scans have seven phases, other scans five, so the same step carries a
    // different number and colour in each; callers pass both pairs.
    if (DeepScanActive || gApp.LocationScanActive)
        BeginPhase(tr("Phase %1 of 7").arg(sevenPhase), sevenColour);
    else
        BeginPhase(tr("Phase %1 of 5").arg(fivePhase), fiveColour);
}
