#include "disk/DriveList.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DiskIdentityReader.h"
#include "disk/FileSystemNames.h"
#include "disk/MacVolumes.h"
#include "disk/NasArrays.h"
#include "disk/NasSegment.h"
#include "disk/PartitionTables.h"
#include "disk/SectorAccess.h"
#include "disk/SmartReport.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>

#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

constexpr int kMaxDiskIndex = 128;
constexpr int kMaxLetters = 26;
constexpr quint8 kFirstDiskDrive = 0x80;
constexpr quint16 kFirstVolumeId = 257;
// Largest sector size read (64 KiB); larger numbers come from damaged records.
constexpr quint32 kMaxSectorBytes = 65536;
constexpr int kVolumeLettersChars = 105;

std::vector<PhysicalDisk> gPhysicalDisks;
std::vector<LeftOutDisk> gLeftOutDisks;
std::vector<QString> gBuiltVolumeNodes; // by letter index, as the last build saw them
std::vector<platform::DeviceIdentity> gBuiltVolumeDevices; // the devices behind them
DriveListServices gNoServices;
DriveListServices *gServices = nullptr;

QString Tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// units x 512 x count without overflowing; saturates for damaged counts.
qint64 BytesOf(quint32 units, qint64 count)
{
    if (count <= 0)
        return 0;
    const qint64 sector = qint64(units ? units : 1) * 512;
    if (count > std::numeric_limits<qint64>::max() / sector)
        return std::numeric_limits<qint64>::max();
    return count * sector;
}

// Sector numbers of a table are unsigned; records hold them signed.
qint64 Signed(quint64 value)
{
    return value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(value);
}

quint32 SectorBytes(quint32 units)
{
    const quint32 bytes = (units ? units : 1) * 512;
    return bytes <= kMaxSectorBytes ? bytes : 512;
}

// One sector of `units` x 512 bytes; zeros when the read fails.
QByteArray ReadSector(quint32 units, quint8 drive, qint64 lba)
{
    QByteArray sector(int(SectorBytes(units)), '\0');
    if (lba >= 0)
        ReadWriteSectors(units, drive, lba, sector.data(), quint32(sector.size()));
    return sector;
}

bool HasText(const QByteArray &bytes, int offset, const char *text)
{
    const int n = int(std::strlen(text));
    return offset >= 0 && offset + n <= bytes.size() && std::memcmp(bytes.constData() + offset, text, size_t(n)) == 0;
}

bool HasBootSignature(const QByteArray &sector)
{
    return sector.size() >= 512 && quint8(sector[510]) == 0x55 && quint8(sector[511]) == 0xAA;
}

const quint8 *Bytes(const QByteArray &b) { return reinterpret_cast<const quint8 *>(b.constData()); }

bool IsKnownFsName(const QString &name)
{
    static const char *const known[] = {"NTFS", "FAT32", "FAT12", "FAT16", "exFAT", "UDF"};
    for (const char *k : known) {
        if (name == QLatin1String(k))
            return true;
    }
    return false;
}

bool HasMdMagic(const QByteArray &sector)
{
    return sector.size() >= 136 && Bytes(sector)[0] == 0xFC && Bytes(sector)[1] == 0x4E && Bytes(sector)[2] == 0x2B
        && Bytes(sector)[3] == 0xA9;
}

// Whether the list holds a volume with a file system the readers open that
// starts where the region does on the same disk: the region is that
// partition, already offered for what it holds.
bool ListedAsVolume(const VolumeRecord &region)
{
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        const bool volumeKind = d->Kind == DriveKindVolume
            || (d->Kind >= DriveKindLinuxVolume && d->Kind <= DriveKindNasBtrfsVolume);
        const VolumeRecord *v = volumeKind ? d->Volume() : nullptr;
        // "Linux": a Linux-type partition without a file system found in it.
        if (v && v->RawRegion != 16 && v->DriveNumber == region.DriveNumber && v->StartSector == region.StartSector
            && v->FileSysKind != FileSysNone && v->GetFsName() != QLatin1String("Linux"))
            return true;
    }
    return false;
}

// GPT type GUIDs as they lie on disk.
constexpr quint8 kBasicDataGuid[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                       0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
constexpr quint8 kLinuxRaidGuid[16] = {0x0F, 0x88, 0x9D, 0xA1, 0xFC, 0x05, 0x3B, 0x4D,
                                       0xA0, 0x06, 0x74, 0x3F, 0x0F, 0x84, 0x91, 0x1E};

NasSegment *&SegmentList(quint8 nasKind)
{
    switch (nasKind) {
    case 1: return gApp.SynologySegments;
    case 2: return gApp.QnapSegments;
    default: return gApp.AsustorSegments;
    }
}

} // namespace

// --- Size texts -------------------------------------------------------------------

QString SizeTextOfBytes(qint64 bytes)
{
    const double value = bytes > 0 ? double(bytes) : 0.0;
    const qint64 whole = bytes > 0 ? bytes : 0;
    if (whole >> 30)
        return QString::asprintf("%.2f GB", value / (1024.0 * 1024.0 * 1024.0));
    if (whole >> 20)
        return QString::asprintf("%.2f MB", value / (1024.0 * 1024.0));
    return QString::asprintf("%.2f KB", value / 1024.0);
}

QString FormatSizeString(quint32 units, qint64 sectors)
{
    return SizeTextOfBytes(BytesOf(units, sectors));
}

void FormatSizeString(quint32 units, qint64 sectors, char16_t *text)
{
    SetUtf16FieldText(text, 32, FormatSizeString(units, sectors));
}

// --- Services and the build lock -----------------------------------------------------

void DriveListServices::FindSynologyArrays(quint8 diskIndex, quint32 units, quint32 extendedStart)
{
    ::FindSynologyArrays(diskIndex, units, extendedStart);
}

void DriveListServices::FindLinuxRaidArrays(quint8 diskIndex, quint32 units)
{
    ::FindLinuxRaidArrays(diskIndex, units);
}

void DriveListServices::ProbeQnapArray(quint8 diskIndex, quint32 units)
{
    ::ProbeQnapArray(diskIndex, units, 0);
}

void DriveListServices::ProbeAsustorArray(quint8 diskIndex, quint32 units)
{
    ::ProbeAsustorArray(diskIndex, units, 0);
}

void DriveListServices::ClearParityLayout(quint8 nasKind)
{
    ClearNasParityLayout(nasKind);
}

void DriveListServices::BuildNasParityLayout(NasSegment &segment, int mode)
{
    ::BuildNasParityLayout(mode, segment);
}

std::vector<NasVolumeEntry> DriveListServices::FindNasVolumes(quint8 nasKind)
{
    if (nasKind == 2)
        return QnapFinder().ListVolumes(2);
    if (nasKind != 1 && nasKind != 3)
        return {};
    return NasFinder().ListVolumes(nasKind);
}

void DriveListServices::AddMacVolumes()
{
    GetVol discovery;
    discovery.AddMacVolumes();
}

DriveListServices &DriveServices()
{
    return gServices ? *gServices : gNoServices;
}

void SetDriveListServices(DriveListServices *services)
{
    gServices = services;
}

QMutex &DriveListBuildLock()
{
    static QMutex lock;
    return lock;
}

NasSegment **NasSegmentListOf(quint8 nasKind)
{
    return nasKind >= 1 && nasKind <= 3 ? &SegmentList(nasKind) : nullptr;
}

void FreeNasSegmentList(NasSegment *&head)
{
    while (head) {
        NasSegment *next = head->Next;
        delete head;
        head = next;
    }
}

namespace {

// The number a drive's sectors are read through when that is a device of
// the build; none (0x100) for images, virtual sources and NAS volumes.
constexpr quint16 kNoDeviceNumber = 0x100;
quint16 DeviceNumberOf(const Drive &drive)
{
    if (IsImageKind(drive.Kind) || drive.Kind == DriveKindVirtualRaidDisk || drive.Kind == DriveKindVirtualRaidVolume
        || drive.Kind == DriveKindNasBtrfsVolume)
        return kNoDeviceNumber;
    if (const DiskRecord *disk = drive.Disk())
        return disk->VirtualDiskMark == 11 ? kNoDeviceNumber : disk->DriveNumber;
    if (const VolumeRecord *v = drive.Volume()) {
        if (v->DriveNumber == 255 || v->VirtualVolumeMark == 10 || v->NasKind != 0)
            return kNoDeviceNumber;
        return v->DriveNumber;
    }
    return kNoDeviceNumber;
}

// The device of the number the drive is read through; `again` replaces one
// noted before (the build changes some volumes' numbers after appending
// them: a lettered volume is then read through its disk).
void NoteDeviceOf(const Drive &drive, bool again = false)
{
    if (!again && DeviceOfDrive(&drive).IsKnown())
        return;
    const quint16 number = DeviceNumberOf(drive);
    SetDeviceOfDrive(&drive, number != kNoDeviceNumber ? BuiltDeviceOfDriveNumber(quint8(number))
                                                       : platform::DeviceIdentity{});
}

} // namespace

void AppendDrive(Drive *drive)
{
    if (!drive)
        return;
    NoteDeviceOf(*drive);
    drive->Next = nullptr;
    if (gApp.DriveListTail)
        gApp.DriveListTail->Next = drive;
    else
        gApp.DriveList = drive;
    gApp.DriveListTail = drive;
}

// --- Physical disks ------------------------------------------------------------------

const std::vector<PhysicalDisk> &PhysicalDiskList()
{
    return gPhysicalDisks;
}

const std::vector<LeftOutDisk> &LeftOutDiskList()
{
    return gLeftOutDisks;
}

int RefusedDiskCount()
{
    return int(std::count_if(gLeftOutDisks.begin(), gLeftOutDisks.end(),
                             [](const LeftOutDisk &disk) { return disk.OpenError == EACCES || disk.OpenError == EPERM; }));
}

QString RefusedDisksSentence(int count, bool administrator)
{
    const char *const context = "DriveList";
    if (count <= 0)
        return {};
    if (administrator)
        return count == 1 ? QCoreApplication::translate(context, "1 disk cannot be read: the system refuses it even "
                                                                 "to an administrator.")
                          : QCoreApplication::translate(context, "%1 disks cannot be read: the system refuses them "
                                                                 "even to an administrator.")
                                .arg(count);
    return count == 1 ? QCoreApplication::translate(context, "1 disk needs administrator rights to be read.")
                      : QCoreApplication::translate(context, "%1 disks need administrator rights to be read.").arg(count);
}

const PhysicalDisk *PhysicalDiskOfDriveNumber(quint8 drive)
{
    for (const PhysicalDisk &disk : gPhysicalDisks) {
        if (quint8(kFirstDiskDrive + disk.Index) == drive)
            return &disk;
    }
    return nullptr;
}

bool IsListedDevice(quint8 drive, const platform::RawDevice &device)
{
    const PhysicalDisk *listed = drive >= kFirstDiskDrive ? PhysicalDiskOfDriveNumber(drive) : nullptr;
    if (!listed || !listed->Device.IsKnown())
        return true;
    return device.IsOpen() && platform::IdentityOfOpenDevice(device, listed->Node) == listed->Device;
}

QString ListedDeviceChangeText(quint8 drive, const platform::RawDevice &device)
{
    return platform::DeviceChangedText(BuiltDeviceOfDriveNumber(drive),
                                       platform::IdentityOfOpenDevice(device, DriveNodePath(drive)));
}

platform::DeviceIdentity BuiltDeviceOfDriveNumber(quint8 drive)
{
    if (drive < kFirstDiskDrive)
        return drive < gBuiltVolumeDevices.size() ? gBuiltVolumeDevices[drive] : platform::DeviceIdentity{};
    const PhysicalDisk *disk = PhysicalDiskOfDriveNumber(drive);
    return disk ? disk->Device : platform::DeviceIdentity{};
}

Drive *FindListedDisk(const platform::DeviceIdentity &device)
{
    if (!device.IsKnown())
        return nullptr;
    for (Drive *d = gApp.DriveList; d; d = d->Next) {
        if ((d->Kind == DriveKindFixedDisk || d->Kind == DriveKindRemovableDisk) && DeviceOfDrive(d) == device)
            return d;
    }
    return nullptr;
}

QString BuiltNodeOfDriveNumber(quint8 drive)
{
    if (drive < kFirstDiskDrive)
        return drive < gBuiltVolumeNodes.size() ? gBuiltVolumeNodes[drive] : QString();
    for (const PhysicalDisk &disk : gPhysicalDisks) {
        if (quint8(kFirstDiskDrive + disk.Index) == drive)
            return disk.Node;
    }
    return QString();
}

bool IsPlainLinuxRaidDisk(quint8 drive)
{
    for (const PhysicalDisk &disk : gPhysicalDisks) {
        if (quint8(kFirstDiskDrive + disk.Index) == drive)
            return disk.PlainLinuxRaid;
    }
    return false;
}

bool IsQnapDisk(const PhysicalDisk &disk)
{
    const quint32 units = disk.BytesPerSector / 512;
    const quint8 drive = quint8(kFirstDiskDrive + disk.Index);
    const quint32 bytes = SectorBytes(units);
    QByteArray mbr(int(bytes), '\0');
    if (!ReadWriteSectors(units, drive, 0, mbr.data(), bytes) || Bytes(mbr)[450] == 0)
        return false;
    quint64 last = 0;
    QByteArray entries(int(bytes), '\0');
    if (Bytes(mbr)[450] == 0xEE) {
        QByteArray header(int(bytes), '\0');
        if (!ReadWriteSectors(units, drive, 1, header.data(), bytes) || !HasText(header, 0, "EFI PART")
            || !ReadWriteSectors(units, drive, 2, entries.data(), bytes))
            return false;
        if (std::memcmp(Bytes(entries) + 256, kBasicDataGuid, 16) == 0)
            last = ReadLittleEndian64(Bytes(entries) + 296);
    }
    // The configuration array's version 1.0 superblock lies at the end of
    // the third partition.
    const quint64 first = Bytes(mbr)[450] == 0xEE ? ReadLittleEndian64(Bytes(entries) + 288) : 0;
    quint64 position = 0;
    QByteArray md;
    if (last == 0 || !QnapSuperblockPosition(first, last, units, position)
        || position / bytes >= quint64(qMax<qint64>(disk.SizeSectors, 0))
        || !ReadMdSuperblockBytes(units, drive, position, md) || !HasMdMagic(md))
        return false;
    const quint8 *b = Bytes(md);
    return b[4] == 1 && b[5] == 0 && b[6] == 0 && ReadLittleEndian64(b + 128) == 0;
}

bool IsAsustorDisk(const PhysicalDisk &disk)
{
    const quint32 units = disk.BytesPerSector / 512;
    const quint8 drive = quint8(kFirstDiskDrive + disk.Index);
    const quint32 bytes = SectorBytes(units);
    QByteArray sector(int(bytes), '\0');
    if (!ReadWriteSectors(units, drive, 0, sector.data(), bytes) || Bytes(sector)[498] != 0xEE)
        return false;
    if (!ReadWriteSectors(units, drive, 1, sector.data(), bytes) || !HasText(sector, 0, "EFI PART"))
        return false;
    if (!ReadWriteSectors(units, drive, 2, sector.data(), bytes))
        return false;
    // The fourth partition at 512-byte sector 0x880000 whatever the disk's
    // sector size, its version 1.2 superblock 4 KiB in.
    const quint8 *entry = Bytes(sector) + 384;
    if (std::memcmp(entry, kLinuxRaidGuid, 16) != 0 || ReadLittleEndian64(entry + 32) * (bytes / 512) != 0x880000)
        return false;
    QByteArray md;
    if (!ReadMdSuperblockBytes(units, drive, quint64(0x880000) * 512 + 4096, md) || !HasMdMagic(md))
        return false;
    const quint32 dataOffset = ReadLittleEndian32(Bytes(md) + 128);
    return dataOffset == 0x20800 || dataOffset == 0x40800;
}

void EnumeratePhysicalDrives()
{
    gPhysicalDisks.clear();
    gLeftOutDisks.clear();
    platform::DiskEnumerator &disks = platform::Disks();
    disks.Refresh();
    QByteArray buffer(4096, '\0');
    for (int index = 0; index < kMaxDiskIndex; ++index) {
        const QString node = disks.DiskNode(index);
        if (node.isEmpty())
            continue;
        const quint8 drive = quint8(kFirstDiskDrive + index);
        const platform::RawDevice device = OpenDrive(drive);
        if (!device.IsOpen()) {
            gLeftOutDisks.push_back({index, node, device.OpenError()});
            qInfo().noquote() << QStringLiteral("drive list: disk %1 (%2) left out: %3")
                                     .arg(index)
                                     .arg(node, QString::fromLocal8Bit(std::strerror(device.OpenError())));
            continue;
        }
        buffer.fill('\0');
        ReadWriteSectors512(drive, 1000, buffer.data(), quint32(buffer.size()), &device);
        const platform::DiskGeometry geometry = disks.Geometry(index);
        if (!geometry.valid || geometry.bytesPerSector < 512 || geometry.bytesPerSector > kMaxSectorBytes)
            continue;

        PhysicalDisk disk;
        disk.Index = quint8(index);
        disk.MediaType = geometry.mediaType;
        if (geometry.mediaType == platform::MediaTypeFixed) {
            const auto info = GetDiskModelAndSerial(index);
            disk.Kind = info && info->removable == 1 ? DriveKindRemovableDisk : DriveKindFixedDisk;
        } else if (geometry.mediaType == platform::MediaTypeRemovable) {
            disk.Kind = DriveKindRemovableDisk;
        } else {
            continue;
        }
        disk.BytesPerSector = geometry.bytesPerSector;
        disk.SizeSectors = geometry.sizeBytes / geometry.bytesPerSector;
        disk.Node = node;
        disk.Device = platform::IdentityOfOpenDevice(device, node);
        if (std::memcmp(buffer.constData(), "SYNOLOGY_SUPER_BLOCK", 21) == 0)
            disk.NasLayout = 1;
        else if (IsQnapDisk(disk))
            disk.NasLayout = 2;
        else if (IsAsustorDisk(disk))
            disk.NasLayout = 3;
        else if ((disk.PlainLinuxRaid = HasLinuxRaidMember(disk.Index, disk.BytesPerSector / 512)))
            disk.NasLayout = 1;
        gPhysicalDisks.push_back(disk);
    }
}

// --- Numbers held outside the list ---------------------------------------------------

namespace {

QMutex gWatchedLock;
std::vector<quint8 *> gWatchedNumbers;

} // namespace

Drive *ListedVolumeOnBlockDevice(quint64 blockDevice)
{
    if (blockDevice == 0)
        return nullptr;
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        const VolumeRecord *v = drive->Volume();
        if (!v || !(drive->Kind == DriveKindVolume
                    || (drive->Kind >= DriveKindLinuxVolume && drive->Kind <= DriveKindNasBtrfsVolume)))
            continue;
        const qint64 sectorBytes = qint64(v->SectorUnits ? v->SectorUnits : 1) * 512;
        if (v->StartSector >= 0 && v->StartSector <= std::numeric_limits<qint64>::max() / sectorBytes
            && DriveReadsBlockDevice(v->DriveNumber, v->StartSector * sectorBytes, blockDevice))
            return drive;
    }
    return nullptr;
}

void WatchDriveNumber(quint8 *number)
{
    QMutexLocker lock(&gWatchedLock);
    gWatchedNumbers.push_back(number);
}

void UnwatchDriveNumber(quint8 *number)
{
    QMutexLocker lock(&gWatchedLock);
    gWatchedNumbers.erase(std::remove(gWatchedNumbers.begin(), gWatchedNumbers.end(), number),
                          gWatchedNumbers.end());
}

void MoveWatchedDriveNumbers(quint8 from, quint8 to)
{
    QMutexLocker lock(&gWatchedLock);
    for (quint8 *number : gWatchedNumbers) {
        if (*number == from)
            *number = to;
    }
}

// --- The builder ---------------------------------------------------------------------

void FreeDriveListState()
{
    FreeGlobalDriveList();
    gApp.SelectedDrive = nullptr;
    FreePartitionLists();
    gSmartValueList.clear();
    gApp.CurrentSegment = nullptr;
    gApp.CurrentStripeMissing = 0;
    for (quint8 kind = 1; kind <= 3; ++kind) {
        FreeNasSegmentList(SegmentList(kind));
        DriveServices().ClearParityLayout(kind);
    }
}

CCreateDiskDriveList::CCreateDiskDriveList()
{
    gApp.NextDriveId = kFirstVolumeId;
    FreeDriveListState();
}

CCreateDiskDriveList::~CCreateDiskDriveList()
{
    if (m_lostHead)
        FreeDriveList(m_lostHead);
}

void CCreateDiskDriveList::ReadSmartInfo()
{
    ::ReadSmartInfo(gApp.DriveList);
}

void CCreateDiskDriveList::AddLostDrive(Drive *&head, Drive *&tail, quint8 driveNumber, quint32 units,
                                        qint64 start, qint64 count, qint64 end, quint8 partitionType)
{
    Drive *drive = NewDrive(DriveKindVolume);
    VolumeRecord *v = drive->Volume();
    ++m_lostCounter;
    drive->Id = m_lostCounter;
    v->SetLabel(Tr("Lost Drive"));
    v->SetShortName(QString::asprintf("%d", m_lostCounter));
    v->StartSector = start;
    v->SectorCount = count;
    v->EndSector = end;
    v->FsCode = 2;
    v->FileSysKind = FileSysFat;
    v->RawRegion = 16;
    v->SetFsName(QStringLiteral("FAT32"));
    v->DriveNumber = driveNumber;
    v->SectorUnits = units;
    v->FatSectors = 1;
    v->ReservedSectors = 1;
    v->RootEntries = 0;
    v->ClusterSectors = 1;
    v->RootCluster = 1;
    v->TotalBytes = BytesOf(units, count);
    v->SetSizeText(SizeTextOfBytes(v->TotalBytes));
    v->PartitionType = partitionType;
    if (tail)
        tail->Next = drive;
    else
        head = drive;
    tail = drive;
}

// Unallocated regions of at least kMinLostRegion sectors and the partitions
// whose file system no engine opens, as "Lost Drive" nodes. A region runs
// from the end of one partition up to the start of the next, [s + c, n),
// and never past the disk's end.
void CCreateDiskDriveList::FindLostRegions(const PhysicalDisk &disk)
{
    const quint8 drive = quint8(kFirstDiskDrive + disk.Index);
    const quint32 units = disk.BytesPerSector / 512;
    const qint64 size = disk.SizeSectors;
    const ProbedPartition *first = gApp.DiskPartitionList.head;

    if (first) {
        qint64 total = 0;
        for (const ProbedPartition *p = first; p; p = p->next)
            total += qint64(qMin<quint64>(p->count, quint64(size > 0 ? size : 0)));
        if (total != 0 && total < size && size - total >= kMinLostRegion) {
            qint64 found = 0;
            const qint64 firstStart = qint64(qMin<quint64>(first->start, quint64(size)));
            if (firstStart >= kMinLostRegion) {
                AddLostDrive(m_lostHead, m_lostTail, drive, units, 0, firstStart, firstStart, first->partitionType);
                found += firstStart;
            }
            for (const ProbedPartition *p = first; p; p = p->next) {
                // End of the partition on the disk, without overflowing on damaged entries.
                const quint64 usize = quint64(size);
                const qint64 end = p->start >= usize ? size : qint64(p->start + qMin(p->count, usize - p->start));
                if (p->next) {
                    const qint64 n = qint64(qMin<quint64>(p->next->start, quint64(size)));
                    if (end < n && n - end >= kMinLostRegion) {
                        AddLostDrive(m_lostHead, m_lostTail, drive, units, end, n - end, n, p->partitionType);
                        found += n - end;
                    }
                } else {
                    const qint64 covered = total + found;
                    if (covered < size && size - covered >= kMinLostRegion && end < size)
                        AddLostDrive(m_lostHead, m_lostTail, drive, units, end, size - end, size, p->partitionType);
                }
            }
        }
        for (const ProbedPartition *p = first; p; p = p->next) {
            if (p->kind == ProbedOther)
                AddLostDrive(m_lostHead, m_lostTail, drive, units, Signed(p->start), Signed(p->count),
                             Signed(p->end), p->partitionType);
        }
        return;
    }

    // A disk without a table whose lettered volumes cover it whole (a stick,
    // or a loop device holding one file system) has nothing unallocated.
    qint64 covered = 0;
    for (const platform::VolumeInfo &volume : m_volumes) {
        if (!volume.extents.empty() && volume.extents.front().diskIndex == disk.Index)
            covered += volume.extents.front().length / disk.BytesPerSector;
    }
    if (covered != 0 && covered >= size)
        return;
    // Nor one that a Mac volume fills (listed with the Mac volumes).
    QByteArray head;
    for (qint64 lba = 0; head.size() < 2048; ++lba)
        head += ReadSector(units, drive, lba);
    if (WholeDeviceMacKind(head) >= 0)
        return;

    if (disk.MediaType == platform::MediaTypeFixed) {
        if (size > kWholeDiskLostStart)
            AddLostDrive(m_lostHead, m_lostTail, drive, units, kWholeDiskLostStart, size - kWholeDiskLostStart,
                         size, 0);
        return;
    }

    // A removable disk: what its lettered volumes do not cover.
    if (size - covered >= kMinLostRegion)
        AddLostDrive(m_lostHead, m_lostTail, drive, units, covered, size - covered, size, 0);
}

void CCreateDiskDriveList::AddDisks()
{
    for (const PhysicalDisk &physical : gPhysicalDisks) {
        Drive *drive = NewDrive(physical.Kind);
        drive->Id = quint16(128 + physical.Index);
        DiskRecord *disk = drive->Disk();
        disk->DriveNumber = quint8(kFirstDiskDrive + physical.Index);
        disk->SectorUnits = physical.BytesPerSector / 512;
        disk->NasLayout = physical.NasLayout;
        GetDiskSectorCount(disk);
        disk->SetSizeText(FormatSizeString(disk->SectorUnits, disk->SectorCount));

        std::unique_ptr<DiskModelInfo> info;
        if (physical.Kind == DriveKindRemovableDisk) {
            info = GetDiskModelAndSerial(physical.Index);
            if (info)
                disk->Identity = NewDiskIdentity();
        } else {
            disk->Identity = NewDiskIdentity();
            ReadAtaIdentity(disk->DriveNumber, *disk->Identity);
            info = GetDiskModelAndSerial(physical.Index);
            if (info && info->removable == 1)
                drive->Kind = DriveKindRemovableDisk;
        }
        if (info && disk->Identity) {
            std::memcpy(disk->Identity->Model, info->model, sizeof info->model);
            std::memcpy(disk->Identity->Serial, info->serial, sizeof info->serial);
        }

        QString letters = QStringLiteral("Drive: ");
        for (const platform::VolumeInfo &volume : m_volumes) {
            if (!volume.extents.empty() && volume.extents.front().diskIndex == physical.Index)
                letters += volume.token + QLatin1Char(' ');
        }
        disk->SetVolumeLetters(letters.left(kVolumeLettersChars));
        AppendDrive(drive);
    }
}

void CCreateDiskDriveList::AddLetteredVolumes()
{
    const auto diskOf = [](int index) -> const PhysicalDisk * {
        for (const PhysicalDisk &d : gPhysicalDisks) {
            if (d.Index == index)
                return &d;
        }
        return nullptr;
    };

    for (int letter = 0; letter < int(m_volumes.size()) && letter < kMaxLetters; ++letter) {
        const platform::VolumeInfo &info = m_volumes[size_t(letter)];
        QString typeText;
        quint8 driveNumber = 0;
        switch (info.type) {
        case platform::VolumeDriveType::Unknown:
        case platform::VolumeDriveType::Remote:
        case platform::VolumeDriveType::CdRom:
            continue;
        case platform::VolumeDriveType::NoRootDir:
            typeText = QStringLiteral("DRIVE_NO_ROOT_DIR");
            break;
        case platform::VolumeDriveType::RamDisk:
            typeText = QStringLiteral("RAMDISK");
            break;
        case platform::VolumeDriveType::Removable:
            typeText = QStringLiteral("REMOVABLE");
            driveNumber = quint8(letter);
            break;
        case platform::VolumeDriveType::Fixed:
            typeText = info.usbBus ? QStringLiteral("REMOVABLE") : QStringLiteral("FIXED");
            if (info.usbBus)
                driveNumber = quint8(letter);
            break;
        }

        const platform::VolumeExtent *firstExtent = info.extents.empty() ? nullptr : &info.extents.front();
        qint64 total = info.totalBytes;
        if (total == 0 && info.freeBytes == 0) {
            total = info.extentsKnown && firstExtent ? firstExtent->length : 0;
            if (total <= 0)
                continue;
        }
        const PhysicalDisk *onDisk = firstExtent ? diskOf(firstExtent->diskIndex) : nullptr;
        // A box's disks hold no volumes of this system; a plain Linux set's
        // disks may (its own /boot beside the RAID partition).
        if (onDisk && onDisk->NasLayout != 0 && !onDisk->PlainLinuxRaid)
            continue;
        if (total == 0 && typeText != QLatin1String("FIXED") && typeText != QLatin1String("REMOVABLE"))
            continue;

        quint32 units = info.bytesPerSector / 512;
        if (info.bytesPerSector == 0)
            units = onDisk ? onDisk->BytesPerSector / 512 : 1;
        if (units == 0 || units > kMaxSectorBytes / 512)
            units = 1;

        const bool raw = info.fsName == QLatin1String("RAW");
        Drive *drive = NewDrive(raw ? DriveKindRawVolume : DriveKindVolume);
        VolumeRecord *v = drive->Volume();
        v->Letter = quint8(letter);
        v->SetShortName(info.token);
        v->SetLabel(info.label.isEmpty() ? Tr("Local Disk") : info.label);
        v->SetTypeText(typeText);
        v->DriveNumber = driveNumber;
        v->TotalBytes = total;
        v->FreeBytes = info.freeBytes;
        v->SetFsName(info.fsName.left(32));
        v->SetSizeText(SizeTextOfBytes(total));
        v->SectorUnits = units;
        drive->Id = gApp.NextDriveId++;
        v->SectorCount = total / (qint64(units) * 512);
        v->EndSector = v->SectorCount;

        if (raw) {
            v->FsCode = 4;
        } else if (info.fsName == QLatin1String("exFAT")) {
            v->FsCode = 3;
            v->FileSysKind = FileSysExFat;
        } else if (info.fsName == QLatin1String("NTFS")) {
            v->FsCode = 7;
            v->FileSysKind = FileSysNtfs;
        } else if (info.fsName == QLatin1String("FAT32")) {
            v->FsCode = 2;
            v->FileSysKind = FileSysFat;
        } else if (info.fsName == QLatin1String("FAT")) {
            // Sectors per FAT of the BPB: FAT12 volumes need at most 12.
            const QByteArray boot = ReadSector(units, quint8(letter), 0);
            v->FsCode = ReadLittleEndian16(Bytes(boot) + 22) > 12 ? 1 : 0;
            v->FileSysKind = FileSysFat;
            v->SetFsName(FatTypeName(v->FsCode));
        } else if (info.fsName == QLatin1String("UDF")) {
            // Read as a disc by the optical scan.
            v->FileSysKind = FileSysUdf;
        }
        AppendDrive(drive);
    }
}

void CCreateDiskDriveList::ReadVolumeInfo()
{
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        if (drive->Kind != DriveKindVolume && drive->Kind != DriveKindRawVolume)
            continue;
        VolumeRecord *v = drive->Volume();
        if (!v || v->Letter >= m_volumes.size())
            continue;
        const platform::VolumeInfo &info = m_volumes[v->Letter];
        if (!info.extentsKnown || info.extents.empty())
            continue;
        const qint64 sectorBytes = qint64(v->SectorUnits ? v->SectorUnits : 1) * 512;
        if (info.extents.size() == 1) {
            const platform::VolumeExtent &e = info.extents.front();
            if (e.diskIndex < 0 || e.diskIndex >= kMaxDiskIndex || e.startOffset < 0 || e.length < 0)
                continue;
            const qint64 first = e.startOffset / sectorBytes;
            const qint64 end = (e.startOffset + e.length) / sectorBytes;
            v->Spanned = 0;
            v->StartSector = first;
            if (end != 0)
                v->EndSector = end;
            v->DriveNumber = quint8(kFirstDiskDrive + e.diskIndex);
        } else {
            v->Spanned = 1;
            v->StartSector = 0;
            v->EndSector = v->SectorCount;
            v->DriveNumber = v->Letter;
        }

        // BitLocker: its own boot sector, or the FAT32 stub of BitLocker To
        // Go whose backup 6 sectors on differs from it.
        const QByteArray boot = ReadSector(v->SectorUnits, v->Letter, 0);
        v->BitLocker = IsBitLockerBootSector(boot, [v] { return ReadSector(v->SectorUnits, v->Letter, 6); }) ? 1 : 0;

        if (v->SectorCount == 0) {
            v->SectorCount = qMax<qint64>(v->EndSector - v->StartSector, 0);
            v->TotalBytes = BytesOf(v->SectorUnits, v->SectorCount);
            v->SetSizeText(SizeTextOfBytes(v->TotalBytes));
            if (!IsKnownFsName(v->GetFsName()) && HasBootSignature(boot) && HasText(boot, 3, "NTFS")) {
                v->SetFsName(QStringLiteral("NTFS"));
                v->FsCode = 7;
                v->FileSysKind = FileSysNtfs;
            }
        } else if (v->BitLocker) {
            v->SectorCount = qMax<qint64>(v->EndSector - v->StartSector, 0);
        }
    }
}

void CCreateDiskDriveList::SecondPass()
{
    Drive *const last = gApp.DriveListTail;
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        if (drive->Kind == DriveKindVolume || drive->Kind == DriveKindRawVolume) {
            VolumeRecord *v = drive->Volume();
            const QString type = v->GetTypeText();
            const quint32 units = v->SectorUnits;
            if (!IsKnownFsName(v->GetFsName()) && type == QLatin1String("REMOVABLE")) {
                const qint64 at = v->StartSector ? v->StartSector : 2048;
                const QByteArray boot = ReadSector(units, v->DriveNumber, at);
                const auto take = [&](const QByteArray &sector) {
                    if (HasText(sector, 3, "MSDOS")) {
                        v->SetFsName(QStringLiteral("FAT32"));
                        v->FileSysKind = FileSysFat;
                    } else if (HasText(sector, 3, "EXFAT")) {
                        v->SetFsName(QStringLiteral("EXFAT"));
                        v->FileSysKind = FileSysExFat;
                    } else if (HasText(sector, 3, "NTFS")) {
                        v->SetFsName(QStringLiteral("NTFS"));
                        v->FileSysKind = FileSysNtfs;
                    } else {
                        return false;
                    }
                    return true;
                };
                if (take(boot)) {
                    v->StartSector = at;
                } else {
                    bool found = false;
                    for (qint64 j = 0; j <= 64 && !found; ++j) {
                        const QByteArray sector = ReadSector(units, v->DriveNumber, j);
                        if (!take(sector))
                            continue;
                        found = true;
                        v->StartSector = j;
                        // A FAT32 boot sector whose backup is not 6 sectors on
                        // may itself be the backup of a volume 6 sectors before.
                        if (HasText(sector, 3, "MSDOS") && j >= 6 && j != 32 && j != 64
                            && !HasText(ReadSector(units, v->DriveNumber, j + 6), 3, "MSDOS")) {
                            Drive *copy = NewDrive(drive->Kind);
                            VolumeRecord *cv = copy->Volume();
                            std::memcpy(static_cast<void *>(copy), drive, sizeof(Drive));
                            std::memcpy(static_cast<void *>(cv), v, sizeof(VolumeRecord));
                            copy->Record = cv;
                            cv->FatCopies = nullptr;
                            cv->FatCopyCount = 0;
                            std::memset(cv->BitLockerContext, 0, sizeof cv->BitLockerContext);
                            cv->SetLabel(QStringLiteral("Untitled FAT"));
                            cv->StartSector = j - 6;
                            // Its own id: lookups by id must find one node.
                            copy->Id = gApp.NextDriveId++;
                            AppendDrive(copy);
                        }
                    }
                    if (!found) {
                        const qint64 lastSector = v->TotalBytes / 512 - 1;
                        const QByteArray tail = ReadSector(units, v->DriveNumber, lastSector);
                        if (HasText(tail, 3, "NTFS")) {
                            v->SetFsName(QStringLiteral("NTFS"));
                            v->FileSysKind = FileSysNtfs;
                        } else {
                            v->SetFsName(QStringLiteral("FAT32"));
                            v->FileSysKind = FileSysFat;
                        }
                    }
                }
            } else if (!IsKnownFsName(v->GetFsName()) && type == QLatin1String("FIXED")) {
                const QByteArray boot = ReadSector(units, v->DriveNumber, v->StartSector);
                if (HasText(boot, 3, "NTFS")) {
                    v->SetFsName(QStringLiteral("NTFS"));
                    v->FileSysKind = FileSysNtfs;
                } else if (HasText(boot, 3, "EXFAT")) {
                    v->SetFsName(QStringLiteral("exFAT"));
                    v->FileSysKind = FileSysExFat;
                    if (v->TotalBytes == 0) {
                        const quint64 length = ReadLittleEndian64(Bytes(boot) + 72);
                        v->TotalBytes = length <= quint64(std::numeric_limits<qint64>::max())
                                            ? BytesOf(units, qint64(length))
                                            : 0;
                    }
                } else {
                    v->SetFsName(QStringLiteral("FAT32"));
                    v->FileSysKind = FileSysFat;
                }
            }
        }
        if (drive == last)
            break;
    }
}

void CCreateDiskDriveList::AddLinuxVolumes()
{
    std::vector<const Drive *> disks;
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        // A plain Linux set's disks may hold plain ext partitions beside
        // their RAID partitions.
        if ((d->Kind == DriveKindFixedDisk || d->Kind == DriveKindRemovableDisk) && d->Disk()
            && (d->Disk()->NasLayout == 0 || IsPlainLinuxRaidDisk(d->Disk()->DriveNumber)))
            disks.push_back(d);
    }
    for (const Drive *diskDrive : disks) {
        const DiskRecord &disk = *diskDrive->Disk();
        gApp.PartitionWalk = PartitionWalkState{};
        FreePartitionList(gApp.DiskPartitionList);
        ScanLinuxPartitions(disk, 0);
        const quint32 units = disk.SectorUnits ? disk.SectorUnits : 1;
        for (const ProbedPartition *p = gApp.DiskPartitionList.head; p; p = p->next) {
            // The ext superblock (bytes 1024 to 2047 of the volume), the
            // BTRFS one at 65,536, or what shows a UDF volume instead.
            const quint32 sectorBytes = SectorBytes(units);
            const quint32 sectors = (kLinuxNameBytes + sectorBytes - 1) / sectorBytes;
            QByteArray head(int(sectors * sectorBytes), '\0');
            const bool read = ReadWriteSectors(units, disk.DriveNumber, Signed(p->start), head.data(),
                                               quint32(head.size()));
            const QString fsName = read ? LinuxPartitionName(head) : QStringLiteral("Linux");
            // The system names a UDF volume itself, and it is listed as that.
            if (fsName == QLatin1String("UDF"))
                continue;
            Drive *drive = NewDrive(DriveKindLinuxVolume);
            VolumeRecord *v = drive->Volume();
            drive->Id = gApp.NextDriveId++;
            v->StartSector = Signed(p->start);
            v->SectorCount = Signed(p->count);
            v->EndSector = Signed(p->end);
            v->FsCode = p->kind;
            v->DriveNumber = disk.DriveNumber;
            v->SectorUnits = units;
            v->FileSysKind = FileSysExt;
            v->TotalBytes = BytesOf(units, v->SectorCount);
            v->SetSizeText(SizeTextOfBytes(v->TotalBytes));
            v->SetFsName(fsName);
            v->SetTypeText(diskDrive->Kind == DriveKindRemovableDisk ? QStringLiteral("REMOVABLE")
                                                                     : QStringLiteral("FIXED"));
            QString label;
            if (fsName == QLatin1String("BTRFS")) {
                const QByteArray sb = head.mid(kBtrfsSuperblockOffset, kBtrfsSuperblockBytes);
                const auto *b = Bytes(sb);
                v->FileSysKind = FileSysBtrfs;
                label = ExtSuperblockText(b + kBtrfsLabelAt, kBtrfsLabelBytes);
                const quint64 total = ReadLittleEndian64(b + 0x70);
                const quint64 used = ReadLittleEndian64(b + 0x78);
                if (used <= total && total <= quint64(std::numeric_limits<qint64>::max()))
                    v->FreeBytes = qint64(total - used);
            } else if (read) {
                const quint8 *sb = Bytes(head) + 1024;
                const quint64 freeBlocks = quint64(ReadLittleEndian32(sb + 12))
                    | (quint64(ReadLittleEndian32(sb + 344)) << 32);
                const quint32 logBlock = ReadLittleEndian32(sb + 24);
                if (logBlock <= 6) {
                    const quint64 blockBytes = quint64(1024) << logBlock;
                    if (freeBlocks <= quint64(std::numeric_limits<qint64>::max()) / blockBytes)
                        v->FreeBytes = qint64(freeBlocks * blockBytes);
                }
                // The volume name field; the last-mounted path names a
                // folder of another system, not the volume.
                if (IsExtVolumeName(fsName) && fsName != QLatin1String("Linux"))
                    label = ExtSuperblockText(sb + 120, 16);
            }
            // Without a name: the kind and size, as for other volumes.
            v->SetLabel(label.isEmpty() ? fsName + QLatin1Char(' ') + v->GetSizeText() : label);
            v->SetShortName(QString::asprintf("Volume %d", ++m_linuxVolumeNumber));
            AppendDrive(drive);
        }
    }
    FreePartitionList(gApp.DiskPartitionList);
}

void CCreateDiskDriveList::AddNasVolumes(quint8 nasKind)
{
    static const char *const labels[] = {"", "Synology Disk", "QNAP Disk", "Asustor Disk"};
    const NasSegment *first = SegmentList(nasKind);
    const quint32 units = first && first->SectorUnits ? first->SectorUnits : 1;
    const std::vector<NasVolumeEntry> entries = DriveServices().FindNasVolumes(nasKind);
    for (const QString &fault : (nasKind == 2 ? QnapFinder() : NasFinder()).Faults())
        qInfo().noquote() << QStringLiteral("drive list: %1").arg(fault);
    for (const NasVolumeEntry &entry : entries) {
        const bool btrfs = entry.kind == DriveKindNasBtrfsVolume;
        if (btrfs && nasKind == 2)
            continue; // storage pools hold ext volumes only
        Drive *drive = NewDrive(btrfs ? DriveKindNasBtrfsVolume : DriveKindLinuxVolume);
        VolumeRecord *v = drive->Volume();
        drive->Id = gApp.NextDriveId++;
        v->NasKind = nasKind;
        v->StartSector = entry.startSector;
        v->SectorCount = entry.totalBytes / (qint64(units) * 512);
        v->EndSector = entry.startSector + v->SectorCount;
        v->SectorUnits = units;
        v->TotalBytes = BytesOf(units, v->SectorCount);
        v->SetTypeText(QStringLiteral("FIXED"));
        if (!entry.name.isEmpty())
            v->SetShortName(entry.name);
        v->SetLabel(first && first->PlainLinux ? QStringLiteral("Linux RAID") : QLatin1String(labels[nasKind]));
        v->FreeBytes = entry.totalBytes - entry.usedBytes;
        v->VirtualVolumeMark = 0;
        v->SetSizeText(SizeTextOfBytes(v->TotalBytes));
        if (btrfs) {
            v->FileSysKind = FileSysBtrfs;
            v->SetFsName(QStringLiteral("BTRFS"));
            v->NasFields[0] = entry.startSector;
            v->NasFields[1] = entry.treeRoot;
            v->NasLvNumber = entry.lvNumber;
            v->ApfsVolumeOid = quint32(entry.volumeNumber);
        } else {
            v->FileSysKind = FileSysExt;
            v->SetFsName(QStringLiteral("EXTx"));
        }
        if (first && first->MemberCount < 2)
            v->DriveNumber = quint8(kFirstDiskDrive + first->Members[0].Disk);
        else
            v->DriveNumber = quint8(entry.physicalVolume.mid(2).toUInt());
        AppendDrive(drive);
    }
    if (nasKind == 1)
        gApp.SynologyVolumeMode = 0;
    else if (nasKind == 2)
        gApp.QnapVolumeMode = 0;
    else
        gApp.AsustorVolumeMode = 0;
}

void CCreateDiskDriveList::AddUnletteredPartitions()
{
    PrunePartitionList();
    Drive *lostHead = nullptr;
    Drive *lostTail = nullptr;
    for (const ProbedPartition *p = gApp.AllPartitionList.head; p; p = p->next) {
        const quint32 units = p->sectorUnits ? p->sectorUnits : 1;
        if (p->kind == ProbedFat || p->kind == ProbedExFat || p->kind == ProbedNtfs) {
            const char *name = p->kind == ProbedFat ? "FAT32" : (p->kind == ProbedExFat ? "exFAT" : "NTFS");
            Drive *drive = NewDrive(DriveKindVolume);
            VolumeRecord *v = drive->Volume();
            drive->Id = gApp.NextDriveId++;
            v->StartSector = Signed(p->start);
            v->SectorCount = Signed(p->count);
            v->EndSector = Signed(p->end);
            v->FsCode = p->kind;
            v->SetShortName(QLatin1String(name));
            v->SetFsName(QLatin1String(name));
            v->FileSysKind = p->kind == ProbedFat ? FileSysFat : (p->kind == ProbedExFat ? FileSysExFat : FileSysNtfs);
            v->DriveNumber = p->driveNumber;
            v->SectorUnits = units;
            v->TotalBytes = BytesOf(units, v->SectorCount);
            v->SetTypeText(QStringLiteral("FIXED"));
            v->SetLabel(Tr("Local Disk"));
            v->VirtualVolumeMark = 0;
            v->SetSizeText(SizeTextOfBytes(v->TotalBytes));
            AppendDrive(drive);
        }
        AddLostDrive(lostHead, lostTail, p->driveNumber, units, Signed(p->start), Signed(p->count), Signed(p->end),
                     p->partitionType);
    }
    for (Drive *d = lostHead; d;) {
        Drive *next = d->Next;
        if (ListedAsVolume(*d->Volume()))
            FreeDrive(d);
        else
            AppendDrive(d);
        d = next;
    }
    FreePartitionList(gApp.AllPartitionList);
}

void CompleteNasArrays(quint8 nasKind)
{
    if (nasKind < 1 || nasKind > 3)
        return;
    DriveServices().ClearParityLayout(nasKind);
    for (NasSegment *segment = SegmentList(nasKind); segment; segment = segment->Next) {
        const quint32 members = qMin<quint32>(quint32(segment->MemberCount), 256);
        for (quint32 slot = 0; slot < members; ++slot) {
            NasMember &member = segment->Members[slot];
            if (member.Start != 0 || member.Length != 0)
                continue;
            --segment->MissingMembers;
            member.Disk = -1;
            const NasMember &from = segment->Members[slot == 0 ? 1 : slot - 1];
            member.Start = from.Start;
            member.Length = from.Length;
        }
        const int mode = segment->RaidLevel == 5 ? 0 : (segment->RaidLevel == 6 ? 100 : 1);
        DriveServices().BuildNasParityLayout(*segment, mode);
    }
}

void CCreateDiskDriveList::CreateDriveList()
{
    m_lostHead = m_lostTail = nullptr;
    m_lostCounter = 0;
    m_linuxVolumeNumber = 0;
    for (bool &seen : m_nasSeen)
        seen = false;

    // 1. Disks first: the volume enumerator names disks by their indexes.
    EnumeratePhysicalDrives();
    platform::Volumes().Refresh();
    m_volumes = platform::Volumes().ListVolumes();
    if (m_volumes.size() > size_t(kMaxLetters))
        m_volumes.resize(size_t(kMaxLetters));
    gBuiltVolumeNodes.clear();
    gBuiltVolumeDevices.clear();
    for (int letter = 0; letter < int(m_volumes.size()); ++letter) {
        gBuiltVolumeNodes.push_back(platform::Volumes().VolumeNode(letter));
        gBuiltVolumeDevices.push_back(platform::IdentityOfDeviceNode(gBuiltVolumeNodes.back()));
    }

    // 2. NAS discovery, partition walks and the "Lost Drive" regions.
    for (const PhysicalDisk &disk : gPhysicalDisks) {
        const quint32 units = disk.BytesPerSector / 512;
        const quint8 drive = quint8(kFirstDiskDrive + disk.Index);
        if (disk.NasLayout == 1 && disk.PlainLinuxRaid) {
            DriveServices().FindLinuxRaidArrays(disk.Index, units);
        } else if (disk.NasLayout == 1) {
            const QByteArray mbr = ReadSector(units, drive, 0);
            quint32 extendedStart = 0;
            for (int offset = 446; offset < mbr.size() - 2 && offset + 16 <= mbr.size(); offset += 16) {
                const quint8 type = Bytes(mbr)[offset + 4];
                if (type == 0xEE || type == 0xFD) {
                    extendedStart = 0;
                    break;
                }
                if (type == 0x05 || type == 0x0F)
                    extendedStart = ReadLittleEndian32(Bytes(mbr) + offset + 8);
            }
            DriveServices().FindSynologyArrays(disk.Index, units, extendedStart);
        } else if (disk.NasLayout == 2) {
            DriveServices().ProbeQnapArray(disk.Index, units);
        } else if (disk.NasLayout == 3) {
            DriveServices().ProbeAsustorArray(disk.Index, units);
        }
        if (disk.NasLayout >= 1 && disk.NasLayout <= 3)
            m_nasSeen[disk.NasLayout] = true;

        gApp.PartitionWalk = PartitionWalkState{};
        FreePartitionList(gApp.DiskPartitionList);
        ScanPartitionTable(drive, 0, units, disk.MediaType);
        FindLostRegions(disk);
    }

    // 3. Missing members and parity layouts of the first NAS kind present.
    for (quint8 kind = 1; kind <= 3; ++kind) {
        if (!m_nasSeen[kind])
            continue;
        CompleteNasArrays(kind);
        break;
    }

    // 4-8. Disks, lettered volumes, their extents, the second pass.
    AddDisks();
    AddLetteredVolumes();
    ReadVolumeInfo();
    SecondPass();

    // 9. Linux volumes, then the NAS volumes.
    AddLinuxVolumes();
    for (quint8 kind = 1; kind <= 3; ++kind) {
        if (m_nasSeen[kind])
            AddNasVolumes(kind);
    }

    // 10. The regions of step 2, but for the partitions listed as volumes.
    for (Drive *d = m_lostHead; d;) {
        Drive *next = d->Next;
        if (ListedAsVolume(*d->Volume()))
            FreeDrive(d);
        else
            AppendDrive(d);
        d = next;
    }
    m_lostHead = m_lostTail = nullptr;

    // 11. Partitions without a letter, and their "Lost Drive" copies.
    AddUnletteredPartitions();

    // The regions numbered 1.. in list order, without the gaps of those
    // left out for listed volumes.
    quint16 lost = 0;
    for (Drive *d = gApp.DriveList; d; d = d->Next) {
        VolumeRecord *v = d->Kind == DriveKindVolume ? d->Volume() : nullptr;
        if (!v || v->RawRegion != 16)
            continue;
        d->Id = ++lost;
        v->SetShortName(QString::number(lost));
    }
    m_lostCounter = lost;
    // Every node the build made knows the device its final number leads
    // to, also those linked in without AppendDrive.
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        NoteDeviceOf(*d, true);
}
