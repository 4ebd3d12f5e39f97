// The exFAT reader: the program-wide object (GlobalApp::ExFatReader) that
// holds the geometry of one exFAT volume, a private copy of its first FAT,
// the folder nodes and hashes a scan builds, and the reading paths that the
// scan, the saving engine and the preview use. It follows the reader shape
// of every reader (fs/common/FileSystemReader.h) and runs on its scan
// thread QExFatThread.
//
// Geometry: sectors per cluster and the cluster-heap start come from the
// boot sector's shift fields and ClusterHeapOffset when those are usable and
// the root folder's first entries show the allocation bitmap there; only
// otherwise are they derived from VolumeLength / ClusterCount and a guess
// of the heap start (the derivation is wrong on most real volumes: the heap
// does not start at a multiple of FatOffset, and VolumeLength / ClusterCount
// is rounded).
#pragma once

#include "fs/common/ContentFeed.h"
#include "fs/common/FatRemnantWalk.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/HeldContentFinds.h"
#include "fs/common/ReaderDispatch.h"
#include "fs/common/PrivateTempFile.h"
#include "fs/fat/ExFatRecords.h"
#include "model/ExtensionFolders.h"
#include "model/FoundTreeFeed.h"

#include <QHash>
#include <QMultiHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWaitCondition;
struct FoundEntry;
struct RawFileItem;
namespace platform {
class RawDevice;
}

enum ExFatFatState : quint8 {
    ExFatFatFollowed = 0, // chains follow the FAT copy
    ExFatNoFat = 2,       // no usable FAT: every chain is its first cluster
};

class CexFAT : public FileSystemReader
{
    Q_OBJECT
public:
    CexFAT();
    ~CexFAT() override;

    // --- Per-scan life cycle -------------------------------------------------
    void InitScanState();
    void ResetScanData();
    void ConnectRawFileSysSignals(bool imageMode);
    void FreeFolderLists();
    // Takes the reader state and the source from a scan-information header
    // (2560 bytes) and checks that the source is present again; the FAT copy
    // comes from the loader (AdoptFatCopy). False, with a hint on the resume
    // page, when the header is damaged (nothing is taken then) or the source
    // is missing.
    bool RestoreFromScanInfo(const char *header, qsizetype size);
    // The restored volume on that disk: its boot sector or the backup, or the
    // FAT where the scan found it.
    bool RestoredVolumeOn(quint8 drive, quint32 sectorUnits) override;
    // The saved FAT copy of a restored scan, kept in a private file like the
    // copy a scan makes.
    bool AdoptFatCopy(const QByteArray &fat);
    // The FAT copy's bytes, for the scan-information writer.
    QByteArray FatCopyBytes() const;
    void FreeDeletedFolderList();

    // --- Volume and FAT ------------------------------------------------------
    // Takes the fields of a boot sector (sectorBytes long) into the reader
    // and settles sectors per cluster and the heap start; false when it is
    // unusable (VolumeLength, ClusterCount or FatOffset 0).
    bool ParseBootSector(const quint8 *sector, qsizetype sectorBytes);
    // The primary boot sector, else the backup at sector 12; prepares the FAT
    // when one is accepted.
    bool CheckBootSector();
    // The acceptance test alone (no FAT work): 0 rejected, 1 primary, 2 backup.
    int JudgeBootSectors();
    void PrepareFat();
    void VerifyFat();
    void LoadFatCopy();

    // --- Chains and reads ------------------------------------------------------
    // Clusters of a file's data: contiguous from the first cluster for a
    // NoFatChain file (or without a FAT), else the FAT chain.
    std::vector<quint32> GetClusterChainFromFatFile(quint32 firstCluster, qint64 size, bool contiguous);
    // The FAT chain from the first cluster; with limitBySize only as many
    // clusters as `remaining` bytes need. It ends at a cluster outside
    // 2 .. ClusterCount + 1, at a cluster already met, or past the FAT.
    std::vector<quint32> GetClusterChain(quint32 firstCluster, bool limitBySize = false, qint64 remaining = 0);
    // The FAT chain of a deleted file while it is still whole: every link
    // inside the cluster heap, no cluster twice, every cluster free in the
    // allocation bitmap and the chain ending just where the size does.
    // Empty otherwise (also for files of one cluster, which need no chain).
    std::vector<quint32> IntactDeletedChain(quint32 firstCluster, quint64 size);
    // The clusters from the first one on that the allocation bitmap marks
    // free, as many as `size` needs (the reading of a deleted file whose
    // chain is gone that fls and icat make). Empty when the first cluster is
    // in use, the bitmap cannot be read, or the heap ends before the size.
    std::vector<quint32> FreeClustersFrom(quint32 firstCluster, quint64 size);
    // The clusters a file's data is read from: its FAT chain when
    // `followFat`; for a deleted chained file its still-whole chain, else
    // the free clusters from its first one; else consecutive clusters from
    // its first one.
    std::vector<quint32> FileDataClusters(const FoundEntry &e, bool followFat);
    // Sector of the cluster, relative to the volume start (64-bit).
    quint64 ClusterToSector(quint32 cluster) const;
    // The absolute first sector of a camera movie found by its content on
    // this volume (a FAT remnant from its cluster, an NTFS remnant from its
    // record's first run, else its cluster and sector offset); false when it
    // cannot be found.
    bool CameraMovieFirstSector(const FoundEntry &t, qint64 *sector);
    // The file's first data byte on the source: the same first sector (a
    // listed file's first cluster); -1 for an empty file or a cluster
    // below the data area.
    qint64 FirstDataByte(const FoundEntry &entry) override;
    // The base's ReadVolumeSectors and ReadImageSectors read the rest.
    bool ReadClusterSectors(quint32 cluster, quint32 sectorInCluster, void *buffer, quint32 count,
                            const platform::RawDevice *handle = nullptr);
    // A file's data through its chain (size bytes at most); the saving
    // engine's and the preview's path, also used by the tests and the bench.
    QByteArray ReadFileData(quint32 firstCluster, quint64 size, bool contiguous);
    // The same, handed to `sink` in pieces of up to 8 MiB in file order; false
    // when the sink refuses a piece.
    bool ReadFileDataTo(quint32 firstCluster, quint64 size, bool contiguous,
                        const std::function<bool(const quint8 *, qsizetype)> &sink);

    // --- Scans -------------------------------------------------------------------
    void RunQuickScan();
    void RunDeepScan();
    void ListVolume();
    void ListRootFolder(quint32 firstCluster, quint32 parentId);
    void ListFolder(bool contiguous, quint32 parentId, quint32 firstCluster, bool deletedParent,
                    quint64 size = 0);
    // Walks folder entries already in memory as the listing walks a folder's
    // clusters (the subfolders met are registered, not listed); for the
    // fuzz target and the tests of the entry-set rules.
    void ListFolderBytes(const quint8 *data, quint32 bytes, quint32 parentId, bool root, bool deletedParent);
    // --- Location scans (ExFatLocation.cpp) -------------------------------------------
    // One folder of a location path: its name and where its entries lie, as
    // the volume's own entry sets give them (first cluster 0: not known).
    struct PathStep
    {
        QString name;
        quint32 firstCluster = 0;
        bool contiguous = false; // NoFatChain
        quint64 dataLength = 0;
    };
    // Mode 1 the Documents folder, 2 the Desktop, 3 `path`: lists that folder
    // and its tree (deleted entries too) below the chain of folders from the
    // root. False, with LocationError, when the folder is not on this
    // volume, is missing, or its first cluster lies outside the cluster heap.
    bool ScanLocation(quint8 mode, const QString &path);
    // Registers the chain of `steps` (ids from NextId, the first below the
    // root, each below the one before) and lists the folder at `firstCluster`
    // below the last of them (below the root when there are none). False,
    // with nothing registered, when the cluster lies outside the heap.
    bool BuildLocationFolders(quint32 firstCluster, const std::vector<PathStep> &steps);
    // The folders of `relative` ("/"-separated below the volume's root),
    // found by name from the root folder through the in-use entry sets, names
    // compared through the volume's up-case table. False when a component is
    // missing or its entry set is damaged.
    bool WalkLocationPath(const QString &relative, std::vector<PathStep> &steps);
    // Why the last location scan listed nothing.
    QString LocationError;

    bool AddFolderNodeEntry(ExFatFolderNode *node);
    quint32 FindFolderNode(quint32 firstCluster, quint8 kind) const;
    bool IsDeletedFolderCluster(quint32 firstCluster) const;
    bool RemoveDeletedFolder(quint32 firstCluster);
    void AddFoundFile(FoundEntry &entry, const char16_t *name);
    // The bytes that can lie behind found file `t`: its FAT chain's clusters
    // for a live file with one (wherever they lie), the clusters to the
    // heap's end otherwise (a deleted file's whole chain when that is
    // longer), the volume for one found another way.
    quint64 DataBehind(const FoundEntry &t);
    void GroupNoExtensionFiles(FoundEntry *entry);

    // --- Deep scan: the free clusters -------------------------------------------
    // Phase 3 of the deep scan: every cluster the allocation bitmap marks
    // free is examined for a lost exFAT folder, MFT records of a former
    // NTFS, the folders of a former FAT and files known by their content.
    void SearchFreeClusters();
    // The cluster where the allocation bitmap begins: the root folder's
    // bitmap entry, else the deep scan's starting cluster.
    quint32 BitmapFirstCluster();
    // True when ExamineFreeCluster would find nothing in these bytes of one
    // cluster; reads nothing else, so it may run on several threads at once.
    bool FreeClusterHoldsNothing(const quint8 *data) const;
    // One free cluster (`available` bytes of data from `data`, at least one
    // cluster): returns the clusters a file found by its content covers from
    // here when that is more than one, else 0.
    quint64 ExamineFreeCluster(quint32 cluster, const quint8 *data, quint64 available,
                               const platform::RawDevice *handle = nullptr);
    // True when the signature search is on and this sector of a free
    // cluster may begin a file it knows.
    bool MayBeginKnownFile(const quint8 *sector) const;
    // The MFT records of sector `sectorIndex` of the free cluster `cluster`;
    // `bytesLeft` bytes of the window from `sector` on.
    void HandleRemnantRecords(quint32 cluster, quint32 sectorIndex, const quint8 *sector, quint64 bytesLeft);
    // A signature hit at `absoluteSector` (in cluster `cluster`): identified,
    // sized and filed under "Raw Data". *found 1 when the scan may go on
    // after the file, *size its size (both zeroed by the caller).
    void AddRawFile(quint32 cluster, quint64 absoluteSector, const quint8 *sector, const platform::RawDevice *handle,
                    quint8 *found, qint64 *size);
    void BuildRawDataFolder(const RawFileItem *item);
    // The files the free-cluster search found by their content, filed once
    // the deleted-folder pass has listed what it finds by name (a find that
    // starts where such a file starts is that file again and is left out).
    void FileHeldContentFinds();
    // Movies of removable media joined from their parts (after the filing
    // above: the joining resizes the filed entries).
    void JoinFoundMovies();
    void EstimateFatClusterSize();
    void DecideNtfsRemnantCluster();
    // --- Hashing of found files while scanning (ExFatHashing.cpp) -------------------
    // Hashes the file with every chosen algorithm from one walk over its
    // data and stores the values in FileHashTable; an NTFS remnant waits
    // for the vote on its cluster size (HashAwaitingRemnants).
    void HashFoundFile(FoundEntry *entry);
    void HashAwaitingRemnants();
    // The file's data in file order: its chain or consecutive clusters, a
    // former FAT's clusters, an NTFS remnant through the NTFS reader, a find
    // by content (HashRawFile) or a split camera movie (HashSplitVideo).
    // With `stopAtUnreadable` false (the preview's mode), sectors that stay
    // unreadable are fed as zeros (and counted) and the walk goes on.
    ContentFeedResult FeedFileToHash(FoundEntry &e, const ContentSink &sink, bool stopAtUnreadable = true);
    // A find by content: the parts of its joined movie, else one run from
    // its first sector.
    ContentFeedResult HashRawFile(FoundEntry &e, const ContentSink &sink, bool stopAtUnreadable = true);
    ContentFeedResult HashSplitVideo(FoundEntry &e, const ContentSink &sink);

    // Phase 4 of the deep scan: the FAT folder clusters the search noted
    // walked into folders of kind 1 (below "FAT Folders" when their parent is
    // unknown) and their files.
    void SearchFatRemnants();
    // Identifies and sizes the file that begins in `sector` at
    // `absoluteSector`; `mode` null asks only whether a header starts here.
    bool IdentifyRawFile(const quint8 *sector, char16_t *extension, const platform::RawDevice *handle,
                         const void *mode, FoundEntry *entry, quint64 absoluteSector, bool recordVideoAtoms,
                         quint8 *found);
    // A deleted camera photo's picture extents from its first sector.
    void LocatePictures(const FoundEntry &t, FoundEntry &e);

    // --- Deleted folders and final phase -----------------------------------------
    void AddDeletedFolders(quint8 mode);
    void ListDeletedFolder(bool contiguous, quint32 parentId, quint32 firstCluster, bool deletedParent,
                           quint64 size = 0);
    void FinishScan(quint8 deep);
    void FinalizeDataList();
    void CreateLostFolderChildren();
    void CreateLostFolders();
    bool IsQueuedInTree(quint32 id, quint8 kind) const;
    void AddHeldBackParents(const FoundEntry &file);
    bool IsHeldBackChainComplete(quint32 id, quint8 kind);
    void CollectHeldBackChain(quint32 id, quint8 kind);
    void MarkHeldBackChain(quint32 id);
    static bool CategoryFilterOn();

    // Where tree-item requests go (the result page's feed; the reader's own
    // one until the page sets it).
    void SetTreeFeed(FoundTreeFeed *feed) { m_feed = feed ? feed : &m_ownFeed; }
    FoundTreeFeed &TreeFeed() { return *m_feed; }

    QString ImagePathText() const { return SourcePathText(); }
    void SetImagePathText(const QString &path) { SetSourcePathText(path); }

    // --- Members ---------------------------------------------------------------------
    // The source (the base's fields under this reader's names).
    quint8 &ImageMode = SourceImageRead;
    QString &ImagePath = SourcePath;
    qint64 &VolumeStart = SourceStart;
    qint64 &VolumeEnd = SourceEnd;
    qint64 &VolumeLength = SourceSectors;
    quint8 &Removable = RemovableMedia;
    quint8 &VolumeFormat = SourceFsCode;
    quint8 &MediaCode = HashLogKind;
    quint8 &MediaRemovableText = HashLogRemovableMark;
    quint8 NtfsFoldersMade = 0;
    quint8 Stopped = 0;
    quint8 FatFoldersMade = 0;
    quint8 FatState = ExFatFatFollowed;
    quint32 HeapStart = 0;          // sector of cluster 2, relative to the volume
    quint8 ChainComplete = 0;
    quint32 NextId = 2;
    quint32 FatLength = 0;
    quint32 ClusterCount = 0;
    quint32 RootCluster = 0;
    quint32 SectorsPerCluster = 0;
    quint32 DeepStartCluster = 0;
    quint32 FatOffset = 0;
    quint8 LostFoldersMade = 0;
    quint8 Deep = 0;
    quint32 RawFileCount = 0;
    quint8 GeometryDeclared = 0;    // the shift fields and heap offset were used
    quint8 FatRemnantCluster = 0;    // FAT-remnant sectors per cluster (deep scan)
    quint16 NtfsRemnantCluster = 0;  // NTFS-remnant sectors per cluster (deep scan)
    quint32 NtfsRemnantVotes[9] = {};
    quint32 NtfsRemnantVoteCount = 0;
    quint8 NtfsRemnantDecided = 0;
    quint8 NtfsGeometryGiven = 0;
    // FAT folder clusters met by the search, in ascending position.
    FatFolderClusterNode *FatFolderHead = nullptr;
    FatFolderClusterNode *FatFolderTail = nullptr;
    quint32 FatFolderCount = 0;
    quint8 RawRootMade = 0;
    quint32 RawRootId = 0;
    ExtensionFolderList TypeGroupList;    // the File Type view's extension folders
    QMutex IdentifyMutex;

signals:
    void ExFAT_RunningPreview(void *, QString);
    // The page's notice of the switch from the quick to the deep scan.
    void ShowSwitchToDeepScanMode(int);
    void ShowSwitchToDeepScanModeClose();

private:
    friend class ExFatFatRemnantHost;
    class BitmapBits;
    struct ListJob
    {
        bool contiguous;
        quint32 parentId;
        quint32 firstCluster;
        bool deletedParent;
        bool root;
        bool deletedPass; // ListDeletedFolder rules
        quint64 size;     // the folder's data length (bounds a contiguous folder)
    };
    bool ProbeRootBitmap(quint64 heapStart, quint32 spc);
    // The cluster whose first byte is `offset` bytes into the volume; 0 when
    // no cluster of the heap begins there.
    quint32 ClusterAtByte(quint64 offset) const;
    // The entries of a folder: the root's FAT chain, a NoFatChain folder's
    // run, else its FAT chain (at most 256 MiB).
    QByteArray ReadFolderEntries(quint32 firstCluster, bool root, bool contiguous, quint64 dataLength);
    void LoadUpCaseTable(const QByteArray &rootEntries);
    bool SameEntryName(const QString &text, const ExFatLiveEntrySet &set) const;
    std::vector<char16_t> m_upCase; // the volume's up-case table, expanded
    void RunListing(ListJob first);
    void WalkCluster(const quint8 *buffer, quint32 bytes, const ListJob &job, std::vector<ListJob> &work);
    ExFatFolderNode *NewFolderNode(quint32 id, quint32 parent, quint32 firstCluster, quint32 created,
                                   quint32 modified, quint8 flags, quint8 kind, const char16_t *name, int units,
                                   quint64 dataLength);
    void RegisterFolderNode(ExFatFolderNode *node);
    bool ReadFatEntry(quint32 cluster, quint32 &next) const;
    void SwitchToDeepScan();
    FoundEntry *AddPlaceholderFolder(quint32 id, quint32 parent, quint8 kind, const QString &name,
                                     const ExFatFolderNode *source);
    bool EnsureLostRoot(quint8 kind);
    void QueueInTree(quint32 id, quint8 kind);
    void EnsureRootItems();
    void FreeChains();
    void ClearDeepSearchState();
    // "NTFS Folders" below the root, made once.
    void MakeNtfsFoldersEntry();

    // The FAT copy, mapped read-only; the lock keeps a walk from seeing a
    // copy that a reset closes meanwhile.
    PrivateTempFile m_fatCopy;
    mutable QMutex m_fatLock;

    ExFatFolderNode *m_folderHead = nullptr, *m_folderTail = nullptr;
    ExFatFolderNode *m_deletedHead = nullptr, *m_deletedTail = nullptr;
    ExFatFolderQueueNode *m_queueHead = nullptr, *m_queueTail = nullptr;
    ExFatFolderQueueNode *m_fileParentHead = nullptr, *m_fileParentTail = nullptr;
    QMultiHash<quint32, ExFatFolderNode *> m_allFolders;   // first cluster
    QMultiHash<quint32, ExFatFolderNode *> m_linkedByParent;
    QMultiHash<quint32, ExFatFolderNode *> m_linkedById;
    QMultiHash<quint32, ExFatFolderNode *> m_heldBack;
    QMultiHash<quint32, ExFatFolderQueueNode *> m_treeQueue;
    QHash<quint32, quint32> m_deletedFolders;               // first cluster -> id
    QHash<quint32, quint32> m_fileParents;
    ExFatChainNode *m_chainHead = nullptr;
    // "Raw Data" type folders by name; a node's createdHigh counts its files.
    QHash<QString, ExFatFolderNode *> m_rawTypeFolders;
    ReaderDispatch m_dispatch;
    std::vector<FoundEntry *> m_remnantsAwaitingHash;
    HeldContentFinds m_heldFinds;

    FoundTreeFeed m_ownFeed;
    FoundTreeFeed *m_feed = &m_ownFeed;
};

// Creates the program's exFAT reader when there is none (GlobalApp::ExFatReader).
CexFAT *EnsureExFatReader();
void DeleteExFatReader();
