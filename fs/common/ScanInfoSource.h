// What every reader's 2560-byte scan-information header holds at the same
// places: the source of the saved scan (drive number, sector units, the
// image-read flag, the volume's three sector numbers, the source path and
// the disk's identity), with the checks of those fields and the search for
// the saved source at restore. Each reader adds its own fields around them
// (fs/ntfs/ScanInfoHeader.h, fs/fat/DosScanInfo.h, fs/fat/ExFatScanInfo.h,
// ...), listed once and read and written through ReadScanInfoHeader and
// StoreScanInfoHeader.
// The header is outside input: its values are checked before any is used.
#pragma once

#include "core/ByteOrder.h"
#include "fs/common/VolumeMarks.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <type_traits>
#include <vector>

constexpr int kScanInfoHeaderBytes = 2560;

namespace ScanInfoSourceOffset {
constexpr int DriveNumber = 2;
constexpr int SectorUnits = 21;
constexpr int ImageRead = 72;     // the reader's image-read flag
constexpr int VolumeStart = 73;   // u64 each
constexpr int VolumeEnd = 81;
constexpr int VolumeSectors = 89;
constexpr int SourcePath = 368;   // 260 UTF-16 units
constexpr int DiskModel = 888;    // 128 bytes, 8-bit, zero-terminated
constexpr int DiskSerial = 1016;  // 128 bytes
constexpr int DiskFirmware = 1144; // 9 bytes
constexpr int DiskSize = 1153;    // u32
constexpr int DriveKind = 1157;
constexpr int InImage = 1183;
constexpr int VmImageType = 1188;
constexpr int VolumeMarks = 2033;  // kVolumeMarksBytes (fs/common/VolumeMarks.h)
} // namespace ScanInfoSourceOffset

// The source of a saved scan (the fields at SourcePath .. VmImageType, and
// the volume's marks).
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
    // What the volume carried when the scan was kept (not known in files
    // written before they were kept, and for sources read through a layer).
    VolumeMarks marks;
};

// The fields every reader's header struct begins with.
struct ScanInfoSourceFields
{
    quint8 driveNumber = 0;
    quint32 sectorUnits = 1; // 1, 2, 4 or 8
    SavedScanSource source;
};

// The volume fields most readers keep beside them: the image-read flag and
// the volume's first sector, end sector and length.
struct ScanInfoVolumeFields
{
    quint8 imageRead = 0;
    qint64 start = 0;
    qint64 end = 0;
    qint64 sectors = 0;
};
void ReadScanInfoVolumeFields(const char *header, ScanInfoVolumeFields &fields);
void WriteScanInfoVolumeFields(char *header, const ScanInfoVolumeFields &fields);

// Reads them (the header holds kScanInfoHeaderBytes); writes them back.
void ReadScanInfoSourceFields(const char *header, ScanInfoSourceFields &fields);
void WriteScanInfoSourceFields(char *header, const ScanInfoSourceFields &fields);
// Their checks, in this order: sector units not 1, 2, 4 or 8; the reader's
// image-read flag or the in-image byte not 0 or 1; VM image type above 4;
// unknown drive kind; a source path without its terminating zero. False
// with the reason.
bool CheckScanInfoSourceFields(const ScanInfoSourceFields &fields, quint8 imageReadFlag, QString *error);

// Sets *error (when given) to the reason and gives false, for the parsers'
// refusals.
bool RefuseScanInfoHeader(QString *error, const char *reason);
// False with the reason unless data holds at least kScanInfoHeaderBytes.
bool ScanInfoHeaderComplete(const char *data, qsizetype size, QString *error);

// The source fields alone; text fields end at their first zero byte, and
// are cut to leave room for it when written.
void ReadSavedScanSource(const char *header, SavedScanSource &source);
void WriteSavedScanSource(char *header, const SavedScanSource &source);

// The checks of the source kinds: the reader's flag and the in-image byte
// not 0 or 1, VM image type above 4, unknown drive kind.
bool CheckSavedScanSourceKinds(const SavedScanSource &source, quint8 readerFlag, QString *error);
// Whether the source path holds its terminating zero.
bool SavedSourcePathTerminated(const SavedScanSource &source);
// Sector units of 1, 2, 4 or 8.
bool IsScanInfoSectorUnits(quint32 units);
// A power of two from 1 to `max` (the readers' sizes and counts).
bool IsScanInfoPowerOfTwo(quint32 value, quint32 max);
// The FAT readers' volume fields: start and size not negative, the end not
// before the start, and every sector a valid signed 64-bit byte position.
bool ScanInfoVolumeInRange(qint64 start, qint64 end, qint64 sectors, quint32 sectorUnits);

// A reader's own header fields are listed once, as calls `field(offset,
// member)`, and the one list both reads and writes them: with
// ScanInfoFieldRead each member is read from the header at its offset,
// with ScanInfoFieldWrite written there. The member's type gives the
// width: 1, 2, 4 or 8 bytes, little-endian.
struct ScanInfoFieldRead
{
    const char *header;
    template <typename T>
    void operator()(int offset, T &member) const
    {
        static_assert(std::is_integral<T>::value, "header fields are integers");
        const char *at = header + offset;
        if constexpr (sizeof(T) == 1)
            member = T(quint8(*at));
        else if constexpr (sizeof(T) == 2)
            member = T(ReadLittleEndian16(at));
        else if constexpr (sizeof(T) == 4)
            member = T(ReadLittleEndian32(at));
        else
            member = T(ReadLittleEndian64(at));
    }
};

struct ScanInfoFieldWrite
{
    char *header;
    template <typename T>
    void operator()(int offset, const T &member) const
    {
        static_assert(std::is_integral<T>::value, "header fields are integers");
        char *at = header + offset;
        if constexpr (sizeof(T) == 1)
            *at = char(member);
        else if constexpr (sizeof(T) == 2)
            WriteLittleEndian16(at, quint16(member));
        else if constexpr (sizeof(T) == 4)
            WriteLittleEndian32(at, quint32(member));
        else
            WriteLittleEndian64(at, quint64(member));
    }
};

// Runs `write` on a copy of the header's first kScanInfoHeaderBytes and puts
// the copy back (the header grown to that size when shorter; other bytes
// untouched).
void RewriteScanInfoHeader(QByteArray &header, const std::function<void(char *)> &write);

// The volume fields in such a list (ScanInfoVolumeFields).
template <typename Volume, typename Field>
void ScanInfoVolumeFieldList(Volume &volume, const Field &field)
{
    field(ScanInfoSourceOffset::ImageRead, volume.imageRead);
    field(ScanInfoSourceOffset::VolumeStart, volume.start);
    field(ScanInfoSourceOffset::VolumeEnd, volume.end);
    field(ScanInfoSourceOffset::VolumeSectors, volume.sectors);
}

// A reader's header read from `data`: the source fields, then its own
// through `fields(header, field)`. False with the reason when `data` is
// shorter than kScanInfoHeaderBytes; the values are not checked yet.
template <typename Header, typename Fields>
bool ReadScanInfoHeader(const char *data, qsizetype size, Header &header, const Fields &fields, QString *error)
{
    if (!ScanInfoHeaderComplete(data, size, error))
        return false;
    ReadScanInfoSourceFields(data, header);
    fields(header, ScanInfoFieldRead{data});
    return true;
}

// A reader's header written into `bytes` (RewriteScanInfoHeader): the
// source fields, then its own through the same list.
template <typename Header, typename Fields>
void StoreScanInfoHeader(QByteArray &bytes, const Header &header, const Fields &fields)
{
    RewriteScanInfoHeader(bytes, [&](char *d) {
        WriteScanInfoSourceFields(d, header);
        fields(header, ScanInfoFieldWrite{d});
    });
}

// Whether the disk with this drive number (and sector units) holds the saved
// volume, read from the disk itself.
using SavedVolumeCheck = std::function<bool(quint8 driveNumber, quint32 sectorUnits)>;

// Whether the saved source is present again: an optical disc needs no
// check, an image source its image file, a virtual-machine source its image
// (GlobalApp::VmImagePath), a physical disk must be found among the
// connected disks by model, serial (and firmware and size for fixed disks).
// A disk saved without model and serial (loop devices, many virtual disks)
// matches every other such disk by those, and several disks may match one
// with them (two sticks of one make): then a disk is taken only where
// `holdsVolume` finds the volume on it (its layout, label, serial or UUID
// and size). A found disk gives its sector units and drive number. When
// several hold a volume alike in all of that, the one the user chose among
// them (ChooseSavedSource) is taken; without a choice none is, and
// SavedSourceCandidates() lists them for the user to pick from. When the
// source is missing, `hint` names it (the image path, or "model (serial)")
// for the resume page; it stays empty when look-alikes wait for a choice.
bool FindSavedScanSource(const SavedScanSource &source, quint32 &sectorUnits, quint8 &driveNumber, QString &hint,
                         const SavedVolumeCheck &holdsVolume = {});

// A connected disk that holds a volume like the one of a kept scan, where
// more than one does.
struct SavedSourceCandidate
{
    quint8 driveNumber = 0;
    quint32 sectorUnits = 1;
    QString node;        // its device node
    QString description; // the node with its size, model and serial or file
};
// The look-alikes the last FindSavedScanSource could not choose between;
// empty when it could (or found none). Program-wide, for any thread.
std::vector<SavedSourceCandidate> SavedSourceCandidates();
// The disk the user picked among look-alikes, by its device node (empty:
// none); the searches that follow take it while it is one of their
// look-alikes. Kept until it is chosen again.
void ChooseSavedSource(const QString &node);
QString ChosenSavedSource();
