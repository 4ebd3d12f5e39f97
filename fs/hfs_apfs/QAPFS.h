// The APFS reader: one program-wide object in GlobalApp::ApfsReader
// (EnsureApfsReader, DeleteApfsReader) that holds what an APFS scan
// collects, from the volume's object map and file-system tree leaves to the
// found entries it gives the result model. Its tables (object map, extent
// sets, folder indexes, tree items of its folders) live here; the savers and
// the preview reach the extents through ExtentSetOf after the scan.
//
// A scan: ResetScanData, InitScanState, the source, every file-system tree
// leaf through ParseLeafRecords, then ShareClonedExtents and ListRecords;
// the shared roles (Roles) finish the tree. Ids: the scan root is 2, the
// APFS root directory; every record takes the next index from 3 on.
#pragma once

#include "fs/common/FileSystemReader.h"
#include "fs/common/ReaderDispatch.h"
#include "fs/common/ReaderRoles.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "fs/hfs_apfs/ApfsRecordTable.h"
#include "fs/hfs_apfs/ApfsRecords.h"
#include "fs/hfs_apfs/ApfsStructures.h"
#include "model/FoundTreeFeed.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class AesXtsContext;
class SizingAhead;
class WindowReadAhead;
struct Drive;
class QCryptographicHash;
struct ContentFeedResult;
struct FoundEntry;
struct ScanInfoSourceFields;
struct FoundEntryExtent;

class QAPFS : public FileSystemReader, public ReaderRoleHost
{
    Q_OBJECT
public:
    explicit QAPFS(QObject *parent = nullptr);
    ~QAPFS() override;

    // --- Life cycle -------------------------------------------------------------------
    // Frees everything a scan collected; every list empty, every table
    // empty. Harmless on an empty reader and when called again.
    void ResetScanData();
    // The start values of a scan (lists taken as empty, counters at their
    // start, the program-wide marks of a new scan).
    void InitScanState();

    // --- Source ------------------------------------------------------------------------
    // Prepares the reader for GlobalApp::SelectedDrive: its geometry by drive
    // kind (a volume listed from a container takes that container's current
    // facts from the prober), block size 4096, the container's block count,
    // a fresh signature engine, and for an encrypted volume the unlock with
    // the password of SetVolumePassword. False only for an encrypted volume
    // that the container or the password does not unlock.
    bool ConnectRawFileSysSignals(bool imageMode);
    // The first sector of the container that holds the volume of `drive`, by
    // the drive's kind; `kept` for the kinds whose start the reader keeps.
    static qint64 ContainerStartOf(const Drive *drive, qint64 kept);
    // A volume listed from its container on a disk, whose container facts
    // are probed again before a scan.
    static bool ListedFromContainer(const Drive *drive);
    // The password hint that the keybag of the encrypted volume of `drive`
    // keeps (read with a context of its own: the reader's unlock stays as
    // it is); false when the container, the volume or the keybag gives none.
    static bool PasswordHintOf(const Drive *drive, QString &hint);
    // What `password` does to the encrypted volume of `drive`, tried with a
    // context of its own (the reader's unlock stays as it is) over the
    // source as the sector layer reads it now: Opens (a volume that is not
    // encrypted opens too), Wrong, or Unreadable when the container, the
    // volume superblock or the container keybag cannot be read.
    enum class PasswordCheck { Opens, Wrong, Unreadable };
    static PasswordCheck CheckVolumePassword(const Drive *drive, const QString &password);
    // Keeps the password's UTF-8 bytes (up to a first zero) for the next
    // unlock only: the unlock wipes them. An empty text keeps the stored one.
    void SetVolumePassword(const QString &password);
    // The unlock of the selected encrypted volume (container keybag, volume
    // key); once unlocked its decryption is the sector layer's APFS engine.
    // Without a new password, a volume already unlocked stays so (the
    // switch from the quick to the deep scan prepares the source again).
    bool UnlockSelectedVolume(quint64 containerStart);
    std::unique_ptr<AesXtsContext> Crypto; // made with the reader
    bool PasswordGiven = false;     // a new password waits for its unlock
    quint64 UnlockedVolume[3] = {}; // drive, container start, superblock block of the key in Crypto
    // Reads container block `block` (BlockSize bytes) into `buffer`; with
    // `decrypt` an encrypted volume's block comes back decrypted. False on a
    // failed read or a block past the container.
    bool ReadContainerBlock(quint64 block, quint8 *buffer, bool decrypt);
    // Tests and the fuzzer give the blocks themselves (null: the source).
    std::function<bool(quint64 block, quint8 *buffer)> BlockSourceOverride;

    // --- Quick scan ----------------------------------------------------------------------
    // The volume's object map, its file-system tree, every leaf, the listing;
    // a scan that finds no file with data goes on as a deep scan. 0 when the
    // source could not be reopened for the deep scan.
    int RunQuickScan();
    // The deep scan: the free ranges of the newest checkpoint's space
    // manager, every 512-byte unit of the container tested as a tree leaf
    // and, inside a free range, against the file signatures; then the
    // listing (a low-memory stop skips it).
    void RunDeepScan();
    void ReadContainerSuperblock();
    void FindLatestCheckpoint(quint64 base, quint32 blocks, quint32 blockSize);
    // Looked for again (ReadContainerSuperblock) at most four times when no
    // chunk-info address comes out.
    void ReadSpaceManager(quint64 base, quint32 blocks, quint32 blockSize, quint64 xid, quint64 omapOid);
    // The chunk-info block addresses of the space manager object at
    // `paddr` (id `oid`, `objectBytes` long) into ChunkInfoList: its own
    // array, or on large containers the arrays of its chunk-info address
    // blocks. Records that point outside the container or cannot be read
    // are passed over with a sentence in SpaceManagerNotes.
    void CollectChunkInfoAddresses(quint64 paddr, quint64 oid, quint32 objectBytes);
    void ReadChunkInfoBlock(quint64 address, quint32 blockSize);
    // What the space manager's damaged records left out, one sentence each.
    QStringList SpaceManagerNotes;
    void NoteSpaceManagerDamage(const QString &sentence);
    // Runs of clear bits (least significant first) into FreeRangeList.
    void ScanFreeBitmap(quint64 bitmap, quint64 firstBlock, quint32 blockCount, quint32 freeCount, quint32 blockSize);
    void ScanVolumeSectors();
    class WindowReadHost;
    // The deep scan's windows read and sized ahead on reading threads, or
    // null (no such threads, blocks of BlockSourceOverride, no sizing ahead).
    std::unique_ptr<WindowReadAhead> MakeWindowReadAhead(WindowReadHost &host, quint64 total,
                                                         std::unique_ptr<SizingAhead> &sizing);
    void ParseFoundNode(ApfsFoundNode *node);
    // A file found by its content under its type folder; the category
    // filter, a size past the volume made 0, the extent words copied.
    void AddRawFileEntry(FoundEntry &entry, const QString &name);
    // `units` 512-byte units from unit `position` of the container, never
    // decrypted; false when nothing could be read.
    bool ReadContainerUnits(quint64 position, quint32 units, quint8 *buffer);
    // One object-map node at `address` and everything below it; `level` is
    // the level its parent expects (-1 for the root), `depth` its depth.
    void ReadObjectMapNode(quint64 address, bool root, int level = -1, int depth = 0);
    // The physical addresses of virtual object `id`: every version on a
    // backup volume, else the newest.
    QList<quint64> LookupObjectAddresses(quint64 id) const;
    // Resolves the tree root and walks it into LeafList.
    void WalkFsTree();
    void WalkFsTreeNode(quint64 address, quint64 expectedId, bool root, int level = -1, int depth = 0);
    // Every object-map version of leaf `id` into LeafList (once per id).
    void QueueLeafVersions(quint64 id, quint32 sequence);
    // Reads and parses every queued leaf.
    void ListLeafNodes(int block);
    // From the quick scan to the deep scan: `withEntries` is true when the
    // quick scan found entries but no file with data. 0 when the reopen failed.
    int SwitchToDeepScan(bool withEntries);
    // Whether the volume is read in every version of its objects (backup role).
    bool BackupVolume = false;
    // The volume's blocks come decrypted (its record's encrypted mark).
    bool EncryptedVolume = false;
    // An encrypted volume whose saved scan was loaded without a password
    // that unlocks it: its files are listed but never read (FeedEntryContent
    // refuses them rather than hand over undecrypted bytes).
    bool VolumeLocked = false;
    quint64 UsedBytes = 0;
    // How long the switch notice stays up.
    quint32 SwitchNoticeMs = 1500;

    // --- File data ---------------------------------------------------------------------------
    // A fresh copy of the file's extents in logical order (the caller frees
    // the nodes one by one), up to the file's size or an empty extent; null
    // without extents. The reader argument is not used.
    static ApfsExtent *GetFileExtents(QAPFS *reader, const FoundEntry *entry);
    // Walks the file's data into `sink`: whole blocks along its extents, the
    // last one cut to the size; files found by their content piece by piece.
    // Finder records (".DS_Store") and compressed files are not walked.
    ContentFeedResult FeedEntryContent(const FoundEntry &entry, const std::function<bool(const quint8 *, quint32)> &sink);
    // Where that walk starts, as a byte of the source: the first extent's
    // physical block in the container, a find by content's first piece; -1
    // for an empty or compressed file, a first extent that is a hole, a
    // container read through a block source of its own (a Fusion pair).
    qint64 FirstDataByte(const FoundEntry &entry) override;
    // Hashes a found file with the scan's algorithms (HashFoundEntry) from
    // the walk above; false when nothing was stored. A file's extents follow
    // its inode in the leaves: hash it once the leaves are parsed.
    bool HashFileData(FoundEntry *entry);
    bool HashRawFileData(FoundEntry *entry);

    // --- Hashing while scanning and saved scans (ApfsScanInfo.cpp) ---------------------------
    // Hashes a file the File Type view has just taken with every chosen
    // algorithm from one walk (HashFileData).
    void HashFoundFile(FoundEntry *entry) override;
    // The extent sets as object nodes, by record index; `count` the nodes.
    QByteArray SavedObjectNodes(quint32 &count) const;
    void SaveScanInfoHeader(QByteArray &header, const ScanInfoSourceFields &source, quint32 objectNodes,
                            quint8 scanMode) const;
    // A saved scan's header: block size, container start, scan mode and the
    // source, which must be present again (a damaged header or a missing
    // source tells the resume page and gives false).
    bool RestoreFromScanInfo(const char *header, qsizetype size);
    // A connected disk holds the saved container when its superblock
    // ("NXSB") lies at the saved start.
    bool RestoredVolumeOn(quint8 drive, quint32 sectorUnits) override;
    // Then one object node; false (nothing taken) when it is damaged.
    bool RestoreObjectNode(const QByteArray &node);
    // Once the source is readable again: the container's block count.
    void RestoreContainerSize();
    // The files filed while the leaves were still being parsed are hashed
    // once every leaf is (the end of ListRecords).
    void HashPendingFiles();

    // --- Records ----------------------------------------------------------------------
    // Turns the records of one file-system tree leaf (`block`, its table of
    // contents) into records and extents. A record whose key or value does
    // not lie wholly inside the block is skipped; the same leaf may come any
    // number of times and in any order with others.
    void ParseLeafRecords(const quint8 *block, quint32 blockBytes, const std::vector<ApfsTocEntry> &toc);
    // Files whose data lie under their private id get a copy of its extents.
    void ShareClonedExtents();
    // Links every unsettled record to its parent folder's record.
    void LinkParents();
    // Links, sorts the extent sets and makes the entries of the files.
    void ListRecords();
    // A folder entry for `record`; false for null or a folder the model refused.
    bool CreateFolderEntry(ApfsRecord *record);
    // The scan root (id 2) and its tree item, while no folder was counted.
    void EnsureRootFolder();
    bool PassesCategoryFilter(const QString &name, quint64 parentLink);
    void AddAncestorFolders(const FoundEntry &entry);
    bool ChainReachesRoot(quint64 index);
    void CollectAncestorChain(quint64 index);
    void MarkSelectedAncestors();
    void MarkAncestorChain(quint64 index);

    // --- Signature matching -----------------------------------------------------------
    bool MatchFileHeader(const quint8 *sector);
    // Sizes the file into `entry` when one is given; without, only tests.
    bool IdentifyRawFile(const quint8 *sector, char16_t *extension, FoundEntry *entry, quint64 absoluteSector,
                         quint8 *found);

    // Where the tree items of the entries this reader adds go.
    void SetTreeFeed(FoundTreeFeed *feed) { m_feed = feed ? feed : &m_ownFeed; }
    FoundTreeFeed &TreeFeed() { return *m_feed; }

    // --- Source and container geometry ----------------------------------------------------
    // Also inherited: DriveNumber, SectorUnits.
    quint32 BlockSize = kApfsNodeBytes;
    qint64 &VolumeStartSector = SourceStart; // the container's first sector
    qint64 &VolumeSectorCount = SourceSectors;
    quint8 &ImageSource = SourceImageRead;
    QString &SourceName = SourcePath;
    quint8 RawDataRootMade = 0;
    qint32 FileRecordCount = 0;
    quint64 VolumeObjectMapAddress = 0;
    quint64 RootTreeId = 0;
    quint64 NewestCheckpointXid = 0;
    quint64 NewestCheckpointOmap = 0;
    quint32 SpacemanRetryCount = 0;
    quint32 LeafSequence = 0;
    quint64 FreeBitsSeen = 0;
    quint64 NextRecordIndex = kApfsFirstRecordIndex;
    quint64 BlockCount = 0;
    quint64 ContainerObjectMapOid = 0;
    quint64 NextObjectId = 0; // the container superblock's next object id
    quint64 CheckpointDescBase = 0;
    quint32 CheckpointDescBlocks = 0;
    qint32 FinalizeProgress = 0;
    qint32 RawFileCount = 0;
    quint64 RawDataFolderIndex = 0;
    quint8 FusionContainer = 0;
    QByteArray Password;
    quint8 ChainReaches = 0;

    // --- Lists ----------------------------------------------------------------------------
    ApfsLeafRef *LeafList = nullptr;
    ApfsLeafRef *LeafListTail = nullptr;
    ApfsFoundNode *FoundNodeList = nullptr;
    ApfsFoundNode *FoundNodeListTail = nullptr;
    ApfsOmapEntry *OmapEntryList = nullptr;
    ApfsOmapEntry *OmapEntryListTail = nullptr;
    ApfsRecord *RecordList = nullptr;
    ApfsNameStore RecordNames; // the names of RecordList's records, the folders' apart
    ApfsNameStore FolderNames;
    // RecordList's records: the folders apart, so that the blocks of files
    // given back during the walk empty and go.
    ApfsBlockStore<ApfsRecord> RecordStore;
    ApfsBlockStore<ApfsRecord> FolderRecordStore;
    ApfsIndexStore<ApfsExtentSet> ExtentSets;      // the scan's sets, by record index
    ApfsPlaceStore<ApfsSavedExtentSet> SavedExtentSets; // a saved scan's sets
    ApfsPlaceStore<ApfsStoredExtent, kApfsExtentPlaceMask> ExtentStore; // the sets' extents
    ApfsRecord *RecordListTail = nullptr;
    quint64 RecordCount = 0;
    ApfsAddressNode *ChunkInfoList = nullptr;
    ApfsAddressNode *ChunkInfoListTail = nullptr;
    ApfsFreeRange *FreeRangeList = nullptr;
    ApfsFreeRange *FreeRangeListTail = nullptr;
    ApfsAncestorNode *AncestorChain = nullptr;
    ApfsAncestorNode *AncestorChainTail = nullptr;
    ApfsCheckpointNode *CheckpointList = nullptr;
    ApfsCheckpointNode *CheckpointListTail = nullptr;

    // --- Indexes ---------------------------------------------------------------------------
    QHash<quint64, quint64> PrivateIdMap;                // object id -> private (data) id
    // Record index -> its record, or null where an index names none or a
    // file given back during the walk (RetireFile), whose object id is kept
    // in its place instead ((id << 1) | 1).
    ApfsIndexStore<quint64> RecordsByIndex;
    ApfsRecord *RecordAt(quint64 index) const
    {
        const quint64 *held = index <= std::numeric_limits<quint32>::max() ? RecordsByIndex.At(quint32(index)) : nullptr;
        return !held || (*held & 1) ? nullptr : reinterpret_cast<ApfsRecord *>(quintptr(*held));
    }
    // Files given back during the walk: complete, listed, their extents kept.
    quint64 RetiredFileCount() const { return m_retiredFiles; }
    void SetRecordAt(quint64 index, ApfsRecord *record);
    static quint64 OidOf(const ApfsRecord &record) { return record.oid; }
    static quint64 IndexOf(const ApfsPlaceStore<ApfsSavedExtentSet> &sets, quint32 place)
    {
        return sets.At(place).recordIndex;
    }
    ApfsRecordTable<ApfsRecord, &QAPFS::OidOf> RecordsByOid; // object id -> records, in the order made
    QHash<quint64, quint64> SelectedParentSet;          // parent links of files the filter kept
    QHash<quint64, quint64> XattrStreamMap;             // stream id -> inode object id
    QHash<quint64, qint64> ChildCounts;                 // parent's object id -> children met under it
    // The parents the listed files name, for the lost folders; a parent
    // named again right after itself is kept once (the lost-folder pass
    // passes over such repeats), so a folder's files cost one value.
    QList<quint64> ParentIdList;
    void NoteParent(quint64 parent)
    {
        if (ParentIdList.isEmpty() || ParentIdList.last() != parent)
            ParentIdList.append(parent);
    }
    // Record index -> the place of a saved scan's extent set.
    ApfsPlaceTable<ApfsPlaceStore<ApfsSavedExtentSet>, &QAPFS::IndexOf> ApfsExtentIndex{SavedExtentSets};
    // The extent set of record index `index`, or null.
    ApfsExtentSet *ExtentSetOf(quint64 index);
    const ApfsExtentSet *ExtentSetOf(quint64 index) const;
    // Every extent set with its record index, by index.
    std::vector<std::pair<quint32, const ApfsExtentSet *>> ExtentSetsByIndex() const;
    bool HasExtentSets() const { return ExtentSets.End() != 0 || !ApfsExtentIndex.IsEmpty(); }
    // The places of the set's extents in the order put in (file order once
    // sorted).
    std::vector<quint32> ExtentPlaces(const ApfsExtentSet &set) const;
    // The set's extents in that order, their next links cleared.
    std::vector<ApfsExtent> StoredExtents(const ApfsExtentSet &set) const;
    // Files whose stream size passes the container's end: listed with the
    // size their extents reach, marked (CutSizesBeyondContainer).
    QSet<const ApfsRecord *> SizesBeyondContainer;
    QMultiHash<quint64, ApfsOmapEntry *> ApfsObjectMap; // object id -> entries of OmapEntryList
    QMultiHash<quint64, ApfsRecord *> ApfsFolderIndex;  // parent link -> folders
    QHash<quint64, ApfsRecord *> ApfsFolderByIndex;     // index -> folders (limited scans)
    QHash<quint64, FoundTreeNode *> FolderItemIndex;    // folder index -> its tree item

    QCryptographicHash *FileHash = nullptr; // owned
    QMutex Mutex;                           // header matching
    ReaderRoles Roles;
    bool GroupNoExtensionFiles(FoundEntry *entry) { return Roles.GroupNoExtensionFiles(entry); }

    // --- The roles' view of the folders ------------------------------------------------------
    FoundTreeFeed &RoleTreeFeed() override { return TreeFeed(); }
    void *FirstFolderRecord() override;
    void *NextFolderRecord(void *record) override;
    RoleFolder DescribeFolder(void *record) override;
    void MarkFolderEntered(void *record) override;
    void FolderChildren(quint64 parentId, std::vector<void *> &out) override;
    quint64 ParentIndexSize() override { return quint64(ApfsFolderIndex.size()); }
    bool ListsFolder(quint64, quint8) override { return false; }
    void *FindFolderRecord(quint64, quint8) override { return nullptr; }
    const std::vector<RoleParentRef> &ReferencedParents() override;
    quint32 TakeNextId() override { return quint32(NextRecordIndex++); }
    void *AddFolderRecord(quint32 id, quint32 parentId, const QString &name) override;
    void MakeFileEntry(FoundEntry &entry, const QString &name) override;
    void FreeFolderRecords() override;

signals:
    void SetMaxProgress(unsigned long);
    void SetProgress(unsigned long);
    void APFSRunningPreview(void *, QString);
    void APFSExpandedTree();
    void FailedToScan();
    void OnSetStatusMsg(bool);
    void ShowSwitchToDeepScanMode(bool);
    void ShowSwitchToDeepScanModeClose();

private:
    ApfsRecord *NewRecord(quint64 parentLink, quint64 oid, quint16 kind, const QString &name);
    void LinkParent(ApfsRecord *record);
    ApfsRecord *ChooseParentFolder(quint64 parentOid);
    void RegisterFolder(ApfsRecord *record);
    // A file record that becomes a found entry: one with data, or an empty
    // file whose inode was read.
    bool ListableFile(const ApfsRecord *record) const;
    void MakeFileEntryFor(ApfsRecord *record, bool fromListing);
    void CompleteEntry(ApfsRecord *record);
    void CompleteFolderTimes(ApfsRecord *record);
    FoundEntry *EntryOf(const ApfsRecord *record) const { return EntryOfIndex(record->index); }
    FoundEntry *EntryOfIndex(quint32 index) const;
    // While the quick scan walks the leaves, a file of one link is done with
    // once the walk has passed both its object id and its parent's: its
    // record then goes (RetireFile). Keys that go back end this for the rest
    // of the walk.
    struct RetiringFile
    {
        quint64 after = 0; // its object id or its parent's, the larger
        ApfsRecord *record = nullptr;
        quint32 index = 0;
    };
    void NoteRetiringFile(ApfsRecord *record);
    void PassKey(quint64 oid);
    // Named, linked, listed with its size and parent, its extents in its
    // set, the only record of its object id, nothing that a later step of
    // the listing changes or looks it up for.
    bool RetirableFile(const ApfsRecord &record) const;
    // Sorts its extent set as the listing would, keeps its object id in
    // RecordsByIndex and gives its record and name back.
    void RetireFile(ApfsRecord *record);
    void UnlinkRecord(ApfsRecord *record);
    // A record's name (at most kApfsMaxNameBytes units) from the store of
    // its kind.
    void NameRecord(ApfsRecord &record, const QString &name);
    ApfsExtentSet *ExtentSetFor(const ApfsRecord *record);
    void AddExtent(ApfsRecord *record, const ApfsStoredExtent &extent);
    qint64 InodeSize(const ApfsInode &inode) const;
    // The inode's data stream claims more bytes than the container holds.
    bool StreamBeyondContainer(const ApfsInode &inode) const;
    // Gives each file of SizesBeyondContainer the size its extents with data
    // reach, once every leaf is parsed.
    void CutSizesBeyondContainer();
    void ParseInode(const ApfsKeyHeader &key, const quint8 *value, quint32 valueLength);
    void ParseXattr(const ApfsKeyHeader &key, const quint8 *value, quint32 valueLength);
    void ParseFileExtent(const quint8 *key, quint32 keyLength, const quint8 *value, quint32 valueLength);
    void ParseDirRecord(const quint8 *key, quint32 keyLength, const quint8 *value, quint32 valueLength);
    void SortExtentSet(ApfsExtentSet *set);
    // The places of the set's extents in file order (a stable sort by
    // offset); with `dropRepeats` without an extent met again at the same
    // offset, nor an empty copy of one.
    std::vector<quint32> ExtentOrder(const ApfsExtentSet &set, bool dropRepeats) const;
    void FreeRecords();
    void FreeExtentSets();
    ContentFeedResult FeedSignatureContent(const FoundEntry &entry, const std::function<bool(const quint8 *, quint32)> &sink);
    // Files with data among the records, counted up to `limit`.
    int CountFilesWithData(int limit);
    void ReadObjectMapEntries(const quint8 *node, bool root);
    bool ReadDescriptorArea(quint64 base, quint32 blocks, std::vector<quint8> &area, quint32 &first);
    // The signature test of a unit inside a free range; `skipUnits` the
    // units the found file covers.
    bool TestFreeUnit(quint64 position, const quint8 *unit, quint64 *skipUnits);
    // Whether the unlocked volume's key decrypts what the deep scan finds in
    // free space (an encrypted volume, unlocked, its key loaded).
    bool DecryptsFoundData() const;
    // `bytes` from the absolute `sector` on, read as they lie and decrypted
    // with the volume's key (tweaks from the container's start); false when
    // the read fails, the sector lies before the container or there is no
    // key. Any thread may call.
    bool ReadDecryptedSectors(qint64 sector, void *buffer, quint32 bytes);
    // IdentifyRawFile (full, with an entry) of `plain`, the decrypted bytes
    // of the sector at `absoluteSector`, its finders reading decrypted
    // sectors too. On the scan's thread.
    bool IdentifyDecryptedRawFile(const quint8 *plain, char16_t *extension, FoundEntry *entry, quint64 absoluteSector,
                                  quint8 *found);

    QSet<quint64> m_omapNodesSeen;   // object-map nodes read in this walk
    QSet<quint64> m_treeNodesSeen;   // file-system tree nodes read in this walk
    QSet<quint64> m_leafIdsQueued;   // leaves queued in this walk

    FoundTreeFeed m_ownFeed;
    FoundTreeFeed *m_feed = &m_ownFeed;
    ReaderDispatch m_dispatch;
    ReaderDispatch m_decryptedDispatch; // reads decrypted sectors
    std::vector<quint8> m_decryptedUnit; // the deep scan's unit, decrypted
    std::vector<RoleParentRef> m_referencedParents;
    std::vector<FoundEntry *> m_pendingHashes; // filed before every leaf was parsed
    bool m_hashNow = false;
    bool m_retireFiles = false;  // the quick scan's walk of leaves of one version each
    quint64 m_lastKeyOid = 0;    // the object id of the last key met in that walk
    std::deque<RetiringFile> m_retiring;
    quint64 m_retiredFiles = 0;
};

// The deep scan's windows: 16,384 units examined, 16,448 read.
constexpr quint32 kApfsWindowUnits = 16384;
constexpr quint32 kApfsWindowReadUnits = 16448;
constexpr quint32 kApfsSubtypeFsTree = 14;
constexpr quint32 kApfsMaxLeafKeys = 202;
constexpr quint32 kApfsEncryptedObjectFlag = 0x10000000;
// Whether a 512-byte unit starts a file-system tree leaf: a root leaf or a
// leaf below one, plain or with the encrypted-object flag, 1 to 202 keys,
// an object id from 1 to `idLimit` (tree nodes are virtual objects: their
// ids count up to the container's next object id, not its block count).
bool IsApfsLeafCandidate(const quint8 *unit, quint64 idLimit);

// The program's APFS reader, made when there is none.
QAPFS *EnsureApfsReader();
// Deletes it (the tear-down).
void DeleteApfsReader();
