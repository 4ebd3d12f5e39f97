#include "fs/hfs_apfs/MacFileSys.h"

#include "core/FileHashTable.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/MacVolumes.h"
#include "fs/common/NodeChain.h"
#include "fs/common/ReaderSignatureEngine.h"
#include "fs/hfs_apfs/MacScanTables.h"
#include "fs/ntfs/NTFileSys.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QCryptographicHash>

#include <algorithm>
#include <limits>
#include <vector>

// --- Construction -----------------------------------------------------------------------

MacFileSys::MacFileSys(QObject *parent) : m_dispatch(RawReaderKind::HfsPlus)
{
    setParent(parent);
    gApp.ScanStopRequested = 0;
    InitScanState();
    SetReaderLoadFiler(RootKindHfsPlus, &GlobalApp::HfsReader);
}

MacFileSys::~MacFileSys()
{
    ClearReaderLoadFiler(RootKindHfsPlus, &GlobalApp::HfsReader, this);
    ResetScanData();
}

MacFileSys *EnsureHfsReader()
{
    return EnsureReader(gApp.HfsReader);
}

void DeleteHfsReader()
{
    DeleteReader(gApp.HfsReader);
}

MacScanTables &HfsTables()
{
    static MacScanTables tables;
    return tables;
}

// --- Start values and reset ---------------------------------------------------------------

void MacFileSys::InitScanState()
{
    // Lists a previous scan left (a quick scan runs without the reset) are
    // released, not dropped.
    FreeExtentLists();
    FreeNodeRuns();
    FreeChain(FatDirNodes, FatDirNodesTail);
    FreeChain(AncestorChain, AncestorChainTail);
    FreeFolderRecords();
    FreeFatNameRecords();

    ClearSource(0);
    SectorUnits = 1;
    VolumeKind = 0;
    ClassicStartSector = 0;
    VolumeHeader = HfsVolumeHeader{};
    Mdb = HfsMasterDirectoryBlock{};
    SectorsPerBlock = 0;
    CatalogNodeSize = 0;
    ExtentsNodeSize = 0;
    CatalogHeader = TreeHeader{};
    ExtentsHeader = TreeHeader{};
    CatalogHeaderSector = ExtentsHeaderSector = ExtentsRootSector = 0;
    ExtentsExtentCount = 0;
    FatClusterSectors = 0;
    FatDirCount = 0;
    FatTimeChoice = 0;
    NtfsClusterSectors = 0;
    std::fill(std::begin(NtfsClusterVotes), std::end(NtfsClusterVotes), 0u);
    NtfsVoteCount = 0;
    NtfsClusterDecided = false;
    m_ntfsGeometryGiven = false;
    m_fatFoldersMade = 0;
    JournalSector = -1;
    JournalSectors = 0;
    NextRemnantId = 10000000;
    Interrupted = false;
    ReachesRoot = false;
    PrivateDataFolderId = 18;
    m_roles.ResetScanState();

    ClearNewScanMarks();
}

void MacFileSys::FreeExtentLists()
{
    FreeChain(CatalogExtents, CatalogExtentsTail);
    FreeChain(ExtentsFileExtents, ExtentsFileExtentsTail);
}

void MacFileSys::FreeNodeRuns()
{
    FreeChain(CatalogNodeRuns, CatalogNodeRunsTail);
    FreeChain(ExtentsNodeRuns, ExtentsNodeRunsTail);
    FreeChain(JournalExtentsNodeRuns, JournalExtentsNodeRunsTail);
}

void MacFileSys::ResetScanData()
{
    m_dispatch.Reset();
    ReleaseSignatureEngine();
    CloseImageSource();
    FreeExtentLists();
    FreeNodeRuns();
    FreeChain(FatDirNodes, FatDirNodesTail);
    FreeChain(AncestorChain, AncestorChainTail);
    // The NTFS records this reader's remnant search entered.
    if (NTFileSys *ntfs = gApp.NtfsReader)
        ntfs->RemnantRecords.clear();
    FileHashTable.Free();
    delete FileHash;
    FileHash = nullptr;
    FreeFolderRecords();
    FreeFatNameRecords();
    m_roles.ResetScanState();
}

void MacFileSys::FreeFolderRecords()
{
    FreeNamedChain(FolderRecords, FolderRecordsTail);
    FolderRecordCount = 0;
    FreeChain(ParentRefs, ParentRefsTail);
    FoldersById.clear();
    CatalogFolders.clear();
    ForeignFolders.clear();
    SeenFileIds.Clear();
    SelectedFileParents.clear();
    // The program-wide tables point at the records just freed.
    MacScanTables &tables = HfsTables();
    tables.FoldersByParent.clear();
    tables.PendingFolders.clear();
}

void MacFileSys::FreeFatNameRecords()
{
    FreeNamedChain(FatNames, FatNamesTail);
    FatNameByCluster.clear();
}

void MacFileSys::ClearListingHashes()
{
    SeenFileIds.Clear();
    SelectedFileParents.clear();
    MacScanTables &tables = HfsTables();
    tables.FoldersByParent.clear();
    tables.PendingFolders.clear();
}

// --- Source --------------------------------------------------------------------------------

void MacFileSys::ConnectRawFileSysSignals(bool imageRead)
{
    gApp.LostFoldersItem = nullptr;
    ExtentsNodeSize = 0;
    gApp.FoundEntryCount = 0;
    gApp.FoundFileCount = 0;
    gApp.FoundFolderCount = 0;
    gApp.FoundTotalBytes = 0;
    ImageSource = imageRead ? 1 : 0;

    const Drive *drive = gApp.SelectedDrive;
    if (const VolumeRecord *volume = TakeDriveVolume(drive, imageRead, gApp.LocationScanActive != 0)) {
        VolumeKind = volume->FileSysKind;
        ClassicStartSector = drive->Kind == DriveKindVolumeImage ? 0 : qint64(volume->HfsWrapperSector);
    }
    ReleaseSignatureEngine();
    SignatureEngine = CreateReaderSignatureEngine(this, SectorUnits);
}

// --- Scans ----------------------------------------------------------------------------------

bool MacFileSys::OpenVolumeHeader()
{
    if (VolumeStartSector < 0)
        return false;
    const quint64 start = quint64(VolumeStartSector);
    if (VolumeKind == FileSysHfs) {
        if (ClassicStartSector < 0)
            return false;
        const quint64 classic = quint64(ClassicStartSector);
        return SectorUnits <= 1 ? ReadMasterDirectoryBlockAtSector(classic + 2)
                                : ReadMasterDirectoryBlockAtSector(classic, 1024);
    }
    return SectorUnits <= 1 ? ReadVolumeHeaderAtSector(start + 2) : ReadVolumeHeaderInSector(start);
}

// --- Volume structures ------------------------------------------------------------------------

void MacFileSys::SwapVolumeHeader(HfsVolumeHeader *header)
{
    if (header)
        SwapHfsPlusVolumeHeader(reinterpret_cast<quint8 *>(header));
}

void MacFileSys::SwapMasterDirectoryBlock(HfsMasterDirectoryBlock *block)
{
    if (block)
        SwapHfsMasterDirectoryBlock(reinterpret_cast<quint8 *>(block));
}

namespace {

// One sector of the source at the absolute `sector`; empty when it cannot be read.
std::vector<quint8> ReadOneSector(FileSystemReader &reader, quint64 sector)
{
    if (sector > quint64(std::numeric_limits<qint64>::max()))
        return {};
    std::vector<quint8> buffer(reader.SectorBytes(), 0);
    if (!reader.ReadSourceSectors(qint64(sector), buffer.data(), 1))
        return {};
    return buffer;
}

} // namespace

bool MacFileSys::ReadVolumeHeaderAtSector(quint64 sector)
{
    const std::vector<quint8> data = ReadOneSector(*this, sector);
    return ParseHfsPlusVolumeHeader(data.data(), data.size(), 0, SectorBytes(), VolumeHeader, SectorsPerBlock)
           == HfsHeaderCheck::Usable;
}

bool MacFileSys::ReadVolumeHeaderInSector(quint64 sector)
{
    const std::vector<quint8> data = ReadOneSector(*this, sector);
    return ParseHfsPlusVolumeHeader(data.data(), data.size(), 1024, SectorBytes(), VolumeHeader, SectorsPerBlock)
           == HfsHeaderCheck::Usable;
}

bool MacFileSys::ReadMasterDirectoryBlockAtSector(quint64 sector, quint32 offset)
{
    const std::vector<quint8> data = ReadOneSector(*this, sector);
    return ParseHfsMasterDirectoryBlock(data.data(), data.size(), offset, SectorBytes(), Mdb, SectorsPerBlock)
           == HfsHeaderCheck::Usable;
}

// --- Reads ------------------------------------------------------------------------------------

bool MacFileSys::ReadBlock(quint32 block, quint64 sectorOffset, quint32 bytes, void *buffer)
{
    if (block != 0 && SectorsPerBlock <= 0)
        return false;
    // Where the block lies: for classic HFS counted from the volume's first
    // allocation block, not from its first sector.
    const quint64 sectorBytes = SectorBytes();
    const quint64 blockSize = VolumeKind == FileSysHfs ? Mdb.blockSize : VolumeHeader.blockSize;
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) / 4;
    if (VolumeStartSector < 0 || (block && blockSize > limit / block) || sectorOffset > limit / sectorBytes) {
        CountFailedRead();
        return false;
    }
    const quint64 at = BlockByteOffset(block);
    if (at > limit - sectorOffset * sectorBytes) {
        CountFailedRead();
        return false;
    }
    return ReadSourceAt(at + sectorOffset * sectorBytes, buffer, bytes);
}

// --- Files by their content ---------------------------------------------------------------------

quint8 MacFileSys::IdentifyRawFile(const quint8 *sector, char16_t *extension, const void *mode, FoundEntry *entry,
                                   quint64 absoluteSector, quint8 *skip)
{
    if (!sector)
        return 0;
    return m_dispatch.Identify(this, Mutex, sector, extension, mode, entry, absoluteSector, false, skip)
               ? 1
               : 0;
}

quint32 MacFileSys::NameLength(const char16_t *text)
{
    quint32 length = 0;
    while (text && length < 255 && text[length])
        ++length;
    return length;
}
