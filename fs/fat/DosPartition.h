// The FAT reader: the program-wide object (GlobalApp::FatReader) that holds
// the geometry of one FAT12/16/32 volume, the FAT copy it trusts, the read
// paths of the source and the cluster-chain builders. It is reset between
// scans, never recreated; after a scan its state stays, so that previews,
// the saving engine and the scan-information writer read files through it.
//
// The loop rules are those of every reader (fs/common/FileSystemReader.h): pause on
// GlobalApp::ScanPaused, leave on GlobalApp::ScanStopRequested, the
// bad-sector question when GlobalApp::ReadErrorCount passes the limit.
//
// Everything read from the volume is outside input: geometry values are
// judged before use, every FAT offset is checked against the FAT held in
// memory, and every chain walk stops at a repeat. Nothing is ever written.
#pragma once

#include "disk/SectorAccess.h"
#include "fs/common/ContentFeed.h"
#include "fs/common/FixedFolderIds.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/HeldContentFinds.h"
#include "model/ExtensionFolders.h"
#include "model/FoundPlace.h"
#include "model/FoundTreeFeed.h"
#include "platform/RawDevice.h"

#include <QHash>
#include <QMultiHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class QWaitCondition;
class RawFileSys;
class RawTypeDispatch;
struct FoundEntry;
struct FoundEntryExtent;
struct VolumeRecord;

// FatSourceKind of a folder record.
enum FatSourceKind : quint8 {
    FatSourceEntry = 1,        // a FAT directory entry
    FatSourceNtfsRemnant = 2,  // an NTFS FILE record left on the volume
};

// FAT kind of CDosPartition::FatKind.
enum FatKindCode : quint8 { FatKind12 = 0, FatKind16 = 1, FatKind32 = 2 };

// FatGeometrySource values.
enum : quint8 {
    FatFromFirstCopy = 0,
    FatFromSecondCopy = 1,
    FatNotTrusted = 2, // files are read as contiguous runs
};

// A folder found on the volume. Allocated zeroed, owned by the list that
// holds it; the name is owned too.
struct FatFolderRecord
{
    FatFolderRecord *next;
    quint32 id;
    quint32 firstCluster;
    quint32 parentId; // pending: the parent's first cluster (or NTFS reference)
    quint32 createDate;
    quint32 createTime;
    quint32 modifyDate;
    quint32 modifyTime;
    quint8 flags;     // bit 0 deleted, bit 2 raw-data type folder
    quint8 HasSelectedContent;
    quint32 nameBytes;
    char16_t *name;
    quint8 Indexed;
    quint8 AddedToModel;
    quint8 ntfsSystem;
    quint8 sourceKind; // FatSourceKind
    // Pending records only: 1 when parentId holds the parent's first cluster
    // (a directory start, from its ".." entry), 0 when it holds a folder id
    // (a deleted sub-folder met by a walker).
    quint8 parentIsCluster;
};

struct ParentRef
{
    quint32 folderId;
    quint8 sourceKind; // FatSourceKind
    ParentRef *next;
};

// A sector that starts a directory: "." then ".." (critical-information search).
struct DirectoryStartRecord
{
    quint32 sector;       // relative to the volume start
    quint32 firstCluster; // from the "." entry
    quint8 clusterSectors; // own estimate, 0 when none
};

// A file found by its content signature, on its way to the "Raw Data" folder.
struct FatRawFileRecord
{
    qint64 startSector = 0;      // relative to the volume start (AddRawFoundFile: absolute)
    qint64 size = 0;
    quint64 contentTime = 0;     // Windows file time, 0 none
    quint32 videoKey = 0;
    quint8 cameraModelCode = 0;
    quint8 cameraMovieFlag = 0;
    quint32 pictures[4] = {};    // offset/length of two embedded pictures
    QString extension;           // e.g. "JPEG"
    QString name;                // detail-text name, empty when none
};

// Files of one extension folder under "Raw Data" (the first one included).
constexpr quint32 kRawTypeFolderFiles = 2500;

class CDosPartition : public FileSystemReader
{
    Q_OBJECT
public:
    CDosPartition();
    ~CDosPartition() override;

    // --- Life cycle -------------------------------------------------------------
    void InitScanState();
    void ResetScanData();
    void FreeFolderData();
    void FreePendingFolders();

    // --- Source ------------------------------------------------------------------
    // Takes the source from GlobalApp::SelectedDrive. False when the source
    // cannot be read at all (a disk image that does not open): no signature
    // engine exists then and the scan must end.
    bool ConnectRawFileSysSignals(bool alternateRead);

    // --- Reads (whole sectors of SectorUnits x 512 bytes) ----------------------------
    // The base's ReadVolumeSectors and ReadImageSectors read the rest.
    bool ReadClusterSectors(quint64 cluster, quint16 sectorOffset, void *buffer, quint16 count,
                            SectorHandle handle = nullptr);
    // Sector of a cluster relative to the volume start.
    qint64 ClusterToSector(quint64 cluster) const;

    // --- Cluster chains (new[]-allocated, caller delete[]s; null when empty) ------
    quint32 *GetClusterChain(ClusterNumber firstCluster, quint32 *lengthBytes, qint64 fileSize, bool contiguous);
    quint32 *FollowFatChain(ClusterNumber firstCluster, quint32 *lengthBytes, bool limitBySize, qint64 bytesWanted);
    // The clusters of a deleted file (its chain is gone): as many as its size
    // needs from its first cluster on, passing over those the trusted FAT
    // gives to other files (counted in *passedOver). Without a trusted FAT
    // the contiguous run.
    quint32 *DeletedFileChain(ClusterNumber firstCluster, quint32 *lengthBytes, qint64 fileSize,
                              quint64 *passedOver = nullptr);
    // Where the data of one of this reader's entries lies, in the unit its
    // finder recorded: the first cluster of a file or folder found by its
    // directory entry; the start sector of a file found by its content,
    // inside the volume, or on the source after the signature scan of a
    // whole disk or a lost drive; nothing for a record of another file
    // system found inside the volume, or a folder of found files.
    FoundPlace PlaceOf(const FoundEntry &entry) const;

    // --- Geometry and FAT ------------------------------------------------------------
    bool LoadBootSectorGeometry();
    int CheckFatCopyStarts();
    void ChooseAndLoadFat();
    bool CompareFatCopies(quint32 *firstDifference, quint8 *first);
    quint32 VerifyFatCopy(quint32 startIndex, int copy);
    bool LoadFatCopy();
    bool SearchCriticalInformation();
    // Whether the critical-information search read the volume's sectors
    // [first, first + count) and found every one of them blank (its first
    // bytes zero): nothing the cluster search looks for begins there.
    bool SearchedBlank(qint64 first, qint64 count) const;
    quint32 EstimateSectorsPerCluster();
    bool GuessGeometryFromDirectories();

    // --- Directory entries (DosDirectoryEntry.cpp) -----------------------------------------
    // Decodes the 32-byte entry at `position` of `buffer` (`bufferBytes` long)
    // with the long-name entries in front of it into `record` and `name` (260
    // units, zero-terminated). See DosDirectoryEntry.cpp.
    bool DecodeDirectoryEntry(const quint8 *buffer, quint32 bufferBytes, quint32 position, FoundEntry *record,
                              qint32 previousCluster, char16_t *name, quint32 hint, quint8 folderMustResolve);

    // --- Filing found files (DosFoundFiles.cpp) -----------------------------------------------
    // Adds one found file to the model; `t` is the caller's scratch entry.
    // The entry filed, null when none was (the category or the model refused it).
    FoundEntry *AddFoundFile(FoundEntry &t, const char16_t *name);
    // Places one file found by signature under "Raw Data"; null places nothing.
    void BuildRawDataFolder(const FatRawFileRecord *record);
    void GroupNoExtensionFiles(FoundEntry *entry);
    bool AddFolderToModel(FatFolderRecord *record);
    void AddDeferredFolderChain(const FoundEntry &entry);
    void CheckFolderChainReachesRoot(quint32 folderId, quint8 sourceKind);
    void CollectDeferredFolderChain(quint32 folderId, quint8 sourceKind);
    // Empties the filing state of one scan (raw-data folders, type groups, chain).
    void ClearFilingState();
    void SetTreeFeed(FoundTreeFeed *feed) { m_feed = feed ? feed : &m_ownFeed; }
    FoundTreeFeed &TreeFeed() { return *m_feed; }

    // Seam to the signature dispatch: fills the picture values of the file
    // whose first data sector is `sector` (`bytes` long, read at `dataSector`).
    // The reader's own IdentifyRawFile unless replaced; unset: deleted camera
    // photos get no picture locations.
    std::function<bool(const quint8 *sector, quint32 bytes, qint64 dataSector, FoundEntry &entry)>
        LocateEmbeddedPictures;
    // Seam for the reads of the picture search (absolute sector, count);
    // unset: the reader's own read path.
    std::function<bool(qint64 sector, void *buffer, quint32 count)> ReadForPictures;

    quint8 RawDataFolderCreated = 0;
    quint32 RawDataFolderId = 0;
    quint8 ChainReachesRoot = 0;
    // Extension folder name -> folder id; a folder whose record has gone with
    // the folder data of an earlier scan counts as absent.
    QHash<QString, quint32> RawTypeFolderByName;
    QHash<quint32, quint32> RawTypeFolderCount; // folder id -> files after the first
    ExtensionFolderList TypeGroupList;          // the File Type view's extension folders
    QList<QPair<quint32, quint8>> DeferredChainList;
    QHash<quint32, QString> FolderNameById;

    // Bytes of FatImage (FAT size x sector bytes).
    quint64 FatBytes() const { return quint64(FatSize) * SectorBytes(); }

    // --- Directory walkers (DosDirectoryWalk.cpp) ----------------------------------------------
    // Entry validation: 0 invalid, 1 a file or folder to list, 2 valid but
    // not listed (long-name parts, volume labels, clusters 0 and 1). `limit`
    // is the highest first cluster accepted. The check form does not keep a
    // deleted FAT32 folder whose cluster no longer starts a directory.
    int ValidateDirectoryEntry(const quint8 *entry, quint32 limit, quint32 *out = nullptr);
    int CheckDirectoryEntry(const quint8 *entry, quint32 limit);
    // The common entry step over whole clusters; false when an
    // end-of-directory entry was met. The template gives the parent id and
    // the deleted mode (kEntryDeleted in entryFlags).
    bool ProcessDirectoryEntries(const quint8 *buffer, quint32 bytes, FoundEntry &tmpl, qint32 previousCluster,
                                 quint32 currentCluster);
    bool ProcessDirectoryEntriesOnce(const quint8 *buffer, quint32 bytes, FoundEntry &tmpl, qint32 previousCluster,
                                     quint32 currentCluster);
    void WalkDirectoryChain(quint32 folderId, quint32 firstCluster, bool singleCluster);
    void WalkDirectoryFirstCluster(quint32 folderId, quint32 firstCluster);
    void WalkDirectoryFromValidSector(quint32 folderId, quint32 firstCluster);
    void WalkFixedRootDirectory();
    void WalkFat32RootDirectory(quint32 firstCluster);
    void RescanFixedRootDirectory();
    // The directory clusters a lost-partition search listed, in order.
    void WalkDirectoryClusterList(const std::vector<quint32> &clusters);
    void SearchBrokenDirectories();
    // Whether a cluster reads as a folder whose start is gone: its entries
    // pass the check (`entryLimit`) up to an end mark or the last sector,
    // with two or more files that start inside the data area (`rangeEnd`).
    bool LooksLikeBrokenDirectory(const quint8 *data, quint32 clusterBytes, quint32 entryLimit, quint32 rangeEnd);
    // Lists such a cluster's entries under a new deleted root folder
    // "Broken<cluster>"; its folders wait as pending records. `markNow`
    // marks the cluster used at once, otherwise only once it led to a
    // folder. False when the scan was stopped.
    bool FileBrokenDirectory(quint32 cluster, const quint8 *data, quint32 clusterBytes, quint32 entryLimit,
                             bool markNow);
    // Names the folders from the root down to the folder at `relativePath`
    // (components from the volume root) whose first cluster is
    // `startCluster`, then lists that folder's entries under the last one.
    bool FindLocationFolderChain(const QString &relativePath, quint32 startCluster);
    // First cluster of the folder at `relativePath` by this reader's own
    // walk (long names, case ignored); 0 when not found.
    quint32 ResolveFolderPath(const QString &relativePath);
    // The location folder at a path of this system: false unless the path
    // lies on the mounted vfat volume this reader reads.
    bool LocateFolderChain(const QString &path);
    void MarkFileClusters(quint32 cluster, const FoundEntry *entry, bool force);
    quint32 FindFolderIdByCluster(quint32 cluster, quint8 sourceKind) const;
    bool IsPendingFolderCluster(quint32 cluster) const;
    bool RemovePendingFolder(quint32 cluster);
    void UpdateFolderFromEntry(const FoundEntry &entry, const char16_t *name);
    void IndexFolderRecord(FatFolderRecord *record);
    void IndexPendingFolder(FatFolderRecord *record);
    // Sectors after the FAT copies and the fixed root; cluster bytes.
    quint64 DataAreaSectors() const;
    quint32 ClusterBytes() const;
    // The FAT value of a cluster from FatImage; false beyond it.
    bool FatEntryOf(quint32 cluster, quint32 *value) const;
    // The bytes that can lie behind found file `t`: its chain's clusters
    // for a live file, the clusters to the volume's end for a deleted one,
    // the volume for one found another way.
    quint64 DataBehind(const FoundEntry &t) const;

    // --- The scan roads: quick and deep scans of a FAT volume, and the
    // signature scan of whole disks, images and lost drives ---------------------------------
    void QuickScan();
    void DeepScan();
    void RawScan();

    // --- Scan driver (DosScanDriver.cpp) and cluster search (DosClusterSearch.cpp) -----------
    void RunClusterSearchPhase();
    // The folders of a lost partition: the directory clusters its search
    // listed (VolumeRecord::FatCopies), then the broken directories; the
    // used-cluster map must be current.
    void SearchLostPartitionFolders(const VolumeRecord &volume);
    // kind: GlobalApp::LocationScanKind (1 Documents, 2 Desktop, 3 `path`).
    bool ScanLocationFolder(quint8 kind, const QString &path);
    // New map of ClusterLimit + 1 bytes from FatImage (owned by the caller
    // until stored in UsedClusterMap); null when it cannot be made.
    quint8 *BuildUsedClusterMap();
    void ResolvePendingFolders(bool finalPass);
    void SearchUnusedClusters();
    void SearchAllClusters();
    // One sector against the signature tables; a hit is held for "Raw Data"
    // (FileHeldContentFinds). `absoluteSector` is on the source; *skip and
    // *size tell how far the caller may jump.
    bool ProbeFileHeader(quint32 cluster, qint64 absoluteSector, const quint8 *sector, SectorHandle handle,
                         quint8 *skip, qint64 *size);
    void ElectNtfsClusterSize();
    // ClusterLimit from the FAT (trusted) or from the volume size.
    void SetClusterLimit();
    quint8 NtfsClusterElected = 0;   // the election ran in this search
    quint32 NtfsVotedFiles = 0;      // remnant files with a size seen by the vote
    quint8 NtfsGeometryGiven = 0;    // the NTFS reader has this volume's geometry
    // NTFS remnants filed before the cluster size was elected: hashed once it is.
    std::vector<FoundEntry *> RemnantsAwaitingHash;
    // How long the switch notice of the fall-back stays (ms); tests shorten it.
    quint32 SwitchNoticeMs = 1500;
    // --- Signature scan, its filing and the restore of a saved scan
    // (DosRawScan.cpp, DosScanInfo.cpp) -----------------------------------------------------------
    // Files one raw file under its extension folder (2,500 files a folder)
    // inside the category folder of LastRawCategory. `file.startSector` is
    // absolute on the source; `name` null names the file "<start>.<ext>".
    void AddRawFoundFile(const FatRawFileRecord &file, const char16_t *name);
    // The reader's type dispatch over one sector (`sectorBytes` long) at the
    // absolute `sectorNumber`: true when a file starts there and was sized
    // into `entry`; `extension` (33 units) receives its extension, `skipFlag`
    // asks the caller to go on after the file. Holds EngineMutex.
    bool IdentifyRawFile(const quint8 *sector, quint32 sectorBytes, char16_t *extension, FoundEntry &entry,
                         qint64 sectorNumber, quint8 recordAtoms, quint8 *skipFlag);
    // --- Hashing of found files (DosHashing.cpp) ------------------------------------------
    // Hashes the file with every chosen algorithm from one walk over its
    // data and stores the values in FileHashTable; nothing without
    // `computeNow`.
    void HashFoundFile(FoundEntry *entry, bool computeNow = true);
    // Walks the file's data into `sink`, under EngineMutex: a find of the
    // signature scan by FeedRawFileToHash, a split camera movie by
    // FeedCameraMovieToHash, an NTFS remnant through the NTFS reader, else
    // the FAT chain (limited by the size) or, for finds of the cluster
    // search, deleted files and an untrusted FAT, one contiguous run. With
    // `stopAtUnreadable` false (the saver's and the preview's mode), sectors
    // of the volume that stay unreadable are fed as zeros and the walk goes
    // on; a find of the signature scan always stops at them.
    ContentFeedResult FeedFileToHash(FoundEntry &e, const ContentSink &sink, bool stopAtUnreadable = true);
    // A find of the signature scan: from its absolute location, or the parts
    // of its joined movie (FoundVideoIndex by its key), 2048 sectors a read.
    ContentFeedResult FeedRawFileToHash(FoundEntry &e, const ContentSink &sink);
    // A camera movie whose media box lies apart (the split-video walk).
    ContentFeedResult FeedCameraMovieToHash(FoundEntry &e, const ContentSink &sink);
    // The absolute first sector of a camera movie found by its content on
    // this reader's source (an NTFS remnant from its record's first run, a
    // signature scan's file at its location, else its cluster and sector
    // offset); false when it cannot be found.
    bool CameraMovieFirstSector(const FoundEntry &t, qint64 *sector);
    // The file's first data byte on the source: the same first sector (a
    // listed file's first cluster); -1 for an empty file or a cluster
    // below the data area.
    qint64 FirstDataByte(const FoundEntry &entry) override;
    // The questions of every long loop: bad sectors, then low memory.
    void AskScanQuestions();
    // Puts the reader back into the state of the saved scan whose 2560-byte
    // header this is; false (with the resume page's hint) when the header
    // is damaged or the source is missing. A disk found again under another
    // number gives its number to the header's field and to the reader.
    bool RestoreFromScanInfo(char *header, qsizetype size);
    // The restored volume on that disk: a boot sector with the scan's cluster
    // size and reserved sectors, or (the boot sector gone) the first FAT where
    // the scan found it. A scan that found no FAT geometry has nothing to
    // look for and takes the disk.
    bool RestoredVolumeOn(quint8 drive, quint32 sectorUnits) override;

    // --- Final folder registration (DosFolderRegistration.cpp) --------------------------------------
    // The files the cluster search found by their content, filed under "Raw
    // Data" once every folder the scan found has listed its files by name:
    // a find that starts where such a file starts is that file again and is
    // left out (HeldContentFinds). Then the movies of removable media are
    // joined from their parts (the joining resizes the filed entries). Also
    // after a stop: what was found before it is filed.
    void FileHeldContentFinds();
    // Files the held finds first (FileHeldContentFinds).
    void RegisterFoundFolders();
    void FinalizeDataList();
    void CreateLostFolderChildren();
    void CreateLostFolders();
    bool IsFolderCreated(quint32 id, quint8 sourceKind) const;
    void MarkSelectedAncestors(quint32 folderId);

    unsigned long ScanProgressCounter = 0;
    // The files filed in this scan by (parent, first cluster), each with
    // its entry: the entry's name tells a directory entry met again from
    // another file at the same place, so no name is kept twice. A name the
    // entries cut (over kMaxEntryNameUnits) is kept by its key text instead.
    struct FiledFile
    {
        quint32 parentId = 0;
        bool nameless = false;
        quint64 location = 0;
        const FoundEntry *entry = nullptr;
    };
    QMultiHash<quint64, FiledFile> FiledFiles;
    QSet<QString> FiledLongNameKeys;

    // --- Source and geometry ------------------------------------------------------------
    // The source (the base's fields under this reader's names).
    qint64 &VolumeStartSector = SourceStart;  // absolute on the source
    qint64 &VolumeEndSector = SourceEnd;      // start + size as the source record gives it
    qint64 &VolumeSectorCount = SourceSectors;
    quint8 &AlternateRead = SourceImageRead;
    QString &ImagePath = SourcePath;          // at most 255 UTF-16 units
    quint8 &EvidenceRemovable = HashLogRemovableMark;
    quint8 &EvidenceSourceKind = HashLogKind;
    quint8 SectorsPerCluster = 0;
    quint8 FatKind = 0;            // FatKindCode
    quint8 FatCount = 2;           // 2, or 1 when the boot sector says so
    quint32 FatSize = 0;           // sectors of one FAT copy
    quint32 RootCluster = 0;       // FAT32
    quint32 RootDirSectors = 0;    // FAT12/16
    quint32 ReservedSectors = 0;

    // --- FAT and directory state ------------------------------------------------------------
    quint8 *FatImage = nullptr;    // FatBytes(), owned; null: no FAT trusted
    quint8 FatGeometrySource = FatFromFirstCopy;
    quint32 ClusterLimit = 0;
    DirectoryStartRecord *DirectoryStartTable = nullptr;
    quint32 DirectoryStartCount = 0;
    quint8 *UsedClusterMap = nullptr;
    quint32 UsedClusterMapBytes = 0;
    // The runs of BlankRunSectors sectors (from the volume's first sector)
    // that the critical-information search read and found blank, a bit a
    // run (32 KB for 2 TiB of 8 MiB runs); BlankRunVolume: the volume's
    // first sector and its sectors then. The cluster search reads no batch
    // that lies wholly in them again. Made by that search, dropped once the
    // deep scan's cluster search is done.
    std::vector<quint64> BlankRuns;
    quint32 BlankRunSectors = 0;
    qint64 BlankRunVolume[2] = {};
    qint32 NextFolderId = 0;
    quint8 DeepScanActive = 0;
    // The deep scan's geometry came from the volume itself (directories or
    // boot sector), not from a lost partition's record or the flat fall-back.
    quint8 RootPlaceKnown = 0;
    qint32 LostFoldersCreated = 0;
    quint8 NtfsFoldersCreated = 0;
    quint8 LastRawCategory = 0;
    quint16 NtfsRemnantClusterSectors = 0;
    quint32 ClusterSizeVotes[9] = {};
    quint32 SuppressFinalProgressMax = 0;
    quint8 ClusterSearchFlag = 0;

    // --- Engine objects --------------------------------------------------------------------
    std::mutex EngineMutex;             // signature typing and file hashing

    // --- Folder bookkeeping ------------------------------------------------------------------
    FatFolderRecord *FolderList = nullptr;
    FatFolderRecord *FolderListTail = nullptr;
    FatFolderRecord *PendingFolderList = nullptr;
    FatFolderRecord *PendingFolderListTail = nullptr;
    ParentRef *CreatedFolderQueue = nullptr;
    ParentRef *CreatedFolderQueueTail = nullptr;
    ParentRef *OrphanParentList = nullptr;
    ParentRef *OrphanParentListTail = nullptr;
    QHash<quint32, FatFolderRecord *> FolderById;
    QMultiHash<quint32, ParentRef *> CreatedFolders;
    QMultiHash<quint32, FatFolderRecord *> FoldersByParent;
    QHash<quint32, FatFolderRecord *> DeferredFolders;
    QMultiHash<quint32, FatFolderRecord *> FoldersByCluster;
    QSet<quint32> FoldersWithSelectedFiles;
    QHash<quint32, quint32> PendingFolderByCluster;
    std::set<quint32> HeaderCandidates;

signals:
    void IntimateLengthyProcess();
    void SetStatusMsg_Raw(bool);
    void AddRootToTree();
    void SwitchingToDeepScan();
    void FileFoundForPID();
    void FAT_RunningPreview(void *, QString);
    // The quick scan's switch to a deep scan: the page shows and closes its
    // notice. `formatted`: the boot sector and FAT were sound but nothing
    // was listed, as on a volume formatted over its files.
    void ShowSwitchToDeepScanMode(bool flag, bool formatted = false);
    void ShowSwitchToDeepScanModeClose();

private:
    // The picture locations of a deleted camera photo or an NTFS remnant
    // (new block, or null when none was found).
    FoundEntryExtent *LocatePicturesOf(const FoundEntry &t);
    bool ReadPictureSectors(qint64 absoluteSector, void *buffer, quint32 count);
    bool JudgeBootSector(const quint8 *sector);
    bool IsFatStartAt(qint64 relativeSector, quint8 *buffer);
    // Sets the whole layout (kind, reserved sectors, FAT size, root
    // directory) from the two FAT copies in front of data-area start
    // `dataStart`; `head` holds the volume's first `headSectors` sectors.
    bool LocateFatCopies(qint64 dataStart, quint32 clusterSectors, const quint8 *head, qint64 headSectors);
    // Sectors of the FAT12/16 root directory that ends at data-area start
    // `dataStart`, judged from its contents; 0 when none is seen.
    quint32 FixedRootSectorsBefore(qint64 dataStart);
    void FreeFatImage();
    void ReleaseSignatureEngine();
    // Phase texts of the FAT steps (five or seven phases).
    void BeginFatPhase(int fivePhase, quint32 fiveColour, int sevenPhase, quint32 sevenColour);

    void RegisterCreatedFolder(quint32 id, quint8 sourceKind);
    void EnsureRootFolderItem(bool indexed);
    bool AddRegisteredFolder(quint32 id, quint32 parentId, quint8 sourceKind, const QString &name,
                             const FatFolderRecord *dates);
    bool AddFolderFromRecord(FatFolderRecord *record, quint32 parentId);
    void EnsureFixedFolder(quint8 sourceKind);
    struct WalkFrame;
    enum StepResult { StepDone, StepEnded, StepDescend, StepStopped };
    StepResult StepEntries(WalkFrame &frame, WalkFrame *child);
    bool RunWalk(std::vector<WalkFrame> &stack);
    bool RunStepOnBuffer(const quint8 *buffer, quint32 bytes, FoundEntry &tmpl, qint32 previousCluster,
                         quint32 currentCluster, bool once);
    int ValidateEntryCommon(const quint8 *entry, quint32 limit, bool fat32DeletedException);
    bool StartsWithDots(quint32 cluster);
    FatFolderRecord *NewFolderRecord(quint32 id, quint32 parentId, quint32 cluster, quint8 flags,
                                     const char16_t *name, const FoundEntry *entry);
    FatFolderRecord *NewFolderRecord(const FoundEntry &entry, const char16_t *name);
    bool FileOnce(FoundEntry &t, const char16_t *name);
    quint32 FatEndMark() const;
    void MarkCluster(quint32 cluster);
    bool ReadWholeCluster(quint32 cluster, std::vector<quint8> &buffer);
    void MarkWalkedCluster(quint32 cluster);
    void SendProgress();
    void RecordRootFolder(FoundEntry &rec, const char16_t *name, bool markInMap);
    std::vector<quint8> ReadFixedRoot();
    std::vector<quint32> RootChain(quint32 firstCluster);
    // Cluster search (DosClusterSearch.cpp).
    void SearchClusters(bool everyCluster);
    bool TestDirectoryStart(quint32 cluster, const quint8 *data, bool walkRootChain);
    bool TestBrokenDirectory(quint32 cluster, const quint8 *data, quint32 rangeEnd);
    void TestFileRecords(quint32 cluster, quint32 sectorIndex, const quint8 *sector, quint64 bytesLeft);
    void ResolvePendingRecord(FatFolderRecord *pending, bool byCluster);
    void RebuildUsedClusterMap();
    void SwitchToDeepScan(bool formatted);
    RawTypeDispatch *m_dispatch = nullptr; // while a cluster search runs
    RawFileSys *m_searchEngine = nullptr;  // m_dispatch's engine
    // The cluster search's finds by content until FileHeldContentFinds, and
    // the engine whose movie parts it joins then (the reader's own, or
    // m_ownSearchEngine, made for the search); null when nothing is to join.
    HeldContentFinds m_heldFinds;
    RawFileSys *m_joinEngine = nullptr;
    std::shared_ptr<RawFileSys> m_ownSearchEngine;
    void ForgetHeldContentFinds();
    class ClusterReadHost;
    class RunReadHost;

    FoundTreeFeed m_ownFeed;
    FoundTreeFeed *m_feed = &m_ownFeed;
    // The signature scan's dispatch set up for the engine in use and the
    // source (made on first use); under EngineMutex. Null without an engine.
    RawTypeDispatch *RawScanDispatch();
    // The signature scan over [first, end) spread over worker threads
    // (fs/common/SectorSearchPool.h); false when the pool could not start
    // (nothing was scanned then).
    struct RawWalk;
    bool RawScanOnWorkers(RawWalk &walk, int workers);
    // The type dispatch of the signature engine in use (made on first use).
    std::shared_ptr<RawTypeDispatch> m_rawDispatch;
    RawFileSys *m_rawDispatchEngine = nullptr;
    QMutex m_rawDispatchMutex;
};

// Creates the program's FAT reader when there is none (GlobalApp::FatReader).
CDosPartition *EnsureFatReader();
// Deletes it and clears the pointer (the tear-down).
void DeleteFatReader();
