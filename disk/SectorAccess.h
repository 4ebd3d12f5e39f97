// The sector dispatcher: every raw read of the programs names a sector of the
// current source by a drive number and a sector number, and these functions
// find where it lies (virtual RAID, NAS array, virtual-machine disk, image
// file, forensic image, BitLocker volume or the device itself).
//
// Results are nonzero for success and 0 for failure; nothing is shown or
// logged. A read delivers the whole byte count or fails, and a failed read
// leaves the buffer zeroed. Writes succeed only through a caller's handle
// opened for writing, in no source mode, and never to the current source.
// No function closes a handle that the caller passed.
#pragma once

#include "platform/DeviceIdentity.h"
#include "platform/RawDevice.h"

#include <QString>
#include <QtGlobal>

struct DiskRecord;

// Attempts made for a physical-disk read.
inline constexpr quint8 SectorRetryCount = 1;

using SectorHandle = const platform::RawDevice *; // null: open per call

// units: sector size in 512-byte units (0 taken as 1); drive: below 0x80 the
// volume with that letter index, from 0x80 physical disk drive - 0x80.
quint32 ReadWriteSectors(quint32 units, quint8 drive, qint64 lba, void *buffer, quint32 bytes,
                         SectorHandle handle = nullptr, int write = 0);
// The same in 512-byte sectors (dynamic-disk, RAID, virtual-machine and
// device-probing code); NAS sectors are sectors of the member disks.
quint32 ReadWriteSectors512(quint8 drive, qint64 lba, void *buffer, quint32 bytes,
                            SectorHandle handle = nullptr, int write = 0);
// The APFS reader's variant: a RAID set, virtual-machine disk or NAS array
// through ReadWriteSectors, else image file, forensic image or device; with
// decrypt 1 an encrypted APFS volume's sectors come back decrypted.
quint32 ReadWriteSectorsApfs(quint32 units, int decrypt, quint8 drive, qint64 lba, void *buffer,
                             quint32 bytes, SectorHandle handle = nullptr, int write = 0);

// True when reads of the current source may run on several threads at once:
// a plain image file or device, read with positioned reads. The RAID, NAS,
// virtual-machine, forensic-image and BitLocker layers keep state between
// reads and are read by one thread.
bool ConcurrentSectorReads();

// Reads from the file named by GlobalApp::ImageFilePath (decrypted in
// BitLocker mode). Bytes past the end of the file read as zeros.
quint32 ReadImageFileSectors(quint32 units, qint64 lba, void *buffer, quint32 bytes);
quint32 ReadImageFileSectors512(qint64 lba, void *buffer, quint32 bytes);

// One transfer on the drive opened for the call, or on the given handle.
quint32 ReadWriteDriveSectors(quint32 units, quint8 drive, qint64 lba, void *buffer, quint32 bytes,
                              int write);
quint32 ReadWriteHandleSectors(quint32 units, qint64 lba, void *buffer, quint32 bytes,
                               SectorHandle handle, int write);

// The device node a drive number leads to (empty when unknown).
QString DriveNodePath(quint8 drive);
// True when the block device `blockDevice` (major:minor) holds what a
// source read through drive number `drive` from byte `startByte` on holds:
// the drive's node itself (a lettered volume; a disk, loop, device-mapper or
// md device formatted whole, read from byte 0), or the partition of the
// drive's disk that begins at that byte. How a mounted folder is matched
// with a listed volume or a reader's source.
bool DriveReadsBlockDevice(quint8 drive, qint64 startByte, quint64 blockDevice);
// Opens that node for reading only; not open when the number is unknown or
// the open fails.
platform::RawDevice OpenDrive(quint8 drive);
// True when reads of the drive can reach a source: a RAID set, NAS array,
// virtual-machine disk, image file, forensic image or BitLocker volume is
// open (its layer answers for itself), or the drive's node opens for
// reading (a disk node needs the rights to read it).
bool SourceCanBeOpened(quint8 drive);
// True when reads go to the drive's own node: no RAID set, NAS array,
// virtual-machine disk, image file, forensic image or BitLocker volume is
// open.
bool PlainDriveSource();
// For a job that reads one source from its start to its end: the drive's
// node opened once while the source is plain. Reads through it keep
// reaching the device the job started on when the drive list is rebuilt
// under it (a disk attached or removed moves the numbers). Not open for a
// layered source or a node that does not open: the job then reads through
// the dispatcher by number.
// A disk number of the last drive-list build opens only while it still
// leads to the device that build listed (DeviceIdentity), the one the user
// chose from the list; otherwise it is not open and `listChanged`, when
// given, is set. The caller holds DriveListBuildLock() from reading the
// number on, so that no build is half done meanwhile.
platform::RawDevice OpenJobSource(quint8 drive, bool *listChanged = nullptr);
// The same for the device the user chose (DeviceOfDrive of the choice):
// when it is known, its own node is opened, whatever the number leads to
// now, and must still be that device; when it is not, as above. A change
// leaves the handle closed, sets `changed` and gives in `changedText` the
// sentence naming the device chosen and what is there now.
platform::RawDevice OpenJobSource(quint8 drive, const platform::DeviceIdentity &chosen, bool *changed,
                                  QString *changedText);

// Whether reads of the scan's results still reach the device scanned: the
// selected drive's device, or the one a rebuild of the list found gone
// under the selection (NoteScannedSourceLeft). Empty while the drive's
// number leads to that device, or nothing tells (an image, an optical disc,
// a RAID set, a virtual-machine disk, a drive with no known device); else
// the sentence naming the device scanned and what the number leads to now.
// The readers read by the number: every read of a result page's source
// (preview, thumbnail, hash, save) asks this first and reads nothing when
// it is not empty.
QString ScannedSourceChange();
// A rebuild freed the selected drive, read through `number`, because
// `device` left: the readers that still hold the number are refused until
// another drive is selected (ForgetScannedSourceLeft).
void NoteScannedSourceLeft(quint8 number, const platform::DeviceIdentity &device);
void ForgetScannedSourceLeft();

// What one chunk read settled (ReadSectorChunk).
struct SectorChunkRead
{
    bool chunkFailed = false; // the one read of the whole chunk failed
    qint64 settled = 0;       // sectors settled: fewer than asked only after a stop
};

// Reads `sectors` sectors of `sectorBytes` bytes at `firstSector` (in
// `units` of 512 bytes) into `buffer` with one call. When that fails the
// chunk is zeros and, unless `skipBadSectors`, each sector is read again on
// its own into its place, GlobalApp::ScanStopRequested polled before each;
// a sector that still fails stays zeros and calls `onBadSector`. The
// imaging jobs read through this, so unreadable sectors end alike in
// every image.
// GlobalApp::ScanStopRequested, which the re-reads poll.
bool StopRequestedForChunk();

template <typename OnBadSector>
SectorChunkRead ReadSectorChunk(quint32 units, quint8 drive, qint64 firstSector, qint64 sectors,
                                quint32 sectorBytes, char *buffer, bool skipBadSectors, OnBadSector onBadSector,
                                SectorHandle handle = nullptr)
{
    SectorChunkRead result;
    // A failed read leaves its buffer zeroed (the dispatcher's rule).
    if (ReadWriteSectors(units, drive, firstSector, buffer, quint32(sectors * sectorBytes), handle, 0)) {
        result.settled = sectors;
        return result;
    }
    result.chunkFailed = true;
    if (!skipBadSectors) {
        for (qint64 i = 0; i < sectors; ++i) {
            if (StopRequestedForChunk()) {
                result.settled = i;
                return result;
            }
            if (!ReadWriteSectors(units, drive, firstSector + i, buffer + i * sectorBytes, sectorBytes, handle, 0))
                onBadSector();
        }
    }
    result.settled = sectors;
    return result;
}
// One read of `bytes` from the handle's current position.
quint32 ReadFromHandle(void *buffer, quint32 bytes, SectorHandle handle);

// Stores the disk's size in its own sectors into DiskRecord::SectorCount
// (0 when the disk cannot be opened or its size is unknown) and returns it.
qint64 GetDiskSectorCount(DiskRecord *disk);
