// The volume finder of Synology and Asustor disk sets: the logical volumes
// of the set's LVM2 metadata and the BTRFS subvolumes or ext file systems
// where they begin. The program installs the real finder (fs/ext_btrfs
// BTRFSVol) as GlobalApp::NasLvmVolumes; without it NasFinder() answers
// with this base, which finds nothing.
//
// Discovery switches the NAS mode flags and reorders the segment lists that
// every NAS read walks: no other sector read may run meanwhile.
#pragma once

#include "disk/LvmMetadata.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

struct NasSegment;

// A logical volume found by a NAS volume finder.
struct NasVolumeEntry
{
    QString name;             // BTRFS: the subvolume's name; ext: where it was last mounted
    quint8 kind = 0;          // DriveKindLinuxVolume (ext) or DriveKindNasBtrfsVolume
    qint64 totalBytes = 0;
    qint64 usedBytes = 0;
    qint64 startSector = 0;   // in the NAS space, or on the disk for one-member sets
    qint64 treeRoot = 0;      // BTRFS subvolume tree-root address
    quint8 lvNumber = 0;
    quint64 volumeNumber = 0; // BTRFS: the finder's counter when the entry was made
    QString physicalVolume;   // "pv" followed by a number; sets of two or more members
    quint64 refKeyOffset = 0;   // BTRFS: key offset of the reference that named it
    quint64 refKeyObjectId = 0; // BTRFS: 256, the key object id of that reference
};

// Byte-addressed reads of a NAS set through ReadWriteSectors: offsets count
// from `baseSector` (the member's data start of a one-member set, sector 0
// of the NAS space otherwise) in sectors of `units` x 512 bytes.
struct NasSpaceReader
{
    quint32 units = 1;
    quint8 drive = 0;
    qint64 baseSector = 0;

    quint64 SectorBytes() const { return quint64(units) * 512; }
    // `bytes` at byte `offset`; empty on a failed read.
    QByteArray ReadAt(quint64 offset, quint32 bytes) const;
    // The source sector of byte `offset`.
    qint64 SectorOf(quint64 offset) const { return baseSector + qint64(offset / SectorBytes()); }
};

// Largest LVM2 metadata text read; LVM2 writes a few KiB, NAS boxes well
// under a MiB.
constexpr quint64 kMaxLvmTextBytes = 64ULL << 20;

// The LVM2 text of the physical volume that begins at byte 0 of `reader`:
// the label in its second sector, the first metadata area's header, the
// text (which may wrap from the area's end to its start). False when there
// is no label or no matching header; `text` stays empty when only the text
// could not be read. A header or text whose checksum fails is still used;
// `fault` gets the sentence that says so (the first one).
// `pvUuid` gets the label's physical-volume UUID.
bool ReadLvmText(const NasSpaceReader &reader, QByteArray &text, QString *fault = nullptr,
                 QByteArray *pvUuid = nullptr);

// An ext file system whose superblock (1024 bytes, read 1024 bytes into
// the file system) is `superblock`: kind, sizes and the 16-byte name at
// `nameOffset` (136 the last mount point, 120 the volume name) filled in.
// False when it is no ext superblock or its sizes overflow.
bool ExtVolumeEntry(const QByteArray &superblock, quint32 nameOffset, NasVolumeEntry &entry);

class NasVolumeFinder
{
public:
    virtual ~NasVolumeFinder();

    // One discovery on the list of `nasKind` (1 Synology, 3 Asustor; 2 QNAP
    // for the storage-pool finder); other kinds and the base find nothing.
    virtual std::vector<NasVolumeEntry> ListVolumes(quint8 nasKind);

    // Orders the kind's segment list for `volume` (one of LogicalVolumes(),
    // or a volume of its own): the arrays its segments and those of the
    // volumes after it use come first, in that order, the others keep their
    // order behind them. GlobalApp::CurrentSegment is left at the new head.
    void AssignSegmentDisks(const LvmVolume &volume, quint8 nasKind);

    // The logical volumes of the last discovery; they stay until the next.
    const std::vector<LvmVolume> &LogicalVolumes() const { return m_logicalVolumes; }
    const LvmVolume *LogicalVolume(quint8 lvNumber) const;

    // What the last discovery found damaged or could not read, one
    // sentence each (checksums that fail, volumes left out and why).
    const QStringList &Faults() const { return m_faults; }

protected:
    std::vector<LvmVolume> m_logicalVolumes;
    QStringList m_faults;
};

// The installed finder (GlobalApp::NasLvmVolumes), or the stand-in.
NasVolumeFinder &NasFinder();
// The installed QNAP storage-pool finder (GlobalApp::QnapPoolVolumes), or
// the stand-in.
NasVolumeFinder &QnapFinder();
