// The reader of BTRFS volumes: one program-wide object in
// GlobalApp::BtrfsReader (EnsureBtrfsReader, DeleteBtrfsReader), reset
// between scans, never recreated. Its scan thread is BTRFSThread.
//
// A quick scan reads the superblock at volume byte 65,536, maps logical
// addresses through the system chunk array and the chunk tree, finds the
// subvolumes in the root tree, walks the file-system tree of the subvolume
// the drive record names (its tree-root address) -- on a plain volume the
// top tree and every subvolume and snapshot, each a folder of its own --
// and turns inode and directory items into entry records and result
// entries. The gathering phase links the records to their parent folders
// and hands the folders to the shared FinalizeDataList. A NAS volume
// without a matching subvolume, or a walk that gives no file with data,
// switches to the deep scan.
//
// Every node is outside input: it is read whole at its mapped address and
// used only when it names itself, has the level its parent expects (at most
// eight levels) and was not met before in the same walk; items are used
// only where they lie inside the node.
#pragma once

#include "fs/common/ContentFeed.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/ReaderDispatch.h"
#include "fs/common/ReaderRoles.h"
#include "fs/ext_btrfs/BtrfsDeviceSet.h"
#include "fs/ext_btrfs/BtrfsExtentStore.h"
#include "fs/ext_btrfs/BtrfsStructures.h"
#include "model/FoundTreeFeed.h"

#include <QHash>
#include <QMultiHash>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSet>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QCryptographicHash;
class SizingAhead;
class WindowReadAhead;
struct FoundEntry;
struct ScanInfoSourceFields;

// An unused range the free-space tree lists, in sectors of the source
// (SectorUnits x 512 bytes) from the volume start; the end sector is one
// past the range.
struct BtrfsFreeRange
{
    qint64 firstSector = 0;
    qint64 endSector = 0;
};

// One subvolume ref of the root tree.
struct BtrfsSubvolumeRecord
{
    QByteArray name;       // UTF-8, at most 64 bytes
    QByteArray memberName; // at most 17 bytes
    quint8 kind = 27;
    quint64 treeRoot = 0;
    quint64 treeId = 0;
    quint64 recordId = 0;
    quint64 parentId = 256;
    quint64 totalBytes = 0;
    quint64 bytesUsed = 0;
    qint64 volumeStart = 0;
};

// One entry of a directory item, or an inode met without one. Kept
// small: a scan holds one for every file and folder until the gathering.
struct BtrfsDirRecord
{
    BtrfsDirRecord()
        : entryKind(0), entryMade(false), linked(false), ancestorMark(false), grouped(false), hasInode(false),
          entryNamed(false), named(false), queued(false), regularFile(true), removed(false)
    {
    }
    quint64 parent = 0; // parent inode until linked, then the parent folder's record id (5: the root)
    quint64 inode = 0;
    quint64 size = 0;
    quint64 parentInode = 0; // the parent as the directory item gave it (5: the top directory)
    QString name;
    FoundEntry *entry = nullptr; // its result entry, once made
    quint32 recordId = 0;         // the id of its result entry
    quint32 changeTime = 0;       // the low 32 bits of the inode's times, as the entries take them
    quint32 modificationTime = 0;
    qint32 folderSlot = -1;  // its place among the folders for the roles
    // The next record made for the same inode (BtrfsRecordIndex): its place
    // among the records plus one, 0 for none.
    quint32 nextOfInode = 0;
    quint16 nameLength = 0; // UTF-8 bytes of the directory item's name
    quint16 entryKind : 6;  // 32 file, 16 folder, 0 other
    bool entryMade : 1;
    bool linked : 1;
    bool ancestorMark : 1;
    bool grouped : 1;     // filed in the File Type view
    bool hasInode : 1;    // an inode item gave size and times
    bool entryNamed : 1;  // its result entry carries the directory item's name
    bool named : 1;       // a directory item has named it
    bool queued : 1;      // entered among the folders for the roles
    bool regularFile : 1; // the inode item's mode (when read) is a regular file's
    bool removed : 1;     // met only in a leaf the live trees no longer hold: listed deleted
};
static_assert(sizeof(BtrfsDirRecord) <= 72, "a record per file and folder until the gathering");

// The records by inode: one flat table (open addressing, at most three
// quarters full) of each inode's first record, by its place in the
// reader's records, the records of an inode chained in the order they were
// made. The records are not owned and must not move while listed (the
// reader keeps them in a deque).
class BtrfsRecordIndex
{
public:
    explicit BtrfsRecordIndex(std::deque<BtrfsDirRecord> &records) : m_records(records) {}
    // Lists the record at `position` of the records under `inode` (its
    // own inode).
    void insert(quint64 inode, size_t position);
    // The first record made for `inode`, null when none: the others follow
    // through Next.
    BtrfsDirRecord *First(quint64 inode) const;
    BtrfsDirRecord *Next(const BtrfsDirRecord *record) const
    {
        return record->nextOfInode ? &m_records[record->nextOfInode - 1] : nullptr;
    }
    // As QMultiHash gives them: the newest, and every record newest first.
    BtrfsDirRecord *value(quint64 inode, BtrfsDirRecord *fallback) const;
    // The inode's records leave the index (their places may be reused).
    void remove(quint64 inode);
    // The place of the first record of `inode` among the records, -1 when none.
    qsizetype FirstPlace(quint64 inode) const;
    QList<BtrfsDirRecord *> values(quint64 inode) const;
    qsizetype size() const { return m_listed; }
    void clear();

private:
    static constexpr quint32 kFree = 0xFFFFFFFFu;
    qsizetype Find(quint64 inode) const; // the slot, -1 when none
    void Rehash(size_t count);
    std::deque<BtrfsDirRecord> &m_records;
    std::vector<quint32> m_slots; // a power of two of them, or none; kFree or a record's place
    qsizetype m_used = 0;         // slots taken (inodes)
    qsizetype m_listed = 0;
};

// The inode of each result entry that is a file of the volume (or, of a
// loaded scan, the entry's own id), by entry id: a table indexed by the id
// for the ids a scan gives (numbered in turn), a hash for ids far past them.
class BtrfsEntryInodes
{
public:
    void insert(quint32 id, quint64 inode);
    bool contains(quint32 id) const;
    quint64 value(quint32 id, quint64 fallback = 0) const;
    // The ids listed, ascending.
    std::vector<quint32> keys() const;
    qsizetype size() const { return m_count; }
    // Room for the ids below `ids`.
    void reserve(quint64 ids);
    void clear();

private:
    static constexpr quint64 kNone = ~quint64(0);
    std::vector<quint64> m_byId; // kNone: not listed
    QHash<quint32, quint64> m_far; // ids at or past m_byId's end
    qsizetype m_count = 0;
};

// Where a run of a file's bytes lies: stored as they are at a volume byte
// offset, zeros (a hole, a preallocated range, a gap), or inside a
// compressed extent that must be expanded first.
struct BtrfsPiece
{
    enum Form : quint8 { Stored, Zeros, Compressed };
    quint64 fileOffset = 0;
    quint64 bytes = 0;
    Form form = Zeros;
    quint64 volumeOffset = 0;  // Stored: of the bytes; Compressed: of the stored extent
    quint64 storedBytes = 0;   // Compressed: the stored extent's size
    quint64 skip = 0;          // Compressed: where the bytes start in the expanded extent
    quint8 compression = 0;
    // Compressed: the bytes the extent must expand to: an inline extent's
    // ram bytes (the kernel reads it whole), else the end of the bytes taken.
    quint64 expandedBytes = 0;
    quint32 sectorSize = btrfs::kDefaultSectorSize; // Compressed: the volume's (LZO's segments)
};

class BTRFS : public FileSystemReader, public ReaderRoleHost
{
    Q_OBJECT
public:
    static constexpr quint8 kEntryFile = 32;
    static constexpr quint8 kEntryFolder = 16;
    static constexpr quint64 kRootId = 5;
    static constexpr quint32 kProgressWrap = 2500000;

    BTRFS();
    ~BTRFS() override;

    // --- Life cycle ------------------------------------------------------------------
    void InitScanState();
    void ResetScanData();
    // The source of the selected drive before a scan: the volume record
    // (start, length, sector units 1 to 8, drive number), its NAS kind and
    // subvolume tree root, a fresh signature engine.
    void ConnectRawFileSysSignals(bool imageRead);

    // --- Superblock and chunks --------------------------------------------------------
    // The superblock at volume byte 65,536 and the chunk tree. A volume of
    // several devices gets its device set: the other members are looked for
    // among the drives of GlobalApp::DriveList (images and volumes) by the
    // fsid and device id of their superblocks, and from then on every
    // "volume byte offset" of the reader is a logical address that the set
    // places on its members (ChunkMappings then map each chunk onto itself).
    bool ReadSuperblock();
    qint64 MapSystemChunkAddress(quint64 address) const;
    void ReadChunkTreeNode(quint64 address);
    qint64 MapLogicalAddress(qint64 address) const;

    // --- Scans --------------------------------------------------------------------------
    void RunQuickScan();
    // The deep scan (BtrfsDeepScan.cpp): SearchLostData.
    void RunDeepScan();
    void WalkRootTree(quint64 address);
    void ReadRootTreeLeaf(const quint8 *leaf, quint32 itemCount);
    void WalkFsTree(quint64 address);
    // A plain volume (no NAS record naming one subvolume): the top file
    // tree (5) and every subvolume and snapshot the root tree holds, each
    // walked as its own tree. A subvolume is a folder named by its root
    // ref, under the folder of its parent tree that holds it; the inodes
    // of each tree are apart from the others' (TreeInode).
    void WalkVolumeTrees();
    // The trees of the root tree: ROOT_ITEMs of file trees and their refs.
    struct FileTreeRef
    {
        quint64 id = 0;
        quint64 rootAddress = 0;
        quint64 parentTree = 0; // 0: no ref (the top tree, or a ref lost)
        quint64 parentDir = 0;
        quint64 treeBytes = 0; // the bytes of its nodes, as its root item tells
        QString name;
    };
    std::vector<FileTreeRef> FileTrees; // the top tree first, then by id
    void ReadFileTreeRefs(const quint8 *leaf, quint32 itemCount);
    // An inode of the tree being parsed, apart from every other tree's:
    // the tree's slot in FileTrees above bit 48 (0 for the top tree and
    // for a NAS volume's one subvolume).
    quint64 TreeInode(quint64 inode) const { return m_treeBits | inode; }
    static constexpr int kTreeShift = 48;
    void ParseFsTreeLeaf(qint64 offset, const quint8 *leaf, quint32 itemCount, bool deep);
    // How many entries a file tree is likely to give: its highest inode
    // number past the top directory's (inodes are numbered in turn), at most
    // one for every 200 bytes of its nodes. 0 when its right edge does not read.
    quint64 TreeEntryEstimate(quint64 rootAddress, quint64 treeBytes);
    // Sizes the reader's and the result model's indexes once for about
    // `entries` more entries (at most kReservedEntries), instead of growing
    // them again and again while the trees are walked.
    void ReserveForEntries(quint64 entries);
    static constexpr quint64 kReservedEntries = 1 << 20;
    void SwitchToDeepScan();

    // --- Deep scan ------------------------------------------------------------------------------
    // Free ranges from the free-space tree, then every 512-byte sector of
    // the volume: leaves (live ones and old copies) parsed as in the quick
    // scan, sectors inside free ranges offered to the signature engine;
    // then the gathering as in the quick scan.
    void SearchLostData();
    // The free-space tree's root from its root item in the root tree.
    void FindFreeSpaceTreeRoot(quint64 rootTree);
    // The free ranges of the free-space tree's extent items, sorted by
    // first sector; ranges of no length or past the volume are left out,
    // ranges reaching past it are cut at its end.
    void ReadFreeSpaceTree(quint64 address);
    void ScanBlocksForLostData();
    // A block of the scan at a volume byte offset; through a device set the
    // parts that cannot be read are zeros, false when nothing of it reads.
    bool ReadScanBlock(quint64 offset, quint8 *buffer, quint32 bytes);
    class BlockReadHost;
    // The deep scan's blocks read and sized ahead on reading threads, or
    // null (no such threads, no sizing ahead, a device set whose opening or
    // checksums are not done).
    std::unique_ptr<WindowReadAhead> MakeBlockReadAhead(BlockReadHost &host, quint64 units, quint64 m,
                                                        std::unique_ptr<SizingAhead> &sizing);
    // A file found by its content entered under its "Raw Data" folder.
    void AddRawFileEntry(FoundEntry &entry, const QString &name);
    // The type dispatch: with an entry, the identification that sizes the
    // file into it; without, a test of the sector.
    bool IdentifyRawFile(const quint8 *sector, char16_t *extension, FoundEntry *entry, quint64 absoluteSector,
                         quint8 *found);

    // --- Gathering and the category filter ------------------------------------------------
    void GatherFilesAndFolders();
    void LinkParentRecords();
    bool PassesCategoryFilter(const QString &name, quint64 parent);
    bool AddFolderFromRecord(BtrfsDirRecord *record);
    void AddFilteredFileAncestors(const FoundEntry *entry);
    bool ReachesRootFolder(quint64 id);
    void CollectAncestorFolders(quint64 id);
    void MarkSelectedFileFolders();
    void MarkAncestorFolders(quint64 id);

    // --- Roles -------------------------------------------------------------------------------
    void FinalizeDataList() { Roles.FinalizeDataList(); }
    bool GroupNoExtensionFiles(FoundEntry *entry) { return Roles.GroupNoExtensionFiles(entry); }

    void SetTreeFeed(FoundTreeFeed *feed) { m_feed = feed ? feed : &m_ownFeed; }
    FoundTreeFeed &TreeFeed() { return *m_feed; }

    // --- File data ----------------------------------------------------------------------------
    // The extents of a result entry's file (by its inode, so that every
    // name of a hard-linked file finds them); false when none were met.
    bool ExtentsOf(quint32 entryId, std::vector<BtrfsExtentNode> &out) const;
    bool HasExtents(quint32 entryId) const;
    // Sorts every file's extent list by file offset, equal offsets kept in
    // the order met.
    void SortExtentLists();
    // The files whose inode claimed a size past the volume get the size
    // their extents reach, marked as larger than their data.
    void CutSizesBeyondVolume();
    // The one walk over a found file's data: its bytes in file order, cut at
    // its size; inline data from their place in the leaf, holes, preallocated
    // ranges and gaps between extents as zeros, compressed extents expanded.
    // An encrypted extent, a failed expansion or an extent that cannot be
    // read ends it as broken. Files found by their content are read from
    // where they lie. With `stopAtUnreadable` false, sectors that stay
    // unreadable are fed as zeros and the walk goes on.
    ContentFeedResult FeedBtrfsFileContent(const FoundEntry &entry, const ContentSink &sink,
                                           bool stopAtUnreadable = true);
    // Where that walk starts, as a byte of the source: the first extent's
    // place in the volume (the chunk map's physical address; a compressed
    // extent's stored bytes), a find by content's first piece; -1 for an
    // empty file, a first piece that is a hole, a volume of several devices.
    qint64 FirstDataByte(const FoundEntry &entry) override;
    // The same walk over bytes [offset, offset + length) of a file listed
    // by its inode (cut at its size): an embedded preview's bytes.
    ContentFeedResult FeedBtrfsFileRange(const FoundEntry &entry, quint64 offset, quint64 length,
                                         const ContentSink &sink, bool stopAtUnreadable = true);
    // Where bytes [offset, offset + length) of a file lie (cut at its size),
    // in file order, from the same extent list the walk reads. Null when
    // the whole range is placed, else why the pieces end early.
    const char *LocateBtrfsBytes(const FoundEntry &entry, quint64 offset, quint64 length,
                                 std::vector<BtrfsPiece> &out) const;
    // Feeds a file's data to FileHash; false when there is nothing to hash
    // (no hash object, a ".DS_Store" name, no extents).
    bool HashFileData(FoundEntry *entry);
    // The same for a file found by its content.
    bool HashRawFileData(FoundEntry *entry);

    // --- Hashing while scanning and saved scans (BtrfsScanInfo.cpp) --------------------------
    // Hashes a file the File Type view has just taken with every chosen
    // algorithm from one walk; Finder records (".DS_Store") are not hashed.
    void HashFoundFile(FoundEntry *entry) override;
    // The extent lists as object nodes, by entry id; `count` the nodes.
    QByteArray SavedObjectNodes(quint32 &count) const;
    void SaveScanInfoHeader(QByteArray &header, const ScanInfoSourceFields &source, quint32 objectNodes,
                            quint32 nasSegments, quint8 scanMode) const;
    // A saved scan's header: node size, volume, scan mode and the source,
    // which must be present again (a damaged header or a missing source
    // tells the resume page and gives false).
    bool RestoreFromScanInfo(const char *header, qsizetype size);
    // Then one object node; false (nothing taken) when it is damaged.
    bool RestoreObjectNode(const QByteArray &node);
    // The files filed while the tree walk was still reading their extents
    // are hashed once every extent is known (SortExtentLists).
    void HashPendingFiles();

    // Bytes at a volume byte offset (a physical address inside the volume;
    // with a device set, a logical address).
    bool ReadVolumeBytes(quint64 offset, void *buffer, quint32 bytes);
    // The device set of a volume of several devices (null for one device).
    const btrfs::DeviceSet *Devices() const { return m_devices.get(); }
    // What the reader says of the volume's devices and chunks: missing
    // members and what they cost, stripes past a member, chunks refused.
    QStringList VolumeNotes() const;

    // --- State ------------------------------------------------------------------------------
    std::vector<BtrfsSubvolumeRecord> Subvolumes;
    quint32 NodeSize = 0;          // kept for the savers
    qint64 VolumeStartSector = 0;  // kept for the savers
    std::vector<btrfs::ChunkMapping> ChunkMappings;
    std::unique_ptr<btrfs::SuperblockInfo> Superblock;
    const BtrfsSubvolumeRecord *SelectedSubvolume = nullptr;
    quint8 NasKind = 0;
    quint64 VolumeTreeRoot = 0; // the subvolume tree root the drive record names
    // Not a NAS box's subvolume: a volume of its own (also one of a plain
    // Linux set), every file tree read, its other devices looked for.
    bool WholeFileSystem() const { return NasKind == 0 || m_plainSetVolume; }
    QString PvName;
    std::deque<BtrfsFreeRange> FreeRanges; // consumed from the head by the block scan
    quint64 DeepLeavesParsed = 0;          // leaves the block scan parsed
    quint32 DeepNodeSize = 0;              // node size of the leaf being parsed when no superblock tells it
    std::deque<BtrfsDirRecord> Records;
    BtrfsRecordIndex RecordsByInode{Records};
    QMultiHash<quint64, BtrfsDirRecord *> PendingFolders;
    QMultiHash<quint64, BtrfsDirRecord *> FilteredFolders;
    QMultiHash<quint64, quint64> SelectedFileParents;
    QMultiHash<quint64, quint64> FolderIdByInode;
    QSet<quint64> SizesBeyondVolume; // inodes whose size goes past the volume (CutSizesBeyondVolume)
    // Kept after the gathering phase (which frees the records) until the
    // next scan: the saver, the preview and the hashing read them.
    BtrfsExtentStore BtrfsExtents; // by inode
    BtrfsEntryInodes EntryInodes;  // a file entry's id to its inode
    // The parents files were filed under, a run of one parent kept once (the
    // lost folders are made from them, and skip repeats the same way).
    std::vector<RoleParentRef> ParentRefs;
    void NoteParentRef(quint64 parentId);
    std::vector<quint32> AncestorList;
    bool AncestorFlag = false;
    quint64 NextRecordId = 6;
    quint64 OrphanParentId = 0; // the lost folder of records no directory item named (0: none yet)
    quint32 RawFileCount = 0;
    quint32 ProgressCounter = 0;
    QCryptographicHash *FileHash = nullptr;
    QMutex Mutex;
    ReaderRoles Roles;

signals:
    void BTRFSRunningPreview(void *, QString);
    void BTRFSExpandedTree();
    void OnSetStatusMsg(bool);
    void ShowSwitchToDeepScanMode(bool);
    void ShowSwitchToDeepScanModeClose();

protected:
    // --- ReaderRoleHost -----------------------------------------------------------------------
    FoundTreeFeed &RoleTreeFeed() override { return *m_feed; }
    void *FirstFolderRecord() override;
    void *NextFolderRecord(void *record) override;
    RoleFolder DescribeFolder(void *record) override;
    void MarkFolderEntered(void *record) override;
    void FolderChildren(quint64 parentId, std::vector<void *> &out) override;
    quint64 ParentIndexSize() override { return quint64(PendingFolders.size()); }
    bool ListsFolder(quint64, quint8) override { return false; }
    void *FindFolderRecord(quint64, quint8) override { return nullptr; }
    const std::vector<RoleParentRef> &ReferencedParents() override { return ParentRefs; }
    quint32 TakeNextId() override { return quint32(NextRecordId++); }
    void *AddFolderRecord(quint32 id, quint32 parentId, const QString &name) override;
    void MakeFileEntry(FoundEntry &entry, const QString &name) override;
    void FreeFolderRecords() override;

private:
    // Bytes at a byte offset of the selected drive's own volume.
    bool ReadOwnBytes(quint64 offset, void *buffer, quint32 bytes);
    // The device set: this volume as its superblock's device, the others
    // found by fsid, the system chunk array's chunks.
    void OpenDeviceSet();
    void FindMembers(btrfs::DeviceSet &set) const;
    // Tells the set's notes (ProcessInfo and the log) that were not told yet.
    void TellVolumeNotes();
    // Sectors of the source (absolute): through the device set's logical
    // addresses when there is one.
    SectorRead SourceSectorRead();
    qint64 SourceSectorsRead() const;
    // `bytes` (any count) from an absolute sector of the source, through the
    // device set's logical addresses: the signature engine's reads.
    bool ReadLogicalSourceBytes(qint64 sector, void *buffer, quint32 bytes);
    std::unique_ptr<btrfs::DeviceSet> m_devices;
    // The data checksums of the csum tree (crc32c per sector, by the
    // logical start of each item's run) of a volume of several devices: a
    // data sector whose copy does not match is read from the next copy or
    // rebuilt, and never handed on unmatched.
    // Read at the first data read (never by the quick scan's walks), at
    // most kMaxDataSumBytes of them; 0 not read, 1 being read, 2 read.
    std::map<quint64, QByteArray> m_dataSums;
    std::atomic_int m_dataSumsState{0};
    std::atomic_bool m_chunksRead{false}; // the set's chunk tree is read: the root tree can be walked
    static constexpr quint64 kMaxDataSumBytes = 64ULL << 20;
    void LoadDataChecksums();
    // The checksum of the data sector at `logical` (sector-aligned); false
    // when the csum tree gives none.
    bool DataSum(quint64 logical, quint32 &sum) const;
    // Checks each whole data sector of a read against its checksum, reading
    // the ones that do not match again from the set (other copies, parity).
    bool VerifyDataSectors(quint64 offset, quint8 *buffer, quint32 bytes);
    // A loaded scan of a volume of several devices: its set is opened at the
    // first read, once the loaded drive list names the members.
    std::atomic_bool m_devicesPending{false};
    bool m_plainSetVolume = false; // the selected volume lies on a plain Linux set
    bool m_openingDevices = false; // the opening's own reads go through the set
    QRecursiveMutex m_devicesMutex;
    void OpenPendingDevices();
    QStringList m_notes; // the reader's own, beside the set's
    int m_notesTold = 0;

    using LeafVisitor = std::function<void(qint64 offset, const quint8 *leaf, quint32 items)>;
    // Walks the tree below `address`: nodes mapped by `map`, each checked
    // (own address, level, met once), leaves handed to `leaf`.
    void WalkTree(quint64 address, qint64 (BTRFS::*map)(quint64) const, const LeafVisitor &leaf, bool stoppable);
    qint64 MapLogicalUnsigned(quint64 address) const { return MapLogicalAddress(qint64(address)); }
    bool ReadNode(qint64 offset, std::vector<quint8> &node);
    quint64 VolumeBytes() const;
    // The subvolumes, chunk mappings, superblock, records and their lists.
    void FreeCollected();

    // A record at `position` of Records: a free place again, or a new one.
    BtrfsDirRecord *NewRecord(size_t &position);
    // The records in the order they were made (the places of files given
    // back are taken by newer ones).
    template <typename F>
    void ForEachRecord(F visit);
    // A live tree's walk meets its keys in ascending order: once it has
    // passed an inode and its one parent directory, no item names the inode
    // again. A file of one link whose record is complete then (named,
    // linked, its entry made and filed, size and times known) gives its
    // record back: the inode leaves RecordsByInode and the place is reused,
    // so that the records held are those of the inodes still being read.
    // From a key that goes back (a damaged tree) on, every record is kept.
    struct RetiringFile
    {
        quint64 after = 0; // the last object whose items can name it
        quint32 position = 0;
        quint32 recordId = 0;
    };
    void NoteRetiringFile(size_t position, quint64 after);
    void RetireFilesBefore(quint64 object);
    bool RetirableFile(const BtrfsDirRecord &r) const;
    std::deque<RetiringFile> m_retiring;
    std::vector<quint32> m_freeRecords; // places of records given back
    bool m_retireFiles = false;          // the quick scan's walk of the live trees
    bool m_recordsReused = false;
    quint64 m_lastObject = 0;      // of the item parsed last (TreeInode)
    quint64 m_retiredWithData = 0; // files given back that have data
    void ParseInodeItem(const btrfs::ItemView &item);
    void ParseDirItem(const btrfs::ItemView &item, bool deep);
    void ParseExtentItem(qint64 leafOffset, const quint8 *leaf, const btrfs::ItemView &item);
    // The physical byte offset of [address, address + bytes) when one chunk
    // mapping covers it whole, else 0.
    quint64 MapLogicalRange(quint64 address, quint64 bytes) const;
    SectorRead VolumeRead();
    // Feeds `bytes` stored bytes at volume byte `offset`.
    bool FeedStored(quint64 offset, quint64 bytes, ContentFeedResult &result, const ContentSink &sink,
                    bool stopAtUnreadable, quint64 &left);
    void LinkToParentInode(BtrfsDirRecord *record);
    void QueueFolder(BtrfsDirRecord *record);
    FoundEntry *MakeRecordEntry(BtrfsDirRecord *record);
    // A file record's entry when it passes the category filter, linked when
    // the record is, and filed in the File Type view.
    void EnterFileRecord(BtrfsDirRecord *record);
    void LinkEntry(BtrfsDirRecord *record);
    void FileEntryNamed(BtrfsDirRecord *record);
    void EnsureFolderRoot();
    static bool CategoryLimited();
    ReaderDispatch::Source DispatchSource();
    // The leaf that begins at volume sector `u` (512-byte units) of the
    // block scan, `inBuffer` bytes of it already read at `sector`.
    void ParseFoundLeaf(quint64 u, const quint8 *sector, quint64 inBuffer, std::vector<quint8> &node);
    // A sector inside a free range offered to the signature engine; the
    // 512-byte sectors to pass over after a found file in `*skip`.
    bool OfferFreeSector(qint64 s, const quint8 *sector, quint64 *skip);

    ReaderDispatch m_dispatch;
    FoundTreeFeed m_ownFeed;
    FoundTreeFeed *m_feed = &m_ownFeed;
    std::vector<BtrfsDirRecord *> m_folderOrder; // folder records for the roles, in entry order
    std::vector<FoundEntry *> m_pendingHashes;   // filed before their extents were all read
    bool m_hashNow = false;
    quint64 m_treeBits = 0; // TreeInode's slot bits of the tree being parsed
    // The deep scan of a plain volume walks the live trees first: their
    // leaves (volume byte offsets) are not parsed again, and what an older
    // leaf adds is deleted. An older leaf's items of an inode the live
    // trees hold are passed over (its live size and extents stand).
    bool m_multiTreeDeep = false;
    bool m_oldLeaf = false;
    QSet<qint64> m_liveLeaves;
    QSet<quint64> m_liveInodes;
    // The leaf at `offset` of the block scan: false when the live walk
    // parsed it; else the slot of its owner tree is taken (a tree the root
    // tree no longer lists gets one of its own) and the leaf is old.
    bool TakeOldLeaf(qint64 offset, const quint8 *leaf);
};

BTRFS *EnsureBtrfsReader();
void DeleteBtrfsReader();
