// The main program's single application-state object. Members are read and
// written by name from every subsystem; each subsystem's own members join
// here as its code lands.
#pragma once

#include "core/FiledFileLists.h"
#include "core/FileHeaderRecord.h"
#include "core/FoundEntryPool.h"
#include "core/FoundIndex.h"
#include "core/ParentIdIndex.h"
#include "core/RaidCandidates.h"
#include "core/RaidRecords.h"

#include "core/HashAlgorithmTable.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QTranslator>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Scan result model types (model/FoundEntry.h).
struct FoundEntry;
struct FolderCountNode;
struct FoundTreeNode;
struct OpticalDriveRecord;

// Movie records of the signature engine (signatures/engine/VideoRecords.h).
struct FoundVideoRecord;
struct OrphanAtomRecord;

// Drive-list, partition-list and NAS records belong to disk/; core only
// holds pointers to them.
struct Drive;
struct NasSegment;
struct ProbedPartition;
class CCDInfo;
namespace platform {
class RawDevice;
class OpticalDevice;
}
class CDosPartition;
class ApfsContainerProbe;
class NasVolumeFinder;

// Head and tail of a list of partitions found by the partition-table walkers.
struct PartitionList
{
    ProbedPartition *head = nullptr;
    ProbedPartition *tail = nullptr;
};

// State of one MBR and extended-boot-record walk, shared by the disk, image
// and Mac walkers; every caller clears it before a walk.
struct PartitionWalkState
{
    quint32 EbrBase = 0;       // extended boot record being walked (0: the MBR)
    quint32 ExtendedStart = 0; // first extended partition met on the disk
    quint16 RecordCount = 0;   // partitions recorded so far
};

// One extent of an opened VMDK image.
struct VmdkExtent
{
    qint64 Sectors = 0; // 512-byte sectors; bytes when GlobalApp::VmdkSizesInBytes is set
    QString Type;       // "FLAT", "SPARSE", or a descriptor line's type field
    QString FileName;   // relative to the folder of GlobalApp::VmImagePath
    qint64 Offset = 0;  // a FLAT extent's first sector in its file
};

// A partition of an opened VHDX image. Boot-record form: the 16-byte entry
// as it stands in its boot record but for its start, which holds the
// absolute start sector on the virtual disk. GPT form: the first and last
// LBA. Both with the code of the file system in the partition's first
// sector (VhdxFsCode).
struct VhdxPartitionRecord
{
    std::array<quint8, 16> Entry{};
    quint64 FirstLba = 0;
    quint64 LastLba = 0;
    quint8 FsCode = 0;

    quint8 Type() const { return Entry[4]; }
    quint32 StartSector() const { return quint32(Entry[8]) | quint32(Entry[9]) << 8 | quint32(Entry[10]) << 16 | quint32(Entry[11]) << 24; }
    quint32 SectorCount() const { return quint32(Entry[12]) | quint32(Entry[13]) << 8 | quint32(Entry[14]) << 16 | quint32(Entry[15]) << 24; }
};

// The NTFS reader (fs/ntfs); core only holds the pointer.
class NTFileSys;
class CexFAT;
// Readers whose libraries arrive later: their slots stay null until then.
class LinuxFileSys;
class MacFileSys;
class QAPFS;
class BTRFS;
class CloudFileSys;
struct CloudFileItem;
class CDFilesys;
class UDFileSys;
class HFSFileSys;

// Windows of the main program (widgets); core only holds the pointers.
class QRect;
class QWidget;
class QWaitClass;
class MainWindow;
class ScanResultPageWdgt;

// The screen scale that start-up chose: the primary screen's DPI over 96
// after the window-fit test, 0.0 when own scaling is off ("ResizeAppforDPI"
// false). GlobalApp::UiScale is derived from it by the splash.
extern float DpiScale;

// ProductKind values of GlobalApp::Product.
enum ProductKind : quint8 {
    ProductDataRecovery = 16,  // Salvorix
    ProductPhotoRecovery = 32, // Lumarine
};

// FileTypeGroup of a signature record.
enum FileTypeGroup : quint8 {
    GroupApplication = 1,
    GroupDocument = 2,
    GroupVideo = 3,
    GroupText = 4,
    GroupAudio = 5,
    GroupPhotos = 6,
    GroupArchive = 7,
    GroupMiscellaneous = 8,
};

// Index of GlobalApp::RecoverCategoryChoice (what the user ticked).
enum RecoverCategory {
    RecoverEverything = 0,
    RecoverDocuments = 1,
    RecoverEmails = 2,
    RecoverVideos = 3,
    RecoverAudio = 4,
    RecoverPhotos = 5,
};

// Index of GlobalApp::ScanCategoryFlags (what the readers filter by).
enum ScanCategory {
    ScanAll = 0,
    ScanDocuments = 1,
    ScanEmails = 2,
    ScanPhotos = 3,
    ScanVideos = 4,
    ScanAudio = 5,
};

// The readers' category filter: "everything" is not chosen and at least one
// category is (every category counts, photos and e-mails included).
inline bool CategoryFilterActive(const std::array<quint8, 8> &f)
{
    return f[ScanAll] == 0
           && (f[ScanDocuments] || f[ScanEmails] || f[ScanPhotos] || f[ScanVideos] || f[ScanAudio]);
}

// Tool ids and launch types of GlobalApp::LaunchCompanionTool.
enum CompanionToolId {
    CompanionDriveMonitor = 1,
    CompanionVideoRepair = 2,
    CompanionPhotoRepair = 3,
    CompanionBootableCreator = 4,
};
enum CompanionLaunchType {
    LaunchRepairOrMonitorTool = 1,
    LaunchRecoveryDriveCreator = 2,
};

// One forensic hash tool of the option menu: its place (1 the menu's own
// entry, 2 and 3 the drop-down's tiles) and its ForensicToolId.
enum ForensicToolId : quint32 {
    ToolCreateHash = 10,
    ToolVerifyCaseByHash = 20,
    ToolFindFileByHash = 30,
};
struct ForensicToolEntry
{
    quint32 Position = 0;
    quint32 ToolId = 0;
};

class GlobalApp : public QObject
{
    Q_OBJECT
public:
    GlobalApp();
    ~GlobalApp() override;

    // --- Scan choices (what to recover) -------------------------------------
    std::array<quint8, 6> RecoverCategoryChoice{};
    std::array<quint8, 8> ScanCategoryFlags{};
    // Extensions of the chosen categories, upper case, without dot.
    QList<QByteArray> SelectedExtList;

    // --- File-signature list -------------------------------------------------
    std::vector<FileHeaderRecord> AllHeaderList;    // every record, file order
    std::vector<FileHeaderRecord> ActiveHeaderList; // records active for the product
    std::vector<FileHeaderRecord> HeaderOtherOffsetList;
    // The row heads of the built-in list as it was read: what the user's
    // list is told apart from.
    std::vector<FileHeaderRecord> BuiltInRowHeads;
    // The tables point into ActiveHeaderList; they are rebuilt whenever it changes.
    QMultiHash<quint32, const FileHeaderRecord *> HeaderPrefix3Table;
    QMultiHash<quint32, const FileHeaderRecord *> HeaderAt4Table;
    QMultiHash<quint32, const FileHeaderRecord *> HeaderAt8Table;
    QMultiHash<quint16, const FileHeaderRecord *> HeaderPrefix2Table;
    QMultiHash<quint16, const FileHeaderRecord *> HeaderRecordById;

    // --- Style strings ---------------------------------------------------------
    // The themed style sheets, numbered 1 to 116 as the pages name them;
    // index 0 is not used.
    std::array<QString, 117> ThemeStyleStrings;

    // --- Window bookkeeping ---------------------------------------------------
    // Floating top-level panels of the main window with their positions.
    QList<QPair<QWidget *, QPoint>> TopWindowList;
    quint8 HomeOptionsEnabled = 1; // the home option menu reacts to clicks
    // A page transition of the main window runs: option clicks, a flow's
    // Back and Next and the scan bar's round button wait for its end.
    bool PageTransitionBusy = false;
    // The stretch of sectors an imaging job is limited to (set by the
    // segment choice of the imaging pages).
    qint64 SegmentStart = 0;
    qint64 SegmentEnd = 0;
    // The chosen source's bounds (first sector, and first sector plus
    // sector count), which the segment dialog edits within; sources past
    // 1953525168 sectors are edited in units of 8 x SegmentUnitFactor
    // sectors, SegmentUnitMin and SegmentUnitMax being the bounds in the
    // dialog's units. A new source choice marks the dialog's range stale.
    qint64 SegmentFirstSector = 0;
    qint64 SegmentEndSector = 0;
    qint64 SegmentUnitMin = 0;
    qint64 SegmentUnitMax = 0;
    quint32 SegmentUnitFactor = 1;
    bool SegmentScaled = false;
    bool SegmentRangeStale = false;
    // The imaging job's own state, written only by the imaging thread while
    // it runs: sectors that stayed unreadable on their own, a read request
    // of the current progress step failed, a write to the image failed.
    quint32 BadSectorCounter = 0;
    quint8 ImagingStepReadFailed = 0;
    quint8 ImagingWriteFailed = 0;
    // The forensic hash tools in the order the option menu appended them;
    // the drop-down only swaps positions.
    std::vector<ForensicToolEntry> ForensicToolList;
    ScanResultPageWdgt *ScanResultPageSelf = nullptr;
    ScanResultPageWdgt *ScanResultPage = nullptr;
    // The right pane shows the details tree (its Left and Right keys move
    // the current row then).
    quint8 DetailsViewActive = 0;
    // Searches started by the search box since its text last changed.
    quint32 FindRunCount = 0;
    // The Deep Scan switch: 1 on. Every switch shows this one state.
    quint8 DeepScanSelected = 0;

    // --- Translators ------------------------------------------------------------
    // 0: kept for the language switch; 1: "LANG_EN"; 2 to 21 in pairs, Qt's
    // catalogue first and the program's second, DE, FR, IT, ES, JA, CN, KO,
    // DU, BR, HI (TranslatorIndex).
    std::array<QTranslator, 22> Translators;

    // --- Data files next to the program ---------------------------------------
    QString HtmlHeaderStartPath;
    QString HtmlHeaderEndPath;
    QString HashHtmlHeaderStartPath;
    QString HashHtmlHeaderEndPath;

    // --- Windows of the run ---------------------------------------------------
    QWaitClass *Splash = nullptr;            // stays alive, hidden, for the whole run
    MainWindow *MainWnd = nullptr;           // set by the main window's constructor
    MainWindow *StartupMainWindow = nullptr; // the main window the splash created
    QWidget *DialogParent = nullptr;         // parent and centring widget of the next dialog
    quint8 MainWindowCreated = 0;            // the splash has created and shown the main window
    // Languages offered by the settings page (EN, DE, FR, IT, ES, JA, CN, KO,
    // BR, DU, HI) and whether it shows its language choice.
    std::array<quint8, 11> FeatureFlags{};
    quint8 LanguageChoiceShown = 0;
    // At most one set, in the order DE, FR, IT, ES, JA, CN, KO, BR, DU, HI
    // (LanguageFlagIndex); none set means English.
    std::array<quint8, 10> LanguageFlags{};
    quint8 LabServiceEnabled = 0;  // setting "LabService"
    quint8 CompanyLogoEnabled = 0; // setting "CompanyLogo"
    // A storage device arrived or left during the run.
    std::atomic<quint8> DeviceChangeSeen{0};

    // --- Product block -------------------------------------------------------
    quint8 Product = 0; // ProductKind
    // The running edition: 1 to 5 standard editions, 6 forensic, 7 forensic
    // toolkit; the build chooses it (4 in the data product, 1 in the photo
    // product by default). The titles name the editions.
    quint8 EditionCode = 4;
    std::array<QString, 5> EditionTitles; // editions 1 to 5
    QString ForensicTitle;                // edition 6
    QString ForensicToolkitTitle;         // edition 7
    // The build that runs from the bootable recovery drive.
    bool PeBuild = false;
    quint8 DpiScalingOn = 0; // "ResizeAppforDPI" as the splash last read it
    // Zero-filled block of 1824 bytes the main window allocates with the
    // engines (malloc'd); the scan starters fill it, the tear-down frees it.
    quint8 *ScanWorkBlock = nullptr;
    QString BootableCreatorExe;
    QString InstallPath; // setting "Path"
    QString AppDirPath; // the data folder (platform::DataDir): templates, licence and help texts
    QString DriveMonitorExe;
    QString VideoRepairExe;
    QString PhotoRepairExe;
    QString HeaderFilePath;
    // The user's signature list beside the user store: the user's own file
    // types and the built-in types whose tick or maximum size the user
    // changed. Empty: the built-in list alone.
    QString UserHeaderFilePath;
    // The product key with and without the "Wow6432Node" level; every
    // setting of the product key is read through SettingsRegPath.
    QString SettingsRegPathNoWow;
    QString SettingsRegPath;

    // --- Running scan --------------------------------------------------------
    // Flags written by the GUI thread and read by the scan threads at their
    // check points (and the other way round): each is one atomic value.
    std::atomic<quint8> ScanStopRequested{0};
    // 1 for the whole length of a worker job (the virtual-machine image
    // search among them); pages refuse clicks, mounting and closing while
    // it is set. Cleared by the job at its end, with ScanStopRequested.
    std::atomic<quint8> WorkerBusy{0};
    quint8 ScanInfoLoadActive = 0;  // a scan-information file is being loaded
    quint8 DeepScanFlag = 0;
    quint8 ResultRootCreated = 0;   // the result page has made the root item of a result tree
    quint32 LocationScanActive = 0; // non-zero when the scan covers one folder
    QElapsedTimer PhaseElapsedTimer;
    // 1 while the scan source has 2048-byte sectors (optical discs); the
    // signature engine reads in units of that size then.
    quint8 OpticalSectorMode = 0;

    // --- File-system readers: shared loop state -------------------------------
    // The loops of every reader pause, stop, ask about low memory and bad
    // sectors through these (fs/ntfs/NTFileSys.h tells the rules).
    std::atomic<quint8> ScanPaused{0};
    std::atomic<quint8> ScanRunning{0};
    std::atomic<quint8> LowMemoryStop{0};   // the stop came from the low-memory question
    std::atomic<quint8> ScanInterrupted{0}; // a deep scan finished on partial results
    std::atomic<quint8> LowMemoryWarningEnabled{0}; // setting "LowMemoryWarning"
    std::atomic<quint32> LowMemoryThreshold{0};     // setting "MMVal", percent in use; 0 reads as 90
    std::atomic<quint8> LowMemoryNoAsk{0};
    std::atomic<quint32> ReadErrorCount{0};         // failed sector reads of the running scan
    std::atomic<quint32> BadSectorLimit{0};         // setting "BadSectorCount"; 0 reads as 2000
    std::atomic<quint8> BadSectorNoAsk{0};
    std::atomic<quint32> EntriesFoundCount{0};
    std::atomic<quint32> SignatureSearchOn{0};      // a deep scan also matches file signatures
    std::atomic<quint32> ScanPhase{2};              // colour code 1 to 6 of the running phase
    QString PhaseText;                              // translated text of the running phase
    quint8 QuickScanFlag = 0;
    quint8 ScanInfoStored = 0;   // the current result is stored in a scan-information file
    quint8 RootFolderItemCreated = 0;
    std::atomic<quint8> ScanWasStopped{0}; // a stop before the final registration, for the completion
    quint8 LocationScanKind = 0; // 0 none, else the location scan (1 Documents, 2 Desktop, 3 a folder)
    QString LocationScanPath;    // the chosen folder of a location scan of kind 3
    QString VmImagePath;         // the opened virtual-machine image; a restored scan needs it
    QString RawFileExt;          // detail text the signature engine leaves for the file just sized
    // Hashing of found files (core/FileHashing.h): the forensic settings
    // "HashDuringScanning", "IgnoreSystemFilesHash" (files with the system
    // attribute are not hashed while scanning), "HashDuringSaving",
    // "SaveHashInLog" and "SaveHashInHTML", the fifteen algorithm flags in
    // flag order (core/HashAlgorithmTable.h) and the chosen
    // HashAlgorithmCodes in that flag order, which every hasher walks. Only
    // the forensic settings page writes them, in the GUI thread.
    quint8 HashDuringScanningOn = 0;
    quint8 IgnoreSystemFilesHashOn = 0;
    quint8 HashDuringSavingOn = 0;
    quint8 SaveHashInLogOn = 0;
    quint8 SaveHashInHtmlOn = 0;
    std::array<quint8, 15> HashAlgorithmSelected{};
    QList<quint8> HashAlgorithmList;
    // What the running scan hashes (BeginScanHashJob); until a scan takes it
    // the readers follow the settings above.
    HashJobChoice ScanHashJob;
    // One instance per reader kind, created with the main window; null until then.
    NTFileSys *NtfsReader = nullptr;
    CexFAT *ExFatReader = nullptr;
    // The resume page's hint that a saved scan's source is missing; unset
    // while there is no resume page (nothing is shown then).
    std::function<void(const QString &)> SendHintOfDrive;

    // --- Scan result model ---------------------------------------------------
    // Every record of the scan in discovery order; the head is the root.
    FoundEntry *FoundListHead = nullptr;
    FoundEntry *FoundListTail = nullptr;
    // Heads of lists that a later root replaced: their records stay indexed
    // and alive until the model is cleared.
    std::vector<FoundEntry *> FoundRetiredLists;
    // The records and names of loaded entries (FoundEntryPool.h); emptied
    // with the model, after its lists.
    FoundEntryPool FoundPool;
    // Multi-hashes: ids repeat across the file systems of one scan (an NTFS
    // scan's FAT remnants, a raw folder), so lookups take all values of a key
    // (newest first) and choose by fsKind and the folder bit.
    FoundIndex<quint32, FoundEntry *> FoundIdIndex;       // id -> record
    FoundIndex<quint32, FoundEntry *> FoundChildrenIndex; // parentId -> record
    ParentIdIndex FoundParentIndex{FoundIdIndex};         // id -> parentId (mostly beside FoundIdIndex's nodes)
    FoundIndex<quint32, quint32> FoundRawKeyIndex;        // rawKey -> id
    // Per-folder entry counts of signature scans, in order of first sight.
    FolderCountNode *FolderCountList = nullptr;
    FolderCountNode *FolderCountListTail = nullptr;
    QHash<quint32, quint32> FolderCountSeen;
    QHash<quint32, FolderCountNode *> FolderCountNodes;
    quint32 FoundEntryCount = 0;
    quint32 FoundFolderCount = 0;
    quint32 FoundFileCount = 0;
    quint64 FoundTotalBytes = 0;
    // Serialises every write of the members above and the GUI thread's reads
    // during a scan; never held while waiting for the GUI thread.
    QMutex FoundModelMutex;
    // Loaded entries go to the File Type view through the reader of their
    // ScanRootKind (its GroupNoExtensionFiles); a reader sets its slot when
    // it is created. Called without the model mutex held. For a file of an
    // extension it filed before, a filer does nothing during a load but that
    // filing: the load files the next files of such an extension itself
    // (FileByNumberLocked).
    std::array<std::function<void(FoundEntry *)>, 10> LoadFileTypeFilers{};

    // --- Movie parts found apart (signatures/engine/VideoRecords.h) ----------
    // Grown by the signature engine while a deep scan of removable media runs
    // and joined after it; the readers' reset frees them (FreeVideoLists).
    // A movie's found entry is reached by its key through FoundRawKeyIndex.
    FoundVideoRecord *FoundVideoList = nullptr;      // movies only partly sized
    FoundVideoRecord *FoundVideoListTail = nullptr;
    OrphanAtomRecord *OrphanMdatList = nullptr;      // "mdat" atoms without their file
    OrphanAtomRecord *OrphanMdatListTail = nullptr;
    OrphanAtomRecord *OrphanMoovList = nullptr;      // "moov" atoms without their file
    OrphanAtomRecord *OrphanMoovListTail = nullptr;
    // Video key -> registered record of FoundVideoList (for saving and the
    // scan-information files); the list owns the records.
    QHash<quint32, FoundVideoRecord *> FoundVideoIndex;

    // --- Folder tree of the result page --------------------------------------
    FoundTreeNode *CurrentParentItem = nullptr;
    // Folder-tree item of each folder the NTFS reader added, by its record
    // number; the lost-folder root's item.
    QHash<quint64, FoundTreeNode *> FolderEntryByRecord;
    FoundTreeNode *LostFoldersItem = nullptr;
    quint8 ListingNoticeShown = 0;  // a deep scan has begun listing results
    quint32 InsertedFileCount = 0;
    quint32 ResultViewMode = 1;     // 1 folder tree, 2 File Type, 3 deleted, 4 tags
    // The result page is busy: filling its right-hand view (or building a
    // find, deleted or tag list), reading a found file for a preview or a
    // thumbnail, carrying a check-state change through the folder tree. Its
    // views leave keys alone meanwhile; workers write some of them.
    std::atomic<quint8> RightPaneFillBusy{0};
    std::atomic<quint8> PreviewExtractBusy{0};
    std::atomic<quint8> CheckPropagationBusy{0};
    quint8 Theme = 0;               // UiTheme: 1 Light, 2 Dark, 3 Vibrant; 0 none
    float UiScale = 1.0f;

    // --- File Type view of the result page ------------------------------------
    // Written by the filing scan thread under FoundModelMutex; the GUI thread
    // reads them under the same mutex.
    quint32 TypeTreeRootCreated = 0;          // the view's top item exists for this scan
    QHash<QString, int> RuntimeExtensionIds;  // extension -> run-time folder id
    QList<int> TypeExtensionIdList;           // folder ids in order of first filing
    QMultiHash<quint32, quint32> TypeCategoryExtensions; // category id -> folder id
    QHash<quint32, quint32> TypeCategorySet;  // every category used -> itself
    // Files filed so far; each is in TypeFiledFiles under its extension
    // folder's id (TypeFolderFiles, model/FileTypeView.h, lists a folder's).
    quint32 TypeFiledFileCount = 0;
    // The lists of those files, by extension folder; core/FoundChildren.h
    // reads them with FoundChildrenIndex as the entries under an id.
    FiledFileLists TypeFiledFiles;
    // Changes whenever the run-time extension ids and the category set are
    // emptied (with the model or the view): a filing owner's folders and
    // what it noted of them are stale then.
    quint32 TypeViewGeneration = 0;

    // --- Optical-disc nodes ---------------------------------------------------
    FoundTreeNode *CurrentDiscItem = nullptr; // the disc root's item
    // The optical reader's record of the drive being scanned.
    OpticalDriveRecord *ScannedOpticalDrive = nullptr;

    // --- Drive list and sector sources ---------------------------------------
    // The nodes are allocated and freed by disk/ (FreeGlobalDriveList, which
    // the tear-down calls); GlobalApp itself never frees them.
    Drive *DriveList = nullptr;     // head
    Drive *DriveListTail = nullptr; // last node, also the builders' cursor
    Drive *SelectedDrive = nullptr; // the drive being scanned, imaged or saved from
    quint16 NextDriveId = 257;      // id of the next volume node; 257 after every rebuild
    // Source modes of the sector dispatcher, tested in this order; a page sets
    // one when it opens such a source and clears it when it closes it.
    quint8 VirtualRaidMode = 0;
    quint8 SynologyVolumeMode = 0;
    quint8 QnapVolumeMode = 0;
    quint8 AsustorVolumeMode = 0;
    quint8 VmImageMode = 0;
    // The opened virtual-machine image (disk/VirtualMachineDisk.h); written
    // only by an open, read by every read of the virtual disk.
    QList<VmdkExtent> VmdkExtents;
    qint32 VmdkReadMode = 0;        // 0: the chosen file read flat, 1: through VmdkExtents
    qint32 VmdkSizesInBytes = 0;    // VmdkExtent::Sectors hold byte counts
    qint32 VmdkFirstExtentOnly = 0; // split sparse image read from its first extent alone
    qint32 VhdDiskType = 0;         // 2 fixed, 3 dynamic
    qint32 VdiImageType = 0;        // the VDI header's image type
    quint32 VmImageType = 0;        // 1 VMDK, 2 VDI, 3 VHD, 4 VHDX
    QString VmdkCreateType;         // the read method: monolithicFlat, twoGbMaxExtentFlat, ...
    // The volumes of the opened virtual-machine image that its drive page
    // shows (plain partitions and dynamic-disk volumes); the page owns the
    // nodes and frees them (disk/NodeChain.h).
    VmPartitionNode *VmPartitionsHead = nullptr;
    VmPartitionNode *VmPartitionsTail = nullptr;

    // --- Virtual RAID and dynamic-disk RAID ----------------------------------
    quint8 RaidLevel = 0;        // 0, 5 or 6
    quint8 RaidParityDelay = 0;  // rows that keep the parity on one member
    qint32 RaidMemberCount = 0;  // members, missing ones included
    qint64 RaidStripeBytes = 0;
    quint32 RaidStripeSectors = 0;
    quint32 RaidLayoutPeriod = 0; // data blocks in one layout period
    std::array<RaidMember, 260> RaidMembers{};     // in layout order
    // The members as the build dialog read them; the sweep rewrites
    // RaidMembers per candidate and looks members' own starts up here.
    std::array<RaidMember, 260> RaidMemberDefaults{};
    std::vector<RaidLayoutEntry> RaidLayout;       // the block map of one layout period
    // The partitions of the virtual RAID disk (its partition table) or the
    // dynamic-disk RAID volumes, in the order found.
    std::vector<RaidPartitionRecord> RaidPartitions;
    QString RaidOrderText;       // the disk order as the user sees it: "1-2-M-3"
    QString RaidParityOrderName; // the parity order of the map built last
    RaidCandidateList RaidCandidates; // the combinations of a parameter sweep
    quint8 RaidStartFromCandidate = 0; // the sweep gives every member the candidate's start
    qint32 LdmRaidMode = 0; // the RAID is a dynamic-disk RAID volume
    // The LDM databases of the RAID member disks (disk/DynamicDisk.h); the
    // RAID page clears LdmHeaders before a new pass.
    std::vector<LdmHeaderRecord> LdmHeaders;
    std::vector<LdmDiskRecord> LdmDisks;
    std::vector<LdmPartitionRecord> LdmPartitions;
    std::vector<LdmComponentRecord> LdmComponents;
    std::vector<LdmVolumeRecord> LdmVolumes;
    std::vector<LdmRaidVolume> LdmRaidVolumes;
    qint32 CurrentLdmRaidVolume = 0;
    qint64 CurrentLdmRaidVolumeStart = 0; // first sector of that volume in the virtual space
    qint32 RaidLayoutEntryCount = 0;      // entries of a RAID 6 map
    // The layout search: the combinations that scored in the last sweep,
    // whether results (or the automatic row) are on show and can be shown
    // again, the parity order of dynamic-disk RAID 5 volumes, the virtual
    // disk's size, and the drive list's virtual RAID entries replaced.
    RaidResultList RaidResults;
    bool RaidResultsReady = false;
    qint32 RaidParityIndex = 0;
    qint64 RaidVirtualSectors = 0;
    bool RaidDriveListChanged = false;
    // The opened VHDX image: its block allocation table (one byte offset
    // per entry, -1 for an absent block), its partitions and geometry.
    QList<qint64> VhdxBat;
    QList<VhdxPartitionRecord> VhdxMbrPartitions;
    QList<QPair<quint64, quint64>> VhdxGptRanges; // first and last LBA of the basic-data partitions
    QList<VhdxPartitionRecord> VhdxGptPartitions;
    qint32 VhdxGptFound = 0; // the MBR has a protective entry
    qint64 VhdxBlockSize = 0;
    qint64 VhdxVirtualSize = 0;
    quint32 VhdxLogicalSectorSize = 0;
    quint32 VhdxChunkRatio = 0;
    quint32 VhdxSectorsPerBlock = 0;
    qint32 VhdxOpenFailed = 0;
    quint8 ImageFileMode = 0; // sectors come from ImageFilePath
    quint8 BitLockerMode = 0;
    QString ImageFilePath;
    // NAS arrays, one list per kind of box, and the cursor of the last NAS
    // read: the array that held the sector and its MissingMembers.
    NasSegment *SynologySegments = nullptr;
    NasSegment *QnapSegments = nullptr;
    NasSegment *AsustorSegments = nullptr;
    NasSegment *CurrentSegment = nullptr;
    // The volume finder of Synology and Asustor sets, installed at start-up
    // (fs/ext_btrfs InstallNasVolumeFinder); null: disk/NasFinder() stands in.
    NasVolumeFinder *NasLvmVolumes = nullptr;
    // The volume finder of QNAP storage pools, installed beside it; null:
    // disk/QnapFinder() stands in.
    NasVolumeFinder *QnapPoolVolumes = nullptr;
    qint32 CurrentStripeMissing = 0;
    // The block maps of the NAS arrays, one table per kind of box (NasKind 1,
    // 2, 3), filled when the drive list finds the arrays.
    NasParityLayout SynologyParityLayout;
    NasParityLayout QnapParityLayout;
    NasParityLayout AsustorParityLayout;
    // The member order the RAID pages show; a NAS layout build empties it.
    QString RaidDiskOrderText;
    // The id the RAID process dialog gives its next result row: rows count
    // from 0, so an id is the row's index into the ranked results.
    qint32 RaidResultRowId = 0;

    // --- Partition lists of a drive-list build -------------------------------
    // Nodes are allocated and freed by disk/ (FreePartitionLists, which the
    // tear-down calls). DiskPartitionList holds the disk being walked,
    // AllPartitionList a copy of every partition of the build.
    PartitionList DiskPartitionList;
    PartitionList AllPartitionList;
    PartitionWalkState PartitionWalk;

    // --- Lost-partition search ------------------------------------------------
    // Partitions found so far by the passes of the running search page.
    quint32 LostPartitionCount = 0;
    // The search shown has been saved since its last find.
    quint8 LostSearchSaved = 0;
    // The drives of a saved search have been read back into the drive list.
    quint8 SavedDrivesLoaded = 0;
    // The size at or below which the search hides what it finds while
    // "HideSmallDisk" is on, in 512-byte sectors; 0 hides nothing. Only the
    // general settings page writes it (from "SmallDiskSize"); the search
    // copies it when it starts. Both run in the GUI thread.
    qint64 SmallDiskThreshold = 0;

    // --- Optical drives ------------------------------------------------------
    // Replaced by every drive-list refresh; owned by whoever replaces it.
    CCDInfo *OpticalDriveInfo = nullptr;
    // The APFS container prober of the Mac-volume discovery, installed at
    // start-up (fs/hfs_apfs InstallApfsVolumeProber); null: disk/ApfsProber()
    // stands in.
    ApfsContainerProbe *ApfsVolume = nullptr;

    // --- NTFS run lists and file content -------------------------------------
    // Shared work buffer of decoded 18-byte run records (malloc'd, owned
    // here); the NTFS passes free it and set it up again at the size they
    // need; it grows in 1 MiB steps.
    quint8 *RunListBuffer = nullptr;
    quint32 RunListBufferSize = 0; // bytes
    // The content that NTFileSys::ReadFileContent read last (malloc'd). A
    // caller takes it over by clearing the pointer, else FreeReadBuffer.
    quint8 *ReadBuffer = nullptr;
    // Set by GUI-thread callers (result views, preview) before they read
    // through a reader: long walks then let the GUI process pending events.
    std::atomic<quint8> KeepGuiResponsive{0};
    void FreeReadBuffer();
    void FreeRunListBuffer();

    // --- Engines -------------------------------------------------------------
    // Created by the main window; null until then. The tear-down deletes
    // them (fs/fat: DeleteFatReader).
    CDosPartition *FatReader = nullptr;
    LinuxFileSys *ExtReader = nullptr;
    MacFileSys *HfsReader = nullptr;
    QAPFS *ApfsReader = nullptr;
    BTRFS *BtrfsReader = nullptr;
    CloudFileSys *CloudReader = nullptr;
    // The files of the opened AFF4-L logical image (fs/logical_image), filled
    // and freed by its reader.
    CloudFileItem *CloudFileList = nullptr;
    // The optical-disc readers.
    CDFilesys *CdReader = nullptr;
    UDFileSys *UdfReader = nullptr;
    HFSFileSys *OpticalHfsReader = nullptr;

    // --- FAT reader ----------------------------------------------------------
    // Set while a preview or extraction read of the result page runs in the
    // GUI thread: the FAT chain builders then let the event loop run.
    std::atomic<quint8> PreviewReadActive{0};
    // Not 0 when a logical (cloud) image is the selected scan source.
    quint32 LogicalImageSource = 0;
    // Signature scans of whole disks and lost drives: found-file signals
    // sent so far (every file up to the 100th, then every 2048th), and the
    // mark that a restore from scan information has finished with the
    // reader usable or its disk looked for.
    quint32 FoundFileNotifyCount = 0;
    quint8 ScanInfoRestoreDone = 0;

    // --- Saving engine (saving/QSavingFilesThread) ------------------------------
    // Written by the GUI thread (Stop button, question answers) and by the
    // saving thread: each is one atomic byte.
    std::atomic<quint8> SavingStopRequested{0};
    std::atomic<quint8> SavingInProgress{0};
    // The file-exists answers in the order Skip, Skip All, Rename,
    // Rename All, Overwrite, Overwrite All (FileExistAnswerIndex); cleared
    // when a run starts, the three "all" answers hold until the run ends.
    std::array<std::atomic<quint8>, 6> FileExistAnswers{};
    quint8 CreateRootFolderPending = 0; // the first folder of a plain run creates "#Root"
    // The saving options the recover flow hands to SetSavingParams.
    quint8 SaveAsZip = 0;
    quint8 ZipToSingleFile = 0;
    quint8 WholeResultSelected = 0;
    quint8 SaveScope = 0;
    // Extension filter: patterns such as "*.jpg"; 1 exclude, 0 include.
    QList<QByteArray> SaveFilterList;
    quint8 SaveFilterExclude = 0;
    // Ids checked or partly checked in the result page's list pane, each to itself.
    QHash<quint32, quint32> CheckedListIds;
    quint32 OpticalSourceSelected = 0; // non-zero while an optical drive is the source
    // The optical drive chosen as source, opened read-only; null when none.
    std::unique_ptr<platform::OpticalDevice> OpticalDriveHandle;
    // User-data bytes of the last optical read (set by the optical sector
    // reads, and by the saving and preview paths before theirs).
    quint32 CurrentPayloadSize = 0;
    // The removable-media prompt was answered; cleared by every drive-list
    // refresh of a visible drive page.
    quint32 RemovablePromptHandled = 0;

    // --- Operations ----------------------------------------------------------
    // Starts a sibling program; false when it could not be started (or the
    // combination names none).
    bool LaunchCompanionTool(int launchType, int toolId);

    void LoadFileHeaderRecords();
    // The loader's work on the files' bytes (whole 337-byte records only):
    // the built-in list, the user's values laid over it and the user's types
    // after it; the ticked records of the edition are made active.
    void LoadFileHeaderRecordsFromBytes(const QByteArray &fileBytes, const QByteArray &userBytes = QByteArray());
    // Extra signatures take the tick of the row before them; the ticked
    // records of the edition become the active list and the tables.
    void ActivateSelectedHeaderRecords();
    // The user's list for `records`: every user type, and the row of each
    // built-in type whose tick or maximum size differs from the built-in list.
    QByteArray UserHeaderListBytes(const std::vector<FileHeaderRecord> &records) const;
    // Writes that list to UserHeaderFilePath through a temporary file in its
    // folder that replaces the old file only once it is complete and read
    // back equal; false (the old file untouched) otherwise.
    bool SaveUserHeaderList(const std::vector<FileHeaderRecord> &records) const;
    // The last step of that write, the rename over the old file; replaceable
    // so that a refused rename can be shown where the permissions do not
    // refuse it (root).
    static bool (*ReplaceUserHeaderList)(const QString &temporary, const QString &target);
    void BuildSignatureTables();
    // Empties the lookup tables, the active records and those at other
    // offsets (the tables point into the active list).
    void FreeActiveSignatureLists();
    static void SwapFileHeaderRecord(FileHeaderRecordBytes &record);
    // The five-step lookup of a sector's first bytes against the tables:
    // fills `candidates` with the matching type ids, ascending, each once.
    // Only the first `available` bytes of `sector` are ever read.
    bool MatchSignatureTables(const quint8 *sector, qsizetype available,
                              std::vector<quint16> &candidates) const;

    void ResetScanCategoryFlags();
    void BuildSelectedExtensionList();
    static int IsExtensionInList(const char16_t *fileName, const QList<QByteArray> *nameList,
                                 int invert);

    // Style strings 7 to 76 (ScrollBarStyleSheet.cpp); 77 to 116 come from
    // ScrollBarStyleSheet at start-up.
    void BuildThemeStyleSheets();
    // In the Vibrant theme: the id of the main-window page whose colours
    // dialogs take now (1 without a main window or a tested page shown);
    // 0 in the other themes. The Vibrant getters make the main window the
    // dialog parent.
    int GetCurrentPageId();
    // "border:1px solid #RRGGBB;" of the theme and page; `mainWindow` for
    // the main window's own frame.
    QString GetDialogBorderStyle(int pageId, bool mainWindow);
    // The Vibrant background fill of a page; empty in the other themes.
    QString GetPageBackgroundStyle(int pageId);
    // The scroll-bar sheet that text fields of a page put before their own.
    QString GetTextEditStyle(int pageId);
    // The generic information dialogs, modal, centred on `area`:
    // `buttonMode` 100 shows OK and "View Details", others OK only.
    void ShowSmallMessageDlg(int iconKind, const QString &title, const QString &text, int buttonMode,
                             const QRect &area, QWidget *parent);
    // A bold heading, a blank line and the body.
    void ShowMediumMessageDlg(int iconKind, const QString &title, const QString &heading, const QString &body,
                              const QRect &area, QWidget *parent);
    // Heading and body at the top; the blank line between them only for
    // more than one paragraph.
    void ShowMediumMessageDlgEx(int iconKind, const QString &title, const QString &heading, const QString &body,
                                int paragraphCount, const QRect &area, QWidget *parent);

    static QString FormatSize(quint64 bytes);
    static QString FormatSizeWithTerabytes(qint64 bytes);
    static QString FormatTotalFoundText(quint64 totalBytes, quint32 fileCount, quint32 folderCount);
};

// The one instance, built before main() and destroyed after it returns.
extern GlobalApp gApp;
