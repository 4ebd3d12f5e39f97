// The NTFS reader: the program-wide object that holds the geometry of one
// NTFS volume, the position and run list of its $MFT and every list and hash
// that the scans build, with the reading paths of the volume.
//
// Every file-system reader follows the same shape (fs/common/FileSystemReader.h):
// one reader object (this one, reached through GlobalApp::NtfsReader), a scan
// thread that runs it (QNTFSThread), role operations with one name in all
// readers (ResetScanData, ConnectRawFileSysSignals, RestoreFromScanInfo,
// IdentifyRawFile, ...) and one set of loop rules:
//  - pause: while GlobalApp::ScanPaused is set the loop waits on the scan
//    thread's wait condition (the thread's mutex is released meanwhile);
//  - stop: GlobalApp::ScanStopRequested ends the loop;
//  - low memory at the loop's check points, bad sectors at each progress
//    step (CheckLowMemory, CheckBadSectors); the answers of both questions
//    are 1 stop the scan, 2 continue and do not ask again in this scan;
//  - a failed read never stops a loop: it is counted in
//    GlobalApp::ReadErrorCount and the buffer is judged as it is;
//  - each phase sets GlobalApp::PhaseText and ScanPhase and emits
//    ResetProgress, then SetMaxProgressValue once and SetProgressValue at
//    each step.
#pragma once

#include "fs/common/ContentFeed.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/HeldContentFinds.h"
#include "fs/common/ReaderDispatch.h"
#include "fs/ntfs/NtfsRecords.h"
#include "model/ExtensionFolders.h"
#include "model/FoundTreeFeed.h"
#include "platform/RawDevice.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMultiHash>
#include <QMutex>
#include <QSet>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QWaitCondition;
struct NtfsIndexWalkState;
struct FoundEntry;
struct NtfsScanInfoHeader;

class NTFileSys : public FileSystemReader
{
    Q_OBJECT
public:
    NTFileSys();
    ~NTFileSys() override;

    // --- Per-scan life cycle ---------------------------------------------------
    // Start values of a scan. What the reader owned must have been released
    // by ResetScanData first.
    void InitScanState();
    // Releases everything of the previous scan: handle, signature engine, run
    // list, record locations, FAT, journal and deleted-file lists, the
    // signature engine's program-wide lists and the hash results.
    void ResetScanData();
    // The list and hash part of the reset (also used to discard a deep
    // result stopped for low memory).
    void ResetRecordLists();
    // Takes the source from GlobalApp::SelectedDrive and creates a new
    // signature engine wired to this reader's progress signals.
    void ConnectRawFileSysSignals(bool imageRead);
    // Takes the reader state and the source from a scan-information header
    // (kScanInfoHeaderBytes bytes) and finds the saved source again. False,
    // with a hint on the resume page, when the header is damaged (nothing
    // is taken then) or the source is not present.
    bool RestoreFromScanInfo(const char *header, qsizetype size);
    // The restored volume on that disk: an NTFS boot sector that puts the
    // $MFT where the scan found it, or (the boot sector damaged) a FILE
    // record there.
    bool RestoredVolumeOn(quint8 drive, quint32 sectorUnits) override;

    // The scans; the quick and deep scans of the later passes replace these.
    virtual void QuickScan();
    virtual void DeepScan();

    // --- Quick scan ------------------------------------------------------------------
    void ScanMftRecords();
    // Loads the $MFT run list from record 0 (with the records its attribute
    // list names), else from the mirror, and sets the records-per-read mode;
    // runs whose first cluster is not the $MFT's first sector are dropped.
    // 1 when a run list is loaded (MftRunCovered: the sectors it covers), else 0.
    int LoadMftRunList();
    // Walks the records of the $MFT runs in 8 MiB chunks: every record that
    // begins with "FILE" and a '*' or '0' goes to `handle` (a copy of
    // RecordBound() bytes, its sector read relative to the partition and
    // its byte offset inside that read). Progress text and the low-memory
    // check every units x 512 records. False when a stop ended it.
    bool WalkMftRuns(const QString &progressText, quint64 total,
                     const std::function<void(quint8 *record, quint64 sector, quint32 offset)> &handle);
    // The record names a file but carries no data attribute at all.
    bool EndsWithoutData(quint8 *record);
    quint64 MftRunCovered = 0;
    // The whole-volume or location part of the quick scan.
    void QuickScanLocation();
    // The deleted files of the folders below the location scan's folder:
    // their names are in no index any more, only in their MFT records.
    void AddDeletedLocationFiles();
    // True when the folder record lies below the location's folder (or is it).
    bool BelowLocationFolder(quint32 record) const;
    // Clears the quick-scan flag, lets the page show its notice, resets the
    // reader and runs the deep scan.
    void SwitchToDeepScan();
    // Records that its attribute list names as holding $FILE_NAME (other
    // than the record itself), in list order.
    std::vector<quint32> FileNameRecords(quint8 *record, quint32 self);
    // The record that holds a base record's name: itself, or the extension
    // record its attribute list names (read into `extension`).
    quint8 *FileNameRecord(quint8 *record, quint32 number, std::vector<quint8> &extension);
    void FinishScan(bool deep);

    // --- One record as the scans list it -------------------------------------------------
    // Parent, times and the record that holds the name (itself, or the
    // extension record its attribute list names). False: not a FILE record.
    bool ReadRecordFacts(quint8 *record, MftRecordFacts &facts, std::vector<quint8> &extension);
    // A parent among the volume's own records (the metafiles below $Extend):
    // not a user's file or folder.
    static bool HasMetafileParent(const MftRecordFacts &facts);
    // A folder node with the record's key, parent, times and system bit,
    // appended to the folder-node list with `id` as its record; no name yet.
    NtfsFolderNode *AppendRecordFolderNode(const MftRecordFacts &facts, quint32 id);
    // A folder record's node (AppendRecordFolderNode) with its name and
    // flags. Null when the record has no name to show (the node stays in the
    // list without one and is not linked).
    NtfsFolderNode *NewRecordFolderNode(quint8 *record, const MftRecordFacts &facts, quint32 id);
    // The fields a file record's facts give its entry: parent, id, kind,
    // times and the system bit.
    static void FillRecordEntry(FoundEntry &entry, const MftRecordFacts &facts, quint32 id);
    // A file record's entry: flags, attribute, size, times and system bit;
    // its name in *name (owned, the decimal id when too long or empty).
    // Nothing to list when the parse refuses it or it has no name, nor
    // when its size lies beyond the volume.
    enum class RecordEntry { Listed, None, BeyondVolume };
    RecordEntry ReadRecordFileEntry(quint8 *record, const MftRecordFacts &facts, quint32 id, FoundEntry &entry,
                                    char16_t **name, quint8 *attributeKind);
    // A deleted file whose data reads empty, for the journal pass.
    void AddEmptyDeletedFile(quint32 id, quint32 record, quint64 sector, quint8 attributeKind);

    // --- $LogFile journal pass ------------------------------------------------------
    // Gives the empty deleted files their former runs and sizes back from the
    // journal (unless the product setting "NTJournalOff" is true) and writes
    // the sizes into their found entries, marked as journal sizes.
    void RecoverSizesFromLogFile();
    // Reads MFT record 2 and builds the $LogFile run list (sets the
    // looked-up flag); true when the list is not empty.
    bool LoadLogFileRuns();
    // The location the deep scan kept for a record number (of all the
    // locations, the one with the lowest id); false when there is none.
    bool FindRecordLocation(quint32 recordNumber, quint64 *sector, quint16 *slotOffset) const;

    // --- Deep scan ---------------------------------------------------------------------
    // Sectors per cluster voted by the live file records of the first
    // quarter of the volume; 0 when none fitted.
    quint16 SearchCriticalInfo(quint32 margin);
    void ScanMftMetadata();
    void ProcessMftRecordTable();
    // One MFT record met by the deep scan: its location, and a folder node
    // or a found file. `clusterSearch`: met in free space by the cluster
    // search (folders get the no-parent mark).
    void HandleMftRecord(quint8 *record, quint64 sector, quint32 offset, bool clusterSearch);
    // Records whose name lies in an extension record the search had not met
    // yet: handled again once every record has its location.
    struct DeferredRecord
    {
        quint64 sector;
        quint32 offset;
        bool clusterSearch;
    };
    std::vector<DeferredRecord> DeferredRecords;
    bool HandlingDeferred = false;
    void HandleDeferredRecords();
    // Phase 3: the clusters $Bitmap marks free, or (without the $MFT) every
    // cluster of the volume.
    void SearchFreeClusters();
    void SearchAllClusters();
    // The $DATA runs of $Bitmap (record 6, with its attribute list); false
    // when there are none or one of its run lists cannot be decoded.
    bool LoadBitmapRuns(std::vector<RunRecord> &runs);
    void WalkFreeClusters(const std::vector<RunRecord> &bitmap);
    // One cluster of the search, its bytes at `data` (`available` of them
    // readable from there): MFT records, a FAT folder start, or files found
    // by their content. The clusters a found file covers (more than one),
    // else 0.
    quint64 ExamineCluster(quint64 cluster, const quint8 *data, quint64 available, const platform::RawDevice *handle);
    // A sector of `cluster` (at the absolute `absoluteSector`) offered to the
    // identification; a sized file is held for "Raw Data" (the filing below).
    // *found and *size (set only for a file) as IdentifyRawFile gives them.
    void AddRawFile(quint64 cluster, quint64 absoluteSector, const quint8 *sector, const platform::RawDevice *handle,
                    quint8 *found, qint64 *size);
    // The held files found by their content filed under "Raw Data", once the
    // search has read the records it meets: a find that starts where a file
    // found by its record starts is that file again and is left out.
    void FileHeldContentFinds();
    // The records whose names lie elsewhere, the held finds filed, the FAT
    // cluster estimate, the run buffer released, the movies joined on
    // removable media.
    void EndClusterSearch();
    // Ids of the deep scan are not record numbers (DeepIds): a parent record
    // that no folder node stands for gets an id of its own for its "Folder N"
    // placeholder (the caption keeps the record number).
    quint32 MissingParentId(quint32 record);
    QString MissingParentCaption(quint32 id) const;
    bool DeepIds = false;
    QHash<quint32, quint32> MissingParentIds;     // record -> id
    QHash<quint32, quint32> MissingParentRecords; // id -> record
    // Adds one file to the model (category filter, size check, counters,
    // link to its parent folder, File Type view). False when the filter or
    // an allocation refused it.
    bool AddFoundFile(FoundEntry &entry, const char16_t *name);
    // A deleted photo's first data sector through the signature engine; the
    // extent block it fills goes to the model entry.
    void IdentifyFirstSector(FoundEntry &readerEntry, FoundEntry &modelEntry);
    bool AddFolderNodeEntry(NtfsFolderNode *node);
    NtfsFolderNode *FindFolderNode(quint32 record, quint8 fsKind) const;
    void LinkFolderNode(NtfsFolderNode *node);
    void CreateDirectoryTree();
    // Folders that the tree did not reach, under "Lost Folders".
    void CreateLostFolderChildren();
    // "Folder N" placeholders for the missing parents of files.
    void CreateLostFolders();
    bool IsQueuedInTree(quint32 record, quint8 fsKind) const;
    // Files one signature-found file under "Raw Data/<type>".
    void BuildRawDataFolder(const RawFileItem *item);
    void FreeFolderNodes();
    // The user chose some file categories only (not everything).
    static bool CategoryFilterOn();
    // The name's extension (after its last '.') is one of the chosen ones.
    static bool IsExtensionSelected(const char16_t *name);

    // Held-back folders: linked folder nodes that wait, while the category
    // filter is on, until a listed file lies below them.
    void AddHeldBackParents(const FoundEntry &entry);
    void IsHeldBackChainComplete(quint32 record, quint8 fsKind);
    void CollectHeldBackChain(quint32 record, quint8 fsKind);
    void MarkHeldBackChain(quint32 record);
    NtfsFolderNode *HeldBackNode(quint32 record, quint8 fsKind) const;

    // --- Index walks (location scans) ----------------------------------------------
    // Walks the INDX buffers of one folder. `runs`/`runBytes`: 18-byte run
    // records of its index allocation; with runBytes and folderRecord 0 the
    // buffer is an extent list (count, start vcn, {next vcn, lcn} pairs).
    // Returns, for the extent form, the record of the folder walked.
    quint32 ScanIndexAllocation(const quint8 *runs, quint32 runBytes, quint32 folderRecord);
    bool ScanIndexRoot(quint8 *record, quint32 firstEntry);
    bool ScanIndexRootEntries(quint8 *record, quint32 firstEntry);
    int ScanFolderRecord(quint32 record);
    quint32 ScanSubfoldersForIndex(const QString &path);
    // The chosen folder of a location scan; its entry count (0: nothing scanned).
    quint32 ScanLocationFolder(int mode, const QString &path);
    // The record of the folder at `relative` ("a/b", "/" separated) below
    // the root, found by name through the folder indexes; 0 when not found.
    quint32 ResolveFolderByName(const QString &relative);
    // The walk behind the index routines: folders from an explicit stack.
    bool PrepareFolderWalk(quint32 folder, NtfsIndexWalkState &walk);
    bool NextIndexBuffer(NtfsIndexWalkState &walk);
    quint32 RunIndexWalk(NtfsIndexWalkState &&first);
    // The walk from a folder record's $INDEX_ROOT (`rootOnly`: its entries alone).
    bool WalkFromIndexRoot(quint8 *record, quint32 firstEntry, bool rootOnly);
    quint32 LocationStartRecord = 0;
    QString LocationError; // why the last location scan did not run
    void SetTreeFeed(FoundTreeFeed *feed) { m_feed = feed ? feed : &m_ownFeed; }
    FoundTreeFeed &TreeFeed() { return *m_feed; }
    void FreeMftRecordTable();
    // Frees a kept MftRecordTable that belongs to another source than the
    // reader's; true when one of this source is left.
    bool KeepMftRecordTableOfSource();
    // The records of the last whole-volume quick scan and the source they
    // belong to (another source frees them).
    MftRecordList MftRecordTable;
    size_t MftRecordTableLimit = 0;
    struct
    {
        quint8 drive = 0;
        quint64 partitionStart = 0;
        quint64 volumeSectors = 0;
        QString path;
    } MftRecordTableSource;
    NtfsFolderNode *FolderHead = nullptr;
    NtfsFolderNode *FolderTail = nullptr;
    QMultiHash<quint32, NtfsFolderNode *> AllFolders;
    QMultiHash<quint32, NtfsFolderNode *> LinkedByParent;
    QMultiHash<quint32, NtfsFolderNode *> LinkedByRecord;
    QMultiHash<quint32, NtfsFolderNode *> HeldBack;
    std::vector<NtfsFolderQueueNode> HeldBackChain;
    // The tree builder's visited folders (record -> fs kind), kept for the
    // lost-folder passes; the parents of late-linked files, in order.
    QMultiHash<quint32, quint8> TreeVisited;
    std::vector<NtfsFolderQueueNode> MissingParents;
    QHash<quint32, quint32> SelectedParents;
    // Raw Data type folders by name, and the suffix still open per type.
    QHash<QString, NtfsFolderNode *> RawTypeFolders;
    QHash<QString, int> RawTypeOpenSuffix;
    QHash<quint32, NtfsFolderNode *> RawFolderNodes;

    // --- Volume facts ----------------------------------------------------------
    // 1 when sectors per cluster ends up valid from the boot sector, its
    // copy in the last sector or the sector before; else 0.
    int ReadBootSector();
    static bool IsSystemFileName(quint32 record, quint32 parentRecord, const char16_t *name);
    // --- Folders of a former FAT volume (the deep scan's phase 4) --------------------------
    // Turns the FAT folder clusters the cluster search met into folder nodes
    // of kind 1 (under "FAT Folders" when their parent is unknown) and their
    // files into deleted FAT entries (the shared FatRemnantWalk).
    void SearchFatRemnants();
    // This volume's values for the walk: cluster estimate, geometry, ids.
    FatRemnantValues FatRemnantWalkValues();
    // Sets FatClusterEstimate and FatClusterCount from the FAT folder list.
    void EstimateFatClusterSize();

    // --- Reading (the base's read paths) ------------------------------------------------
    // 1 success, 0 failure; a failure is counted in GlobalApp::ReadErrorCount
    // and leaves the buffer zeroed.
    int ReadClusterSectors(quint32 cluster, quint16 sectorOffset, void *buffer, quint16 count,
                           const platform::RawDevice *handle = nullptr);
    // `bytes` at a sector relative to the partition.
    int ReadVolumeSectors(quint64 sector, void *buffer, quint32 bytes);
    // The image read path: `sector` absolute, `count` in sectors of the
    // reader's sector size.
    int ReadImageSectors(quint64 sector, void *buffer, quint32 count);

    // --- MFT records and attributes ------------------------------------------------
    // Every operation takes a record buffer that the caller read and owns (at
    // least RecordBound() bytes from the record start) and applies the
    // update-sequence fixup to it first (idempotent, so one buffer may serve
    // several calls). Nothing beyond RecordBound() bytes is ever read.
    // Walk bound: the record size, or the sector size when that is larger.
    quint32 RecordBound() const;
    // Puts the sector ends back from the update-sequence array. `loose`
    // accepts a damaged signature when byte 4 is '0'. False: not a record,
    // or a sector end that holds neither the sequence number nor its saved
    // value (a torn record; left as it was).
    bool ApplyRecordFixup(quint8 *record, bool loose = false) const;
    int ParseFileRecord(quint8 *record, FileRecordInfo *info);
    int ParseFileRecordLoose(quint8 *record, FileRecordInfo *info);
    void GetStandardInfo(quint8 *record, quint32 *createdHigh, quint32 *createdLow, quint32 *modifiedHigh,
                         quint32 *modifiedLow, quint8 *systemFlag);
    // Owned (delete[]) zero-terminated copies, or null.
    char16_t *GetLongFileName(quint8 *record);
    char16_t *GetShortFileName(quint8 *record);
    void GetParentRecordNumber(quint8 *record, quint32 *parent);
    static int GetNameLength(const char16_t *name);
    // Record numbers from the $ATTRIBUTE_LIST, in list order; null when none.
    // Free with FreeExtensionRecords.
    ExtensionRecordNode *GetExtensionRecords(quint8 *record);

    // --- Run lists -------------------------------------------------------------------
    // What a decoder call leaves for a caller that passes a report (the
    // record is then taken as already fixed up).
    struct RunDecodeReport
    {
        quint32 bufferSize = 0;
        quint64 coveredSectors = 0;
    };
    // The decoders read mapping pairs at *offset (advanced) and write records
    // from index *count (increased). Return the covered sectors (run length x
    // sectors per cluster summed). Malformed lists give 0 and reset *count
    // unless `append` is set. The plain and compressed forms write into
    // GlobalApp::RunListBuffer (grown in 1 MiB steps); the Into forms into
    // `buffer` of `bufferBytes` (8 MiB when 0), stopping when it is full.
    quint64 DecodeRunList(quint8 *record, quint16 *offset, quint32 *count, bool append,
                          RunDecodeReport *report = nullptr);
    quint64 DecodeCompressedRunList(quint8 *record, quint16 *offset, quint32 *count, bool append,
                                    RunDecodeReport *report = nullptr);
    quint64 DecodeRunListInto(quint8 *record, quint16 *offset, quint32 *count, bool append, quint8 *buffer,
                              quint32 bufferBytes, RunDecodeReport *report = nullptr);
    quint64 DecodeCompressedRunListInto(quint8 *record, quint16 *offset, quint32 *count, bool append,
                                        quint8 *buffer, quint32 bufferBytes, RunDecodeReport *report = nullptr);
    // List form: the runs (link fields zero), empty when the pairs are
    // malformed or run past the record; adds the covered sectors to *covered.
    std::vector<RunRecord> DecodeRunListNodes(quint8 *record, quint16 offset, quint64 *covered);

    // Sector (relative to the partition) where an MFT record begins, one
    // record or more per sector read (mode 1); *second: the sector of its
    // second half when that lies in another run, else 0. 0: not located.
    quint64 GetMftRecordSector(quint32 recordNumber, quint64 *second, bool useSharedBuffer);
    // Modes 2 and 4: the sector that holds the record and its byte offset
    // inside that sector read. 0: not located.
    quint64 GetMftRecordPosition(quint32 recordNumber, quint16 *byteOffset, bool useSharedBuffer);
    quint32 GetRunListLength(quint8 *record, FileRecordInfo *info, quint32 *firstCluster);
    quint64 GetRunListByteSize(quint8 *record, quint64 *bytes, quint16 runListOffset);
    quint64 GetFileSizeWithAttrList(quint8 *record, quint64 *bytes);
    bool GetDataAttribute(quint8 *record, quint64 *size, bool allocated);
    quint32 GetFirstRunLcn(quint8 *record, quint16 runListOffset);
    quint64 ClusterToSector(quint64 cluster) const { return cluster * SectorsPerCluster; }

    // --- File data -------------------------------------------------------------------
    // The file's run records (12-byte when the entry is compressed, else
    // 18-byte), empty for resident data or when the record cannot be read.
    // `recordCopy` (kRecordCopyBytes, may be null) receives a resident value.
    QByteArray GetDataRunList(FoundEntry &entry, quint32 *byteLength, quint32 *clusterCount, quint8 *recordCopy);
    // The same through GlobalApp::RunListBuffer (freed again afterwards).
    QByteArray LoadAttrListRunList(FoundEntry &entry, quint32 *byteLength, quint32 *clusterCount,
                                   quint8 *recordCopy);
    // Reads the file (or a folder's index) into GlobalApp::ReadBuffer, which
    // the caller takes over. True when something was read.
    bool ReadFileContent(FoundEntry &entry, quint64 size, quint32 *length, quint32 *clusterCount,
                         quint8 *resident, quint8 *recordCopy);
    static bool DecompressLznt1(quint8 *output, quint32 *length, const quint8 *input, quint32 inputLength);
    // Points the reader at a source (the saver and the preview, also for
    // NTFS remnants found by other readers).
    void SetReadContext(quint8 driveNumber, quint8 imageRead, const char16_t *sourcePath, quint32 sectorUnits);

    // --- Walking a file's data (hashing, saving) ----------------------------------------
    // Hands `size` bytes of a file, in order, to `sink`: its run records
    // (`runs`, 12-byte records when `compressed`, else 18-byte), contiguous
    // clusters read together up to 1 MiB, a compressed file one 16-cluster
    // unit at a time (LZNT1 decoded), holes as zeros. A failed read is read
    // again sector by sector; sectors still unreadable are fed as zeros and
    // counted, and with `stopAtUnreadable` the walk ends there. Runs that end
    // before the size or lie outside the volume leave the walk broken.
    ContentFeedResult WalkRunContent(const QByteArray &runs, bool compressed, quint64 size, const ContentSink &sink,
                                     bool stopAtUnreadable);
    // The same for `size` bytes from a sector relative to the partition, 8 MiB a read.
    ContentFeedResult WalkContiguousContent(quint64 sector, quint64 size, const ContentSink &sink,
                                            bool stopAtUnreadable);
    // `bytes` (whole sectors) at a sector relative to the partition; where
    // the read fails, sector by sector. The sectors still unreadable (zeros
    // in the buffer).
    quint32 ReadVolumeWithRetry(quint64 sector, quint8 *buffer, quint32 bytes);
    // ReadVolumeSectors in whole sectors, for the shared sector-run feed.
    SectorRead VolumeSectorRead();

    // --- File Type view and hashing while scanning ----------------------------------------
    // Files a found file in the File Type view (folders of this reader, kind
    // 2, names tested by IsExtensionSelected) and hashes it while scanning
    // when the settings ask for it. Loaded NTFS scans are filed here too.
    void GroupNoExtensionFiles(FoundEntry *entry);
    // Hashes the file with every chosen algorithm from one walk over its
    // data (only mode 2 hashes) and stores the values in FileHashTable.
    void HashFoundFile(FoundEntry *entry, int mode);
    // Walks the file's data into `sink`: a split camera video by
    // HashSplitVideo, a file found by its content as one contiguous piece,
    // else its run list or its resident value.
    ContentFeedResult FeedFileToHash(FoundEntry &entry, const ContentSink &sink)
    {
        return FeedFileContent(entry, sink, true);
    }
    // The same walk for the saver too: with `stopAtUnreadable` false,
    // sectors that stay unreadable are fed as zeros (and counted) and the
    // walk goes on.
    ContentFeedResult FeedFileContent(FoundEntry &entry, const ContentSink &sink, bool stopAtUnreadable);
    // A camera video found by its content whose media box lies apart.
    ContentFeedResult HashSplitVideo(FoundEntry &entry, const ContentSink &sink);
    // The data of an NTFS file record left on another reader's volume (a
    // FAT volume's remnants): this reader is pointed at `host`'s source and
    // volume with `clusterSectors` sectors a cluster, and the record is read
    // at the entry's location (relative to that volume) and slot.
    ContentFeedResult FeedRemnantFile(const FileSystemReader &host, quint16 clusterSectors, FoundEntry &entry,
                                      const ContentSink &sink, bool stopAtUnreadable = true);
    // Where a file on this reader's NTFS volume begins: the absolute sector
    // of its first data (the split-video rule); false when its record
    // cannot be read.
    bool SplitVideoFirstSector(const FoundEntry &entry, qint64 *sector);
    // The absolute sector of the first data cluster that the file's MFT
    // record names (its first run); false when the record is not read, its
    // data is resident or starts at cluster 0.
    bool FirstRunSector(const FoundEntry &entry, qint64 *sector);
    // The file's first data byte on the source: the first run's cluster
    // (from the run list the saver walks: the record's, or the one kept
    // for a deleted file), a file found by its content from its place;
    // -1 for resident data, a first run that is a hole, a record that
    // cannot be read.
    qint64 FirstDataByte(const FoundEntry &entry) override;
    // The run list kept for deleted file `id` (the quick scan's), or null.
    const NtfsEmptyDeletedFile *KeptRunsOf(quint32 id) const;
    // The extension folders of the File Type view made in this scan.
    ExtensionFolderList TypeGroupList;

    // --- Signature engine roles --------------------------------------------------
    // Whether a file of a chosen category begins in `sector` (one sector at
    // the absolute `absoluteSector`), sized by its type's finder: true and
    // the size in `entry` (its extent block filled when it has one), the
    // type's extension in `extension` (33 units, may be null) and the
    // finder's detail in GlobalApp::RawFileExt; else false. `mode` null only probes
    // whether any known header begins there (`entry` may then be null).
    // *found: 1 when the search may go on after the file (the finder's out
    // flag, and user-defined types). The whole call holds IdentifyMutex, so
    // a preview from the GUI thread waits for the scan's identification.
    bool IdentifyRawFile(const quint8 *sector, char16_t *extension, const platform::RawDevice *handle,
                         const void *mode, FoundEntry *entry, quint64 absoluteSector, bool recordVideoAtoms,
                         quint8 *found);

    // --- Members -------------------------------------------------------------------
    // The source (the base's fields under this reader's names).
    qint64 &PartitionFirstSector = SourceStart; // absolute
    qint64 &LastSector = SourceEnd;             // absolute; the boot sector's copy lies here
    qint64 &VolumeSectors = SourceSectors;
    quint8 &ImageRead = SourceImageRead;
    quint8 &VolumeFormatCode = SourceFsCode;
    // Source kind and removable-source values written into the hash log.
    quint8 &HashLogSourceKind = HashLogKind;
    quint8 &HashLogRemovable = HashLogRemovableMark;
    QMultiHash<quint32, NtfsRecordLocation *> LocationById;     // owns the records
    QMultiHash<quint32, NtfsRecordLocation *> LocationByRecord; // the same records
    quint32 SystemRecordBound = 2;
    quint32 BaseRecordNumber = 0;
    quint32 MftRunCount = 0;
    quint32 MftRunListLength = 0;
    quint32 MftSectors = 0;
    quint16 DataAttributeOffset = 0;
    quint16 DataRunListOffset = 0;
    quint16 SectorsPerCluster = 0;
    quint32 MftRecordBytes = 1024; // from the boot sector; 1024, 2048 or 4096
    quint8 FatClusterEstimate = 0;
    quint8 RecordsPerRead = 1;     // 1, 2 or 4 MFT records per sector read
    quint8 LogFileLookedUp = 0;
    LogFileRun *LogFileRunHead = nullptr;
    LogFileRun *LogFileRunTail = nullptr;
    NtfsEmptyDeletedFile *EmptyDeletedHead = nullptr;
    NtfsEmptyDeletedFile *EmptyDeletedCursor = nullptr;
    QMutex IdentifyMutex;          // serialises IdentifyRawFile
    platform::RawDevice VolumeHandle;
    quint8 FatFoldersCreated = 0;
    quint8 ChainComplete = 0;
    quint8 HasAttributeList = 0;
    QByteArray MftRunList;         // MftRunCount records of 18 bytes
    quint32 LocationEntryCount = 0;
    quint32 LocationFolderRecord = 0;
    quint32 NextId = 0;
    quint32 LostFoldersCreated = 0;
    quint64 MftFirstSector = 0;    // relative to the partition
    quint64 MftMirrFirstSector = 0;
    FatFolderClusterNode *FatFolderHead = nullptr;
    FatFolderClusterNode *FatFolderTail = nullptr;
    quint32 RawFileCount = 0;
    quint32 FatClusterCount = 0;
    quint8 Stopped = 0;
    quint8 RawDataCreated = 0;
    quint32 RawDataFolderId = 0;
    QMap<quint32, quint32> HeaderCandidateMap;
    // NTFS records left on a volume that another file system (FAT) now
    // holds, found by that reader's cluster search: id -> where the record is.
    QHash<quint32, NtfsRecordLocation> RemnantRecords;

signals:
    void SwitchingToDeepScan();
    void NTFS_RunningPreview(void *, QString);

private:
    template <typename Record>
    quint64 DecodeRuns(quint8 *record, quint16 *offset, quint32 *count, bool append, quint8 **buffer,
                       quint32 *bufferBytes, bool growable, RunDecodeReport *report);
    // Finds the record of `recordNumber` (through the deep scan's locations
    // when there are any, else the $MFT run list), reads it into `buffer`
    // and checks its signature; *slot: where the record begins in it.
    bool ReadMftRecord(quint32 recordNumber, std::vector<quint8> &buffer, quint32 *slot);
    bool ReadRecordAt(quint64 sector, quint64 second, std::vector<quint8> &buffer);
    // The MFT record of a found file: at its location when the deep scan's
    // record locations exist, else by its id as record number. *slot: where
    // it begins in `buffer`. False unless a FILE record is there.
    bool ReadEntryRecord(const FoundEntry &entry, std::vector<quint8> &buffer, quint32 *slot);
    QByteArray CollectRunList(FoundEntry &entry, quint32 *byteLength, quint32 *clusterCount, quint8 *recordCopy,
                              quint8 **buffer, quint32 *bufferBytes, bool growable);
    // Reads `bytes` at a sector relative to the partition, in pieces.
    bool ReadSpan(quint64 sector, quint8 *buffer, quint64 bytes);
    bool ParseBootSector(const quint8 *sector);
    void FreeLocations();
    void FreeFatFolders();
    void FreeLogFileRuns();
    void FreeEmptyDeletedFiles();

    FoundTreeFeed m_ownFeed;
    FoundTreeFeed *m_feed = &m_ownFeed;
    // The type dispatch over the reader's engine (made again for a new engine).
    ReaderDispatch m_dispatch;
    // The files the cluster search found by their content, filed when it
    // ends (a find that starts where a file found by its record starts is
    // that file again and is left out).
    HeldContentFinds m_heldFinds;
    // Records are read at their entries' locations (FeedRemnantFile).
    bool m_recordsAtLocation = false;
    // The record the quick scan's walk is listing, with where the walk read
    // it: reading that record number again (a deleted photo's first run)
    // takes these bytes when it would read the same place.
    struct
    {
        const quint8 *bytes = nullptr;
        quint64 sector = 0;
        quint32 slot = 0;
        quint32 number = 0;
    } m_recordInHand;
};

// Where a split camera video's data begins for the source's hash-log kind:
// the reader whose read path and sector units serve it, and the absolute
// sector. Kind 4 (NTFS) is the NTFS reader's; kinds 2 (FAT volumes and
// whole disks) and 3 (exFAT) are answered by the FAT-family readers, which
// install QueryFatFamilyFirstSector when they are created (they link this
// library, not the other way round); kind 6 (ext) by the ext reader, which
// installs QueryExtFirstSector the same way. False when the kind has no
// reader or the file's start cannot be found.
struct SourceFirstSector
{
    FileSystemReader *reader = nullptr;
    qint64 sector = 0;
};
using FatFamilyFirstSectorQuery = bool (*)(const FoundEntry &entry, quint8 sourceKind, SourceFirstSector *out);
extern FatFamilyFirstSectorQuery QueryFatFamilyFirstSector;
extern FatFamilyFirstSectorQuery QueryExtFirstSector;
bool SplitVideoFirstSector(const FoundEntry &entry, quint8 sourceKind, SourceFirstSector *out);

// Creates the program's NTFS reader when there is none (GlobalApp::NtfsReader).
NTFileSys *EnsureNtfsReader();
// Deletes it and clears the pointer (the tear-down).
void DeleteNtfsReader();
