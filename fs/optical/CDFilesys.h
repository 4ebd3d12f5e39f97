// Sector access to an optical disc: every read of the disc by the optical
// scan, the saving engine and the preview goes through here, straight to
// the drive held by GlobalApp::OpticalDriveHandle (not through the sector
// dispatcher). Raw CD sectors give their user data by track mode, audio
// tracks are read as raw CD-DA frames, a UDF file entry holding its file's
// data inside itself is replaced by that data, and a file's first sector
// and size become the list of sectors that hold it.
//
// The same engine scans the disc: RunScan walks the sessions and tracks
// that CCDInfo found, adds their nodes to the result model and hands each
// data track to the ISO 9660 / Joliet volume reader; when descriptors or
// directories cannot be read, the damaged-media searches look for what is
// left sector by sector. QCDDVDScanThread runs one scan of it.
#pragma once

#include "disk/OpticalDriveInfo.h"
#include "fs/common/FileSystemReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FoundTreeFeed;

// One record of a volume's path table, in table order.
struct PathTableNode
{
    quint8 nameLength = 0;
    quint32 extent = 0;
    quint16 parentNumber = 0;
    quint16 entryNumber = 0; // counted from 1
    std::u16string name;
};

// One directory record read during the walk of a volume.
struct DirectoryNode
{
    quint8 recordLength = 0;
    quint32 extent = 0;
    quint32 size = 0;
    quint8 recordingTime[7] = {};
    quint8 fileFlags = 0;
    quint8 nameLength = 0;
    std::u16string name;
    quint32 parentId = 0;
    quint32 id = 0;
};

// A primary (kind 1) or supplementary Joliet (kind 2) volume of a session:
// what its descriptor says and the lists its walk fills.
struct IsoVolumeBlock
{
    quint8 kind = 1;
    quint32 volumeSpaceSize = 0;
    quint16 logicalBlockSize = 0;
    quint32 pathTableSize = 0;
    quint32 pathTableL = 0;
    quint32 pathTableM = 0;
    // The only table is the type-M one at pathTableM (a table the
    // damaged-media search found in big-endian order).
    bool pathTableMOnly = false;
    // 1 when the block holds a descriptor of an earlier session.
    quint32 oldVolume = 0;
    // The volume identifier, 32 bytes as recorded.
    quint8 volumeIdentifier[32] = {};
    // The 34 bytes of the root directory record.
    quint8 rootRecord[34] = {};
    std::vector<PathTableNode> PathTableEntries;

    // Fills the block from a 2048-byte primary (type 1) or supplementary
    // (type 2) volume descriptor; false for anything else.
    bool SetFromDescriptor(const quint8 *sector, quint32 bytes);
    // The first sector of the root directory (the big-endian copy when the
    // little-endian field is below 16).
    quint32 RootExtent() const;
};

// The El Torito boot record descriptor and, from its boot catalog, the
// validation entry and the initial (default) entry.
struct BootRecord
{
    quint8 type = 0;
    quint8 identifier[5] = {};
    quint8 version = 0;
    quint8 bootSystemIdentifier[32] = {};
    quint32 catalogSector = 0;
    quint8 headerId = 0;
    quint8 platformId = 0;
    quint8 idString[24] = {};
    quint8 keyBytes[2] = {};
    quint8 bootIndicator = 0;
    quint8 mediaType = 0;
    quint32 loadRba = 0;
};

// One entry of the multisession history chain: its first 88 bytes and the
// sector it began in.
struct HistoryEntry
{
    quint8 head[88] = {};
    quint32 sector = 0;
};

// The audio track being listed.
struct AudioTrackState
{
    quint32 lastTrack = 0;
    quint32 startSector = 0;
    quint32 lengthSectors = 0;
    quint32 lengthSeconds = 0;
    quint64 lengthBytes = 0;
    quint8 startAddress[3] = {};
    quint8 nextAddress[3] = {};
    quint8 trackNumber = 0;
    QString trackName;
};

// One session of a scan: a copy of the drive's session record that the
// readers work on, and the volumes read from it.
struct ScanSessionRecord
{
    DiscSessionRecord Session;
    IsoVolumeBlock IsoVolume;
    IsoVolumeBlock JolietVolume;
    BootRecord Boot;
};

// A path table the damaged-media search found.
struct PathTableFind
{
    quint32 rootExtent = 0;
    quint32 tableSector = 0;
    quint32 tableLength = 0;
    quint8 bigEndian = 0; // 0 type L, 1 type M
    quint8 nameKind = 1;
};

// Bytes of a raw CD sector and of a 2048-byte sector.
constexpr quint32 kRawSectorBytes = 2352;
constexpr quint32 kDataSectorBytes = 2048;
// Sectors one read command carries at most; larger requests are read one
// sector per command.
constexpr quint32 kMaxSectorsPerCommand = 50;
// The entry flag of an audio track.
constexpr quint8 kEntryAudioTrack = 0x40;
// Bits of the entry's byte 108: the file's sectors come from the extent
// list; the data lie inside the UDF file entry.
constexpr quint8 kOpticalFragmented = 0x40;
constexpr quint8 kOpticalEmbeddedMask = 0x30;
constexpr int kWaveHeaderBytes = 44;

class CDFilesys : public FileSystemReader
{
    Q_OBJECT
public:
    // Works on `info`'s SelectedDrive (its media class) and on the drive
    // handle of GlobalApp. Clears the program's found counters.
    explicit CDFilesys(CCDInfo *info);
    ~CDFilesys() override;

    // --- The scan --------------------------------------------------------
    // The image flag of the source (every source this system offers is a
    // drive or a disc image behind the drive handle, so it stays 0).
    void SetSource(bool image);
    // The session and track walk of the selected drive's disc.
    void RunScan();
    // The sweep of a disc whose information could not be read.
    void RunDeepScan();
    void SweepSectors();
    // The audio tracks of an audio CD (`fromSession` false: the tracks of
    // the table of contents, under a root and "Session 1" made here) or of
    // the current session of a mixed disc (`firstTrack` to `lastTrack`),
    // each an entry of its raw CD-DA bytes.
    void ScanAudioTracks(bool fromSession, int firstTrack, int lastTrack);
    // The table of contents (READ TOC format 0, MSF addresses): the 4-byte
    // header and one 8-byte entry per track and the lead-out. Empty when
    // it cannot be read.
    QByteArray ReadTableOfContents();
    // The ISO 9660, Rock Ridge and Joliet volumes of the current session,
    // its El Torito boot files and the earlier sessions its history chain
    // names.
    void ReadVolumeDescriptors();
    // 1 when the root directory of the primary volume `volume` carries
    // the Rock Ridge markers: the SUSP "SP" entry in its "." record
    // followed by a Rock Ridge entry.
    int IsRockRidgeVolume(const IsoVolumeBlock &volume);
    // Walks the multisession history chain from `sector`, listing the
    // volume descriptors of earlier sessions it embeds.
    void ReadHistoryChain(quint32 sector);
    // Lists one earlier-session descriptor (kind 1 primary, 2
    // supplementary) found in the chain entry at `sector`.
    void ReadOldVolume(quint32 sector, const quint8 *descriptor, quint8 kind);
    // The size the default boot image is listed with, by boot media type.
    static quint64 BootImageBytes(quint8 mediaType);
    // The file name of the default boot image: the validation entry's ID
    // string and ".img", or "BootImage.img".
    static QString BootImageName(const quint8 *idString);
    // The UDF reader of the current track (GlobalApp::UdfReader while it
    // runs).
    void RunUdfReader();
    // The HFS reader of the current track (HFSFileSys), made, run and
    // deleted here.
    void RunHfsReader();
    // Closes the drive handle and frees what the scan built.
    void ResetScanData();

    // --- Damaged media -----------------------------------------------------
    // Looks through the current session for root directories (1 found)
    // and path tables (2 found, no root) of names of `nameKind` (0 any).
    int SearchDamagedMedia(quint8 nameKind);
    // Lists the directories no walk reached under "DIR_<sector>" folders;
    // true when one was found.
    bool SearchBrokenDirectories(quint8 nameKind);
    // A path table's first sector at `sector`; the table is measured,
    // reading the sectors after it as needed.
    bool CheckPathTableSector(const quint8 *data, quint32 bytes, quint32 sector, PathTableFind *find);

    // Reads `count` sectors from `first` into `buffer`, which holds count ×
    // 2352 bytes. An audio entry (flag 0x40) is read as raw CD-DA; anything
    // else by track mode on a CD, as 2048-byte sectors on other media. With
    // `embedded` not 0, a UDF file entry holding its data is replaced by the
    // data. Returns the payload bytes read (0: failure, the first 8 bytes of
    // the buffer cleared).
    quint32 ReadSectors(quint32 first, quint32 count, quint8 *buffer, quint8 embedded, quint8 entryFlags,
                        quint8 trackMode);
    // Up to 50 sectors in one command, more one command per sector. The
    // payloads are packed one after another; GlobalApp::CurrentPayloadSize
    // is set as well. Returns the bytes placed in `buffer` (0: failure).
    quint32 ReadDeviceSectors(quint32 first, quint32 count, quint8 *buffer, quint8 mode);
    quint32 ReadDeviceSectorsSingly(quint32 first, quint32 count, quint8 *buffer, quint8 mode);
    // Raw 2352-byte CD-DA frames; CurrentPayloadSize is left alone.
    quint32 ReadRawAudioSectors(quint32 first, quint32 count, quint8 *buffer);

    // One read of the listed sectors from `index` on: those that follow one
    // another on the disc, at most `most`, `needed` and `usable` - `index`
    // of them (only the one at `index` with `embedded` set), into `buffer`
    // (`most` x 2352 bytes). `*count` gets how many the read covered; the
    // payload bytes of each are returned, 0 when a run of more than one
    // could not be read at once or a single sector is asked for (those
    // are read one by one).
    quint32 ReadListedRun(const std::vector<quint32> &list, size_t index, size_t usable, quint64 needed, size_t most,
                          quint8 *buffer, quint8 embedded, quint8 entryFlags, quint8 trackMode, size_t *count);

    // The sectors holding a file of `size` bytes from `first`: consecutive,
    // or for a fragmented file those of its extent nodes.
    std::vector<quint32> BuildSectorList(quint32 first, qint64 size, bool fragmented, quint8 entryFlags) const;
    // The byte of the disc (2048-byte sectors) at which a file's data starts:
    // its first sector (of its first extent when fragmented) and its offset
    // inside it; -1 for an empty file, an audio track, data kept inside the
    // UDF file entry.
    qint64 FirstDataByte(const FoundEntry &entry) override;

    // Moves the data a UDF (extended) file entry holds in its allocation
    // descriptor area to the start of `buffer` (`size` bytes read, the
    // entry within its first 2048). Returns the bytes moved, 0 when the
    // buffer holds no such entry.
    static quint32 MoveEmbeddedData(quint8 *buffer, quint32 size);
    // The 44-byte WAVE header in front of `dataSize` bytes of PCM.
    static void InitWaveHeader(quint8 *header, quint32 sampleRate, quint16 bitsPerSample, quint16 channels,
                               quint32 dataSize);

    // Sectors per element of a sector list.
    quint8 SectorsPerRead = 1;

    // --- ISO 9660 / Joliet directory tree -----------------------------
    // Reads the path table (without `rockRidge`) and the root directory of
    // `volume` and hands every folder and file below it to the model.
    void ReadVolumeTree(IsoVolumeBlock &volume, bool rockRidge);
    // Reads one directory and, depth first, its subdirectories.
    void ReadDirectory(IsoVolumeBlock &volume, DirectoryNode &node, quint8 nameKind, bool rockRidge, int depth = 0);
    // The root's children from the path table, when the root is unusable.
    void ReadPathTableDirectories(IsoVolumeBlock &volume);
    static void FreeVolumeLists(IsoVolumeBlock &volume);

    // Sector tests: a root directory's or any directory's first sector at
    // `sector`. `nameKind` gets 1 (8-bit names) or 2 (UCS-2 names).
    static bool CheckRootDirectorySector(const quint8 *data, quint32 bytes, quint32 sector, quint8 *nameKind);
    bool CheckDirectorySector(const quint8 *data, quint32 bytes, quint32 sector, quint32 *length, quint8 *nameKind);

    // Recording time of a directory record as the stored HHMMSS and
    // DDMMYYYY numbers, in local time (false: not a valid time).
    static bool ConvertRecordingTime(const quint8 *time, quint32 *hhmmss, quint32 *ddmmyyyy);
    // A universal time as the stored HHMMSS and DDMMYYYY in local time, by
    // the zone rules in force then.
    static void StoreLocalTime(const QDateTime &utc, quint32 *hhmmss, quint32 *ddmmyyyy);
    // The name of a record: Joliet UCS-2, Rock Ridge NM or 8-bit, with the
    // version suffix cut from ISO 9660 and Joliet names.
    std::u16string RecordName(const quint8 *record, quint32 recordBytes, quint8 nameKind, bool rockRidge);

    // The drive information the scan works on.
    CCDInfo *DriveInfo() const { return m_info; }

    // Where the tree goes; without it the walk only counts.
    FoundTreeFeed *Feed = nullptr;
    // Every status text of the scan, in the scan thread (ProcessInfo
    // carries the texts of entries and sectors a few times a second only).
    std::function<void(const QString &)> Info;
    // Reads `count` 2048-byte sectors from `first` into `out`; the drive
    // read by default (tests and the fuzzer put a memory image here).
    std::function<bool(quint32 first, quint32 count, QByteArray *out)> ReadBlocks;

    quint32 NextEntryId = 501;
    quint32 DiscVolumeIdCounter = 201;
    quint8 SessionMode = 1;
    quint32 BrokenDirectoryCount = 0;
    quint32 IsoDirectoryCount = 0;
    quint32 JolietDirectoryCount = 0;
    // Every directory sector read in this scan: the broken-directory search
    // passes over them.
    QSet<quint32> VisitedSectors;
    quint32 DamagedSearchDone = 0;
    AudioTrackState AudioTrack;
    // The history chain entries read in this scan.
    std::vector<HistoryEntry> HistoryEntries;
    // Running progress value: every step adds one.
    quint32 ProgressCount = 0;
    quint8 DriveIndexCopy = 0;
    quint8 MediaClassCopy = 0;
    quint8 ImageSource = 0;
    quint64 SweepStart = 0;
    quint64 SweepLength = 0;
    std::vector<std::unique_ptr<ScanSessionRecord>> ScanSessions;
    ScanSessionRecord *CurrentScanSession = nullptr;
    IsoVolumeBlock *RebuiltVolume = nullptr;

private:
    // The HFS reader of a track counts, reports and adds its volume node
    // through the scan's own helpers.
    friend class HFSFileSys;

    // A stop request (a paused scan waits here first).
    bool Stopped();
    void Status(const QString &text);
    // One step of the progress; the page hears of it a few times a second.
    void StepProgress();
    // One entry handed to the model: progress, status and "N Entries Found".
    void EntryListed();
    // The progress and count as they stand (the end of a scan or search).
    void ShowProgressNow();
    QString EntriesFoundText() const;
    bool UpdateDue();
    // A text of the running step: to Info always, with the progress to the
    // page when an update is due (`make` is called only when needed).
    void ProgressText(const std::function<QString()> &make);
    // A volume or lost-folder node below the current track; its id becomes
    // DiscVolumeIdCounter.
    void AddVolumeNode(const QString &name, quint8 kind, quint32 firstSector);
    void ScanSessionTracks(OpticalDriveRecord &drive, DiscSessionRecord &session);
    void ReadDataTrack(const DiscTrackRecord &track, quint8 number);
    void AddWholeTrackEntry(const DiscTrackRecord &track, quint8 number);
    void WriteBackSession(DiscSessionRecord &session) const;
    // Empties the volume block of `kind` in the current session and gives
    // it `dot` (a directory's "." record) as its root.
    IsoVolumeBlock &RebuildVolume(quint8 kind, const quint8 *dot);
    void SectorText(quint32 sector, quint32 end);
    // One sector of a search, with its text; a failed read is counted in
    // `bad`, every tenth with the bad-sector notice.
    bool ReadSearchSector(quint32 sector, quint32 end, quint32 *bad, QByteArray *data);
    // The descriptor of `type` (1 primary, 2 supplementary) at `sector`;
    // when it cannot be read or is none, the searches for its name kind.
    bool ReadVolumeDescriptor(quint32 sector, quint8 type, QByteArray *data);
    bool ReadOne(quint32 first, quint32 count, quint8 *raw, quint8 mode, bool readCd);
    bool UsesReadCd(quint8 mode) const;
    bool ReadDataSectors(quint32 first, quint32 count, QByteArray *out);
    void WalkRecords(IsoVolumeBlock &volume, const QByteArray &data, quint32 ownExtent, quint32 parentId,
                     quint8 nameKind, bool rockRidge, int depth);
    // Reads and walks the root of `volume`; false when it is unusable.
    bool ReadRoot(IsoVolumeBlock &volume, bool rockRidge);
    void ReadPathTable(IsoVolumeBlock &volume);
    void ReportReadError(const QString &what, quint32 sector);
    std::u16string RockRidgeName(const quint8 *area, quint32 bytes, int hops);
    // The El Torito boot record at sector 17 and its catalog; false when a
    // read failed.
    bool ReadBootRecord();
    // A file entry of the disc under `parentId`, with the next entry id.
    FoundEntry NewDiscEntry(quint8 attributes, quint64 size, quint32 location, quint32 parentId, quint8 rawDetail);
    // A file of the "Bootable Disc" node.
    void AddBootFile(const QString &name, quint32 firstSector, quint64 size);
    void WalkHistoryChain(quint32 sector, int depth);

    CCDInfo *m_info;
    // The directories of the view being read (a second view of the same
    // volume reads them again); the guard against directories that name
    // an ancestor.
    QSet<quint32> m_viewSectors;
    // The link values of the history chain already followed.
    QSet<quint32> m_historyLinks;
    QElapsedTimer m_updateTimer;
};
