// The NTFS reader's fields of a scan-information file's 2560-byte header.
// The header is outside input: ParseNtfsScanInfoHeader checks every value
// the reader would use before anything is taken over.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

constexpr int kScanInfoHeaderBytes = 2560;

// Offsets inside the header.
namespace ScanInfoHeaderOffset {
constexpr int DriveNumber = 2;
constexpr int RecordsPerRead = 20;
constexpr int SectorUnits = 21;
constexpr int FatClusterEstimate = 26;
constexpr int MftFirstSector = 37;
constexpr int MftMirrFirstSector = 45;
constexpr int MftRunCount = 53;
constexpr int MftRunListLength = 57;
constexpr int BaseRecordNumber = 65;
constexpr int SectorsPerCluster = 69;
constexpr int ImageRead = 72;
constexpr int PartitionFirstSector = 73;
constexpr int LastSector = 81;
constexpr int VolumeSectors = 89;
constexpr int SourcePath = 368;  // 260 UTF-16 units
constexpr int DiskModel = 888;   // 128 bytes, 8-bit, zero-terminated
constexpr int DiskSerial = 1016; // 128 bytes
constexpr int DiskFirmware = 1144; // 9 bytes
constexpr int DiskSize = 1153;   // u32
constexpr int DriveKind = 1157;
constexpr int InImage = 1183;
constexpr int VmImageType = 1188;
} // namespace ScanInfoHeaderOffset

// The source of a saved scan as every reader's header describes it (the
// fields at SourcePath, DiskModel .. VmImageType).
struct SavedScanSource
{
    char16_t sourcePath[260] = {};
    QByteArray diskModel; // up to the first zero byte
    QByteArray diskSerial;
    QByteArray diskFirmware;
    quint32 diskSize = 0;
    quint8 driveKind = 0;
    quint8 inImage = 0;
    quint8 vmImageType = 0;
};

struct NtfsScanInfoHeader
{
    quint8 driveNumber = 0;
    quint8 recordsPerRead = 1; // 1, 2 or 4
    quint32 sectorUnits = 1;   // 1, 2, 4 or 8
    quint8 fatClusterEstimate = 0;
    quint64 mftFirstSector = 0;
    quint64 mftMirrFirstSector = 0;
    quint32 mftRunCount = 0;
    quint32 mftRunListLength = 0;
    quint32 baseRecordNumber = 0;
    quint16 sectorsPerCluster = 0;
    quint8 imageRead = 0;
    quint64 partitionFirstSector = 0;
    quint64 lastSector = 0;
    quint64 volumeSectors = 0;
    SavedScanSource source;

    QString SourcePathText() const;
};

// Reads and checks the fields; false with the reason in *error (when given)
// when the header is short or a value is out of range:
//  - sector units not 1, 2, 4 or 8; records per read not 1, 2 or 4;
//  - sectors per cluster not a power of two from 1 to 512;
//  - FAT cluster estimate not 0 or a power of two up to 128;
//  - run count x 18 not equal to the run-list length;
//  - image-read or in-image byte not 0 or 1; VM image type above 4; a drive
//    kind that is not one of the drive list's;
//  - sectors that do not fit a signed 64-bit byte position, a last sector
//    before the first, $MFT or $MFTMirr beyond the volume;
//  - a source path without its terminating zero.
bool ParseNtfsScanInfoHeader(const char *data, qsizetype size, NtfsScanInfoHeader &out,
                             QString *error = nullptr);

// Writes the fields into a header of kScanInfoHeaderBytes (grown to that
// size when shorter; other bytes untouched). The scan-information writer
// calls it with the reader's state.
void StoreNtfsScanInfoHeader(QByteArray &header, const NtfsScanInfoHeader &fields);

// Whether the saved source is present again: an optical disc needs no
// check, an image source its image file, a virtual-machine source its image
// (GlobalApp::VmImagePath), a physical disk must be found among the
// connected disks by model, serial (and firmware and size for fixed disks).
// A found disk gives its sector units and drive number. When the source is
// missing, `hint` names it (the image path, or "model (serial)") for the
// resume page.
bool FindSavedScanSource(const SavedScanSource &source, quint32 &sectorUnits, quint8 &driveNumber, QString &hint);

// --- What the readers' headers share ----------------------------------------------------------------

// Sets *error (when given) to the reason and gives false, for the parsers'
// refusals.
bool RefuseScanInfoHeader(QString *error, const char *reason);

// False with the reason unless data holds at least kScanInfoHeaderBytes.
bool ScanInfoHeaderComplete(const char *data, qsizetype size, QString *error);

// The source fields (SourcePath .. VmImageType) of a header of
// kScanInfoHeaderBytes; text fields end at their first zero byte.
void ReadSavedScanSource(const char *header, SavedScanSource &source);
// Writes them back; texts are cut to leave room for their zero byte.
void WriteSavedScanSource(char *header, const SavedScanSource &source);

// The checks of the source fields, in this order: the reader's read-path
// flag and the in-image byte not 0 or 1, VM image type above 4, unknown
// drive kind. False with the reason.
bool CheckSavedScanSourceKinds(const SavedScanSource &source, quint8 readerFlag, QString *error);
// Whether the source path holds its terminating zero.
bool SavedSourcePathTerminated(const SavedScanSource &source);

// Sector units of 1, 2, 4 or 8.
bool IsScanInfoSectorUnits(quint32 units);

// The FAT readers' volume fields: start and size not negative, the end not
// before the start, and every sector a valid signed 64-bit byte position.
bool ScanInfoVolumeInRange(qint64 start, qint64 end, qint64 sectors, quint32 sectorUnits);

// Runs `write` on a copy of the header's first kScanInfoHeaderBytes and puts
// the copy back (the header grown to that size when shorter; other bytes
// untouched).
void RewriteScanInfoHeader(QByteArray &header, const std::function<void(char *)> &write);
