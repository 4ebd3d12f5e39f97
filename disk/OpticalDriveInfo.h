// The optical drives of the computer and the disc in each: media profile,
// sessions, tracks, track modes, disc size and the volume structures each
// session holds. One CCDInfo exists at a time (GlobalApp::OpticalDriveInfo);
// whoever replaces it frees its lists, deletes it, makes a new one and
// enumerates. Drives are reached through platform::OpticalDrives(); nothing
// is ever written to them.
#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <array>

namespace platform {
class OpticalDevice;
}

// Track-mode codes of TrackMode, SessionMode and DataMode.
constexpr quint8 kTrackAudio = 0;
constexpr quint8 kTrackMode1 = 1;       // also every DVD and BD track
constexpr quint8 kTrackMode2Form1 = 2;
constexpr quint8 kTrackMode2Form2 = 60;
constexpr quint8 kTrackModeMixedUnknown = 15; // not given, on a disc of audio and data tracks
constexpr quint8 kTrackModeUnknown = 255;     // not given, on other discs

// The raw answer of one READ TRACK INFORMATION.
struct DiscTrackInfo
{
    DiscTrackInfo *Next = nullptr;
    quint8 SessionNumber = 0;
    quint8 TrackNumber = 0;
    quint8 DataMode = 0;
    quint8 TrackState = 0; // 1 open, 3 closed
    quint32 NwaValid = 0;
    quint32 LraValid = 0;
    quint32 TrackSize = 0;
    quint32 NextWritable = 0;
    quint32 TrackStart = 0;
    quint32 LastRecorded = 0;
};

struct DiscTrackRecord
{
    DiscTrackRecord *Next = nullptr;
    quint8 TrackNumber = 0;
    quint8 TrackMode = 0;
    quint8 Readable = 0;
    quint32 NwaValid = 0;
    quint32 LraValid = 0;
    quint32 TrackSize = 0;
    quint32 NextWritable = 0;
    quint32 LastRecorded = 0;
    quint32 TrackStart = 0;
    quint32 TrackEnd = 0;
};

// Descriptors of a kind whose sectors are kept.
constexpr int kKeptDescriptors = 8;
// Older UDF sessions the UDF reader keeps.
constexpr int kOldUdfSessions = 260;

struct DiscSessionRecord
{
    DiscSessionRecord *Next = nullptr;
    quint8 SessionNumber = 0;
    quint8 SessionState = 0;
    quint8 TrackCount = 0;
    quint8 SessionMode = 0;
    quint32 AnchorLocation = 0;
    quint32 BaseSector = 0;
    quint32 SessionLength = 0;
    quint32 SessionStart = 0;
    quint32 SessionEnd = 0;
    quint32 NextWritable = 0;
    quint32 LastRecorded = 0;
    // Written by the HFS reader.
    quint8 HfsVolumeKind = 0;
    quint32 HfsVolumeStart = 0;
    quint32 HfsCatalogStart = 0;
    quint32 HfsExtentsStart = 0;
    quint32 HfsBlockSize = 0;
    quint32 HfsNodeSize = 0;
    quint32 HfsTotalBlocks = 0;
    // The HFS partition in 512-byte blocks, from the Apple partition map.
    quint32 HfsStartBlock = 0;
    quint32 HfsBlockCount = 0;
    // Written by the UDF reader (places in logical blocks of
    // UdfBlockBytes; 2048 on discs, 512 to 4096 on disks and their images).
    quint32 UdfBlockBytes = 0;
    quint32 UdfVirtual = 0;
    quint32 UdfMetadata = 0;
    quint32 UdfDescriptorStart = 0;
    quint32 UdfPartitionStart = 0;
    quint32 UdfFsdLocation = 0;
    quint32 UdfRootEntryLocation = 0;
    quint32 UdfRootDirLocation = 0;
    quint32 UdfVatLocation = 0;
    quint32 UdfMetadataLocation = 0;
    std::array<quint32, kOldUdfSessions> UdfOldDescriptorStarts{};
    QString UdfRevisionText;
    std::array<QString, kOldUdfSessions> UdfOldRevisionTexts;
    // Written by the optical-disc scan.
    quint32 IsoRootExtent = 0;
    quint32 JolietRootExtent = 0;
    quint32 IsoPathTableSector = 0;
    quint32 JolietPathTableSector = 0;
    // Volume structures the sector probe recognised.
    quint32 IsoFound = 0;
    quint32 UdfFound = 0;
    quint32 HfsFound = 0;
    quint32 BeaLocation = 0;
    quint32 NsrLocation = 0;
    quint32 TeaLocation = 0;
    quint8 NsrVersion = 0;
    quint32 PrimaryCount = 0;
    quint32 SupplementaryCount = 0;
    quint32 BootRecordFound = 0;
    quint32 TerminatorFound = 0;
    std::array<quint32, kKeptDescriptors> PrimaryLocations{};
    std::array<quint32, kKeptDescriptors> SupplementaryLocations{};
    quint32 BootRecordLocation = 0;
    quint32 TerminatorLocation = 0;
    quint32 PrimaryRootExtent = 0;
    quint32 SupplementaryRootExtent = 0;
    QString FileSystemText;
    QString VolumeLabel;
    DiscTrackRecord *Tracks = nullptr;
    quint8 FirstAudioTrack = 0;
    quint8 LastAudioTrack = 0;
};

struct OpticalDriveRecord
{
    OpticalDriveRecord *Next = nullptr;
    quint8 DriveIndex = 0;
    quint8 TrackCount = 0;
    quint8 SessionCount = 0;
    quint8 LastSessionState = 0; // 0 empty, 1 incomplete, 2 reserved or damaged, 3 complete
    quint8 DiscStatus = 0;       // 0 empty, 1 incomplete (appendable), 2 complete, 3 other
    quint8 DiskType = 0;         // 1 audio tracks only, 2 data tracks only, 3 both
    quint8 MediaClass = 0;       // 1 CD, 2 DVD, 3 BD, 0 other
    quint32 Erasable = 0;
    quint32 ElToritoFound = 0;
    quint32 MediaPresent = 0;
    quint32 NoMedia = 0;
    // The node was refused for want of rights: the drive is listed, but
    // reading it needs root.
    quint32 AccessDenied = 0;
    // A UDF volume of a disk, partition or image file read as a disc: it
    // has no tile of its own (its drive-list volume has).
    quint32 VolumeDisc = 0;
    QString DeviceTypeText;   // "CD-ROM", "DVD" or "Unknown"
    QString TrackModeText;
    QString MediaProfileText;
    QString DeviceName;       // "sr0": the drive's name on this system
    quint64 DiscBytes = 0;    // also the key of the drive's tile
    quint64 DiscSectors = 0;
    DiscTrackInfo *TrackInfoList = nullptr;
    DiscTrackInfo *SessionInfoList = nullptr;
    DiscSessionRecord *Sessions = nullptr;
    QString VolumeLabel;
    quint32 PointerMarkerFound = 0;
    quint32 PointerEmpty = 0;
    quint32 PointerLocation = 0;
    quint32 PointerLength = 0;
};

// A file whose data lies in more than one extent (filled by the UDF reader).
struct DiscExtentNode
{
    quint64 TotalLength = 0;
    quint32 FileKey = 0; // the file's first sector
    quint32 ExtentCount = 0;
    quint32 *ExtentLengths = nullptr; // bytes, ExtentCount of them (new[])
    quint32 *ExtentSectors = nullptr; // first sectors (new[])
    DiscExtentNode *Next = nullptr;
};

// Offsets into the 2352-byte raw sector image used by the sector probe.
struct DiscSectorLayout
{
    quint8 UserData = 16;
    quint8 BootSystemStart = 23;
    quint8 BootSystemEnd = 57;
    quint8 RootExtent = 174;
    quint8 VolumeIdentifier = 56;
};

class CCDInfo : public QObject
{
    Q_OBJECT
public:
    CCDInfo();
    ~CCDInfo() override;

    void EnumerateOpticalDrives();
    // Frees the drive records with their lists and the extent list;
    // SelectedDrive is left as it is.
    void FreeDriveList();
    // Appends a record for the drive `name` and reads its media.
    void AddDrive(const QString &name);
    // Appends a record (VolumeDisc set) for the volume that `device` reads
    // as a disc and reads its media; the record is freed with the list.
    OpticalDriveRecord *AddVolumeDisc(const QString &name, platform::OpticalDevice &device);
    // Fills the current drive record's disc, session and track information.
    void ReadMediaInfo(platform::OpticalDevice &device);
    // Reads one sector; with `mode` reports its track mode, without it
    // records the volume structures it holds. The result is whether the
    // read succeeded.
    bool ProbeDiscSector(platform::OpticalDevice &device, quint32 sector, quint8 *mode);
    // The HFS test on the user data of a sector (`size` bytes of it).
    bool DetectHfsVolume(const quint8 *data, size_t size);
    // 1 CD, 2 DVD: used when the drive gives no configuration.
    quint8 ProbeMediaClass(platform::OpticalDevice &device);
    static QString GetWindowsVersionCode();

    // Drives listed with a tile: a disc could be measured, or the node was
    // refused for rights.
    int DrivesWithTiles() const;

    DiscSessionRecord *CurrentSession = nullptr;
    OpticalDriveRecord *DriveListHead = nullptr;
    OpticalDriveRecord *DriveCursor = nullptr;
    OpticalDriveRecord *SelectedDrive = nullptr;
    // Files of several extents: appended by the UDF reader in the scan
    // thread, read by the saving and preview paths, both under ExtentLock.
    DiscExtentNode *ExtentListHead = nullptr;
    DiscExtentNode *ExtentListTail = nullptr;
    mutable QMutex ExtentLock;
    // Takes `node` over and appends it to the extent list.
    void AppendExtentNode(DiscExtentNode *node);
    quint8 NextDriveIndex = 0;
    quint8 DrivesWithMedia = 0;
    DiscSectorLayout SectorLayout;
    quint32 SizeFromTrackInfo = 0;
    QString WindowsVersionCode;

private:
    // A record for `name` appended to the list, the cursor on it.
    OpticalDriveRecord *AppendRecord(const QString &name);
    bool ProbeAt(platform::OpticalDevice &device, quint32 sector, quint8 *mode, int depth);
    void RecordStructures(platform::OpticalDevice &device, quint32 sector, const quint8 *raw, int depth);
    void ReadTrackInformation(platform::OpticalDevice &device, quint8 addressType, quint32 number,
                              DiscTrackInfo *info);
    void BuildSessions(platform::OpticalDevice &device);
    // The track mode probed at a track's start (sector 16 for a Form 2
    // answer below it); `preset` when the read fails.
    quint8 ProbeTrackMode(platform::OpticalDevice &device, quint32 start, quint8 preset);
    // The open-track rule and the mode probe of one track information record.
    void FinishTrackInfo(platform::OpticalDevice &device, DiscTrackInfo *info, bool last);
};

// The media profile text of a current MMC profile; empty for others.
QString MediaProfileText(quint8 profile);
