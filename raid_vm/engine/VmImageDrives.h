// The drive entries of an opened virtual-machine image: one disk entry for
// the virtual disk (origin byte 11) and one volume entry for every partition
// and APFS volume the image's tables describe (origin byte 10), appended to
// the program-wide drive list for the virtual-machine partition page, the
// developer tools and the scans that follow.
//
// Every read goes through the sector dispatcher, which the caller has put
// into virtual-machine mode (GlobalApp::VmImageMode); nothing is written.
// The partition records of GlobalApp::VmPartitionsHead are made by the
// table walk of disk/DynamicDisk.h and freed here.
#pragma once

#include <QString>
#include <QtGlobal>

struct Drive;
struct VmPartitionNode;

enum class VmImageLoad : quint8 {
    Listed,      // the disk entry and at least one volume entry
    InvalidFile, // the image did not open: no entry was made
    NoPartition, // only the disk entry: the image lists no partition
};

struct VmImageLoadResult
{
    VmImageLoad status = VmImageLoad::InvalidFile;
    // A dynamic-disk entry whose private header was not found; the entries
    // of the table before it are kept.
    bool dynamicHeaderMissing = false;
    // Bytes of the virtual disk its files do not hold (a VMDK's extents cut
    // short, a VHDX whose BAT points past its end): they read as failed or
    // as zeros, so the entries may miss volumes that lay there.
    qint64 missingBytes = 0;
};

// Frees the partition records of GlobalApp::VmPartitionsHead and empties the list.
void FreeVmPartitionRecords();

// The whole load for the image at `path` of type GlobalApp::VmImageType
// (1 VMDK, 2 VDI, 3 VHD, 4 VHDX, 5 QCOW2): the entries of an earlier image and the
// records are removed, the image opened, its disk size read into
// VmDiskSectors(), its tables walked through the dispatcher (one walk for
// the four formats) and the entries appended.
VmImageLoadResult LoadVmImageDrives(const QString &path);

// The opened disk's size in bytes; VmDiskSectors() becomes it / 512.
quint64 ReadVmDiskSize();
// The opened image's virtual disk in 512-byte sectors, for its disk entry
// (0 before an image opened).
quint64 VmDiskSectors();

// Appends the disk entry and, unless `diskOnly`, one entry per record (the
// volumes of an APFS container for a record of type 16). Clears
// GlobalApp::SelectedDrive.
void BuildVmDriveEntries(bool diskOnly);

// The volume entry's fields of one record by its type code and the OEM name
// of its first sector; `name` is the entry's name. Null for type 16, whose
// entries are the container's volumes.
Drive *NewVmVolumeEntry(const VmPartitionNode &record, const QString &name);

// "VMDK-Vol ", "VDI-Vol ", "VHD-Vol ", "VHDX-Vol " or "QCOW2-Vol " for the image type.
QString VmVolumeNamePrefix(quint32 imageType);

// Whether `drive` is the disk (kind 0 or 4, origin 11) or a volume (kind 1
// or 24 to 27, origin 10) of the opened image.
bool IsVmImageDisk(const Drive &drive);
bool IsVmImageVolume(const Drive &drive);
