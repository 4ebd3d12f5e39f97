// The reader of ext2, ext3 and ext4 volumes: one program-wide object in
// GlobalApp::ExtReader (EnsureReader, DeleteReader), reset between scans,
// never recreated. Before any inode is read a scan loads the superblock (at
// byte 1024 of the volume, else at the sector the lost-partition search
// stored, else by searching the volume), derives the geometry and takes the
// group descriptor table. After the scan the savers, the preview and the
// hashing read files through the same geometry and group list.
//
// The listing also takes removed entries: those in the gaps record lengths
// leave, those of removed folders and those the journal's older copies of
// a folder's blocks still hold, marked deleted and read through their inode
// or, when it was cleared, the journal's older copy of it (ExtDeleted).
//
// A file's data is a list of ExtBlockRun nodes in file order, built from its
// extent tree or its block map; holes and unwritten extents are runs of
// their own that read as zeros. Everything on the volume is outside input:
// inode numbers, group numbers, extent nodes and indirect blocks are checked
// before use, the walks are bounded and a bad entry cuts the list there.
#pragma once

#include "fs/common/ContentFeed.h"
#include "fs/common/FatRemnantWalk.h"
#include "fs/common/ReaderDispatch.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/ReaderRoles.h"
#include "fs/ext_btrfs/ExtRecords.h"
#include "model/FoundTreeFeed.h"

#include <QByteArray>
#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QMutex>

#include <deque>
#include <memory>
#include <vector>

class QCryptographicHash;
class SizingAhead;
struct FoundEntry;
struct ScanInfoSourceFields;
struct VolumeRecord;

// One folder of the volume met in a directory listing. `id` is its inode
// (the root's is kRootId); `parent` the id of the folder that lists it.
struct ExtFolderRecord
{
    quint32 id = 0;
    quint32 parent = 0;
    quint32 changeTime = 0;
    quint32 modificationTime = 0;
    // 0 for the volume's own folders; FsFat for FAT remnants, whose times
    // are FAT words (changeTime/createdHigh: creation time and date,
    // modificationTime/modifiedHigh: last-write time and date).
    quint8 kind = 0;
    quint8 flags = 0;
    quint32 createdHigh = 0, modifiedHigh = 0;
    bool entered = false;
    bool onSelectedPath = false;
    size_t slot = 0;
    // Where the folder's inode is read: 0 from its table, else the volume
    // block inside the journal that holds its older copy (a removed folder).
    quint64 inodeBlock = 0;
    bool hashed = false; // its inode says its blocks are indexed
    QString name;
};

class LinuxFileSys : public FileSystemReader, public ReaderRoleHost
{
    Q_OBJECT
public:
    LinuxFileSys();
    ~LinuxFileSys() override;

    // --- Life cycle -------------------------------------------------------------------
    // The start values of a scan: no source, no geometry, no superblock, no
    // groups; and the program-wide counters of a new scan.
    void InitScanState();
    // Frees what a scan collected: the signature engine, the group list,
    // the NTFS reader's remnant records, the hash results.
    void ResetScanData();
    // The source of the selected drive before a scan: its volume record
    // (start 0 for a volume image), `imageRead` as the image flag, the NAS
    // read mode its segment list needs and a fresh signature engine.
    void ConnectRawFileSysSignals(bool imageRead);

    // --- Volume structures ---------------------------------------------------------------
    // Loads ExtSuperblockCopy (primary, stored sector, search) and derives
    // BlockCount and the inode size; false when no superblock was found.
    bool ReadSuperblock();
    // Sectors per block, inode counts, group count and the descriptor
    // table's place, from the superblock in use.
    void ComputeVolumeGeometry();
    // Builds the group list from the descriptor table; the number of groups
    // taken (0 ends the metadata work).
    quint32 ReadGroupDescriptors();
    // Searches the volume, 8 MiB a read, for a superblock that passes
    // ValidateSuperblockCandidate; its absolute sector, or 0 (none, or a stop).
    qint64 SearchSuperblock();
    // Whether the sector at relative `sector` holding `bytes` is a superblock
    // whose descriptor table fits the volume.
    bool ValidateSuperblockCandidate(const quint8 *bytes, qint64 sector);

    // --- Reads -------------------------------------------------------------------------
    // `sectorCount` device sectors from sector `sectorOffset` of `block`.
    bool ReadBlock(quint64 block, quint32 sectorOffset, void *buffer, quint32 sectorCount);
    // Bytes of one block.
    quint32 BlockBytes() const { return SectorsPerBlock * SectorBytes(); }
    // Blocks the volume holds; every block number is checked against it.
    quint64 VolumeBlocks() const { return SectorsPerBlock ? quint64(VolumeSectorCount) / SectorsPerBlock : 0; }

    // --- Inodes ------------------------------------------------------------------------
    // Where inode `inode` lies: the relative sector and the byte offset in it.
    bool LocateInode(quint32 inode, qint64 *sector, quint32 *offset) const;
    // The whole inode (InodeSize bytes), empty when there is none or it
    // holds nothing usable (empty extent root, bad first block pointer).
    QByteArray ReadInode(quint32 inode);
    // The data runs of an inode's bytes (`inodeBytes` of them); `blockCount`
    // gets the allocated blocks listed, `cut` whether a bad entry ended the list.
    // Null when the inode lists nothing.
    ExtBlockRun *GetInodeBlockList(const quint8 *inode, quint32 inodeBytes, quint32 *blockCount,
                                   bool *cut = nullptr);
    // The bytes the inode's data mapping can reach at most (the rightmost
    // extent, the deepest block pointer set, the inline area): a recorded
    // size beyond it cannot be backed by data. The inode's own size when the
    // mapping cannot be read.
    quint64 MappedBytesBound(const quint8 *inode, quint32 inodeBytes);
    // The inode's size, or where its mapped data ends when the size goes
    // past it (the block list walked only then).
    quint64 MappedBytes(const quint8 *inode, quint32 inodeBytes);
    // `size` while it is within the volume's size (a sparse end reads as
    // zeros); beyond it the end of the last run on disk of `runs` in bytes
    // (`size` when it cannot be told).
    quint64 MappedEnd(const ExtBlockRun *runs, quint64 size) const;
    // The runs of inode `inode`; for an inline file null with `isInline` 1,
    // `inlineOffset` 40 and `inlineLength` its size (below 256).
    ExtBlockRun *GetExtentList(quint32 inode, quint32 *blockCount, quint8 *isInline, quint8 *inlineOffset,
                               quint8 *inlineLength);
    // The inode a listed file is read through (ExtDeleted): its table's,
    // or the journal's older copy; empty when no copy maps it any more.
    QByteArray EntryInode(const FoundEntry &entry);
    // Inode `inode` as the inode table block copied at volume block
    // `volumeBlock` holds it (0: the table itself).
    QByteArray InodeFrom(quint32 inode, quint64 volumeBlock);
    // The newest copy in the journal of inode `inode` that maps data, is of
    // file type `type` (ExtInode::ModeTypeMask bits) and, when
    // `generation` is given, of that generation: the volume block that
    // holds it (the copy in `copy`), or 0 when the journal holds none.
    quint64 JournalInodeCopy(quint32 inode, quint16 type, const quint32 *generation, QByteArray *copy);
    // The volume blocks inside the journal that hold older copies of
    // volume block `block`, newest first.
    std::vector<quint64> JournalCopiesOf(quint64 block);
    // The bytes of an inline file: the block area, then the rest from the
    // inode's "system.data" attribute; cut at the size.
    QByteArray InlineData(const QByteArray &inode) const;
    // The runs of a file known only by its first block (found by its
    // signature): 12 blocks and what the indirect blocks after them list
    // (128-byte inodes, or wherever BlockMapFollows), else one run.
    ExtBlockRun *GetBlockMapList(qint64 fileSize, qint64 firstBlock, quint32 *blockCount, qint64 limit,
                                 int wholeMap);
    // Whether block `block` looks like a block-map indirect block.
    bool IsIndirectBlock(qint64 block);
    // Whether the file that starts at `firstBlock` was written through a
    // block map: the block after its 12th is an indirect block that lists a
    // run of blocks from right after itself on (and nothing past its last
    // entry), as the block-map allocator lays out a file of more blocks.
    bool BlockMapFollows(qint64 firstBlock);
    // The volume's files keep block maps (no extents feature): ext2, ext3.
    bool KeepsBlockMaps() const;

    // --- File data ---------------------------------------------------------------------
    // The one walk over a found file's data: bytes in file order cut at its
    // size, holes and unwritten extents as zeros; NTFS and FAT remnants by
    // their own rules. With `stopAtUnreadable` false, sectors that stay
    // unreadable are fed as zeros and the walk goes on.
    ContentFeedResult FeedExtFileContent(FoundEntry &entry, const ContentSink &sink, bool stopAtUnreadable = true);
    // The absolute source sector where a found file's data begins (a camera
    // movie whose media box lies apart is rebuilt from there): a FAT record
    // inside the volume from its first cluster, a file found by its content
    // from its first block, a file listed by its inode from its first data
    // block; false when it has none on the volume.
    bool CameraMovieFirstSector(const FoundEntry &entry, qint64 *sector);
    // That sector's byte on the source; -1 for an empty file, inline data,
    // a file whose first block is a hole, or an NTFS record.
    qint64 FirstDataByte(const FoundEntry &entry) override;
    // Feeds a found file's data to CurrentHash; a stop request ends it.
    bool HashFileData(FoundEntry *entry);

    // --- Hashing while scanning and saved scans (ExtScanInfo.cpp) --------------------------
    // Hashes a file the File Type view has just taken with every chosen
    // algorithm from one walk (".DS_Store" files too).
    void HashFoundFile(FoundEntry *entry) override;
    // The reader's header fields for a saved scan; false when a value does
    // not fit its field.
    bool SaveScanInfoHeader(QByteArray &header, const ScanInfoSourceFields &source) const;
    // The group list as 32-byte records, and the superblock copy in one
    // source sector.
    QByteArray SavedGroupRecords() const;
    QByteArray SavedSuperblockBlock() const;
    // A saved scan's header: the geometry, the remnant values and the
    // source, which must be present again (a damaged header or a missing
    // source tells the resume page and gives false).
    bool RestoreFromScanInfo(const char *header, qsizetype size);
    // Then the state blocks: `count` group records and the superblock block
    // (empty: kept as it is); false when they do not fit the header.
    bool RestoreSavedState(const QByteArray &groups, quint32 count, const QByteArray &superblock);
    bool RestoredVolumeOn(quint8 drive, quint32 sectorUnits) override;

    // --- Files by their content ------------------------------------------------------
    // Whether `sector` (one sector at `absoluteSector`, the start of volume
    // block `firstBlock`) starts a known file. Without `mode` (or `entry`)
    // only whether it starts a known header; with them the file is sized
    // into `entry` and its extension written (33 units). `skip` (or null)
    // is set to 1 when the scan may go on after the file.
    bool IdentifyRawFile(const quint8 *sector, char16_t *extension, const void *mode, FoundEntry *entry,
                         quint64 absoluteSector, qint64 firstBlock, quint8 *skip);
    // The size of a file that starts at `firstBlock` on a volume of block
    // maps: 12 blocks and what the indirect blocks after them list (only
    // the 12 when a known header follows them); stored in `entry`.
    qint64 FindRawFileSize(FoundEntry *entry, qint64 firstBlock);

    // --- Quick scan ----------------------------------------------------------------------
    static constexpr quint32 kRootInode = 2;
    static constexpr quint32 kRootId = 1;
    // Superblock, geometry and groups, the listing from the root, and the
    // folder tree; a listing that finds nothing switches to the deep scan.
    void RunQuickScan();
    // The volume structures and the listing from the root, then the block
    // scan: of the free blocks when the listing found entries, else of
    // every block; then the folder tree (a low-memory stop skips it).
    void RunDeepScan();
    // The block scans. Every block examined is tested as a folder block
    // whose "." inode names it (a folder under the root when ".." is the
    // root, else one waiting for its parent, listed from its inode or else
    // from the block) and, when its first sector holds anything, as the
    // start of a file known by its content (filed under "Raw Data"; the
    // blocks it covers are passed over). ScanUnusedBlocks walks each
    // group's block bitmap, reading only windows that hold a free block.
    void ScanUnusedBlocks();
    void ScanAllBlocks();
    // Whether directory inode `inode`'s first block is `expectedBlock`
    // (`firstBlock`, or null, gets its first block).
    bool CheckDirectoryInode(quint32 inode, quint64 expectedBlock, quint64 *firstBlock = nullptr);
    // Folder blocks taken and windows read by the block scans of this scan.
    quint64 FoundDirectoryBlocks() const { return m_foundDirectoryBlocks; }
    quint64 BlockWindowReads() const { return m_blockWindowReads; }
    // Folder records held (the root's among them); none after the tree.
    quint64 FolderRecordCount() const { return quint64(m_folderOrder.size()); }
    // Lists every folder reachable from the root once: a work list of
    // collected folders, each listed after it was collected, so cycles end.
    void ListFilesAndFolders();
    // Lists the collected folders of `work` and those they name, each once.
    void ListCollectedFolders(std::deque<ExtFolderRecord *> &work);
    // Lists the entries of folder inode `inode` (record `folder`) into the
    // found files and the work list; false when its inode cannot be read.
    bool ListDirectoryInode(quint32 inode, ExtFolderRecord *folder, std::deque<ExtFolderRecord *> &work);
    // The entries of a linear folder held in blocks, block by block; until
    // one block was taken, a run must begin with "." and "..".
    void ListDirectoryRuns(const ExtBlockRun *runs, ExtFolderRecord *folder, std::deque<ExtFolderRecord *> &work);
    // The leaf blocks of a hashed folder, each walked from `startOffset`; a
    // block that begins with the "." entry (the index root) ends its run.
    void ListHashedLeafBlock(const ExtBlockRun *runs, quint32 startOffset, ExtFolderRecord *folder,
                             std::deque<ExtFolderRecord *> &work);
    // A hashed folder: with one index level the leaves its root names, in
    // its order, then every block it does not name; with more levels every
    // block in order. Each block is walked once. False when the root counts
    // no index entry (the caller then walks the folder as a linear one).
    bool ListHashedDirectory(const ExtBlockRun *runs, ExtFolderRecord *folder, std::deque<ExtFolderRecord *> &work);
    // The entries of a folder held inside its inode.
    void ListInlineDirectory(const QByteArray &inode, ExtFolderRecord *folder, std::deque<ExtFolderRecord *> &work);
    // The entry walk of one block (or the inline area): a zero length word,
    // a record length below 8 or past the end, a name longer than its
    // record, an entry without a name or with an inode past the count ends it.
    // An entry removed after the one before it stays in that entry's
    // record past its name (the gap its record length leaves); the gaps are
    // searched too (WalkRemovedEntries). In a removed folder every entry
    // is a removed one.
    // Live: an entry of a folder in use; Removed: one in a gap or in a
    // removed folder; JournalCopy: one an older copy of the block holds.
    enum class EntryState : quint8 { Live, Removed, JournalCopy };
    void WalkDirectoryEntries(const quint8 *data, quint32 bytes, ExtFolderRecord *folder,
                              std::deque<ExtFolderRecord *> &work, EntryState given = EntryState::Live);
    // The removed entries in a gap: at every 4-byte step an entry whose
    // inode, name length and record length fit and whose name holds no
    // '/' or zero byte; the search goes on after its name.
    void WalkRemovedEntries(const quint8 *data, quint32 bytes, ExtFolderRecord *folder,
                            std::deque<ExtFolderRecord *> &work, EntryState state);
    // One entry: a folder goes to the work list, a regular file into the
    // found files. A removed entry is marked deleted; its inode is taken
    // while it still is the entry's (its type agrees with the entry's) and
    // maps data, else the journal's older copy, else none (listed without
    // data). A removed folder whose inode is in use was moved: left out.
    void TakeEntry(const quint8 *entry, EntryState state, ExtFolderRecord *folder,
                   std::deque<ExtFolderRecord *> &work);
    // Takes the removed entries TakeEntry kept back for the end of a
    // folder's listing (ListDirectoryInode does; a caller that walks blocks
    // itself does after them).
    void FlushRemovedEntries(ExtFolderRecord *folder, std::deque<ExtFolderRecord *> &work);
    // Whether an inode still maps data: a size and a data block or inline data.
    bool MapsData(const quint8 *inode, quint32 inodeBytes);
    // The removed entries older copies of a folder block in the journal
    // still hold (the driver wipes a removed entry in the live block).
    void WalkJournalCopiesOfBlock(quint64 block, ExtFolderRecord *folder, std::deque<ExtFolderRecord *> &work);
    // A regular file's entry under `folder`, kept when it passes the
    // category filter; its folders on the path are marked for the tree.
    // `inodeSource` is the entry's ExtDeleted location.
    void AddFoundFile(quint32 inode, const quint8 *inodeBytes, const QString &name, ExtFolderRecord *folder,
                      bool removed = false, quint64 inodeSource = 0);
    // Phase 5: the FAT remnants (phase 4) first, then the folder records
    // become the tree and (unless stopped) the lost-folder roles.
    void BuildFolderTree();

    // --- Remnants of a former FAT file system ---------------------------------------------
    // The block scans note every sector that begins with the "." and ".."
    // entries of a FAT folder (both clusters inside the volume).
    bool NoteFatFolderClusters(quint64 block, const quint8 *data, quint64 available);
    // The block's sectors that begin MFT records (HandleNtfsRecords); true
    // when there was one.
    bool NoteNtfsRecords(quint64 block, const quint8 *data, quint64 available);
    // The former cluster size from the noted folders, when the block scans end.
    void EstimateFatClusterSize();
    // Phase 4: the noted folders (and those the former root names) walked
    // by the shared FAT-remnant walk, as
    // folder records of kind FsFat under their former parents or under
    // "FAT Folders", their files as deleted FAT entries.
    void ListFatRemnants();
    quint32 FatCandidateCount() const { return m_fatCandidateCount; }
    // MFT records of a former NTFS in the sector at relative `sector` (the
    // bytes of the block from there, `bytesLeft` of them): folders become
    // folder records of kind FsNtfs, files wait for PlaceNtfsRemnants.
    void HandleNtfsRecords(quint64 sector, const quint8 *bytes, quint64 bytesLeft);
    // When the block scans end: the former cluster size from the files'
    // votes, the folders under their parents (record 5 is "NTFS Folders"),
    // then the files under theirs.
    void PlaceNtfsRemnants();
    quint32 FatSectorsPerCluster() const { return m_fatSectorsPerCluster; }
    void SwitchToDeepScan();
    // A directory entry's name: UTF-8, Latin-1 when the bytes are not UTF-8.
    static QString EntryName(const quint8 *bytes, quint32 length);

    void FinalizeDataList() { Roles.FinalizeDataList(); }
    bool GroupNoExtensionFiles(FoundEntry *entry) { return Roles.GroupNoExtensionFiles(entry); }
    void SetTreeFeed(FoundTreeFeed *feed) { m_feed = feed ? feed : &m_ownFeed; }
    FoundTreeFeed &TreeFeed() { return *m_feed; }
    ReaderRoles Roles;

    // --- Source (the base's fields under this reader's names) --------------------------
    quint8 &AlternateReadPath = SourceImageRead;
    qint64 &VolumeStartSector = SourceStart;
    qint64 &VolumeSectorCount = SourceSectors;
    qint64 &VolumeEndSector = SourceEnd;
    QString &ImageFilePathBuffer = SourcePath;
    const VolumeRecord *SourceVolume = nullptr;

    // --- Geometry ------------------------------------------------------------------------
    quint32 InodesPerSector = 0;
    quint32 InodeSize = 0;
    quint32 DescriptorTableSector = 0; // from the superblock base
    quint32 SectorsPerBlock = 0;
    quint32 InodesPerGroup = 0;
    quint32 InodeCount = 0;
    quint32 GroupCount = 0;
    quint32 InodeTableSectorsPerGroup = 0;
    qint64 SuperblockBaseSector = 0; // absolute; 0 = the primary superblock
    qint64 BlockCount = 0;
    quint32 RawHitCount = 0;
    quint16 NtfsSectorsPerCluster = 8;
    BlockGroup *BlockGroupList = nullptr;
    BlockGroup *BlockGroupTail = nullptr;
    quint8 ExtSuperblockCopy[ExtSb::CopyBytes] = {};
    QCryptographicHash *CurrentHash = nullptr; // not owned

signals:
    void SwitchingToDeepScan();
    void Linux_RunningPreview(void *, QString);

protected:
    // --- ReaderRoleHost ------------------------------------------------------------------
    FoundTreeFeed &RoleTreeFeed() override { return *m_feed; }
    void *FirstFolderRecord() override;
    void *NextFolderRecord(void *record) override;
    RoleFolder DescribeFolder(void *record) override;
    void MarkFolderEntered(void *record) override;
    void FolderChildren(quint64 parentId, std::vector<void *> &out) override;
    quint64 ParentIndexSize() override { return quint64(m_folderOrder.size()); }
    bool ListsFolder(quint64 id, quint8 kind) override;
    void *FindFolderRecord(quint64 id, quint8 kind) override;
    const std::vector<RoleParentRef> &ReferencedParents() override { return m_parentRefs; }
    quint32 TakeNextId() override { return m_nextId++; }
    void *AddFolderRecord(quint32 id, quint32 parentId, const QString &name) override;
    void MakeFileEntry(FoundEntry &entry, const QString &name) override;
    void FreeFolderRecords() override;

private:
    struct RunBuilder;
    class BlockScanHost;
    class FatHost;
    FatFolderClusterNode *m_fatNodes = nullptr;
    FatFolderClusterNode *m_fatNodesTail = nullptr;
    quint32 m_fatCandidateCount = 0;
    quint32 m_fatSectorsPerCluster = 0;
    quint8 m_fatFoldersMade = 0;
    QHash<quint32, ExtFolderRecord *> m_fatFolderByCluster;
    QHash<quint32, ExtFolderRecord *> m_fatFolderById;
    // The record a folder record hangs under, by its kind.
    ExtFolderRecord *ParentOf(const ExtFolderRecord *folder) const;
    void FreeFatNodes();
    struct NtfsPendingFile
    {
        FoundEntry *entry;
        QString name;
    };
    std::vector<NtfsPendingFile> m_ntfsFiles;
    QHash<quint32, ExtFolderRecord *> m_ntfsFolderByRecord;
    QHash<quint32, ExtFolderRecord *> m_ntfsFolderById;
    QHash<quint32, quint32> m_ntfsParentRecord; // folder id -> its parent's MFT record number
    quint32 m_ntfsVotes[9] = {};
    quint32 m_ntfsVoteCount = 0;
    bool m_ntfsGeometryGiven = false;
    void FreeNtfsRemnants();
    // Folders the former root names whose clusters begin with "." and ".."
    // but that the block scans did not meet (they lie in blocks the ext
    // volume uses): noted too, in sector order.
    void AddReferencedFatDirs(qint64 dataStart, quint32 clusterSectors);
    void InsertFatNode(FatFolderClusterNode *node);
    void AddFatRemnantFile(FoundEntry &entry, const QString &name);
    bool ExamineDirectoryBlock(quint64 block, const quint8 *data);
    quint64 AddRawFileHit(quint64 block, const quint8 *data);
    // IdentifyRawFile in full for the file at `block` whose block map
    // follows its 12th block (`map`, its runs from there): the finders read
    // its bytes past the indirect blocks.
    bool IdentifyMappedRawFile(const quint8 *data, char16_t *extension, FoundEntry *entry, quint64 absoluteSector,
                               quint64 block, const ExtBlockRun *map, quint8 *found);
    // The free-space walks' sizing ahead; null where a block map sizes files.
    std::unique_ptr<SizingAhead> MakeSizingAhead();
    void EnsureRootRecord();
    static bool TablesCoverHeaderList();
    bool m_tablesCoverList = false;
    quint64 m_foundDirectoryBlocks = 0;
    quint64 m_blockWindowReads = 0;
    ExtFolderRecord *NewFolder(quint32 id, quint32 parent, const QString &name, quint8 kind = 0);
    // The category-limited folder creation: the folders from `folder` up to
    // the root are marked for the tree, only when its chain reaches the root.
    void CreateAncestorFolders(ExtFolderRecord *folder);
    bool ReachesRoot(const ExtFolderRecord *folder) const;
    void CollectAncestorChain(ExtFolderRecord *folder);
    // Whether the reader holds a folder record (id, kind) of its own.
    bool IsParentListed(quint32 parentId, quint8 kind) const;
    std::deque<ExtFolderRecord> m_folders;
    std::vector<ExtFolderRecord *> m_folderOrder;
    QHash<quint32, ExtFolderRecord *> m_folderById;
    QMultiHash<quint32, ExtFolderRecord *> m_folderChildren;
    std::vector<RoleParentRef> m_parentRefs;
    quint32 m_nextId = 0;
    FoundTreeFeed m_ownFeed;
    FoundTreeFeed *m_feed = &m_ownFeed;
    // Groups by number (the list stays for the scan-information files).
    std::vector<BlockGroup *> m_groups;
    quint32 m_restoredGroupCount = 0;
    // The journal's copies of volume blocks, read once a scan (or a save)
    // asks: volume block -> (sequence, the volume block of the copy).
    bool m_journalRead = false;
    QMultiHash<quint64, QPair<quint32, quint64>> m_journalCopies;
    void ReadJournalIndex();
    // The entries taken from the folder being listed ("inode/name"), so
    // that a journal copy adds only what the live blocks do not hold.
    QSet<QString> m_listedEntries;
    struct PendingEntry
    {
        QByteArray bytes; // the entry's header and name
        EntryState state;
    };
    std::vector<PendingEntry> m_pendingRemoved;
    bool m_flushingRemoved = false;

    void FreeGroups();
    quint32 SuperblockField(int offset) const;
    bool ReadDescriptorSector(qint64 relativeSector, std::vector<quint8> &buffer);
    bool ReadExtentNode(const quint8 *indexEntry, int childDepth, RunBuilder &runs);
    bool WalkExtentEntries(const quint8 *node, quint32 nodeBytes, int expectedDepth, RunBuilder &runs);
    bool ReadSingleIndirect(quint64 block, RunBuilder &runs);
    bool ReadDoubleIndirect(quint64 block, RunBuilder &runs);
    bool ReadTripleIndirect(quint64 block, RunBuilder &runs);
    bool ReadIndirect(quint64 block, int level, RunBuilder &runs);
    ContentFeedResult FeedRuns(const ExtBlockRun *runs, quint64 size, quint32 sectorOffset, bool cut,
                               const ContentSink &sink, bool stopAtUnreadable);
    SectorRead VolumeRead();
    ReaderDispatch m_dispatch;
    QMutex m_identifyMutex;
    // The last window of an inode table read (sectors from the volume start).
    static constexpr quint32 kInodeWindowBytes = 64 * 1024;
    QMutex m_inodeWindowMutex;
    std::vector<quint8> m_inodeWindow;
    qint64 m_inodeWindowStart = -1;
    quint32 m_inodeWindowSectors = 0;
    void DropInodeWindow();
    bool ReadDirectoryBlock(quint64 block, std::vector<quint8> &buffer);
    static bool StartsWithDotEntries(const quint8 *block, quint32 bytes);
    quint32 EntryRecordLength(const quint8 *entry) const;
};
