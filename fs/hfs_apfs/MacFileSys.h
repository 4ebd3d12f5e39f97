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

#include "disk/SectorAccess.h"
#include "fs/common/ContentFeed.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/ReaderDispatch.h"
#include "fs/common/ReaderRoles.h"
#include "fs/hfs_apfs/HfsFileStamps.h"
#include "fs/hfs_apfs/HfsRecords.h"
#include "fs/common/HfsVolumeHeader.h"
#include "model/FoundTreeFeed.h"

#include <QHash>
#include <QMap>
#include <QMultiHash>
#include <QMutex>

#include <vector>

class QCryptographicHash;
struct ScanInfoSourceFields;

class MacFileSys : public FileSystemReader, public ReaderRoleHost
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
    void FreeFolderRecords() override;
    // Frees the FAT folder names and empties their index.
    void FreeFatNameRecords();
    // Empties the listing's id hashes and the program-wide folder tables.
    void ClearListingHashes();

    // The source of the selected drive before a scan: its volume record
    // (volume start 0 for a volume image, no drive number for a volume
    // inside an image file), `imageRead` as the image flag, the found
    // counters at 0 and a fresh signature engine.
    void ConnectRawFileSysSignals(bool imageRead);

    // The scans (the thread calls them after the steps above). The quick
    // scan opens the catalog and lists it; when it cannot, or lists nothing,
    // it tells the page it goes on with the deep scan (the two switch
    // signals, the notice kept SwitchNoticeMs) and runs it. The deep scan
    // ("Phase 1 of 4", "Phase 4 of 4") opens the catalog, searches the free
    // blocks (SearchUnusedBlocks), then runs the FAT remnant pass, the
    // update passes, the lost-folder passes and the finalising walk; a
    // low-memory stop skips all after the search.
    void RunQuickScan();
    void RunDeepScan();
    quint32 SwitchNoticeMs = 1500;

    // --- Catalog set-up -----------------------------------------------------------------
    // Finds the volume header (HFS+, HFSX: the primary one, else the
    // alternate near the volume end) or the master directory block (HFS),
    // the extents-overflow and catalog files with their header nodes and the
    // catalog node size. False when listing cannot go on (no header, the
    // extents root beyond its file, outside a deep scan no usable node size);
    // true also when a stop was requested during the set-up.
    bool OpenCatalog();
    // The header node (node 0) of each tree: its sector and the seven fields
    // kept, the node size into CatalogNodeSize or ExtentsNodeSize. A failed
    // read leaves them as they were.
    void ReadExtentsHeaderNode();
    void ReadCatalogHeaderNode();
    // Sanity of the header fields kept against the file's size.
    bool IsExtentsHeaderValid();
    bool IsCatalogHeaderValid();
    // CatalogNodeSize is at least 512 and a multiple of 512.
    bool IsNodeSizeUsable() const;
    // The node size the catalog's sectors show: the distance between sectors
    // that end a node (last two bytes 14), the commonest of 0 to 64 sectors
    // (the smaller wins a tie); stored and returned, 0 when none was seen.
    quint16 GetCatalogNodeSize();
    // The index in ExtentsFileExtents of the extent holding node `node` of
    // the extents-overflow tree; the extent count when it lies beyond them,
    // 0 while ExtentsNodeSize is 0.
    quint32 ExtentIndexOfNode(quint32 node);
    // Absolute byte position on the source of allocation block `block`
    // (HFS: counted from the volume's first allocation block).
    quint64 BlockByteOffset(quint64 block) const;
    // `bytes` at an absolute byte position (whole sectors are read; the
    // part outside the request is dropped). False when a read failed.
    bool ReadSourceAt(quint64 byteOffset, void *buffer, quint32 bytes);

    // --- Forks and the extents-overflow tree ---------------------------------------------
    // The data or resource fork's extents of a found file (allocation
    // blocks; the caller frees the list, FreeHfsExtents): the record's slots
    // until they hold the fork's size, an empty slot ending the list; past
    // the last slot the overflow extents of the file (classic HFS by the
    // walk from the root, a deep scan from its leaf runs, else the search
    // from the root). The resource fork looks in the overflow tree only in
    // the folder tree and File Type views, and in the deleted and tag lists
    // for entries listed there.
    HfsExtent *GetDataForkExtents(const FoundEntry *entry);
    HfsExtent *GetResourceForkExtents(const FoundEntry *entry);
    // The overflow extents of (file id, fork type) from the node at
    // `nodeSector` (0: the tree's root), appended to `out`; true when the
    // search saw the file's last record.
    bool FindExtentsInNode(quint32 fileId, quint8 forkType, qint64 nodeSector, HfsExtentList &out);
    // The same over the leaf nodes the deep scan found (ExtentsNodeRuns).
    bool FindExtentsInLeafList(quint32 fileId, quint8 forkType, HfsExtentList &out);
    // Classic HFS: from the root down to the file's first leaf, then along
    // the leaf chain; a new list (null when there is nothing). `complete`
    // (when given) tells whether the walk got past the file's last record
    // rather than stopping at an unreadable node.
    HfsExtent *FindExtentsByNodeWalk(quint32 fileId, quint8 forkType, bool *complete = nullptr);
    // The allocation blocks the overflow tree gives fork `forkType` of file
    // `fileId` past its record's slots, into `blocks`; false when the tree
    // cannot tell them all.
    bool OverflowForkBlocks(quint32 fileId, quint8 forkType, quint64 *blocks);
    // Where node `node` of the extents-overflow file lies (absolute byte);
    // false when it lies beyond the file's extents.
    bool ExtentsNodeOffset(quint32 node, quint64 &byteOffset);

    // --- The deep scan's free-block search ----------------------------------------------------
    // Lists the catalog's own extents (turned into sectors), then walks every
    // allocation block the bitmap marks free: catalog leaf nodes found there
    // are listed like live ones, extents-overflow leaf nodes kept for the
    // fork searches, the journal searched by its own pass, NTFS records and
    // FAT folder clusters noted for the remnant passes, and any other sector
    // given to the identification by content.
    void SearchUnusedBlocks();
    // A catalog leaf node of `size` bytes; `kind` receives 7 (HFS+), 8
    // (classic HFS) or 2 (undecided).
    static bool IsCatalogLeafNode(const quint8 *node, quint16 size, quint8 *kind);
    // An HFS+ extents-overflow leaf node of `size` bytes whose extents lie
    // in the volume's `blocks`; its links into the two outputs.
    static bool IsExtentsLeafNode(const quint8 *node, quint16 size, quint64 blocks, quint32 *backLink,
                                  quint32 *forwardLink);
    // Stable sort of a run list by backward link, ascending; the result
    // becomes JournalExtentsNodeRuns or ExtentsNodeRuns.
    void SortNodeRunsByBackLink(HfsLinkedNodeRun *head, bool journal);
    // Orders ExtentsNodeRuns along the forward links from the run whose
    // backward link is 0 (the rest after them in their order).
    void OrderNodeRunsByChain(HfsLinkedNodeRun *head);
    // The identification of the file that may begin at the absolute
    // `sector` (its bytes at `data`) of free block `block`: a file found goes
    // to "Raw Data", `found` is set and `size` receives its length.
    bool ScanFreeSectorForSignature(quint32 block, qint64 sector, const quint8 *data, SectorHandle handle, bool *found,
                                    quint64 *size);
    // The absolute sector of allocation block `block`.
    qint64 BlockSector(quint64 block) const;
    // What the last search met: the journal (absolute first sector, -1
    // none, and its sectors), the windows read and the blocks examined.
    qint64 JournalSector = -1;
    quint64 JournalSectors = 0;
    quint64 DeepWindowReads = 0;
    quint64 DeepBlocksExamined = 0;

    // --- Foreign remnants in free blocks --------------------------------------------------------
    // The NTFS records of one sector of a free block (volume-relative
    // `sector`, `bytesLeft` bytes readable from it).
    void HandleNtfsRecords(qint64 sector, const quint8 *bytes, quint64 bytesLeft);
    // The former NTFS cluster size from the votes cast.
    void DecideNtfsClusterSize();
    // The FAT remnant pass over FatDirNodes: the former root, then every
    // folder cluster, through the shared FAT-remnant walk.
    void RecoverFatFolders();
    // FatClusterSectors from the folder clusters' places.
    void EstimateFatClusterSize();
    // A remnant file into the result model (name at most 255 units, else
    // its id); its parent as given.
    void AddForeignFileEntry(FoundEntry *entry, const QString &name);
    // The id of the first folder record keyed `key` of that origin, 0 when none.
    quint32 FindForeignFolder(quint32 key, quint8 origin) const;
    // The FAT folder record keyed by `firstCluster` takes these times and,
    // when `name` is not empty, this name.
    void UpdateForeignFolder(quint32 firstCluster, const QString &name, const quint32 times[4]);
    quint32 NtfsVoteCount = 0;
    bool NtfsClusterDecided = false;

    // --- Updates after the listing ----------------------------------------------------------
    // Runs the four passes below in that order (the hard links only when
    // there are some, the ancestor marks only in a limited scan).
    void UpdateEntries();
    // Folders the listing did not place (FAT and NTFS remnants) into the
    // folder hashes, an NTFS folder under the folder of its parent record.
    void PlaceForeignFolders();
    // Files not yet in the tree: under a directory link, an NTFS remnant
    // folder or their recorded parent.
    void UpdateFileEntries();
    // Every hard link takes its inode file's size and forks (the link's
    // Finder information stays).
    void UpdateHardLinkSizes();
    // Marks the waiting folders from `id` up to the root as holding kept files.
    void MarkAncestorsUsed(quint32 id);

    // --- A found file's data ----------------------------------------------------------------
    // Walks the data of a found file into `sink`: catalog files block by
    // block along their data fork (the last block cut to the size), FAT
    // remnants as one run, NTFS remnants through the NTFS reader, files
    // found by their content piece by piece. Finder records (".DS_Store")
    // are not walked.
    ContentFeedResult FeedEntryContent(FoundEntry &entry, const ContentSink &sink);
    // Where that walk starts, as a byte of the source: the data fork's first
    // extent, a FAT remnant's first cluster, a find by content's first
    // piece; -1 for an empty file, an NTFS remnant, a fork without extents.
    qint64 FirstDataByte(const FoundEntry &entry) override;
    // `size` bytes along `extents` (allocation blocks).
    ContentFeedResult FeedForkContent(const HfsExtent *extents, quint64 size, const ContentSink &sink);
    // Hashes a found file with the scan's chosen algorithms (HashFoundEntry);
    // false when nothing was stored.
    bool HashEntryContent(FoundEntry *entry);
    bool HashFragmentedContent(FoundEntry *entry);

    // --- Hashing while scanning and saved scans (HfsScanInfo.cpp) --------------------------
    // Hashes a file the File Type view has just taken with every chosen
    // algorithm from one walk; Finder records (".DS_Store") are not hashed.
    void HashFoundFile(FoundEntry *entry) override;
    // The reader's header fields for a saved scan and its four record lists
    // (overflow-file extents, catalog extents, catalog node runs, overflow
    // node runs) in their stored forms.
    void SaveScanInfoState(QByteArray &header, const ScanInfoSourceFields &source, QByteArray lists[4]) const;
    // A saved scan's header: the volume header, master directory block,
    // B-tree values and geometry, and the source, which must be present
    // again (a damaged header or a missing source tells the resume page
    // and gives false).
    bool RestoreFromScanInfo(const char *header, qsizetype size);
    // A connected disk holds the saved volume when its volume header ("H+",
    // "HX" or classic "BD") lies at byte 1024 of the saved start.
    bool RestoredVolumeOn(quint8 drive, quint32 sectorUnits) override;
    // Then the four lists; false (nothing kept) when a record is damaged.
    bool RestoreSavedLists(const QByteArray lists[4]);

    // --- Catalog listing ----------------------------------------------------------------
    // Both phases of the quick scan: the catalog's leaf nodes, then the
    // lost-folder passes and the finalising walk.
    void ListCatalog();
    // Every leaf node of one catalog extent (linked into the tree or not).
    void ListCatalogExtent(const HfsExtent *extent);
    // The records of one node of CatalogNodeSize bytes; false when a stop
    // ends the listing.
    bool ListCatalogNode(const quint8 *node);
    // A folder record into the result model; true when the model took it.
    bool AddFolderFromRecord(HfsFolderRecord *record);
    // Scans limited to chosen categories: the waiting folders between a kept
    // file and the root.
    void AddSelectedAncestors(FoundEntry *entry);
    // Sets ReachesRoot when the chain of waiting folders from `id` reaches
    // the root.
    void IsConnectedToRoot(quint32 id);
    // The chain from `id` up to the root, a missing record or a folder
    // already linked, marked linked, into AncestorChain.
    void CollectAncestors(quint32 id);
    void RecordParentRef(quint32 parentId, quint8 fsKind);
    bool HasCatalogFolder(quint32 id, quint8 origin) const;
    // The roles placed a folder of this id and kind in this scan.
    bool HasLostFolder(quint32 id, quint8 fsKind) const;
    // The id of the folder that holds the files hard links point to: the
    // root's "\0\0\0\0HFS+ Private Data", 18 until the listing met it.
    quint32 PrivateDataFolderId = 18;

    // The shared result roles (lost folders, File Type view, Raw Data).
    ReaderRoles &Roles() { return m_roles; }
    bool GroupNoExtensionFiles(FoundEntry *entry) { return m_roles.GroupNoExtensionFiles(entry); }

    // --- What the roles read of this reader ---------------------------------------------
    FoundTreeFeed &RoleTreeFeed() override { return *m_feed; }
    void *FirstFolderRecord() override { return FolderRecords; }
    void *NextFolderRecord(void *record) override { return static_cast<HfsFolderRecord *>(record)->next; }
    RoleFolder DescribeFolder(void *record) override;
    void MarkFolderEntered(void *record) override;
    void FolderChildren(quint64 parentId, std::vector<void *> &out) override;
    quint64 ParentIndexSize() override;
    bool ListsFolder(quint64 id, quint8 kind) override;
    void *FindFolderRecord(quint64 id, quint8 kind) override;
    const std::vector<RoleParentRef> &ReferencedParents() override;
    quint32 TakeNextId() override { return NextRemnantId++; }
    void *AddFolderRecord(quint32 id, quint32 parentId, const QString &name) override;
    void MakeFileEntry(FoundEntry &entry, const QString &name) override;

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

    // --- Files by their content -------------------------------------------------------------
    // Whether `sector` at `absoluteSector` starts a file of a known type,
    // sized into `entry` (its extent block filled when the type has embedded
    // pictures) and named in `extension` (32 units); a null `mode` only
    // tells whether any known header starts there. 1 when recognised.
    quint8 IdentifyRawFile(const quint8 *sector, char16_t *extension, const void *mode, FoundEntry *entry,
                           quint64 absoluteSector, quint8 *skip);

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
    HfsFileIdSet SeenFileIds; // file ids that gave an entry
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
    // The quick scan goes on as a deep scan (false: it was not asked for).
    void ShowSwitchToDeepScanMode(bool);
    void ShowSwitchToDeepScanModeClose();
    void ResetPixmap();
    void HideMacFileSysWidget(const QString &);
    void HFS_PLUSRunningPreview(void *, QString);

private:
    FoundTreeFeed m_ownFeed;
    FoundTreeFeed *m_feed = &m_ownFeed;
    ReaderRoles m_roles{*this, *this, RoleReaderKind::HfsPlus};
    ReaderDispatch m_dispatch;
    std::vector<RoleParentRef> m_parentRefs; // ParentRefs as the roles read them
    quint32 m_listedFiles = 0;               // files that reached the memory check
    bool m_ntfsRootMade = false;
    quint64 m_nodesBefore = 0;               // nodes of the catalog extents already listed
    // The catalog's leaf nodes the live tree links (the leaf chain from the
    // header node), by node number; empty when the header cannot be read
    // (every catalog node is then taken as live). The listing walks the
    // catalog twice, live leaves first, so a record that also survives in a
    // node outside the tree is the live one; records of nodes outside the
    // tree (and of nodes found in free blocks) are marked deleted.
    std::vector<bool> m_liveLeaves;
    quint64 m_catalogNodes = 0;              // nodes the catalog's own extents hold
    enum class NodePass : quint8 { Live, Outside };
    NodePass m_nodePass = NodePass::Live;
    bool m_recordRemoved = false;            // the node being listed lies outside the live tree
    void ReadLiveLeaves();
    // Whether node `index` of the listing (catalog order; past the
    // catalog's own nodes: found elsewhere) belongs to the pass being run.
    bool NodeInPass(quint64 index);
    quint64 m_progress = 0;                  // sectors looked at for the node size

    // One folder or file record (HFS+ or HFS) at `offset` of the node with
    // its body at `data`; EndNode when the rest of the node is not read. A
    // directory hard link comes to ListFolderRecord with its own id
    // (0: the folder id of the record).
    enum class RecordEnd : quint8 { Next, EndNode };
    RecordEnd ListFolderRecord(const quint8 *node, quint32 offset, quint32 data, quint32 id);
    RecordEnd ListFileRecord(const quint8 *node, quint32 offset, quint32 data);
    void EnsureScanRoot();
    // The header node of the tree file whose first extent heads `extents`.
    void ReadHeaderNode(const HfsExtent *extents, TreeHeader &header, quint16 &nodeSize, qint64 &sector);
    // A catalog folder record at the end of the list (no name yet), and the
    // same entered in the parent and id indexes.
    HfsFolderRecord *NewFolderRecord(quint32 id, quint32 parentId);
    void PlaceFolderRecord(HfsFolderRecord *record);
    void CheckListingMemory();
    void SwitchToDeepScan();

    // The volume's header (HFS+, HFSX) or master directory block (HFS).
    bool OpenVolumeHeader();

    // Appends to a tree file's extents (file id 3 or 4) those of the
    // overflow tree while they cover less than `fileBytes`.
    void CompleteTreeExtents(quint32 fileId, HfsExtent *&head, HfsExtent *&tail, quint64 fileBytes);
    struct TreeSearch;
    enum class LeafEnd : quint8 { More, Complete };
    bool SearchNode(TreeSearch &search, quint64 byteOffset, int height, quint32 level);
    LeafEnd TakeLeafRecords(const quint8 *node, quint32 fileId, quint8 forkType, HfsExtentList &out);
    bool ReadExtentsNode(quint64 byteOffset, std::vector<quint8> &node);
    HfsExtent *ForkExtents(const FoundEntry *entry, bool resource);
    ContentFeedResult FeedFatRemnant(FoundEntry &entry, const ContentSink &sink);
    ContentFeedResult FeedNtfsRemnant(FoundEntry &entry, const ContentSink &sink);
    ContentFeedResult FeedFragmentedContent(FoundEntry &entry, const ContentSink &sink);
    void FreeExtentLists();
    void FreeNodeRuns();

    // The deep scan's pieces.
    struct DeepSearch;
    friend class HfsFreeBlockHost;
    friend class HfsFatRemnantHost;
    // Lists `sectors` from the absolute `firstSector` as catalog nodes of
    // `nodeSize` bytes.
    void ListCatalogSectors(qint64 firstSector, quint64 sectors, quint32 nodeSize);
    // Before a listing: its tables and counters afresh.
    void BeginListing();
    // After a listing: the update passes, then (under `lastPhase`) the
    // lost-folder passes and the finalising walk; the folder records go.
    void FinishListing(const QString &lastPhase);
    // A name's units (at most 255) as a folder record keeps them (new[]).
    static char16_t *NewNameUnits(const QString &text, quint32 &bytes);
    // The same into a (packed) record's name and byte count.
    template <typename Record>
    static void SetRecordName(Record *record, const QString &text)
    {
        quint32 bytes = 0;
        record->name = NewNameUnits(text, bytes);
        record->nameBytes = bytes;
    }
    // The nodes of one stretch of the source (absolute bytes) in `nodeSize` bytes each.
    void ListNodeStretch(quint64 first, quint64 bytes, quint32 nodeSize);
    // A recognised catalog node into CatalogNodeRuns (listing the run it closes).
    void AddCatalogNode(qint64 firstSector, quint32 sectors, quint32 nodeSize, quint8 kind);
    void ListNodeRun(HfsNodeRun *run);
    void ListOpenNodeRuns();
    // A recognised extents node into the free-block or journal list.
    void AddExtentsNode(qint64 firstSector, quint32 sectors, quint32 backLink, quint32 forwardLink, bool journal);
    // The node tests at a sector that ends in a node marker; true when a
    // node was taken.
    bool TryNodesEndingAt(qint64 sector, const quint8 *known, qint64 knownFirst, quint64 knownSectors,
                          qint64 &catalogEnd, qint64 &extentsEnd, bool journal, SectorHandle handle);
    void SearchJournal(SectorHandle handle);
    // One free block of the walk; the blocks a found file covers from it on.
    quint64 ExamineFreeBlock(quint64 block, const quint8 *data, quint64 available, SectorHandle handle);
    bool FreeBlockHoldsNothing(const quint8 *data) const;
    bool MayBeginKnownFile(const quint8 *sector) const;
    // The embedded pictures of a remnant photo, by its first sector.
    bool LocateRemnantPictures(const FoundEntry &entry, const QString &name, FoundEntryExtent &out);
    // "NTFS Folders" in the result model, made once.
    void EnsureNtfsFoldersEntry();
    bool m_ntfsGeometryGiven = false;
    quint8 m_fatFoldersMade = 0;
    DeepSearch *m_deep = nullptr; // the free-block search's state while it runs
};

// The program's HFS+ reader, made when there is none.
MacFileSys *EnsureHfsReader();
// Deletes it (the tear-down).
void DeleteHfsReader();
