#include "imaging/engine/ImageVolumeRows.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/ApfsContainerProbe.h"
#include "disk/DriveRecords.h"
#include "disk/FileSystemNames.h"
#include "disk/GptGuids.h"
#include "disk/MacVolumes.h"
#include "disk/SectorText.h"
#include "imaging/engine/ImageSources.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <limits>

namespace {

// The ext superblock and the HFS+ volume header lie at byte 1024 of their volume.
constexpr quint32 kVolumeHeaderOffset = 1024;
constexpr int kSuperblockBytes = 1024;
constexpr int kExtMagicAt = 56;
constexpr int kExtVolumeNameAt = 120;
constexpr int kExtLastMountedAt = 136;
constexpr int kGptNameAt = 56;
constexpr int kGptNameChars = 32;
constexpr int kAppleMapNameAt = 48;

QString Tr(const char *text)
{
    return QCoreApplication::translate("ZozozudiFromImage", text);
}

bool IsFatSectorsPerCluster(quint8 value)
{
    return value == 4 || value == 8 || value == 16 || value == 32 || value == 64 || value == 128;
}

QString GptPartitionName(const quint8 *entry)
{
    QString name;
    for (int i = 0; i < kGptNameChars; ++i) {
        const quint16 unit = ReadLittleEndian16(entry + kGptNameAt + 2 * i);
        if (!unit)
            break;
        name += QChar(unit);
    }
    return name;
}

// A field of up to 16 bytes that ends at its first zero.
QString SuperblockPath(const QByteArray &superblock, int at)
{
    return QString::fromLatin1(superblock.constData() + at, int(qstrnlen(superblock.constData() + at, 16)));
}

} // namespace

ImageVolumeLister::ImageVolumeLister(const QString &imagePath, quint32 units)
    : m_path(imagePath), m_units(units ? units : 1),
      m_sectorBytes(m_units <= kMaxSectorUnits ? m_units * 512 : 512)
{
    // A sector size beyond what any disk has is a damaged trailer.
    m_usable = m_units <= kMaxSectorUnits;
    m_fileSectors = QFileInfo(imagePath).size() / qint64(m_sectorBytes);
}

QVector<ImageVolumeRow> ImageVolumeLister::List()
{
    m_rows.clear();
    m_volumeCounter = 0;
    m_extendedBase = 0;
    m_tableBase = 0;
    m_tablesWalked = 0;
    m_guard = ExtendedChainGuard();
    if (m_usable && m_guard.Enter(0, 0))
        ListTable(0, 0);
    return m_rows;
}

QByteArray ImageVolumeLister::Read(quint64 sector, quint32 count) const
{
    QByteArray buffer(int(count * m_sectorBytes), '\0');
    ReadPlainImageSectors(m_units, m_path, sector, buffer.data(), quint32(buffer.size()));
    return buffer;
}

QByteArray ImageVolumeLister::ReadInVolume(quint64 first, quint32 offset, int bytes) const
{
    const quint64 sector = first + offset / m_sectorBytes;
    const quint32 within = offset % m_sectorBytes;
    const quint32 count = (within + quint32(bytes) + m_sectorBytes - 1) / m_sectorBytes;
    if (sector < first)
        return QByteArray(bytes, '\0');
    return Read(sector, count).mid(int(within), bytes);
}

QByteArray ImageVolumeLister::VolumeHead(quint64 first) const
{
    return ReadInVolume(first, 0, int(kUdfRecognitionBytes));
}

QString ImageVolumeLister::SizeText(quint64 sectors, bool trailingBlank) const
{
    const quint64 bytes = sectors > std::numeric_limits<quint64>::max() / m_sectorBytes
        ? std::numeric_limits<quint64>::max()
        : sectors * m_sectorBytes;
    const QString text = GlobalApp::FormatSize(bytes);
    return trailingBlank ? text + QLatin1Char(' ') : text;
}

void ImageVolumeLister::AddNumberedRow(quint64 first, quint64 count, const QString &fsName)
{
    ++m_volumeCounter;
    ImageVolumeRow row{};
    row.name = QStringLiteral("IMG_Volume %1").arg(m_volumeCounter);
    row.firstSector = first;
    row.sectorCount = count;
    row.fsName = fsName;
    row.sizeText = SizeText(count, true);
    m_rows.push_back(row);
}

void ImageVolumeLister::ListTable(quint64 sector, int depth)
{
    const QByteArray table = Read(sector, 1);
    const quint8 *t = SectorData(table);
    const int rowsBefore = m_rows.size();
    const auto added = [&] { return m_rows.size() > rowsBefore; };
    // Only the four entries: on larger sectors what follows them is no table.
    for (int i = 0; i < kMbrEntries; ++i) {
        const quint8 *e = t + kMbrEntryOffset + i * kMbrEntrySize;
        const quint8 type = e[4];
        const quint32 relative = ReadLittleEndian32(e + 8);
        const quint64 first = quint64(relative) + m_tableBase;
        const quint64 count = ReadLittleEndian32(e + 12);
        switch (type) {
        case 0x83:
            AddNumberedRow(first, count, LinuxPartitionName(VolumeHead(first)));
            continue;
        case 0xAF:
            AddNumberedRow(first, count, QStringLiteral("HFS+"));
            continue;
        case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E: {
            // The FAT type the boot sector gives, else the one the type stands for.
            const int fat = FatTypeOfBootSector(Read(first, 1));
            AddNumberedRow(first, count, FatTypeName(fat >= 0 ? fat : FatTypeOfPartitionType(type)));
            continue;
        }
        case 0x07: case 0x42: case 0x86: case 0x87: {
            const QByteArray boot = Read(first, 1);
            const int fat = FatTypeOfBootSector(boot);
            QString fs;
            if (SectorHasText(boot, 3, "NTFS"))
                fs = QStringLiteral("NTFS");
            else if (fat >= 0)
                fs = FatTypeName(fat);
            else if (SectorHasText(boot, 3, "EXFAT"))
                fs = QStringLiteral("exFAT");
            else if (IsUdfVolume(VolumeHead(first)))
                fs = QStringLiteral("UDF");
            AddNumberedRow(first, count, fs);
            continue;
        }
        case 0x05: case 0x0F:
            FollowExtended(relative, depth);
            continue;
        case 0xEE:
            if (sector != 0)
                continue;
            // The GPT decides; the entries after the protective one are not
            // looked at.
            WalkGpt();
            break;
        case 0x00:
            break;
        default:
            continue;
        }
        // An empty entry (or the protective one) ends the table.
        if (added() || sector != 0)
            return;
        if (!ExtWithoutTable())
            TestSingleVolume(table);
        return;
    }
    if (!added() && sector == 0)
        TestSingleVolume(table);
}

void ImageVolumeLister::FollowExtended(quint32 relativeStart, int depth)
{
    // The first extended partition lies at its own start, every later
    // record at that partition's start plus its own.
    const quint64 next = m_extendedBase == 0 ? quint64(relativeStart) : quint64(m_extendedBase) + relativeStart;
    if (m_extendedBase == 0)
        m_extendedBase = relativeStart;
    if (m_tablesWalked >= kMaxExtendedTables || !m_guard.Enter(next, depth + 1))
        return;
    ++m_tablesWalked;
    const quint32 saved = m_tableBase;
    m_tableBase = quint32(next);
    ListTable(next, depth + 1);
    m_tableBase = saved;
}

void ImageVolumeLister::WalkGpt()
{
    if (!SectorHasText(Read(1, 1), 0, "EFI PART"))
        return;
    ForEachGptEntry([this](quint64 lba) { return Read(lba, 1); }, m_sectorBytes, m_fileSectors,
                    [this](const Guid &type, quint64 first, quint64 last) {
                        if ((type != kLinuxDataGuid && type != kBasicDataGuid) || last < first)
                            return;
                        AddNumberedRow(first, last - first + 1,
                                       type == kLinuxDataGuid ? LinuxPartitionName(VolumeHead(first))
                                                              : BasicDataFileSystem(first));
                    });
}

QString ImageVolumeLister::BasicDataFileSystem(quint64 first) const
{
    const QByteArray head = VolumeHead(first);
    if (SectorHasText(head, 3, "NTFS"))
        return QStringLiteral("NTFS");
    const int fat = FatTypeOfBootSector(head);
    if (fat >= 0)
        return FatTypeName(fat);
    if (SectorHasText(head, 3, "EXFAT"))
        return QStringLiteral("exFAT");
    const QString linux = LinuxPartitionName(head);
    return linux == QLatin1String("Linux") ? QStringLiteral("--") : linux;
}

bool ImageVolumeLister::ExtWithoutTable()
{
    const QByteArray superblock = ReadInVolume(0, kVolumeHeaderOffset, kSuperblockBytes);
    if (ReadLittleEndian16(SectorData(superblock) + kExtMagicAt) != 0xEF53)
        return false;
    const qint64 sectors512 = GetExtVolumeSectors(superblock.constData(), superblock.size());
    if (sectors512 <= 0)
        return false;
    AddNumberedRow(0, quint64(sectors512) * 512 / m_sectorBytes, ExtVersionName(SectorData(superblock)));
    return true;
}

void ImageVolumeLister::TestSingleVolume(const QByteArray &b)
{
    const quint8 *s = SectorData(b);
    const bool bpb = !(s[17] && s[510]) && (s[18] & 0xFD) == 0 && (s[21] == 0xF0 || s[21] == 0xF8);
    if (bpb) {
        // One or two sectors per cluster is not taken for a volume.
        if (!IsFatSectorsPerCluster(s[13])) {
            ListAppleStructures();
            return;
        }
        if (SectorHasText(b, 82, "FAT32")) {
            AddNumberedRow(0, ReadLittleEndian32(s + 32), QStringLiteral("FAT32"));
        } else if (SectorHasText(b, 54, "FAT16")) {
            const quint16 small = ReadLittleEndian16(s + 19);
            AddNumberedRow(0, small ? small : ReadLittleEndian32(s + 32), QStringLiteral("FAT16"));
        } else if (SectorHasText(b, 3, "NTFS")) {
            // The boot sector's count leaves out the backup boot sector.
            const quint64 total = ReadLittleEndian64(s + 40);
            AddNumberedRow(0, total == std::numeric_limits<quint64>::max() ? total : total + 1, QStringLiteral("NTFS"));
        } else {
            AddNumberedRow(0, ReadLittleEndian32(s + 32), QStringLiteral("FAT32"));
        }
        return;
    }
    if (SectorHasText(b, 3, "EXFAT")) {
        AddNumberedRow(0, ReadLittleEndian64(s + 72), QStringLiteral("exFAT"));
        return;
    }
    if (SectorHasBootSignature(b) && (SectorHasText(b, 3, "-FVE-FS-") || SectorHasText(b, 3, "MSWIN4.1"))) {
        const QByteArray first = Read(0, 1);
        if (IsBitLockerBootSector(first, [this] { return Read(6, 1); })) {
            AddNumberedRow(0, quint64(qMax<qint64>(m_fileSectors, 0)), QStringLiteral("BitLocker"));
            return;
        }
    }
    // mkudffs on a whole disk leaves its first 32 KiB empty.
    if (IsUdfVolume(VolumeHead(0))) {
        AddNumberedRow(0, quint64(qMax<qint64>(m_fileSectors, 0)), QStringLiteral("UDF"));
        return;
    }
    ListAppleStructures();
}

bool ImageVolumeLister::HasAppleMap()
{
    const QByteArray two = Read(0, 2);
    quint64 step = 1;
    quint64 count = 0;
    if (SectorHasText(two, kAppleMapNameAt, "Apple_partition_map")) {
        count = ReadBigEndian32(SectorData(two) + 4);
    } else if (SectorHasText(two, 512 + kAppleMapNameAt, "Apple_partition_map")) {
        count = ReadBigEndian32(SectorData(two) + 516);
        step = 2;
    }
    count = qMin<quint64>(count, kMaxAppleMapEntries);
    for (quint64 n = 0; n <= count; ++n) {
        const quint64 sector = n * step;
        if (qint64(sector) >= m_fileSectors)
            break;
        const QByteArray entry = Read(sector, 1);
        if (IsCountedAppleMapEntry(SectorData(entry)))
            return true;
    }
    return false;
}

void ImageVolumeLister::ListAppleStructures()
{
    // An image partitioned with an Apple map is offered as a whole only.
    if (HasAppleMap())
        return;
    const QByteArray head = Read(0, kMacGptSectors);
    if (!SectorHasBootSignature(head) || !SectorHasText(head, int(m_sectorBytes), "EFI PART"))
        return;
    WalkMacGpt(head);
}

void ImageVolumeLister::WalkMacGpt(const QByteArray &head)
{
    const qsizetype start = qsizetype(m_sectorBytes) * 2;
    const Guid firstType = GuidAt(SectorData(head) + start);
    const bool firstForm = firstType == kEfiSystemGuid || firstType == kAppleFirstEntryGuid || firstType == kApfsGuid;
    const bool secondForm = SameGuidHead(firstType, kBasicDataGuid) || SameGuidHead(firstType, kHfsPlusGuid)
        || firstType == kLinuxDataGuid;
    if (!firstForm && !secondForm)
        return;

    int linuxCounter = 0;
    for (qsizetype at = start; at + kGptEntrySize <= head.size(); at += kGptEntrySize) {
        const quint8 *e = SectorData(head) + at;
        const Guid type = GuidAt(e);
        const quint64 first = ReadLittleEndian64(e + kGptFirstLbaOffset);
        const quint64 last = ReadLittleEndian64(e + kGptLastLbaOffset);
        const bool valid = last >= first;
        const quint64 count = valid ? last - first + 1 : 0;
        if (firstForm && at == start) {
            // The first entry decides the form; only an APFS one is a volume.
            if (type == kApfsGuid && valid)
                ListApfsContainer(first, count, true);
            continue;
        }
        if (firstForm && IsZeroGuid(type)) {
            if (e[16] == 0 && e[17] == 0)
                return;
            continue;
        }
        if (e[0] == 0 && e[1] == 0)
            return;
        if (!valid)
            continue;
        const QString name = GptPartitionName(e);
        if (SameGuidHead(type, kHfsPlusGuid)) {
            ImageVolumeRow row{};
            row.name = !name.isEmpty() ? name : firstForm ? QStringLiteral("Untitled Volume") : QStringLiteral("Untitled");
            row.firstSector = first;
            row.sectorCount = count;
            row.sizeText = SizeText(count, false);
            row.fsName = SectorHasText(ReadInVolume(first, kVolumeHeaderOffset, 2), 0, "HX") ? QStringLiteral("HFSX")
                                                                                              : QStringLiteral("HFS+");
            row.fsKindText = QString::number(FileSysHfsPlus);
            m_rows.push_back(row);
        } else if (SameGuidHead(type, kApfsGuid)) {
            ListApfsContainer(first, count, firstForm);
        } else if (type == kLinuxDataGuid) {
            const QByteArray superblock = ReadInVolume(first, kVolumeHeaderOffset, kSuperblockBytes);
            ImageVolumeRow row{};
            if (superblock.at(kExtLastMountedAt) == '/')
                row.name = Tr("Linux Drive") + QStringLiteral(" (") + SuperblockPath(superblock, kExtLastMountedAt) + QLatin1Char(')');
            else if (superblock.at(kExtVolumeNameAt) == '/')
                row.name = Tr("Linux Drive") + QStringLiteral(" (") + SuperblockPath(superblock, kExtVolumeNameAt) + QLatin1Char(')');
            else
                row.name = Tr("Linux Drive") + QLatin1Char(' ') + QString::number(linuxCounter++);
            row.firstSector = first;
            row.sectorCount = count;
            row.fsName = LinuxPartitionName(VolumeHead(first));
            row.sizeText = SizeText(count, !firstForm);
            row.fsKindText = QString::number(row.fsName == QLatin1String("UDF") ? FileSysUdf : FileSysExt);
            m_rows.push_back(row);
        } else if (secondForm && SameGuidHead(type, kBasicDataGuid)) {
            ImageVolumeRow row{};
            row.name = name.isEmpty() ? QStringLiteral("Untitled") : name;
            row.firstSector = first;
            row.sectorCount = count;
            row.sizeText = SizeText(count, true);
            row.fsName = QStringLiteral("FAT32");
            row.fsKindText = QString::number(FileSysFat);
            const QByteArray boot = Read(first, 1);
            const quint8 jump = quint8(boot.at(1));
            if (SectorHasText(boot, 3, "EXFAT")) {
                row.fsName = QStringLiteral("ExFAT");
                row.fsKindText = QString::number(FileSysExFat);
            } else if (SectorHasText(boot, 3, "NTFS")) {
                row.fsName = QStringLiteral("NTFS");
                row.fsKindText = QString::number(FileSysNtfs);
            } else if (jump >= 6) {
                // The six bytes before the boot code: in FAT boot sectors the
                // start of the file-system type field.
                const QByteArray field = boot.mid(jump - 6, 6);
                if (field.contains("FAT32"))
                    row.fsName = QStringLiteral("FAT32");
                else if (field.contains("FAT16"))
                    row.fsName = QStringLiteral("FAT16");
            }
            m_rows.push_back(row);
        }
    }
}

void ImageVolumeLister::ListApfsContainer(quint64 first, quint64 count, bool firstForm)
{
    ApfsContainerProbe &probe = ApfsProber();
    probe.Reset(m_units, 1);
    if (probe.ProbeContainer(0, first, m_path, 1)) {
        for (const ApfsVolumeRecord *r = probe.VolumeList; r; r = r->next) {
            if (!ApfsImageVolumeListed(r->role))
                continue;
            ImageVolumeRow row{};
            const QString name = r->Name();
            row.name = name.isEmpty() ? Tr("Untitled") : name;
            row.firstSector = first;
            row.sectorCount = count;
            row.fsName = QStringLiteral("APFS");
            row.sizeText = SizeText(count, !firstForm);
            row.fsKindText = QString::number(FileSysApfs);
            row.apfsVolumeOid = QString::number(r->objectId);
            row.apfsFsIndex = QString::number(r->volumeIndex);
            m_rows.push_back(row);
        }
        if (firstForm)
            ++probe.ContainerCount;
    }
    probe.FreeVolumeList();
}

QVector<ImageVolumeRow> ListImageVolumes(const QString &imagePath)
{
    return ImageVolumeLister(imagePath, GetImageSectorUnits(imagePath)).List();
}
