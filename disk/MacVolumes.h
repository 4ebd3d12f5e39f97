// The volumes of disks partitioned for a Mac, which the system's own volume
// list leaves out: Apple partition map entries (HFS, HFS+, HFSX and the FAT32
// and NTFS partitions such a map describes), HFS+ partitions found through
// GPT or MBR, and the volumes of APFS containers, on physical disks and
// inside disk-image files.
//
// Every disk read goes through ReadWriteSectors, every image read through
// GetVol::ReadFileSectors or the APFS prober's own file reader; nothing is
// ever written. Nothing is reported to the user: what cannot be read yields
// no entry or no file system. Discovery changes the program-wide drive list
// and walk state without a lock: callers hold DriveListBuildLock().
#pragma once

#include "disk/ImageVolumes.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

struct ApfsVolumeRecord;
struct Drive;
class ApfsContainerProbe;
class ExtendedChainGuard;

// An HFS+, HFSX or APFS partition found by the GPT or MBR walk of one disk.
struct MacPartitionCandidate
{
    MacPartitionCandidate *next = nullptr;
    quint64 firstSector = 0;
    quint64 endSector = 0;   // GPT: the entry's last sector; MBR: first + count
    quint64 sectorCount = 0; // GPT: last - first + 1; MBR: the entry's count
    quint8 fsCode = 0;       // 0 HFS+, 1 HFSX, 2 HFS (whole devices only)
    quint8 scheme = 0;       // 2 GPT, 3 MBR, 4 whole device
    bool apfsContainer = false;
    char16_t name[64] = {};  // GPT: the entry's name (32 characters); MBR: "Drive n"
};

// A sector of an Apple partition map ("PM") whose partition type makes the
// disk a Mac-partitioned one: Apple_HFS (and Apple_HFSX), Apple_Free,
// DOS_FAT_32 or Windows_NTFS. `entry` holds at least 512 bytes.
bool IsCountedAppleMapEntry(const quint8 *entry);

// What fills a device whose first sector holds no partition table, by its
// first 2,048 bytes or more: an APFS container ("NXSB" at byte 32), an
// HFS+ or HFSX volume header or a plain HFS master directory block at byte
// 1024 (an HFS wrapper around HFS+ counts as none); -1 for none.
enum WholeDeviceMac { WholeDeviceHfsPlus = 0, WholeDeviceHfsx = 1, WholeDeviceHfs = 2, WholeDeviceApfs = 3 };
int WholeDeviceMacKind(const QByteArray &head);

// Whether the drive list offers an APFS volume of this role found inside an
// image file (no role, data and backup volumes).
bool ApfsImageVolumeListed(quint16 role);
// A new drive (not in the list, Id unset) for one volume of the container
// that `probe` has just read from the image file, the container lying from
// sector `first` to `last` (sectors of `units` x 512 bytes).
Drive *NewApfsImageVolume(const QString &imagePath, const ApfsVolumeRecord &record, const ApfsContainerProbe &probe,
                          quint64 first, quint64 last, quint32 units);

// VolumeRecord::PartitionScheme values.
enum MacPartitionScheme : quint8 {
    MacSchemeAppleMap = 1,
    MacSchemeGpt = 2,
    MacSchemeMbr = 3,
    MacSchemeWholeDevice = 4, // a volume filling a device without a partition table
};

class GetVol : public QObject
{
    Q_OBJECT
public:
    GetVol();
    ~GetVol() override;

    // Finds the Mac volumes of every fixed and removable disk of
    // GlobalApp::DriveList and merges them into the list: a found volume
    // takes the place of the first logical volume with the same drive number
    // and start sector, else it is appended.
    void AddMacVolumes();
    // Appends the Mac volumes of one disk Drive to the found list.
    void AddMacVolumesOfDisk(Drive *disk);
    // The MBR or extended boot record at `sector` of the disk and the chain
    // behind it: partitions of type 0xAF become HFS+ candidates named
    // "Drive n". True when it added a candidate or followed an extended
    // entry. Resets the shared walk state and the name counter first.
    bool FindMbrHfsPartitions(quint8 drive, quint32 sector, quint32 units);

    // The APFS volumes of a GPT disk-image file, appended to the drive list
    // as volume-image drives; false when the image has a counted Apple
    // partition map entry, is no GPT image of the right kind, or no volume
    // was added.
    bool AddApfsImageVolumes(quint32 units, const QString &imagePath, const ImageWalkSource &source = {});
    // The volumes of the container at sector `first` of the image (its
    // last sector `last`), appended as volume-image drives from `first` to
    // `last`; false when there is no container or it lists none.
    static bool AddApfsContainerVolumes(quint32 units, const QString &imagePath, quint64 first, quint64 last);

    // Reads `bytes` at sector `sector` (units x 512 bytes) of the file: 1
    // after the read (bytes past the end of the file read as zeros), 0 when
    // the file cannot be opened (the buffer is then zeros).
    static int ReadFileSectors(quint32 units, const QString &path, quint64 sector, void *buffer, quint32 bytes);
    // Block size x free blocks of the HFS+ or HFSX volume header of the
    // volume starting at `start`; 0 when there is none.
    static qint64 HfsPlusFreeBytes(quint32 units, quint64 start, quint8 drive);
    // The name of the HFS+ or HFSX volume starting at `start`: the key of
    // the first record of its catalog's first leaf node (the root folder,
    // parent 1), where the first catalog extent holds that node; empty
    // when it cannot be read.
    static QString HfsPlusVolumeName(quint32 units, quint64 start, quint8 drive);

    // The candidates of the disk being walked (empty outside
    // AddMacVolumesOfDisk), for the tests.
    const MacPartitionCandidate *Candidates() const { return m_candidates; }

private:
    void ReadAppleMap(Drive *disk, quint32 units, bool *counted);
    void AddMapEntry(Drive *disk, quint32 units, const quint8 *entry, bool doubled, int *freeCounter);
    void FindGptCandidates(Drive *disk, quint32 units);
    // An APFS container, HFS+, HFSX or HFS volume filling a device whose
    // first sector holds no partition table (`head`: its first sectors).
    void FindWholeDeviceCandidate(const QByteArray &head, qint64 diskSectors);
    bool WalkMbrHfs(quint8 drive, quint64 sector, quint32 units, int depth, ExtendedChainGuard &guard);
    void AddCandidateDrives(Drive *disk, quint32 units);
    void AddApfsVolumes(Drive *disk, quint32 units, const MacPartitionCandidate &candidate);
    MacPartitionCandidate *AppendCandidate();
    void FreeCandidates();
    void AppendFound(Drive *drive);

    Drive *m_foundHead = nullptr;
    Drive *m_foundTail = nullptr;
    MacPartitionCandidate *m_candidates = nullptr;
    MacPartitionCandidate *m_candidatesTail = nullptr;
    int m_mbrNameCounter = 1;
};

// Convert a copy of an HFS master directory block (162 bytes) or an HFS+
// volume header (512 bytes) in place from big-endian to host order: every
// 16-, 32- and 64-bit field except the signature, the volume name and the
// Finder information (and the HFS+ version).
void SwapHfsMasterDirectoryBlock(quint8 *block);
void SwapHfsPlusVolumeHeader(quint8 *header);
