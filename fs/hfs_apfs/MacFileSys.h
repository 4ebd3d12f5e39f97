// The reader of HFS+ (signature "H+"), HFSX ("HX") and classic HFS ("BD")
// volumes: one program-wide object in GlobalApp::HfsReader (EnsureHfsReader,
// DeleteHfsReader), reset between scans, never recreated. Its scan thread is
// ThreadMacFileSys. A scan opens the volume header (HFS+) or the master
// directory block (HFS) and keeps them in host order, with the geometry the
// savers and previews read through ReadBlock and the base's sector reads
// once the scan has ended.
//
// Signals: besides its own (ResetPixmap, HideMacFileSysWidget and
// HFS_PLUSRunningPreview, none emitted by the reader itself), the reader
// sends the base's: ResetProgress (the reader's "OnResetProgress"),
// ProcessInfo, SetMaxProgressValue and SetProgressValue ("SetMaxProgress",
// "SetProgress"), SetStatusMsg ("OnSetStatusMsg"), PhaseMsgEnd,
// PhaseMsgStart and the three questions.
//
// What a scan collects is held in the records of fs/hfs_apfs/HfsRecords.h:
// InitScanState starts a scan afresh, FreeFolderRecords and
// ClearListingHashes run at the end of a scan (the extents, node runs and
// the volume header stay for the savers, previews and the scan-information
// writer), ResetScanData frees the rest.
#pragma once

#include "fs/common/FileSystemReader.h"
#include "fs/hfs_apfs/HfsRecords.h"
#include "fs/hfs_apfs/HfsVolumeHeader.h"
#include "model/FoundTreeFeed.h"

#include <QHash>
#include <QMultiHash>
#include <QMutex>

class QCryptographicHash;

class MacFileSys : public FileSystemReader
{
    Q_OBJECT
public:
    // Clears the stop request and starts from InitScanState.
    explicit MacFileSys(QObject *parent = nullptr);
    ~MacFileSys() override;

    // --- Life cycle -------------------------------------------------------------------
    // The start values of a scan: no lists, no geometry, no header, node
    // sizes 0, NextRemnantId 10,000,000; and the program-wide marks of a new
    // scan (root item, "continue with low memory", stopped by the user).
    void InitScanState();
    // Frees everything a scan collected (the signature engine, the extents,
    // node runs, FAT directory nodes, the ancestor chain, the NTFS reader's
    // remnant records, the hash results, the folder and FAT name records).
    // Harmless on an empty reader and when called again.
    void ResetScanData();
    // Frees the folder records with their names and the parent references,
    // and empties every folder hash.
    void FreeFolderRecords();
    // Frees the FAT folder names and empties their index.
    void FreeFatNameRecords();
    // Empties the listing's id hashes and the program-wide folder tables.
    void ClearListingHashes();

    // The source of the selected drive before a scan: its volume record
    // (volume start 0 for a volume image, no drive number for a volume
    // inside an image file), `imageRead` as the image flag, the found
    // counters at 0 and a fresh signature engine.
    void ConnectRawFileSysSignals(bool imageRead);

    // The scans (the thread calls them after the steps above). For now both
    // open the volume's header or master directory block and end.
    void RunQuickScan();
    void RunDeepScan();

    // --- Volume structures -----------------------------------------------------------------
    // Converts a header or block read from disk to host order in place
    // (signature, version, name and Finder information stay).
    static void SwapVolumeHeader(HfsVolumeHeader *header);
    static void SwapMasterDirectoryBlock(HfsMasterDirectoryBlock *block);
    // One sector at the absolute `sector`, holding the header at its start
    // (512-byte sectors); true when an "H+" or "HX" header was taken.
    bool ReadVolumeHeaderAtSector(quint64 sector);
    // The same for larger sectors: the header at byte 1024 of the sector.
    bool ReadVolumeHeaderInSector(quint64 sector);
    // The classic HFS block at byte `offset` of the absolute `sector`.
    bool ReadMasterDirectoryBlockAtSector(quint64 sector, quint32 offset = 0);

    // --- Reads -----------------------------------------------------------------------------
    // `bytes` from sector `sectorOffset` of allocation block `block`; false
    // when the read fails, or for a block other than 0 while the block size
    // is not known. (ReadVolumeSectors and ReadImageSectors are the base's.)
    bool ReadBlock(quint32 block, quint64 sectorOffset, quint32 bytes, void *buffer);

    // Code units before the first zero, at most 255.
    static quint32 NameLength(const char16_t *text);

    // Where the tree items of the entries this reader adds go: the current
    // result page's feed, or the reader's own while there is none.
    void SetTreeFeed(FoundTreeFeed *feed) { m_feed = feed ? feed : &m_ownFeed; }
    FoundTreeFeed &TreeFeed() { return *m_feed; }

    // --- Source and volume geometry ----------------------------------------------------------
    // Also inherited: SectorUnits, DriveNumber.
    quint8 &ImageSource = SourceImageRead;
    quint8 VolumeKind = 0; // FileSysKind: 7 HFS+ or HFSX, 8 classic HFS
    qint64 &VolumeSectors = SourceSectors;
    qint64 &VolumeStartSector = SourceStart; // 0 for a volume image
    QString &VolumeName = SourcePath;        // the drive's name, at most 255 units
    // Classic HFS: the volume's first sector on the source (its master
    // directory block lies two 512-byte sectors after it).
    qint64 ClassicStartSector = 0;

    // --- Volume metadata ---------------------------------------------------------------------
    HfsVolumeHeader VolumeHeader{};
    HfsMasterDirectoryBlock Mdb{};
    qint32 SectorsPerBlock = 0; // 0 until a header gave the block size
    quint16 CatalogNodeSize = 0;
    quint16 ExtentsNodeSize = 0;
    struct TreeHeader
    {
        quint32 backwardLink = 0;
        quint16 recordCount = 0;
        quint32 rootNode = 0;
        quint32 firstLeaf = 0;
        quint32 lastLeaf = 0;
        quint16 maxKeyLength = 0;
        quint32 totalNodes = 0;
    };
    TreeHeader CatalogHeader;
    TreeHeader ExtentsHeader;
    qint64 CatalogHeaderSector = 0;
    qint64 ExtentsHeaderSector = 0;
    qint64 ExtentsRootSector = 0;
    quint32 ExtentsExtentCount = 0;
    HfsExtent *CatalogExtents = nullptr;
    HfsExtent *CatalogExtentsTail = nullptr;
    HfsExtent *ExtentsFileExtents = nullptr;
    HfsExtent *ExtentsFileExtentsTail = nullptr;

    // --- Scan results ----------------------------------------------------------------------------
    HfsFolderRecord *FolderRecords = nullptr;
    HfsFolderRecord *FolderRecordsTail = nullptr;
    quint32 FolderRecordCount = 0;
    QHash<quint32, HfsFolderRecord *> FoldersById;
    QMultiHash<quint32, HfsFolderRecord *> CatalogFolders;
    QMultiHash<quint32, HfsFolderRecord *> ForeignFolders; // by first cluster or MFT record number
    QHash<quint32, quint32> SeenFileIds;
    QHash<quint32, quint32> SelectedFileParents;
    HfsParentRef *ParentRefs = nullptr;
    HfsParentRef *ParentRefsTail = nullptr;
    HfsAncestorLink *AncestorChain = nullptr;
    HfsAncestorLink *AncestorChainTail = nullptr;
    HfsNodeRun *CatalogNodeRuns = nullptr;
    HfsNodeRun *CatalogNodeRunsTail = nullptr;
    HfsLinkedNodeRun *ExtentsNodeRuns = nullptr;
    HfsLinkedNodeRun *ExtentsNodeRunsTail = nullptr;
    HfsLinkedNodeRun *JournalExtentsNodeRuns = nullptr;
    HfsLinkedNodeRun *JournalExtentsNodeRunsTail = nullptr;
    // FAT folders left in free blocks.
    HfsFatDirNode *FatDirNodes = nullptr;
    HfsFatDirNode *FatDirNodesTail = nullptr;
    HfsFatNameRecord *FatNames = nullptr;
    HfsFatNameRecord *FatNamesTail = nullptr;
    QHash<quint32, HfsFatNameRecord *> FatNameByCluster;
    quint32 FatClusterSectors = 0;
    quint32 FatDirCount = 0;
    quint8 FatTimeChoice = 0; // 2: FAT remnants take their creation times (a restored scan)
    // NTFS records left in free blocks.
    quint32 NtfsClusterSectors = 0;
    quint32 NtfsClusterVotes[9] = {};
    quint32 NextRemnantId = 10000000;
    bool Interrupted = false; // the listing ended on a stop request
    bool ReachesRoot = false;
    QCryptographicHash *FileHash = nullptr; // owned, fed while hashing during a scan
    QMutex Mutex;                           // the signature matching

signals:
    void ResetPixmap();
    void HideMacFileSysWidget(const QString &);
    void HFS_PLUSRunningPreview(void *, QString);

private:
    FoundTreeFeed m_ownFeed;
    FoundTreeFeed *m_feed = &m_ownFeed;

    // The volume's header (HFS+, HFSX) or master directory block (HFS).
    bool OpenVolumeHeader();
    void FreeExtentLists();
    void FreeNodeRuns();
};

// The program's HFS+ reader, made when there is none.
MacFileSys *EnsureHfsReader();
// Deletes it (the tear-down).
void DeleteHfsReader();
