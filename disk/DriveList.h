// The program-wide drive list as the scan-setup pages offer it: physical
// disks with their identity, the volumes the system gives a letter, the
// "Untitled FAT" copies, ext volumes of Linux disks, NAS volumes, "Lost
// Drive" regions (unallocated space and partitions without a readable file
// system) and the partitions without a letter.
//
// The list, its counters and the partition and NAS segment lists are
// program-wide and unlocked: one build at a time (DriveListBuildLock), and
// pages read the list only outside a rebuild.
#pragma once

#include "disk/DriveRecords.h"
#include "disk/NasVolumeFinder.h"
#include "platform/DeviceEnumerators.h"
#include "platform/RawDevice.h"

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <vector>

struct NasSegment;

// A physical disk of the last enumeration.
struct PhysicalDisk
{
    quint8 Index = 0;          // 0..127, drive number 0x80 + Index
    quint8 Kind = 0;           // DriveKindFixedDisk or DriveKindRemovableDisk
    quint32 BytesPerSector = 512;
    quint8 NasLayout = 0;      // 0 none, 1 Synology, 2 QNAP, 3 Asustor
    bool PlainLinuxRaid = false; // NasLayout 1 for a set mdadm made on a Linux system
    quint8 MediaType = 12;     // 12 fixed media, 11 removable media
    qint64 SizeSectors = 0;    // disk size in its own sectors
    QString Node;              // the device node the index named in that enumeration
    // The device (or file) behind the node, as that enumeration opened it.
    platform::DeviceIdentity Device;
};

// The disks of the last EnumeratePhysicalDrives; they stay until the next one.
const std::vector<PhysicalDisk> &PhysicalDiskList();
// The disk of that drive number (0x80 + index) in the last enumeration;
// null for a number it did not list.
const PhysicalDisk *PhysicalDiskOfDriveNumber(quint8 drive);
// False when the last enumeration listed that disk number with another
// device than `device` (open on the number's node) is now: the user chose a
// disk that is no longer there. True for a number it did not list, and for
// volume numbers.
bool IsListedDevice(quint8 drive, const platform::RawDevice &device);
// When it is false: the sentence naming the device listed and what
// `device`, open on the number's node now, is (DeviceChangedText).
QString ListedDeviceChangeText(quint8 drive, const platform::RawDevice &device);

// The device a drive number (0x80 + disk index, or a volume's letter index)
// led to when the list was built; not known for a number the build did not
// see.
platform::DeviceIdentity BuiltDeviceOfDriveNumber(quint8 drive);
// The first disk of the program-wide list (a fixed or removable disk, not an
// image) that lies on `device`; null when none does. A page that noted the
// device of the user's choice finds the drive again by it after the list
// was built anew.
Drive *FindListedDisk(const platform::DeviceIdentity &device);

// A disk of the last EnumeratePhysicalDrives whose node did not open.
struct LeftOutDisk
{
    int Index = 0;
    QString Node;
    int OpenError = 0; // errno of the read-only open
};
const std::vector<LeftOutDisk> &LeftOutDiskList();
// The disks of the last enumeration whose opening was refused (EACCES,
// EPERM): those a user who is not root may not read.
int RefusedDiskCount();
// What the drive lists and salvorix-cli list say of them: "3 disks need
// administrator rights to be read."; when this program runs as root
// (`administrator`) already, that the system refuses them all the same.
// Empty for none.
QString RefusedDisksSentence(int count, bool administrator);

// The device node that a drive number of the current list (0x80 + disk
// index, or a volume's letter index) named when the list was built; empty
// for a number the build did not see. The enumerators may already name other
// devices by the same numbers once a device came or went.
QString BuiltNodeOfDriveNumber(quint8 drive);

// Drive numbers held outside the list (each reader's source number). When a
// refresh finds the selected drive again under another number (a device came
// or went in front of it), the numbers that held the old one move with it,
// so that reads after the refresh still reach the scanned device.
// The listed volume (a lettered volume or a Linux, Mac, APFS or NAS
// volume) that reads the block device `blockDevice` (major:minor: the
// device of the mount that holds a folder); null when none does. The
// caller holds DriveListBuildLock().
Drive *ListedVolumeOnBlockDevice(quint64 blockDevice);

void WatchDriveNumber(quint8 *number);
void UnwatchDriveNumber(quint8 *number);
void MoveWatchedDriveNumbers(quint8 from, quint8 to);

// Rebuilds the physical-disk list from platform::Disks() (refreshed first):
// indexes 0..127 whose node opens read-only and whose media type is fixed
// or removable. A disk that does not open is left out with one log line.
void EnumeratePhysicalDrives();

// NAS layouts told by a disk's own sectors (read through the dispatcher).
bool IsQnapDisk(const PhysicalDisk &disk);
bool IsAsustorDisk(const PhysicalDisk &disk);
// Whether the disk of that drive number (0x80 + index) in the last
// enumeration is a member of a plain Linux set.
bool IsPlainLinuxRaidDisk(quint8 drive);

// Size text of a record: sectors x units x 512 bytes as "%.2f GB" when at
// least 1 GiB, else "%.2f MB" when at least 1 MiB, else "%.2f KB" (binary
// units), at most 32 characters. Negative counts give "0.00 KB".
QString FormatSizeString(quint32 units, qint64 sectors);
// The same text for a byte count.
QString SizeTextOfBytes(qint64 bytes);
// The same into a UTF-16 field of 32 characters.
void FormatSizeString(quint32 units, qint64 sectors, char16_t *text);

// After the disks are walked: marks the members of the kind's arrays that
// were not found (Disk -1, Start and Length of the slot before, of slot 1
// for slot 0; MissingMembers one less each) and builds the kind's parity
// layouts afresh (modes 0, 100 and 1 for levels 5, 6 and the others).
void CompleteNasArrays(quint8 nasKind);
// Frees a NAS segment list (nodes allocated with new) and nulls the head.
void FreeNasSegmentList(NasSegment *&head);
// The program's segment list of a NAS kind (1 Synology, 2 QNAP, 3 Asustor);
// null for any other kind.
NasSegment **NasSegmentListOf(quint8 nasKind);

// The NAS array discovery, parity layouts, NAS volume finders and the Mac
// volume discovery that the build calls: by default the finders and layout
// builder of disk/NasArrays.h. Tests install others.
class DriveListServices
{
public:
    virtual ~DriveListServices() = default;
    virtual void FindSynologyArrays(quint8 diskIndex, quint32 units, quint32 extendedStart);
    // The arrays of a plain Linux set's disk (among the Synology-style ones).
    virtual void FindLinuxRaidArrays(quint8 diskIndex, quint32 units);
    virtual void ProbeQnapArray(quint8 diskIndex, quint32 units);
    virtual void ProbeAsustorArray(quint8 diskIndex, quint32 units);
    // nasKind 1 Synology, 2 QNAP, 3 Asustor.
    virtual void ClearParityLayout(quint8 nasKind);
    virtual void BuildNasParityLayout(NasSegment &segment, int mode);
    // Synology and Asustor: the installed finder (NasFinder()); QNAP: the
    // storage-pool finder (QnapFinder()).
    virtual std::vector<NasVolumeEntry> FindNasVolumes(quint8 nasKind);
    // Merges the Mac volumes into the drive list (GetVol::AddMacVolumes).
    virtual void AddMacVolumes();
};
DriveListServices &DriveServices();
// Installs other services (nullptr: the do-nothing ones). Not thread-safe.
void SetDriveListServices(DriveListServices *services);

// Frees the drive list with what its records own (the selection goes with
// it), the partition lists, the SMART value list and the NAS segment lists
// with their cursor and parity layouts: before each build and at exit.
void FreeDriveListState();

// Held by whoever rebuilds the drive list (the start-up pre-load and every
// page's refresh thread), so that two builds never run at once.
QMutex &DriveListBuildLock();

class CCreateDiskDriveList
{
public:
    // Resets GlobalApp::NextDriveId to 257 and frees the old list and its
    // side lists (FreeDriveListState).
    CCreateDiskDriveList();
    // Frees "Lost Drive" nodes of a build that did not reach the end.
    virtual ~CCreateDiskDriveList();

    // Builds the list into GlobalApp::DriveList; failures only leave
    // something out.
    void CreateDriveList();
    // Completes the lettered volumes from their disk extents.
    void ReadVolumeInfo();
    // The SMART pass over the built list.
    static void ReadSmartInfo();

    // First sector of a "Lost Drive" for a disk without partitions.
    static constexpr qint64 kWholeDiskLostStart = 32;
    // Smallest unallocated region worth offering.
    static constexpr qint64 kMinLostRegion = 204800;

private:
    void AddLostDrive(Drive *&head, Drive *&tail, quint8 driveNumber, quint32 units, qint64 start, qint64 count,
                      qint64 end, quint8 partitionType);
    void FindLostRegions(const PhysicalDisk &disk);
    void AddDisks();
    void AddLetteredVolumes();
    void SecondPass();
    void AddLinuxVolumes();
    void AddNasVolumes(quint8 nasKind);
    void AddUnletteredPartitions();

    std::vector<platform::VolumeInfo> m_volumes; // the lettered volumes of this build, by letter index
    Drive *m_lostHead = nullptr;      // "Lost Drive" regions of step 2
    Drive *m_lostTail = nullptr;
    quint16 m_lostCounter = 0;
    quint8 m_firstNasKind = 0;        // the first NAS kind met, in the order Synology, QNAP, Asustor
    bool m_nasSeen[4] = {};
    int m_linuxVolumeNumber = 0;
};

// Appends a node at the end of GlobalApp::DriveList. A node that has no
// device yet is given the one its drive number led to at the build
// (BuiltDeviceOfDriveNumber), unless it is read through an image file or a
// virtual source.
void AppendDrive(Drive *drive);
