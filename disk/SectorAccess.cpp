#include "disk/SectorAccess.h"

#include "platform/FolderLocation.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/NasArrays.h"
#include "disk/NasSegment.h"
#include "disk/SectorEngines.h"
#include "disk/VirtualMachineDisk.h"
#include "disk/VirtualRaid.h"
#include "disk/BitLockerVolume.h"
#include "platform/FolderLocation.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstring>
#include <limits>
#include <memory>

using platform::RawDevice;

// --- Engines until they arrive; the virtual RAID, the NAS arrays, the virtual-
// machine disk and BitLocker have theirs --------------------------------------------------------------

quint32 SectorEngines::RaidRead(qint64 lba, void *buffer, quint32 bytes)
{
    return ::RaidRead(lba, buffer, bytes) ? 1 : 0;
}
quint32 SectorEngines::NasVolumeRead(qint64 lba, void *buffer, quint32 bytes, NasSegment *segment)
{
    return ::NasVolumeRead(lba, buffer, bytes, segment) ? 1 : 0;
}
quint32 SectorEngines::VmReadSectors(qint64 lba, void *buffer, quint32 bytes, int write)
{
    return quint32(VirtualMachineZozozudi::ReadSectors(lba, buffer, bytes, write));
}
quint32 SectorEngines::BitLockerReadSectors(quint32 units, void *scratch, void *buffer, quint32 bytes,
                                            qint64 offset, int skip, const RawDevice &device)
{
    const VolumeRecord *volume = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
    if (!volume)
        return 0;
    BitLockerVolumeContext context;
    std::memcpy(&context, volume->BitLockerContext, sizeof context);
    return BitLockerDecryptRead(context, units, scratch, buffer, bytes, offset, skip != 0, device);
}
namespace {

std::atomic<ForensicImageSource *> gForensicSource{nullptr};

} // namespace

void SetForensicImageSource(ForensicImageSource *source)
{
    gForensicSource.store(source);
}

bool SectorEngines::IsImageLoaded()
{
    ForensicImageSource *source = gForensicSource.load();
    return source && source->Loaded(gApp.ImageFilePath);
}
quint32 SectorEngines::ForensicReadSectors(const QString &imagePath, qint64 lba, void *buffer, quint32 bytes)
{
    ForensicImageSource *source = gForensicSource.load();
    return source && source->Loaded(imagePath) && source->Read(imagePath, lba, buffer, bytes) ? 1 : 0;
}
namespace {

QMutex gApfsDecryptionLock;
std::shared_ptr<const ApfsSectorDecryption> gApfsDecryption;

} // namespace

void SetApfsDecryption(ApfsSectorDecryption decryption)
{
    auto installed = decryption ? std::make_shared<const ApfsSectorDecryption>(std::move(decryption)) : nullptr;
    QMutexLocker lock(&gApfsDecryptionLock);
    gApfsDecryption = std::move(installed);
}

void SectorEngines::ApfsDecryptSectors(void *buffer, qint64 bytes, qint64 sector)
{
    std::shared_ptr<const ApfsSectorDecryption> decryption;
    {
        QMutexLocker lock(&gApfsDecryptionLock);
        decryption = gApfsDecryption;
    }
    if (decryption)
        (*decryption)(buffer, bytes, sector);
}

namespace {

SectorEngines gStandIns;
SectorEngines *gEngines = nullptr;

// Longest NAS list walked; a longer one can only be a list linked into a ring.
constexpr int kMaxNasSegments = 4096;

// units x 512 x lba in 64 bits; -1 when negative or beyond the 64-bit range.
qint64 ByteOffset(quint32 units, qint64 lba)
{
    const qint64 sectorBytes = qint64(units ? units : 1) * 512;
    if (lba < 0 || lba > std::numeric_limits<qint64>::max() / sectorBytes)
        return -1;
    return lba * sectorBytes;
}

VolumeRecord *SelectedVolume()
{
    return gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
}

// Whether a handle reaches the storage the programs recover from: the image
// file in use, or the selected drive's file or device. Such a handle is
// never written to.
bool ReachesCurrentSource(const RawDevice &device)
{
    const platform::StorageIdentity target = device.Identity();
    if (!target.valid)
        return true; // cannot tell: refuse
    QStringList sources;
    if (!gApp.ImageFilePath.isEmpty())
        sources << gApp.ImageFilePath;
    if (const Drive *drive = gApp.SelectedDrive) {
        if (IsImageKind(drive->Kind))
            sources << drive->GetImagePath();
        // The device it was listed on as well as what its number names now.
        if (const platform::DeviceIdentity device = DeviceOfDrive(drive); device.IsKnown())
            sources << device.node;
        if (const DiskRecord *disk = drive->Disk())
            sources << DriveNodePath(disk->DriveNumber);
        if (const VolumeRecord *volume = drive->Volume()) {
            if (volume->DriveNumber == 255)
                sources << drive->GetImagePath();
            else
                sources << DriveNodePath(volume->DriveNumber);
        }
    }
    for (const QString &path : qAsConst(sources)) {
        if (!path.isEmpty() && platform::IdentityOfPath(path).Overlaps(target))
            return true;
    }
    return false;
}

// One transfer at a byte offset. A read delivers every byte or fails; past
// the end of the data it fails, unless the caller reads an image file, whose
// missing tail reads as zeros.
quint32 Transfer(const RawDevice &device, qint64 offset, void *buffer, quint32 bytes, int write,
                 bool zerosPastEnd = false)
{
    if (!device.IsOpen() || offset < 0)
        return 0;
    if (write) {
        if (!device.IsWritable() || ReachesCurrentSource(device))
            return 0;
        return device.WriteAt(offset, buffer, bytes) == qint64(bytes) ? 1 : 0;
    }
    const qint64 got = device.ReadAt(offset, buffer, bytes);
    if (got < 0)
        return 0;
    if (got < qint64(bytes)) {
        std::memset(static_cast<char *>(buffer) + got, 0, size_t(bytes - quint32(got)));
        return zerosPastEnd ? 1 : 0;
    }
    return 1;
}

// Steps 7 and 8: the device itself, through the caller's handle or a handle
// opened for the call; physical disks get SectorRetryCount attempts.
quint32 DeviceAccess(quint32 units, quint8 drive, qint64 lba, void *buffer, quint32 bytes,
                     SectorHandle handle, int write)
{
    const int attempts = drive < 0x80 ? 1 : SectorRetryCount;
    quint32 result = 0;
    for (int i = 0; i < attempts; ++i) {
        result = handle ? ReadWriteHandleSectors(units, lba, buffer, bytes, handle, write)
                        : ReadWriteDriveSectors(units, drive, lba, buffer, bytes, write);
    }
    return result;
}

// A RAID 0 or RAID 10 array of the NAS space read chunk by chunk from its
// members; of RAID 10 the first copy that reads (a missing member's
// chunks come from the other copies, RAID 0 has none).
quint32 StripedNasAccess(const NasSegment &segment, qint64 lba, quint8 *buffer, quint32 bytes)
{
    quint32 done = 0;
    while (done < bytes) {
        const quint32 copies = NasStripeCopies(segment);
        quint32 take = 0;
        for (quint32 copy = 0; copy < copies && take == 0; ++copy) {
            quint32 slot = 0;
            qint64 at = 0, run = 0;
            if (!NasStripePlace(segment, lba, copy, slot, at, run))
                return 0;
            const NasMember &member = segment.Members[slot];
            const quint32 part = quint32(std::min<qint64>(run * 512, bytes - done));
            if (member.Disk < 0 || member.Disk > 127 || member.Start < 0
                || member.Start > std::numeric_limits<qint64>::max() / 1024 - at)
                continue;
            if (ReadWriteDriveSectors(1, quint8(0x80 + member.Disk), member.Start + at, buffer + done, part, 0))
                take = part;
        }
        if (take == 0)
            return 0;
        done += take;
        lba += (take + 511) / 512;
    }
    return 1;
}

// The NAS space of one list, which counts 512-byte sectors: `lba` of
// `units` x 512 bytes is made one of them. In 512-byte mode `lba` is a
// sector of the member disks and is first made relative to the first
// array's member 0.
quint32 NasAccess(NasSegment *head, quint32 units, qint64 lba, void *buffer, quint32 bytes,
                  SectorHandle handle, int write, bool memberSectors)
{
    if (lba < 0 || bytes == 0 || write)
        return 0;
    if (!memberSectors) {
        if (lba > std::numeric_limits<qint64>::max() / 512 / qint64(units ? units : 1))
            return 0;
        lba *= qint64(units ? units : 1);
    }
    if (memberSectors) {
        if (!head)
            return 0;
        lba -= head->Members[0].Start;
        if (lba < 0)
            return 0;
    }
    NasSegment *segment = nullptr;
    int walked = 0;
    for (NasSegment *s = head; s && walked < kMaxNasSegments; s = s->Next, ++walked) {
        gApp.CurrentSegment = s;
        if (!memberSectors)
            gApp.CurrentStripeMissing = s->MissingMembers;
        const qint64 size = qMax<qint64>(s->SizeSectors, 0);
        if (lba < size) {
            segment = s;
            break;
        }
        lba -= size;
    }
    if (!segment)
        return 0;
    if (NasStripeCopies(*segment) > 0)
        return StripedNasAccess(*segment, lba, static_cast<quint8 *>(buffer), bytes);
    if (segment->RaidLevel != 1)
        return Engines().NasVolumeRead(lba, buffer, bytes, segment);

    // A mirror is read directly from one member: member 0, or member 1 when
    // member 0 is missing.
    const NasMember &member = segment->Members[0].Disk == -1 ? segment->Members[1] : segment->Members[0];
    if (member.Disk < 0 || member.Disk > 127 || member.Start < 0)
        return 0;
    if (member.Start > std::numeric_limits<qint64>::max() / 1024 - lba)
        return 0;
    const qint64 sector = member.Start + lba;
    const quint8 drive = quint8(0x80 + member.Disk);
    quint32 result = 0;
    for (int i = 0; i < SectorRetryCount; ++i) {
        result = handle ? ReadWriteHandleSectors(1, sector, buffer, bytes, handle, 0)
                        : ReadWriteDriveSectors(1, drive, sector, buffer, bytes, 0);
    }
    return result;
}

// The BitLocker volume of the selected drive, read through `device`.
quint32 BitLockerAccess(const RawDevice &device, const VolumeRecord &volume, qint64 offset,
                        void *buffer, quint32 bytes)
{
    if (!device.IsOpen() || offset < 0)
        return 0;
    QByteArray scratch(int(bytes), '\0');
    return Engines().BitLockerReadSectors(volume.SectorUnits, scratch.data(), buffer, bytes, offset,
                                          1, device);
}

// The unlocked BitLocker volume selected on the opened virtual-machine
// disk: its decryption reads that disk itself.
quint32 VmBitLockerAccess(qint64 lba, void *buffer, quint32 bytes);

// (lba - StartSector) x sectorBytes, -1 when before the volume or too far.
qint64 VolumeOffset(const VolumeRecord &volume, qint64 lba, qint64 sectorBytes)
{
    if (lba < volume.StartSector)
        return -1;
    const qint64 relative = lba - volume.StartSector;
    if (relative > std::numeric_limits<qint64>::max() / sectorBytes)
        return -1;
    return relative * sectorBytes;
}

quint32 VmBitLockerAccess(qint64 lba, void *buffer, quint32 bytes)
{
    const VolumeRecord *volume = SelectedVolume();
    if (!volume)
        return 0;
    const qint64 offset = VolumeOffset(*volume, lba, qint64(volume->SectorUnits ? volume->SectorUnits : 1) * 512);
    if (offset < 0)
        return 0;
    QByteArray scratch(int(bytes), '\0');
    return Engines().BitLockerReadSectors(volume->SectorUnits, scratch.data(), buffer, bytes, offset, 1, RawDevice());
}

// A virtual-machine disk read: decrypted while its selected BitLocker
// volume is unlocked.
quint32 VmAccess(qint64 lba, void *buffer, quint32 bytes)
{
    const VolumeRecord *volume = SelectedVolume();
    if (gApp.BitLockerMode && volume && volume->BitLocker)
        return VmBitLockerAccess(lba, buffer, bytes);
    return Engines().VmReadSectors(lba, buffer, bytes, 0);
}

// Step 6 of both dispatchers: the selected BitLocker volume on its drive.
quint32 BitLockerDriveAccess(qint64 offsetSectorBytes, qint64 lba, void *buffer, quint32 bytes,
                             SectorHandle handle)
{
    const VolumeRecord *volume = SelectedVolume();
    if (!volume)
        return 0;
    const qint64 offset = VolumeOffset(*volume, lba, offsetSectorBytes);
    if (handle)
        return BitLockerAccess(*handle, *volume, offset, buffer, bytes);
    const RawDevice device = OpenDrive(volume->DriveNumber);
    return BitLockerAccess(device, *volume, offset, buffer, bytes);
}

// Reads the image file, decrypting in BitLocker mode.
quint32 ImageFileAccess(qint64 lba, quint32 units, qint64 bitLockerSectorBytes, void *buffer,
                        quint32 bytes)
{
    const RawDevice file = RawDevice::Open(gApp.ImageFilePath);
    if (!file.IsOpen())
        return 0;
    if (gApp.BitLockerMode) {
        const VolumeRecord *volume = SelectedVolume();
        if (!volume)
            return 0;
        return BitLockerAccess(file, *volume, VolumeOffset(*volume, lba, bitLockerSectorBytes), buffer,
                               bytes);
    }
    return Transfer(file, ByteOffset(units, lba), buffer, bytes, 0, true);
}

// A failed read leaves nothing of an earlier content in the buffer.
quint32 Finish(quint32 result, void *buffer, quint32 bytes, int write)
{
    if (!result && !write && buffer && bytes)
        std::memset(buffer, 0, bytes);
    return result;
}

struct NasMode
{
    quint8 mode;
    NasSegment *list;
};

// The NAS layout in force, Synology before QNAP before Asustor; mode 0 when none.
NasMode ActiveNasMode()
{
    const NasMode nas[] = {{gApp.SynologyVolumeMode, gApp.SynologySegments},
                           {gApp.QnapVolumeMode, gApp.QnapSegments},
                           {gApp.AsustorVolumeMode, gApp.AsustorSegments}};
    for (const NasMode &m : nas) {
        if (m.mode)
            return m;
    }
    return {0, nullptr};
}

} // namespace

SectorEngines &Engines()
{
    return gEngines ? *gEngines : gStandIns;
}

void SetSectorEngines(SectorEngines *engines)
{
    gEngines = engines;
}

// --- Drive numbers ------------------------------------------------------------------

QString DriveNodePath(quint8 drive)
{
    return drive < 0x80 ? platform::Volumes().VolumeNode(drive) : platform::Disks().DiskNode(drive - 0x80);
}

bool DriveReadsBlockDevice(quint8 drive, qint64 startByte, quint64 blockDevice)
{
    if (blockDevice == 0 || startByte < 0)
        return false;
    const platform::StorageIdentity node = platform::IdentityOfPath(DriveNodePath(drive));
    if (!node.valid || !node.blockDevice)
        return false;
    // A lettered volume's node is the volume: its start counts on the disk.
    if (node.rdev == blockDevice)
        return drive < 0x80 || startByte == 0;
    platform::BlockDevicePlace place;
    return platform::PlaceOfBlockDevice(blockDevice, &place) && place.wholeDisk == node.rdev
           && place.startByte == startByte;
}

RawDevice OpenDrive(quint8 drive)
{
    const QString node = DriveNodePath(drive);
    if (node.isEmpty())
        return {};
    return RawDevice::Open(node, RawDevice::Access::ReadOnly);
}

// --- One transfer ---------------------------------------------------------------------

quint32 ReadWriteHandleSectors(quint32 units, qint64 lba, void *buffer, quint32 bytes,
                               SectorHandle handle, int write)
{
    if (!handle)
        return Finish(0, buffer, bytes, write);
    return Finish(Transfer(*handle, ByteOffset(units, lba), buffer, bytes, write), buffer, bytes, write);
}

quint32 ReadWriteDriveSectors(quint32 units, quint8 drive, qint64 lba, void *buffer, quint32 bytes,
                              int write)
{
    const RawDevice device = OpenDrive(drive);
    return Finish(Transfer(device, ByteOffset(units, lba), buffer, bytes, write), buffer, bytes, write);
}

quint32 ReadFromHandle(void *buffer, quint32 bytes, SectorHandle handle)
{
    if (!handle || !handle->IsOpen())
        return Finish(0, buffer, bytes, 0);
    const qint64 got = handle->Read(buffer, bytes);
    return Finish(got == qint64(bytes) ? 1 : 0, buffer, bytes, 0);
}

// --- Image files --------------------------------------------------------------------

quint32 ReadImageFileSectors(quint32 units, qint64 lba, void *buffer, quint32 bytes)
{
    const qint64 sectorBytes = qint64(units ? units : 1) * 512;
    return Finish(ImageFileAccess(lba, units, sectorBytes, buffer, bytes), buffer, bytes, 0);
}

quint32 ReadImageFileSectors512(qint64 lba, void *buffer, quint32 bytes)
{
    if (!gApp.BitLockerMode && Engines().IsImageLoaded())
        return Finish(Engines().ForensicReadSectors(gApp.ImageFilePath, lba, buffer, bytes), buffer,
                      bytes, 0);
    return Finish(ImageFileAccess(lba, 1, 512, buffer, bytes), buffer, bytes, 0);
}

// --- The dispatchers ------------------------------------------------------------------

bool PlainDriveSource()
{
    return !(gApp.VirtualRaidMode || ActiveNasMode().mode || gApp.VmImageMode || gApp.ImageFileMode
             || Engines().IsImageLoaded() || gApp.BitLockerMode);
}

bool SourceCanBeOpened(quint8 drive)
{
    if (!PlainDriveSource())
        return true;
    return OpenDrive(drive).IsOpen();
}

RawDevice OpenJobSource(quint8 drive, bool *listChanged)
{
    return OpenJobSource(drive, platform::DeviceIdentity{}, listChanged, nullptr);
}

RawDevice OpenJobSource(quint8 drive, const platform::DeviceIdentity &chosen, bool *changed, QString *changedText)
{
    if (changed)
        *changed = false;
    if (changedText)
        changedText->clear();
    if (!PlainDriveSource())
        return {};
    QString refusal;
    RawDevice device;
    if (chosen.IsKnown()) {
        device = platform::OpenChosenDevice(chosen, &refusal);
    } else {
        device = OpenDrive(drive);
        if (device.IsOpen() && !IsListedDevice(drive, device)) {
            refusal = ListedDeviceChangeText(drive, device);
            device.Close();
        }
    }
    if (refusal.isEmpty())
        return device;
    if (changed)
        *changed = true;
    if (changedText)
        *changedText = refusal;
    return {};
}

namespace {

struct LeftSource
{
    quint8 number = 0;
    platform::DeviceIdentity device;
};

QMutex gLeftSourceLock;
LeftSource gLeftSource;

// The sentence when `number` no longer leads to `scanned`.
QString NumberLeadsElsewhere(quint8 number, const platform::DeviceIdentity &scanned)
{
    const platform::DeviceIdentity now = platform::IdentityOfDeviceNode(DriveNodePath(number));
    return now == scanned ? QString() : platform::DeviceChangedText(scanned, now);
}

} // namespace

void NoteScannedSourceLeft(quint8 number, const platform::DeviceIdentity &device)
{
    QMutexLocker lock(&gLeftSourceLock);
    gLeftSource = {number, device};
}

void ForgetScannedSourceLeft()
{
    QMutexLocker lock(&gLeftSourceLock);
    gLeftSource = {};
}

QString ScannedSourceChange()
{
    if (gApp.OpticalSourceSelected || gApp.VirtualRaidMode || gApp.VmImageMode)
        return {};
    if (const Drive *drive = gApp.SelectedDrive) {
        if (IsImageKind(drive->Kind))
            return {};
        const platform::DeviceIdentity scanned = DeviceOfDrive(drive);
        if (!scanned.IsKnown())
            return {};
        quint16 number = 0x100;
        if (const DiskRecord *disk = drive->Disk())
            number = disk->DriveNumber;
        else if (const VolumeRecord *volume = drive->Volume())
            number = volume->DriveNumber;
        if (number == 0x100 || number == 255)
            return {};
        return NumberLeadsElsewhere(quint8(number), scanned);
    }
    LeftSource left;
    {
        QMutexLocker lock(&gLeftSourceLock);
        left = gLeftSource;
    }
    return left.device.IsKnown() ? NumberLeadsElsewhere(left.number, left.device) : QString();
}

bool StopRequestedForChunk()
{
    return gApp.ScanStopRequested != 0;
}

bool ConcurrentSectorReads()
{
    return !gApp.VirtualRaidMode && !ActiveNasMode().mode && !gApp.VmImageMode && !Engines().IsImageLoaded()
           && !gApp.BitLockerMode;
}

quint32 ReadWriteSectors(quint32 units, quint8 drive, qint64 lba, void *buffer, quint32 bytes,
                         SectorHandle handle, int write)
{
    if (!units)
        units = 1;
    quint32 result = 0;
    const NasMode nasMode = ActiveNasMode();

    if (gApp.VirtualRaidMode) {
        // The RAID reader has no write path: a write is refused, not read.
        if (lba >= 0 && bytes && !write)
            result = Engines().RaidRead(lba, buffer, bytes);
    } else if (nasMode.mode) {
        result = NasAccess(nasMode.list, units, lba, buffer, bytes, handle, write, false);
    } else if (gApp.VmImageMode) {
        if (!write)
            result = VmAccess(lba, buffer, bytes);
    } else if (gApp.ImageFileMode && !Engines().IsImageLoaded()) {
        if (!write)
            result = ReadImageFileSectors(units, lba, buffer, bytes);
    } else if (Engines().IsImageLoaded()) {
        // The forensic reader counts 512-byte sectors; a volume of larger
        // sectors (an E01 of a 4 KiB-sector disk) counts its own.
        if (!write && lba >= 0 && lba <= std::numeric_limits<qint64>::max() / units)
            result = Engines().ForensicReadSectors(gApp.ImageFilePath, lba * units, buffer, bytes);
    } else if (gApp.BitLockerMode) {
        if (!write)
            result = BitLockerDriveAccess(qint64(units) * 512, lba, buffer, bytes, handle);
    } else {
        result = DeviceAccess(units, drive, lba, buffer, bytes, handle, write);
    }
    return Finish(result, buffer, bytes, write);
}

quint32 ReadWriteSectors512(quint8 drive, qint64 lba, void *buffer, quint32 bytes, SectorHandle handle,
                            int write)
{
    quint32 result = 0;
    const NasMode nasMode = ActiveNasMode();

    if (gApp.VirtualRaidMode) {
        if (lba >= 0 && bytes && !write)
            result = Engines().RaidRead(lba, buffer, bytes);
    } else if (nasMode.mode) {
        result = NasAccess(nasMode.list, 1, lba, buffer, bytes, handle, write, true);
    } else if (gApp.VmImageMode) {
        if (!write)
            result = VmAccess(lba, buffer, bytes);
    } else if (gApp.ImageFileMode && !Engines().IsImageLoaded()) {
        if (!write)
            result = ReadImageFileSectors512(lba, buffer, bytes);
    } else if (Engines().IsImageLoaded()) {
        if (!write)
            result = Engines().ForensicReadSectors(gApp.ImageFilePath, lba, buffer, bytes);
    } else if (gApp.BitLockerMode) {
        if (!write) {
            const VolumeRecord *volume = SelectedVolume();
            const quint32 volumeUnits = volume && volume->SectorUnits ? volume->SectorUnits : 1;
            result = BitLockerDriveAccess(qint64(volumeUnits) * 512, lba, buffer, bytes, handle);
        }
    } else {
        result = DeviceAccess(1, drive, lba, buffer, bytes, handle, write);
    }
    return Finish(result, buffer, bytes, write);
}

quint32 ReadWriteSectorsApfs(quint32 units, int decrypt, quint8 drive, qint64 lba, void *buffer,
                             quint32 bytes, SectorHandle handle, int write)
{
    if (!units)
        units = 1;
    quint32 result = 0;
    if (gApp.VirtualRaidMode || gApp.VmImageMode || ActiveNasMode().mode) {
        // A container on a RAID set, a virtual-machine disk or a NAS array
        // is read through that source, as every other reader reads it.
        result = ReadWriteSectors(units, drive, lba, buffer, bytes, handle, write);
    } else if (gApp.ImageFileMode && !Engines().IsImageLoaded()) {
        if (!write)
            result = ReadImageFileSectors(units, lba, buffer, bytes);
    } else if (Engines().IsImageLoaded()) {
        if (!write && lba >= 0 && lba <= std::numeric_limits<qint64>::max() / units)
            result = Engines().ForensicReadSectors(gApp.ImageFilePath, lba * units, buffer, bytes);
    } else {
        result = DeviceAccess(units, drive, lba, buffer, bytes, handle, write);
    }
    // An encrypted volume inside a disk image or a forensic image is
    // decrypted like one on a device.
    const VolumeRecord *volume = SelectedVolume();
    if (result && !write && decrypt == 1 && volume && volume->FileSysKind == FileSysApfs && volume->EncryptedApfs)
        Engines().ApfsDecryptSectors(buffer, bytes, lba - qint64(volume->StartSector));
    return Finish(result, buffer, bytes, write);
}

// --- Disk size ------------------------------------------------------------------------

qint64 GetDiskSectorCount(DiskRecord *disk)
{
    if (!disk)
        return 0;
    disk->SectorCount = 0;
    const RawDevice device = OpenDrive(disk->DriveNumber);
    const qint64 size = device.Size();
    if (size > 0)
        disk->SectorCount = size / (qint64(disk->SectorUnits ? disk->SectorUnits : 1) * 512);
    return disk->SectorCount;
}
