// Disk-image files as drives: the volumes an image's MBR, extended boot
// records or GPT describe, or the volume its first sector starts, become
// volume-image drives (DriveKindImageVolume) of the program-wide list; when
// nothing is recognised, the whole file becomes one raw drive.
//
// Every read opens the image read-only, seeks and reads; a read past the end
// or a failed read leaves zeros. The image is never written. The walks share
// GlobalApp::PartitionWalk with the drive-list build: callers hold
// DriveListBuildLock() (AddImageDrives takes it itself).
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// Where the walks below read an image and what they make of it. The
// defaults are the image file itself, as the Recover From Image page opens
// it; a forensic image gives its own reader and its media length, since
// its file holds the sectors in another form.
struct ImageWalkSource
{
    // Fills `bytes` from sector `lba` (units x 512 bytes); false when the
    // image cannot be read there, the buffer then zeros. Empty: the file.
    std::function<bool(quint64 lba, void *buffer, quint32 bytes)> read;
    // The image's length in its sectors; negative: the file's size. The
    // raw drive and a BitLocker stub filling the image take it.
    qint64 sectors = -1;
    // An MBR entry of type 0xAF is an HFS+ volume; off, it is an unknown
    // type like any other.
    bool mbrHfsPlus = true;
    // GPT Apple HFS+ entries become volumes, HFS+ when their volume header
    // (two sectors in) says so, else without a file system.
    bool gptHfsPlus = false;
    // An APFS container superblock at sector 0 without a boot signature:
    // its volumes, from sector 0.
    bool apfsContainerAtStart = false;

    // `sectors` sectors at `lba`; zeros where the image ends or cannot be
    // read, *ok false when it could not be read at all.
    QByteArray Read(quint32 units, const QString &path, quint64 lba, quint32 sectors, bool *ok = nullptr) const;
    qint64 Sectors(quint32 units, const QString &path) const;
};

// What the first sector of a volume filling the image says it is, by the
// one test every image reader applies: a FAT-shaped sector (no or little
// root folder, a media byte of F0 or F8) of 4 to 128 sectors a cluster
// with the FAT32 or FAT16 type text or the NTFS name; otherwise an exFAT
// boot sector, or one with the boot signature and the BitLocker name
// "-FVE-FS-" or the FAT32 stub's "MSWIN4.1". Fewer than 512 bytes: None.
enum class BootSectorKind { None, Fat32, Fat16, Ntfs, ExFat, BitLockerStub };
BootSectorKind VolumeBootSectorKind(const QByteArray &sector);

// Appends a drive for every FAT, exFAT, NTFS, ext or HFS+ volume of the
// table at `tableSector` (0 for the callers, the extended boot records for
// the walk itself); `units` 0 is taken as 1. With table sector 0 the record
// counter that numbers the drives "IMG_Volume n" starts again. True when it
// appended at least one drive. The callers clear PartitionWalk's EbrBase and
// ExtendedStart first.
bool AddImageVolumes(quint32 units, const QString &imagePath, quint32 tableSector,
                     const ImageWalkSource &source = {});

// Appends the whole file as one raw volume ("IMG_RAWVolume 1") with the FAT
// geometry of a region without a file system; a missing file gives 0 sectors.
void AddImageFileDrive(const QString &imagePath, quint32 units, const ImageWalkSource &source = {});

// A drive for one volume the image lister shows that the walks above make
// no drive for (an Apple-style GPT's HFS+, Linux and basic-data partitions,
// a GPT without its protective entry, an ext volume filling the image):
// `count` sectors from `first`, named `name` (empty: "IMG_Volume n"), its
// file system FileSysHfsPlus (HFSX when `hfsx`), FileSysExt, or for any
// other kind what the partition's first sectors hold, as for a basic-data
// entry. Appended to the list under the build lock; null for a sector size
// past kMaxSectorUnits.
struct Drive;
Drive *AddListedImageVolume(const QString &imagePath, quint32 units, quint64 first, quint64 count,
                            quint8 fileSysKind, bool hfsx, const QString &name);

// The image pages' order for one image: the walk state cleared,
// AddImageVolumes at sector 0; only when it added nothing the APFS volumes
// of the image; only when those are none either, the raw drive. Holds the
// drive-list build lock while it runs.
void AddImageDrives(const QString &imagePath, quint32 units);

// A volume drive that the walks above made for a region without a file
// system to read (the raw drive over a whole image, a partition of an
// unknown type): a signature search is all it offers, never a deep scan.
bool IsRawImageVolume(const Drive &drive);
