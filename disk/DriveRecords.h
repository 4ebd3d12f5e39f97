// The drive list's records: one Drive node per source the user can pick, with
// a DiskRecord (and its DiskIdentity) for whole disks and disk images, or a
// VolumeRecord for everything that is a volume.
//
// The structures are packed and their byte offsets are those of the stored
// form (scan-information files, the lost-partition search history, disk-image
// trailers). In memory the numbers are in host order and the pointer fields
// are real pointers; files are only ever written and read through
// StoreDrive / LoadStoredDrive and the record codecs below, which write every
// field little-endian, pointers and key material as zeros.
//
// Ownership: a Drive owns its record; a DiskRecord owns its DiskIdentity,
// which owns its SmartAttributeRecord list; a VolumeRecord owns its FatCopies
// array and, for a BitLocker volume, what its BitLockerContext points to.
// Allocate with NewDrive (everything zero-filled) and free with FreeDrive or
// FreeDriveList.
#pragma once

#include "platform/DeviceIdentity.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>

// Drive::Kind values.
enum DriveKind : quint8 {
    DriveKindFixedDisk = 0,          // DiskRecord (also the opened virtual-machine disk)
    DriveKindVolume = 1,             // lettered volume, unlettered partition, "Lost Drive" region
    DriveKindFoundPartition = 2,     // found by the lost-partition search from its boot sector
    DriveKindRebuiltPartition = 3,   // FAT or ext partition rebuilt by the advanced search
    DriveKindRemovableDisk = 4,      // DiskRecord
    DriveKindOpticalDisc = 5,        // DiskRecord; reserved, nothing creates it
    DriveKindDiskImage = 6,          // DiskRecord; image of a fixed disk, forensic image as disk
    DriveKindVolumeImage = 7,        // volume image, volume-level forensic or logical image
    DriveKindOpticalImage = 8,       // DiskRecord; reserved
    DriveKindRemovableDiskImage = 9, // DiskRecord
    DriveKindImageVolume = 10,       // volume inside an image file
    DriveKindImageFoundPartition = 13,
    DriveKindImageRebuiltPartition = 14,
    DriveKindRawVolume = 15,         // the system reports its file system as "RAW"
    DriveKindVirtualRaidDisk = 16,
    DriveKindVirtualRaidVolume = 17,
    DriveKindFoundPartition18 = 18,  // reserved lost-partition kinds
    DriveKindFoundPartition19 = 19,
    DriveKindFoundPartition22 = 22,
    DriveKindFoundPartition23 = 23,
    DriveKindLinuxVolume = 24,
    DriveKindMacPartition = 25,
    DriveKindApfsVolume = 26,
    DriveKindNasBtrfsVolume = 27,
};

// VolumeRecord::FileSysKind values: the engine that reads the volume.
enum FileSysKind : quint8 {
    FileSysNone = 0,
    FileSysFat = 2,
    FileSysExFat = 3,
    FileSysNtfs = 4,
    FileSysExt = 6,
    FileSysHfsPlus = 7, // HFS+ and HFSX
    FileSysHfs = 8,
    FileSysApfs = 9,
    FileSysBtrfs = 10,
    FileSysLogicalImage = 11, // AFF4-L
    FileSysUdf = 12,          // UDF on a disk, partition or image: read as a disc by the optical scan
};

// Kinds 0, 4, 5, 6, 8 and 9 carry a DiskRecord, every other known kind a VolumeRecord.
bool IsDiskKind(quint8 kind);
// Kinds 6 to 10, 13 and 14: their sectors come from the file in Drive::ImagePath.
bool IsImageKind(quint8 kind);
// Every value of the DriveKind table, reserved ones included (not 11, 12, 20, 21, > 27).
bool IsKnownDriveKind(quint8 kind);

// Fixed text fields. UTF-16 fields are char16_t in host order; 8-bit fields
// are written as UTF-8 and read as UTF-8 when valid, else as Latin-1 (older
// files hold the Windows code page). The field helpers copy bytewise, so they
// accept the unaligned fields of the packed records.
QString Utf16FieldText(const char16_t *field, int fieldChars, int byteLength = -1);
// Returns the byte length written (characters x 2); the rest of the field is zeroed.
quint32 SetUtf16FieldText(char16_t *field, int fieldChars, const QString &text);
QString EightBitFieldText(const char *field, int fieldBytes);
// Writes at most maxBytes bytes (never a cut UTF-8 sequence) and zeroes the rest.
void SetEightBitFieldText(char *field, int fieldBytes, const QString &text, int maxBytes);

#pragma pack(push, 1)

// One SMART attribute of a disk (node of DiskIdentity::SmartAttributes).
struct SmartAttributeRecord
{
    SmartAttributeRecord *next;
    quint8 id;            // ATA attribute id
    char16_t nameKey[40]; // decimal text of the attribute's name key
    quint32 current;      // normalised current value
    quint32 threshold;
    quint32 worst;
    quint8 status;        // 1 above threshold, 2 equal, 3 below

    QString GetNameKey() const { return Utf16FieldText(nameKey, 40); }
    void SetNameKey(const QString &text) { SetUtf16FieldText(nameKey, 40, text); }
};

struct DiskIdentity
{
    SmartAttributeRecord *SmartAttributes; // list head
    char Model[128];                       // 8-bit, zero-padded
    char Serial[128];
    char Firmware[9];                      // at most 8 characters
    quint32 RawTemperature;                // byte 0 of the raw value of the first attribute 194
    quint16 Temperature;                   // degrees Celsius
    quint8 SmartValid;
    quint8 Health;                         // 2 passed, 3 failed
    quint16 AtaGeometry[3];                // ATA identify words 1, 3, 6
    quint32 AtaSectors;                    // ATA identify words 60-61
    quint8 SmartAttributeCount;            // nodes in SmartAttributes

    QString GetModel() const { return EightBitFieldText(Model, 128); }
    QString GetSerial() const { return EightBitFieldText(Serial, 128); }
    QString GetFirmware() const { return EightBitFieldText(Firmware, 9); }
    void SetModel(const QString &text) { SetEightBitFieldText(Model, 128, text, 127); }
    void SetSerial(const QString &text) { SetEightBitFieldText(Serial, 128, text, 127); }
    void SetFirmware(const QString &text) { SetEightBitFieldText(Firmware, 9, text, 8); }
};

struct DiskRecord
{
    quint8 NasLayout;           // 0 none, 1 Synology, 2 QNAP, 3 Asustor
    quint8 DriveNumber;         // 0x80 + disk index
    qint64 SectorCount;         // in the disk's own sectors
    quint32 SectorUnits;        // sector size in 512-byte units
    char16_t SizeText[32];
    quint8 VirtualDiskMark;     // 11: the opened virtual-machine image
    char16_t VolumeLetters[105]; // "Drive: E: F: "
    DiskIdentity *Identity;     // null when there is none

    QString GetSizeText() const { return Utf16FieldText(SizeText, 32); }
    void SetSizeText(const QString &text) { SetUtf16FieldText(SizeText, 32, text); }
    QString GetVolumeLetters() const { return Utf16FieldText(VolumeLetters, 105); }
    void SetVolumeLetters(const QString &text) { SetUtf16FieldText(VolumeLetters, 105, text); }
};

struct VolumeRecord
{
    quint8 Letter;            // drive letter index (0 = A)
    char16_t ShortName[32];   // "C:\", lost-drive number, volume or LV name
    char16_t Label[33];
    char16_t TypeText[32];    // "FIXED", "REMOVABLE", ...
    qint64 FreeBytes;
    qint64 TotalBytes;
    char16_t FsName[32];      // "NTFS", "FAT32", ...
    quint8 Spanned;
    quint8 DriveNumber;       // drive number for sector reads; 255 inside Drive::ImagePath
    qint64 StartSector;       // in the volume's sectors
    qint64 SectorCount;
    qint64 EndSector;
    quint8 FsCode;            // 0 FAT12, 1 FAT16, 2 FAT32, 3 exFAT, 4 RAW, 7 NTFS, 131 Linux
    quint8 FileSysKind;       // enum FileSysKind
    quint32 SectorUnits;
    // FAT geometry of a volume without a usable boot sector (1, 1, 0, 1, 1 in raw regions).
    quint32 FatSectors;
    quint32 ReservedSectors;
    quint16 RootEntries;
    quint8 ClusterSectors;
    quint32 RootCluster;
    quint32 *FatCopies;       // FAT-copy positions found by the search (owned array)
    quint32 FatCopyCount;
    qint64 MftSector;
    qint64 MftMirrSector;
    quint16 NtfsClusterSectors;
    quint8 ExtGeometry[15];
    char16_t SizeText[32];
    quint8 AppleFreeSpace;
    quint32 MapEntryCount;
    quint32 HfsWrapperSector;
    quint32 ParentDiskId;     // Drive::Id of the disk that holds the volume
    quint8 VirtualVolumeMark; // 10: volume of the opened virtual-machine image
    quint8 PartitionScheme;   // 1 Apple map, 2 GPT, 3 MBR
    quint16 Temperature;
    quint8 SmartValid;
    quint8 Health;
    quint8 PartitionType;
    quint8 ApfsVolume;
    quint32 ApfsContainerIndex;
    quint32 ApfsVolumeIndex;
    quint32 ApfsVolumeIndex2;
    quint32 ApfsVolumeOid;
    quint64 ApfsVolumeFields[3];
    quint8 RawRegion;         // 16: a region without a file system to read
    quint8 CloudItemKind;
    // NAS BTRFS volume: file-system start sector, subvolume tree-root address;
    // with NasLvNumber the 17 bytes of the NAS fields.
    qint64 NasFields[2];
    quint8 NasLvNumber;
    quint8 EncryptedApfs;
    quint8 ApfsFields[43];    // record bytes 515-546 (fields 3-34) hold the volume key
    // Other places in ApfsFields: the Fusion-container flag (record byte
    // 512), the volume role (uint16 at 513) and the volume superblock's
    // block (uint64 at 547).
    static constexpr int kApfsFusionFlagAt = 0;
    static constexpr int kApfsRoleAt = 1;
    static constexpr int kApfsSuperblockBlockAt = 35;
    quint8 NasKind;           // 0 none, 1 Synology, 2 QNAP, 3 Asustor
    quint8 BitLocker;
    quint8 BitLockerContext[152];

    QString GetShortName() const { return Utf16FieldText(ShortName, 32); }
    QString GetLabel() const { return Utf16FieldText(Label, 33); }
    QString GetTypeText() const { return Utf16FieldText(TypeText, 32); }
    QString GetFsName() const { return Utf16FieldText(FsName, 32); }
    QString GetSizeText() const { return Utf16FieldText(SizeText, 32); }
    void SetShortName(const QString &text) { SetUtf16FieldText(ShortName, 32, text); }
    void SetLabel(const QString &text) { SetUtf16FieldText(Label, 33, text); }
    void SetTypeText(const QString &text) { SetUtf16FieldText(TypeText, 32, text); }
    void SetFsName(const QString &text) { SetUtf16FieldText(FsName, 32, text); }
    void SetSizeText(const QString &text) { SetUtf16FieldText(SizeText, 32, text); }
};

struct Drive
{
    Drive *Next;
    quint16 Id;               // disks 128 + index, volumes from GlobalApp::NextDriveId
    quint8 Flags;             // bit 0 read back from a saved search; bit 4 in the lost-partition view
    quint8 Kind;              // enum DriveKind
    void *Record;             // DiskRecord or VolumeRecord, by Kind
    char16_t ImagePath[260];  // not terminated when full
    char16_t DisplayName[64];
    quint8 Reserved1[128];
    char16_t DateText[32];    // creation date of a disk image
    quint8 Reserved2[64];
    char SizeText[32];        // 8-bit
    quint32 ImagePathBytes;   // texts are taken by these lengths
    quint32 DisplayNameBytes;
    quint32 DateTextBytes;

    // The record by kind; null when the kind carries the other record or none.
    DiskRecord *Disk() const { return IsDiskKind(Kind) ? static_cast<DiskRecord *>(Record) : nullptr; }
    VolumeRecord *Volume() const
    {
        return IsKnownDriveKind(Kind) && !IsDiskKind(Kind) ? static_cast<VolumeRecord *>(Record) : nullptr;
    }

    QString GetImagePath() const { return Utf16FieldText(ImagePath, 260, int(ImagePathBytes)); }
    QString GetDisplayName() const { return Utf16FieldText(DisplayName, 64, int(DisplayNameBytes)); }
    QString GetDateText() const { return Utf16FieldText(DateText, 32, int(DateTextBytes)); }
    QString GetSizeText() const { return EightBitFieldText(SizeText, 32); }
    void SetImagePath(const QString &text) { ImagePathBytes = SetUtf16FieldText(ImagePath, 260, text); }
    void SetDisplayName(const QString &text) { DisplayNameBytes = SetUtf16FieldText(DisplayName, 64, text); }
    void SetDateText(const QString &text) { DateTextBytes = SetUtf16FieldText(DateText, 32, text); }
    void SetSizeText(const QString &text) { SetEightBitFieldText(SizeText, 32, text, 31); }
};

#pragma pack(pop)

static_assert(sizeof(SmartAttributeRecord) == 102, "SMART attribute record is 102 bytes");
static_assert(offsetof(SmartAttributeRecord, id) == 8 && offsetof(SmartAttributeRecord, nameKey) == 9
                  && offsetof(SmartAttributeRecord, current) == 89
                  && offsetof(SmartAttributeRecord, threshold) == 93
                  && offsetof(SmartAttributeRecord, worst) == 97
                  && offsetof(SmartAttributeRecord, status) == 101,
              "SMART attribute record layout");

static_assert(sizeof(DiskIdentity) == 292, "DiskIdentity is 292 bytes");
static_assert(offsetof(DiskIdentity, Model) == 8 && offsetof(DiskIdentity, Serial) == 136
                  && offsetof(DiskIdentity, Firmware) == 264
                  && offsetof(DiskIdentity, RawTemperature) == 273
                  && offsetof(DiskIdentity, Temperature) == 277
                  && offsetof(DiskIdentity, SmartValid) == 279 && offsetof(DiskIdentity, Health) == 280
                  && offsetof(DiskIdentity, AtaGeometry) == 281
                  && offsetof(DiskIdentity, AtaSectors) == 287
                  && offsetof(DiskIdentity, SmartAttributeCount) == 291,
              "DiskIdentity layout");

static_assert(sizeof(DiskRecord) == 297, "DiskRecord is 297 bytes");
static_assert(offsetof(DiskRecord, DriveNumber) == 1 && offsetof(DiskRecord, SectorCount) == 2
                  && offsetof(DiskRecord, SectorUnits) == 10 && offsetof(DiskRecord, SizeText) == 14
                  && offsetof(DiskRecord, VirtualDiskMark) == 78
                  && offsetof(DiskRecord, VolumeLetters) == 79 && offsetof(DiskRecord, Identity) == 289,
              "DiskRecord layout");

static_assert(sizeof(VolumeRecord) == 709, "VolumeRecord is 709 bytes");
static_assert(offsetof(VolumeRecord, ShortName) == 1 && offsetof(VolumeRecord, Label) == 65
                  && offsetof(VolumeRecord, TypeText) == 131 && offsetof(VolumeRecord, FreeBytes) == 195
                  && offsetof(VolumeRecord, TotalBytes) == 203 && offsetof(VolumeRecord, FsName) == 211
                  && offsetof(VolumeRecord, Spanned) == 275 && offsetof(VolumeRecord, DriveNumber) == 276
                  && offsetof(VolumeRecord, StartSector) == 277
                  && offsetof(VolumeRecord, SectorCount) == 285
                  && offsetof(VolumeRecord, EndSector) == 293 && offsetof(VolumeRecord, FsCode) == 301
                  && offsetof(VolumeRecord, FileSysKind) == 302
                  && offsetof(VolumeRecord, SectorUnits) == 303,
              "VolumeRecord layout, common block");
static_assert(offsetof(VolumeRecord, FatSectors) == 307 && offsetof(VolumeRecord, ReservedSectors) == 311
                  && offsetof(VolumeRecord, RootEntries) == 315
                  && offsetof(VolumeRecord, ClusterSectors) == 317
                  && offsetof(VolumeRecord, RootCluster) == 318 && offsetof(VolumeRecord, FatCopies) == 322
                  && offsetof(VolumeRecord, FatCopyCount) == 330
                  && offsetof(VolumeRecord, MftSector) == 334
                  && offsetof(VolumeRecord, MftMirrSector) == 342
                  && offsetof(VolumeRecord, NtfsClusterSectors) == 350
                  && offsetof(VolumeRecord, ExtGeometry) == 352 && offsetof(VolumeRecord, SizeText) == 367,
              "VolumeRecord layout, search block");
static_assert(offsetof(VolumeRecord, AppleFreeSpace) == 431 && offsetof(VolumeRecord, MapEntryCount) == 432
                  && offsetof(VolumeRecord, HfsWrapperSector) == 436
                  && offsetof(VolumeRecord, ParentDiskId) == 440
                  && offsetof(VolumeRecord, VirtualVolumeMark) == 444
                  && offsetof(VolumeRecord, PartitionScheme) == 445
                  && offsetof(VolumeRecord, Temperature) == 446 && offsetof(VolumeRecord, SmartValid) == 448
                  && offsetof(VolumeRecord, Health) == 449 && offsetof(VolumeRecord, PartitionType) == 450
                  && offsetof(VolumeRecord, ApfsVolume) == 451
                  && offsetof(VolumeRecord, ApfsContainerIndex) == 452
                  && offsetof(VolumeRecord, ApfsVolumeIndex) == 456
                  && offsetof(VolumeRecord, ApfsVolumeIndex2) == 460
                  && offsetof(VolumeRecord, ApfsVolumeOid) == 464
                  && offsetof(VolumeRecord, ApfsVolumeFields) == 468,
              "VolumeRecord layout, Mac block");
static_assert(offsetof(VolumeRecord, RawRegion) == 492 && offsetof(VolumeRecord, CloudItemKind) == 493
                  && offsetof(VolumeRecord, NasFields) == 494 && offsetof(VolumeRecord, NasLvNumber) == 510
                  && offsetof(VolumeRecord, EncryptedApfs) == 511 && offsetof(VolumeRecord, ApfsFields) == 512
                  && offsetof(VolumeRecord, NasKind) == 555 && offsetof(VolumeRecord, BitLocker) == 556
                  && offsetof(VolumeRecord, BitLockerContext) == 557,
              "VolumeRecord layout, NAS, APFS and BitLocker block");

static_assert(sizeof(Drive) == 968, "Drive is 968 bytes");
static_assert(offsetof(Drive, Id) == 8 && offsetof(Drive, Flags) == 10 && offsetof(Drive, Kind) == 11
                  && offsetof(Drive, Record) == 12 && offsetof(Drive, ImagePath) == 20
                  && offsetof(Drive, DisplayName) == 540 && offsetof(Drive, Reserved1) == 668
                  && offsetof(Drive, DateText) == 796 && offsetof(Drive, Reserved2) == 860
                  && offsetof(Drive, SizeText) == 924 && offsetof(Drive, ImagePathBytes) == 956
                  && offsetof(Drive, DisplayNameBytes) == 960 && offsetof(Drive, DateTextBytes) == 964,
              "Drive layout");

constexpr int kDriveBytes = 968;
constexpr int kDiskRecordBytes = 297;
constexpr int kDiskIdentityBytes = 292;
constexpr int kVolumeRecordBytes = 709;
constexpr int kSmartAttributeRecordBytes = 102;
// Record bytes that never reach a file: the APFS volume key and the BitLocker context.
constexpr int kApfsKeyOffset = 515;
constexpr int kApfsKeyBytes = 32;

// --- Allocation and freeing --------------------------------------------------

// A zero-filled node with a zero-filled record of the kind's type (none for
// an unknown kind). Never null.
Drive *NewDrive(quint8 kind);
DiskIdentity *NewDiskIdentity();
// Appends a zero-filled attribute at the end of the identity's list and counts it.
SmartAttributeRecord *AppendSmartAttribute(DiskIdentity &identity);
// Replaces the volume's FAT-copy array with a zero-filled one of `count` entries.
quint32 *AllocateFatCopies(VolumeRecord &volume, quint32 count);

// Frees what the record owns, the record, then the node. Clears
// GlobalApp::SelectedDrive when it is this node. Null does nothing.
void FreeDrive(Drive *drive);
// Frees every node from `head` on and clears GlobalApp::SelectedDrive.
void FreeDriveList(Drive *head);
// Frees the program-wide list and empties GlobalApp::DriveList, DriveListTail
// and SelectedDrive. The application's tear-down and every rebuild call it.
void FreeGlobalDriveList();
// The program-wide list's build: a new number whenever nodes of the list are
// freed (a rebuild, a purge), so that drive ids noted from an earlier build,
// which are positions in it, are known to be stale. Read it under
// DriveListBuildLock() together with the ids.
quint64 DriveListBuild();
// Starts a new build number; FreeGlobalDriveList and the purges call it.
void NoteDriveListChanged();

// --- The device behind a drive -------------------------------------------------

// The device a drive of the list reads, as the build that listed it saw it:
// a disk's own, and for a volume the node it is read through (its own, or
// its disk's). Not known for image files, virtual sources and drives read
// back from files. Kept beside the records, so that their stored forms stay
// as they are; it goes with the drive (FreeDrive).
platform::DeviceIdentity DeviceOfDrive(const Drive *drive);
void SetDeviceOfDrive(const Drive *drive, const platform::DeviceIdentity &device);

// The BitLocker unlocking code registers how the parsed metadata in a
// VolumeRecord's BitLockerContext is freed; until then freeing only zeroes
// the context.
using BitLockerContextReleaser = void (*)(VolumeRecord &volume);
void SetBitLockerContextReleaser(BitLockerContextReleaser releaser);

// --- Stored form -------------------------------------------------------------

// One Drive as scan-information files and the search history store it: the
// node, then its DiskRecord and DiskIdentity (292 zero bytes when it has
// none) with, for kinds 0 and 6, the identity's SMART attribute records; or
// its VolumeRecord with, when FatCopies is set, the FatCopyCount positions.
// Pointers, the APFS volume key and the BitLocker context are written as
// zeros, and the counts in the stored records are those of what follows.
// A drive of an unknown kind is written as the node alone.
void AppendStoredDrive(QByteArray &out, const Drive &drive);
QByteArray StoreDrive(const Drive &drive);
// The 968-byte node alone, and a fresh node (Record null) read back from it;
// null with a reason when the bytes end early, the kind is unknown or a text
// length exceeds its field.
void AppendStoredDriveNode(QByteArray &out, const Drive &drive);
Drive *LoadStoredDriveNode(const char *data, qsizetype size, qsizetype *consumed, QString *error);

// Reads one stored Drive from data[0..size): a fresh node with fresh records
// (caller frees with FreeDrive), and in *consumed the bytes it took. Null with
// a reason in *error when the bytes end early, the kind is unknown, a text
// length exceeds its field, or a count exceeds what follows.
Drive *LoadStoredDrive(const char *data, qsizetype size, qsizetype *consumed, QString *error);
// The bytes the stored Drive at data[0..size) takes, as far as those bytes
// tell: the node's; with the node, its records'; with the records, their
// SMART or FAT-copy positions'. A reader that holds fewer reads up to that
// many and asks again; LoadStoredDrive succeeds only with all of them.
qint64 StoredDriveBytes(const char *data, qsizetype size);

// The records alone, as a disk image stores its source in front of its
// trailer: DiskRecord + DiskIdentity (no SMART records), or VolumeRecord.
void AppendStoredDiskRecord(QByteArray &out, const DiskRecord &disk);
void AppendStoredVolumeRecord(QByteArray &out, const VolumeRecord &volume);
// Fresh records from exactly kDiskRecordBytes + kDiskIdentityBytes or
// kVolumeRecordBytes bytes; null when fewer are given. The identity is null
// when its bytes are all zero; FatCopies stays null (no array follows).
DiskRecord *LoadStoredDiskRecord(const char *data, qsizetype size);
VolumeRecord *LoadStoredVolumeRecord(const char *data, qsizetype size);
