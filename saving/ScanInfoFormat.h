// The scan-information file (".DAT"): a saved scan that can be shown again
// without scanning. The file is a plain run of blocks without magic numbers
// or lengths; every count the reader needs stands in the header or in a
// block before what it counts:
//
//   1. header, 2560 bytes: common fields (below) and the reader's own slots
//      (fs/fat/DosScanInfo.h, fs/fat/ExFatScanInfo.h, fs/ntfs/ScanInfoHeader.h);
//   2. source block, 1024 bytes: date text, source text, BitLocker bytes;
//   3. the reader's state blocks, by the file-system kind in header byte 0;
//   4. the stored drive list (header u16 at 109 drives);
//   5. the scanned drive with its record, without tables or partition records;
//   6. the found-entry records up to the end of the file.
//
// Everything is little-endian and written field by field; pointers inside
// stored records are zeros. The file is outside input: the parser checks
// every count against the bytes that remain before it takes them and never
// touches program state.
#pragma once

#include "disk/DriveRecords.h"
#include "fs/ntfs/NtfsRecords.h"
#include "fs/common/ScanInfoSource.h"
#include "model/FoundEntryRecord.h"
#include "signatures/engine/VideoRecords.h" // kFoundVideoRecordBytes

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// Program-wide state of keeping and loading scans, beside GlobalApp: the
// next entry the entry writer stores (null: the found list's head), the
// running progress value of the scan-information thread, and the kind of
// the opened virtual-machine image (1 VMDK, 2 VDI, 3 VHD, 4 VHDX; 0 none).
struct ScanInfoProgramState
{
    FoundEntry *EntryWriteCursor = nullptr;
    unsigned long ProgressCounter = 0;
    quint8 VmImageType = 0;
};
extern ScanInfoProgramState gScanInfo;

constexpr int kScanInfoSourceBlockBytes = 1024;
constexpr quint32 kScanInfoBuildVersion = 12302; // "12.3.0.2" without its dots
constexpr quint8 kScanInfoBlockMark = 11;

// Fields of the header that every writer fills.
namespace ScanInfoOffset {
using namespace ScanInfoSourceOffset;
constexpr int FileSysKind = 0;
constexpr int FormatMark = 1;     // always 1
constexpr int RemnantCount = 61;  // u32: NTFS remnant records of the state block
constexpr int MftRunListHeld = 71; // NTFS: 1 when the run list is stored
constexpr int TotalBytes = 97;    // u64
constexpr int EntryCount = 105;   // u32
constexpr int DriveCount = 109;   // u16
constexpr int Product = 111;      // 128 bytes, 8-bit
constexpr int Copyright = 239;    // 37 bytes
constexpr int ApfsNodeCount = 1158;
constexpr int BtrfsNodeCount = 1162;
constexpr int NasSegmentCount = 1166;
constexpr int NasKind = 1178;     // byte: 1 Synology, 2 QNAP, 3 Asustor
constexpr int CloudNodeCount = 1170;
constexpr int NtfsChainCount = 1184;
constexpr int VideoCount = 1198;  // u32
constexpr int ExtDescriptorCount = 1222;
constexpr int ScanMode = 1267;
constexpr int HfsListCounts = 1334; // four u32
constexpr int DataVersion = 1350; // u32
constexpr int PhotoVersion = 1354; // u32
constexpr int BlockMark = 1358;   // copy of the source block's mark
constexpr int DefinedBytes = 2033;
} // namespace ScanInfoOffset

namespace ScanInfoSourceBlockOffset {
constexpr int DateText = 0;     // 32 UTF-16 units
constexpr int SourceText = 64;  // 260 UTF-16 units
constexpr int Mark = 584;       // kScanInfoBlockMark
constexpr int BitLocker = 622;
constexpr int BitLockerUnlocked = 623;
} // namespace ScanInfoSourceBlockOffset

// Record sizes of the state blocks.
constexpr int kNtfsRemnantRecordBytes = 30;
constexpr int kMftRunBytes = 18;
constexpr int kNtfsChainNodeBytes = 55;
constexpr int kNtfsChainDataLengthOffset = 28;
constexpr int kExtDescriptorBytes = 32;
constexpr int kNasSegmentBytes = 5249;
constexpr int kHfsExtentBytes = 20;

// The header fields common to every writer. The kind 8 (HFS+ volumes with
// three extents per catalog fork) is stored as 7.
struct ScanInfoCommonFields
{
    quint8 fileSysKind = 0;
    quint32 remnantCount = 0;
    quint64 totalBytes = 0;
    quint32 entryCount = 0;
    quint16 driveCount = 0;
    quint32 videoCount = 0;
    quint8 scanMode = 0; // 1 quick, 2 deep (HFS+, APFS, BTRFS, cloud image)
    quint8 product = 16; // ProductKind: the edition that writes the file
};
void WriteScanInfoCommonFields(char *header, const ScanInfoCommonFields &fields);

// The edition's product text; empty for an unknown edition.
QByteArray ScanInfoProductText(quint8 product);
QByteArray ScanInfoCopyrightText();

// The disk identity of the source: cleared, then taken from every drive of
// the list whose disk record has `driveNumber` (the last one wins): model,
// serial, firmware and identity sector count of a fixed disk with identity;
// model and serial (with identity) and the record's sector count of a
// removable disk; the record's sector count of an optical drive.
void FillScanInfoDiskIdentity(SavedScanSource &source, quint8 driveNumber, const Drive *driveList);

// What the source text is made of.
struct ScanInfoSourceContext
{
    quint8 locationKind = 0; // 1 Documents, 2 Desktop, 3 a chosen folder
    QString documentsFolder;
    QString desktopFolder;
    QString locationFolder;
    quint8 vmImageType = 0;  // 1..5 an opened virtual-machine image
    QString vmImagePath;
    const Drive *selected = nullptr;
    QString untitledDisk;    // the translated "Untitled Disk"
};
QString ScanInfoSourceText(const ScanInfoSourceContext &context);
// "2026-3-7 Sat 09:05:01": date numbers without leading zeros.
QString ScanInfoDateText(const QDateTime &when);

// The 1024-byte source block. The BitLocker bytes are set only when
// `withBitLocker` (FAT, exFAT and NTFS writers) and the selected drive is a
// BitLocker volume of kind 1, 7 or 10.
QByteArray BuildScanInfoSourceBlock(const QString &dateText, const QString &sourceText,
                                    const Drive *selected, bool withBitLocker);

// The stored drive list; gives the number of drives written (at most 65535,
// the width of the header count).
quint16 AppendScanInfoDriveList(QByteArray &out, const Drive *head);
// The scanned drive: its node and, by kind, its volume record or its disk
// record with identity; nothing more.
void AppendScanInfoSelectedDrive(QByteArray &out, const Drive &drive);

// The stored forms of the reader records of the state blocks, little-endian,
// links and pointers as zeros: an NTFS remnant record (30 bytes), an NTFS
// chain node (55 bytes; its run-record block follows it in the file, of the
// length at kNtfsChainDataLengthOffset).
void AppendNtfsRemnantRecord(QByteArray &out, const NtfsRecordLocation &record);
NtfsRecordLocation LoadNtfsRemnantRecord(const char *in);
void AppendNtfsChainNode(QByteArray &out, const NtfsEmptyDeletedFile &node);
// The node's fields; its link and run-record pointer null.
void LoadNtfsChainNode(const char *in, NtfsEmptyDeletedFile &node);

// Whether a list entry is stored: a folder outside the File Type view's
// category folders, or an entry with the file bit.
bool IsStoredScanInfoEntry(const FoundEntry &entry);
// One record for such an entry, with its own name.
void AppendScanInfoEntry(QByteArray &out, const FoundEntry &entry);
// The entry writer of the result model: appends to `file` the record of
// the entry under gScanInfo.EntryWriteCursor (the found list's head when
// the cursor is null) when it is stored, then moves the cursor to the next
// entry (null after the last). False when the write fails.
class QIODevice;
bool WriteScanInfoEntryAtCursor(QIODevice &file);
// The same step with the record put at `at` (room for
// kLongestFoundEntryRecord bytes) instead of written; gives the byte after
// it (`at` itself for an entry that is not stored).
quint8 *PutScanInfoEntryAtCursor(quint8 *at);

// --- Reading -------------------------------------------------------------------

enum class ScanInfoBlockKind : quint8 {
    FatCopy,          // FAT and exFAT: the copy of the allocation table
    ClusterTable,     // FAT reader's cluster table
    ClusterMap,       // exFAT cluster map, whole blocks
    RemnantRecords,   // 30-byte NTFS records
    VideoRecords,     // 61-byte movie records
    MftRunList,       // 18-byte runs
    NtfsChainNode,    // one 55-byte node and its data block
    ExtDescriptors,   // 32-byte group descriptors
    ExtSuperblock,    // one block of sector units x 512 bytes
    NasSegments,      // 5249-byte records
    HfsExtents,       // 20-byte records of the first list
    HfsExtents2,      // of the second list
    HfsRecords30,
    HfsRecords32,
    ApfsObjectNode,   // u32 key, u32 n, n x 17 bytes
    BtrfsObjectNode,  // u32 key, u32 n, n x 64 bytes (fs/ext_btrfs/BtrfsScanInfo.h)
    CloudImageNode,   // 17 bytes, u32 n, n x 24 bytes
};

struct ScanInfoBlock
{
    ScanInfoBlockKind kind;
    quint32 count = 0; // whole records (1 for a node block)
    QByteArray bytes;
};

struct ScanInfoDriveDeleter
{
    void operator()(Drive *drive) const { FreeDrive(drive); }
};
using ScanInfoDrivePtr = std::unique_ptr<Drive, ScanInfoDriveDeleter>;

// The entry records of an open file that ReadScanInfoFile has not read yet.
struct ScanInfoEntryStream;

// A whole file, detached from the program.
struct ScanInfoImage
{
    QByteArray header;      // kScanInfoHeaderBytes; zeros where the file ended
    QByteArray sourceBlock; // kScanInfoSourceBlockBytes
    std::vector<ScanInfoBlock> state;
    std::vector<ScanInfoDrivePtr> drives;
    ScanInfoDrivePtr selected;
    // The entry records: every one of bytes ParseScanInfoFile parsed; none
    // of a file ReadScanInfoFile read (NextEntry reads them from the file).
    std::vector<LoadedFoundEntry> entries;
    // Where the file ends early or a record is refused: what was read stays.
    bool damaged = false;
    QString problem;
    // The file ends inside an entry record (or cannot be read further): the
    // records before it are kept. Of a file read by ReadScanInfoFile, known
    // once NextEntry has given its last record.
    bool entriesCut = false;

    // The next entry record into `out` (moved out of `entries`, then read
    // from the file a window at a time, so that a load holds one record and
    // not a copy of every entry); false after the last one.
    bool NextEntry(LoadedFoundEntry &out);
    // The same with the record's name left in the file's window (see
    // FoundEntryRecordView), valid until the next call.
    bool NextEntryView(FoundEntryRecordView &out);
    // The most entry records NextEntry can still give: those held, and as
    // many of the shortest record as the rest of the file has room for.
    quint64 EntryRecordsAtMost() const;
    // The bytes of the file after the records read so far (0 for an image
    // parsed from memory).
    quint64 EntryBytesLeft() const;
    size_t entriesTaken = 0;
    std::shared_ptr<ScanInfoEntryStream> rest;
    std::vector<quint8> heldName; // NextEntryView's stored form of a held record's name

    quint8 FileSysKind() const { return quint8(header.at(0)); }
    // The first block of a kind; null when absent.
    const ScanInfoBlock *Block(ScanInfoBlockKind kind) const;

private:
    template <typename Record>
    bool NextEntryFromFile(Record &out);
};

ScanInfoImage ParseScanInfoFile(const char *data, qsizetype size);
// Reads the file's blocks before its entry records and keeps the file open
// for NextEntry; false with a sentence when it cannot be opened or read.
bool ReadScanInfoFile(const QString &path, ScanInfoImage &image, QString *error);

// --- Checks before a file is loaded (any thread; only the first two blocks) ---

// The product and copyright texts of `product`'s edition; false when the
// file cannot be opened.
bool CheckScanInfoProduct(const QString &path, quint8 product);
// The build version in the field of `product`'s edition.
bool CheckScanInfoVersion(const QString &path, quint8 product);
// Source block bytes 622 and 623; false when the file cannot be opened.
bool IsScanInfoBitLockerVolume(const QString &path);
bool IsScanInfoBitLockerUnlocked(const QString &path);
