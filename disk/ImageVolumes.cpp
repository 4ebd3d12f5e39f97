#include "disk/ImageVolumes.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/FileSystemNames.h"
#include "disk/GptGuids.h"
#include "disk/MacVolumes.h"
#include "disk/PartitionTables.h"
#include "disk/SectorText.h"
#include "platform/RawDevice.h"

#include <QByteArray>
#include <QFileInfo>
#include <QMutexLocker>

#include <limits>

namespace {

constexpr quint32 kSuperblockOffset = kExtSuperblockOffset;

// Ids of image drives when the list is empty: the builder's own count.
quint16 gImageDriveCounter = 0;

qint64 Signed(quint64 value)
{
    return value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(value);
}

// `sectors` x `sectorBytes` bytes without overflowing.
quint64 BytesOf(qint64 sectors, quint32 sectorBytes)
{
    if (sectors <= 0)
        return 0;
    if (quint64(sectors) > std::numeric_limits<quint64>::max() / sectorBytes)
        return std::numeric_limits<quint64>::max();
    return quint64(sectors) * sectorBytes;
}

bool IsFatSectorsPerCluster(quint8 value)
{
    switch (value) {
    case 4: case 8: case 16: case 32: case 64: case 128:
        return true;
    default:
        return false;
    }
}

// A drive of the image: the next id and the image's path.
Drive *NewImageDrive()
{
    Drive *drive = NewDrive(DriveKindImageVolume);
    drive->Id = gApp.DriveListTail ? quint16(gApp.DriveListTail->Id + 1) : gImageDriveCounter++;
    return drive;
}

class ImageTableWalker
{
public:
    ImageTableWalker(quint32 units, const QString &path, const ImageWalkSource &source = {})
        : m_units(units), m_sectorBytes(units * 512), m_path(path), m_source(source),
          m_fileSectors(source.Sectors(units, path))
    {
    }

    // The table at `tableSector` and the chains behind it; false when the
    // image cannot be opened or nothing was appended.
    bool Walk(quint64 tableSector, int depth)
    {
        if (!m_guard.Enter(tableSector, depth))
            return false;
        bool opened = false;
        const QByteArray table = Read(tableSector, 1, &opened);
        if (!opened)
            return false;
        bool appended = false;
        // Only the four entries: on sectors larger than 512 bytes what
        // follows them is not a table.
        for (int i = 0; i < kMbrEntries; ++i) {
            const MbrTableEntry e = MbrTableEntryAt(table, i);
            switch (e.type) {
            case 0xAF:
                if (!m_source.mbrHfsPlus) {
                    if (AddBootRecordVolume(table))
                        return true;
                    break;
                }
                AddTypedVolume(e.type, e.start, e.count);
                appended = true;
                break;
            case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E: case 0x83:
                AddTypedVolume(e.type, e.start, e.count);
                appended = true;
                break;
            case 0x05:
            case 0x0F:
                FollowExtendedEntry(e.relativeStart, [&](quint64 record) { appended = Walk(record, depth + 1) || appended; });
                break;
            case 0x07: case 0x42: case 0x86: case 0x87:
                AddNtfsTypeVolume(e.type, e.start, e.count);
                appended = true;
                break;
            case 0xEE:
                // A protective entry stands for the whole disk, which its
                // GPT describes; the entries after it are no table of this
                // disk (normally empty), and an empty one would have the
                // table sector taken for a boot sector.
                if (tableSector == 0)
                    return WalkGpt() || appended;
                break;
            default:
                if (AddBootRecordVolume(table))
                    return true;
                break;
            }
        }
        // mkudffs on a whole disk leaves its first 32 KiB empty.
        if (!appended && tableSector == 0 && IsUdfVolume(Head(0))) {
            const quint64 sectors = quint64(qMax<qint64>(m_fileSectors, 0));
            Append(0, sectors, sectors, 0, FileSysUdf, QStringLiteral("UDF"));
            appended = true;
        }
        return appended;
    }

private:
    // `sectors` sectors at `lba`; zeros where the file ends or cannot be read.
    QByteArray Read(quint64 lba, quint32 sectors, bool *opened = nullptr) const
    {
        return m_source.Read(m_units, m_path, lba, sectors, opened);
    }

    Drive *Append(quint64 start, quint64 count, quint64 end, quint8 fsCode, quint8 fsKind, const QString &fsName)
    {
        Drive *drive = NewImageDrive();
        drive->SetImagePath(m_path);
        VolumeRecord *v = drive->Volume();
        ++gApp.PartitionWalk.RecordCount;
        v->SetShortName(QString::asprintf("%s %d", "IMG_Volume", int(gApp.PartitionWalk.RecordCount)));
        v->SetLabel(QStringLiteral("Local DiskImage"));
        v->SetTypeText(QStringLiteral("FIXED_IMG"));
        v->StartSector = Signed(start);
        v->SectorCount = Signed(count);
        v->EndSector = Signed(end);
        v->FsCode = fsCode;
        v->SectorUnits = m_units;
        SetFileSystem(*v, fsKind, fsName);
        v->SetSizeText(GlobalApp::FormatSize(BytesOf(v->SectorCount, m_sectorBytes)));
        AppendDrive(drive);
        return drive;
    }

    static void SetFileSystem(VolumeRecord &v, quint8 kind, const QString &name)
    {
        v.FileSysKind = kind;
        v.SetFsName(name);
    }

    // The volume's first sector, with the BitLocker mark set from it.
    QByteArray BitLockerTest(VolumeRecord &v)
    {
        const quint64 start = quint64(v.StartSector);
        const QByteArray boot = Read(start, 1);
        v.BitLocker = IsBitLockerBootSector(boot, [&] { return Read(start + 6, 1); }) ? 1 : 0;
        return boot;
    }

    // The volume's first bytes, enough for an ext superblock and a UDF
    // recognition sequence.
    QByteArray Head(quint64 start) const
    {
        // UDF's recognition sequence, or the BTRFS superblock past it.
        const quint32 bytes = qMax(kUdfRecognitionBytes, kLinuxNameBytes);
        return Read(start, (bytes + m_sectorBytes - 1) / m_sectorBytes);
    }

    // A UDF volume: read as a disc by the optical scan.
    void TakeUdf(VolumeRecord &v) const
    {
        v.FsCode = 0;
        SetFileSystem(v, FileSysUdf, QStringLiteral("UDF"));
    }

    // A Linux-type partition: ext by its superblock, UDF by its recognition
    // sequence; read as ext when neither is there.
    Drive *AppendLinux(quint64 start, quint64 count, quint64 end)
    {
        const QByteArray head = Head(start);
        const QString name = LinuxPartitionName(head);
        const bool udf = name == QLatin1String("UDF");
        const quint8 kind = udf ? FileSysUdf : name == QLatin1String("BTRFS") ? FileSysBtrfs : FileSysExt;
        Drive *drive = Append(start, count, end, udf ? 0 : 0x83, kind, name);
        // The last-mounted path, else a volume name that looks like one.
        const quint8 *superblock = SectorData(head) + kSuperblockOffset;
        const QString mounted = udf ? QString() : ExtSuperblockText(superblock + 136, 16);
        const QString volumeName = udf ? QString() : ExtSuperblockText(superblock + 120, 16);
        if (mounted.startsWith(QLatin1Char('/')))
            drive->Volume()->SetShortName(mounted);
        else if (volumeName.startsWith(QLatin1Char('/')))
            drive->Volume()->SetShortName(volumeName);
        return drive;
    }

    void AddTypedVolume(quint8 type, quint64 start, quint64 count)
    {
        if (type == 0x83) {
            AppendLinux(start, count, start + count);
            return;
        }
        if (type == 0xAF) {
            BitLockerTest(*Append(start, count, start + count, 0, FileSysHfsPlus, QStringLiteral("HFS+"))->Volume());
            return;
        }
        // The FAT type its boot sector gives, else the one its type stands for.
        Drive *drive = Append(start, count, start + count, 2, FileSysFat, QString());
        VolumeRecord &v = *drive->Volume();
        const int bootFat = FatTypeOfBootSector(BitLockerTest(v));
        const int fat = bootFat >= 0 ? bootFat : FatTypeOfPartitionType(type);
        v.FsCode = quint8(fat);
        v.SetFsName(FatTypeName(fat));
    }

    void AddNtfsTypeVolume(quint8 type, quint64 start, quint64 count)
    {
        Drive *drive = Append(start, count, start + count, type, FileSysNtfs, "NTFS");
        VolumeRecord &v = *drive->Volume();
        const QByteArray boot = BitLockerTest(v);
        const int fat = FatTypeOfBootSector(boot);
        if (SectorHasText(boot, 3, "NTFS")) {
            v.EndSector = Signed(start + ReadLittleEndian64(SectorData(boot) + 40));
        } else if (fat >= 0) {
            v.FsCode = quint8(fat);
        } else if (SectorHasText(boot, 3, "EXFAT")) {
            v.FsCode = 3;
        }
        if (v.FsCode == 3)
            SetFileSystem(v, FileSysExFat, "exFAT");
        else if (fat >= 0)
            SetFileSystem(v, FileSysFat, FatTypeName(fat));
        else if (!SectorHasText(boot, 3, "NTFS") && IsUdfVolume(Head(start)))
            TakeUdf(v); // mkudffs gives a whole disk this entry
    }

public:
    // A basic-data partition: the file system its first sectors name, FAT32
    // when they name none.
    Drive *AppendBasicData(quint64 first, quint64 count, quint64 end)
    {
        Drive *drive = Append(first, count, end, 2, FileSysFat, "FAT32");
        VolumeRecord &v = *drive->Volume();
        BitLockerTest(v);
        const QByteArray head = Head(first);
        const int fat = FatTypeOfBootSector(head);
        const QString linux = LinuxPartitionName(head);
        if (SectorHasText(head, 3, "NTFS")) {
            v.FsCode = 7;
            SetFileSystem(v, FileSysNtfs, "NTFS");
        } else if (fat >= 0) {
            v.FsCode = quint8(fat);
            SetFileSystem(v, FileSysFat, FatTypeName(fat));
        } else if (SectorHasText(head, 3, "EXFAT")) {
            v.FsCode = 3;
            SetFileSystem(v, FileSysExFat, "exFAT");
        } else if (linux == QLatin1String("UDF")) {
            TakeUdf(v);
        } else if (linux != QLatin1String("Linux")) {
            v.FsCode = 0x83;
            SetFileSystem(v, linux == QLatin1String("BTRFS") ? FileSysBtrfs : FileSysExt, linux);
        }
        return drive;
    }

    // A volume of a known file system that no table walk gives a drive
    // (the Mac GPT forms, an ext volume filling the image): the numbered
    // drive's fields with the row's name.
    Drive *AppendListed(quint64 first, quint64 count, quint8 fileSysKind, bool hfsx, const QString &name)
    {
        Drive *drive = nullptr;
        const quint64 end = count ? first + count - 1 : first;
        switch (fileSysKind) {
        case FileSysHfsPlus: {
            drive = Append(first, count, end, hfsx ? 1 : 0, FileSysHfsPlus, hfsx ? "HFSX" : "HFS+");
            VolumeRecord &v = *drive->Volume();
            v.HfsWrapperSector = quint32(qMin<quint64>(first, std::numeric_limits<quint32>::max()));
            v.PartitionScheme = MacSchemeGpt;
            break;
        }
        case FileSysExt:
            drive = AppendLinux(first, count, end);
            break;
        default:
            drive = AppendBasicData(first, count, end);
            break;
        }
        if (!name.isEmpty())
            drive->Volume()->SetShortName(name);
        return drive;
    }

private:
    // The GPT behind a protective entry: its Linux and basic-data entries.
    bool WalkGpt()
    {
        if (!SectorHasText(Read(1, 1), 0, "EFI PART"))
            return false;
        bool appended = false;
        ForEachGptEntry([this](quint64 lba) { return Read(lba, 1); }, m_sectorBytes, m_fileSectors,
                        [&](const Guid &type, quint64 first, quint64 last) {
                // An entry that ends before it starts has no size to list.
                const bool hfs = m_source.gptHfsPlus && type == kHfsPlusGuid;
                if ((type != kLinuxDataGuid && type != kBasicDataGuid && !hfs) || last < first)
                    return;
                appended = true;
                if (hfs) {
                    const QByteArray header = Read(first + 2, 3);
                    const bool known = SectorHasText(header, 0, "H+") || SectorHasText(header, 0, "HX");
                    Append(first, last - first + 1, last, known ? 9 : 0, known ? FileSysHfsPlus : FileSysNone,
                           known ? "HFS+" : "");
                    return;
                }
                if (type == kLinuxDataGuid) {
                    AppendLinux(first, last - first + 1, last);
                    return;
                }
                AppendBasicData(first, last - first + 1, last);
            });
        return appended;
    }

    // The table sector as the boot sector of a volume filling the image.
    bool AddBootRecordVolume(const QByteArray &b)
    {
        const quint8 *s = SectorData(b);
        Drive *drive = nullptr;
        const BootSectorKind kind = VolumeBootSectorKind(b);
        switch (kind) {
        case BootSectorKind::ExFat: {
            const quint64 length = ReadLittleEndian64(s + 72);
            drive = Append(0, length, length, 3, FileSysExFat, "exFAT");
            break;
        }
        case BootSectorKind::BitLockerStub: {
            const quint64 sectors = quint64(qMax<qint64>(m_fileSectors, 0));
            drive = Append(0, sectors, sectors, 2, FileSysFat, "FAT32");
            break;
        }
        case BootSectorKind::Fat32:
        case BootSectorKind::Fat16: {
            const bool fat32 = kind == BootSectorKind::Fat32;
            const quint64 total = ReadLittleEndian32(s + 32);
            drive = Append(0, total, total, fat32 ? 2 : 1, FileSysFat, fat32 ? "FAT32" : "FAT16");
            break;
        }
        case BootSectorKind::Ntfs: {
            const quint64 total = ReadLittleEndian64(s + 40);
            drive = Append(0, total, total, 7, FileSysNtfs, "NTFS");
            break;
        }
        case BootSectorKind::None:
            break;
        }
        if (!drive)
            return false;
        BitLockerTest(*drive->Volume());
        return true;
    }

    const quint32 m_units;
    const quint32 m_sectorBytes;
    const QString m_path;
    const ImageWalkSource m_source;
    const qint64 m_fileSectors;
    ExtendedChainGuard m_guard;
};

} // namespace

QByteArray ImageWalkSource::Read(quint32 units, const QString &path, quint64 lba, quint32 sectors, bool *ok) const
{
    units = units ? units : 1;
    QByteArray buffer(int(sectors * units * 512), '\0');
    bool read;
    if (this->read) {
        read = this->read(lba, buffer.data(), quint32(buffer.size()));
        if (!read)
            buffer.fill('\0');
    } else {
        read = GetVol::ReadFileSectors(units, path, lba, buffer.data(), quint32(buffer.size())) != 0;
    }
    if (ok)
        *ok = read;
    return buffer;
}

qint64 ImageWalkSource::Sectors(quint32 units, const QString &path) const
{
    const qint64 sectorBytes = qint64(units ? units : 1) * 512;
    if (sectors >= 0)
        return sectors;
    // A device node (a whole disk given as the image) has no file size: its length is the device's.
    const QFileInfo file(path);
    const qint64 bytes = file.isFile() ? file.size() : platform::RawDevice::Open(path).Size();
    return qMax<qint64>(bytes, 0) / sectorBytes;
}

BootSectorKind VolumeBootSectorKind(const QByteArray &b)
{
    if (b.size() < 512)
        return BootSectorKind::None;
    const quint8 *s = SectorData(b);
    // FAT-shaped: no root folder size or no signature byte, 0 or 2 in the
    // byte after it, a media byte of F0 or F8 (NTFS boot sectors too).
    const bool fatShaped = (s[17] == 0 || s[510] == 0) && (s[18] == 0 || s[18] == 2) && (s[21] == 0xF0 || s[21] == 0xF8);
    if (fatShaped) {
        if (!IsFatSectorsPerCluster(s[13]))
            return BootSectorKind::None;
        if (SectorHasText(b, 82, "FAT32"))
            return BootSectorKind::Fat32;
        if (SectorHasText(b, 54, "FAT16"))
            return BootSectorKind::Fat16;
        return SectorHasText(b, 3, "NTFS") ? BootSectorKind::Ntfs : BootSectorKind::None;
    }
    if (SectorHasText(b, 3, "EXFAT"))
        return BootSectorKind::ExFat;
    if (SectorHasBootSignature(b) && (SectorHasText(b, 3, "-FVE-FS-") || SectorHasText(b, 3, "MSWIN4.1")))
        return BootSectorKind::BitLockerStub;
    return BootSectorKind::None;
}

bool AddImageVolumes(quint32 units, const QString &imagePath, quint32 tableSector, const ImageWalkSource &source)
{
    units = units ? units : 1;
    if (units > kMaxSectorUnits)
        return false;
    if (tableSector == 0)
        gApp.PartitionWalk.RecordCount = 0;
    return ImageTableWalker(units, imagePath, source).Walk(tableSector, 0);
}

void AddImageFileDrive(const QString &imagePath, quint32 units, const ImageWalkSource &source)
{
    units = units ? units : 1;
    const quint32 sectorBytes = units <= kMaxSectorUnits ? units * 512 : 512;
    Drive *drive = NewImageDrive();
    drive->SetImagePath(imagePath);
    VolumeRecord *v = drive->Volume();
    const qint64 count = qMax<qint64>(source.Sectors(sectorBytes / 512, imagePath), 0);
    v->SetShortName(QString::asprintf("%s %d", "IMG_RAWVolume", 1));
    v->StartSector = 32;
    v->SectorCount = count;
    v->EndSector = count;
    v->FsCode = 2;
    v->FileSysKind = FileSysFat;
    v->SetFsName(QStringLiteral("FAT32"));
    v->SectorUnits = units;
    v->TotalBytes = Signed(BytesOf(count, sectorBytes));
    v->FatSectors = 1;
    v->ReservedSectors = 1;
    v->RootEntries = 0;
    v->ClusterSectors = 1;
    v->RootCluster = 1;
    v->RawRegion = 16;
    v->SetSizeText(FormatSizeString(units, count));
    AppendDrive(drive);
}

Drive *AddListedImageVolume(const QString &imagePath, quint32 units, quint64 first, quint64 count,
                            quint8 fileSysKind, bool hfsx, const QString &name)
{
    units = units ? units : 1;
    if (units > kMaxSectorUnits)
        return nullptr;
    QMutexLocker build(&DriveListBuildLock());
    return ImageTableWalker(units, imagePath).AppendListed(first, count, fileSysKind, hfsx, name);
}

void AddImageDrives(const QString &imagePath, quint32 units)
{
    QMutexLocker build(&DriveListBuildLock());
    gApp.PartitionWalk.EbrBase = 0;
    gApp.PartitionWalk.ExtendedStart = 0;
    if (AddImageVolumes(units, imagePath, 0))
        return;
    GetVol discovery;
    if (discovery.AddApfsImageVolumes(units, imagePath))
        return;
    AddImageFileDrive(imagePath, units);
}

bool IsRawImageVolume(const Drive &drive)
{
    // A disk's drive carries no volume record.
    const VolumeRecord *v = drive.Volume();
    return v && v->RawRegion == 16 && v->FileSysKind == FileSysFat;
}
