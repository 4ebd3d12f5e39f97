/*
 * Turns sysfs block folders, /proc/self/mountinfo and libblkid probes into lists of disks,
 * volumes, file systems and partition types. Refresh fills a member list that the index-taking
 * methods then read, so an index holds only until the next Refresh. The other lists build on the
 * enumerator that Disks() hands out, and their disk indexes are its indexes, so it has to be
 * current before they run. Sysfs supplies names, sizes and positions, blkid tells what lies on a
 * node, and the mount data add mount point and free space.
 */
#include "platform/DeviceEnumerators.h"

#include "platform/Platform.h"
#include "platform/RawDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <blkid.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <limits>

namespace platform {

namespace {

// Caps the list Refresh keeps and bounds the loops that ask DiskNode for one index after another.
constexpr int kMaxDisks = 128;
// sysfs counts sizes and starts in 512-byte units whatever the sector size.
constexpr qint64 kSysfsSectorBytes = 512;
// Partitions smaller than this without a file system are the 1 KiB stubs
// the kernel shows for extended partitions, not volumes.
constexpr qint64 kMinRawVolumeBytes = 1024 * 1024;

// Gives at most the first 4096 bytes, without the newline sysfs ends its values with. A file that
// cannot be opened reads like an empty one.
QString ReadSysText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// A missing file, an empty one and text that is not a decimal number all give `fallback`. Callers
// take -1 to tell an unreadable value from a real 0, and 0 where both mean that there is no size.
qint64 ReadSysNumber(const QString &path, qint64 fallback = -1)
{
    bool ok = false;
    const qint64 value = ReadSysText(path).toLongLong(&ok);
    return ok ? value : fallback;
}

// Names compare by their runs of digits as numbers, so "loop2" sorts before "loop10".
bool NaturalLess(const QString &a, const QString &b)
{
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Digit runs of device names are short; longer ones compare as text.
            const qulonglong na = a.mid(i, ei - i).left(18).toULongLong();
            const qulonglong nb = b.mid(j, ej - j).left(18).toULongLong();
            if (na != nb)
                return na < nb;
            // Equal numbers may differ in width, so the two positions move apart: for "md07" and
            // "md7" i ends at 4 and j at 3, and neither name sorts before the other.
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name has run out, and the one with less left comes first: "sda" precedes "sda1" (0 < 1).
    // Equal names give false, as std::sort requires.
    return a.size() - i < b.size() - j;
}

// Software RAID arrays and device-mapper devices (LVM logical volumes,
// dm-crypt, multipath): read like disks, after the physical ones.
bool IsVirtualDiskName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^(dm-\\d+|md\\d+)$"));
    return pattern.match(name).hasMatch();
}

// The patterns are anchored at both ends, so partition names such as "sda1" or "nvme0n1p2" fail.
// `blockDir` is the device's own sysfs folder; it is consulted only for virtual and loop devices,
// whose names can exist with no data behind them.
bool IsWholeDiskName(const QString &name, const QString &blockDir)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(sd[a-z]+|nvme\\d+n\\d+|mmcblk\\d+|vd[a-z]+|xvd[a-z]+|hd[a-z]+|loop\\d+)$"));
    if (IsVirtualDiskName(name))
        return ReadSysNumber(blockDir + QStringLiteral("/size"), 0) > 0; // an array not started has none
    if (!pattern.match(name).hasMatch())
        return false;
    // A loop device counts only while a file is attached.
    if (name.startsWith(QLatin1String("loop")))
        return !ReadSysText(blockDir + QStringLiteral("/loop/backing_file")).isEmpty();
    return true;
}

// What blkid found on a node. With `opened` false no probe could be made at all; `opened` with an
// empty `type` means that the probe ran but named no file system. Callers treat the two cases
// differently.
struct Probe
{
    bool opened = false;
    QString type;
    QString version;
    QString label;
    QString partEntryType; // "0x7", or a GPT type GUID in lower case
};

// Partitions Windows keeps without a letter: EFI system, Microsoft
// reserved and recovery partitions.
bool IsSystemPartitionType(const QString &type)
{
    static const char *const types[] = {"c12a7328-f81f-11d2-ba4b-00a0c93ec93b",
                                        "e3c9e316-0b5c-4db8-817d-f92df00215ae",
                                        "de94bba4-06d1-4d40-a16a-bfd50179d6ac", "0xef", "0x27"};
    // An empty type matches nothing here, so a node without a partition entry counts as ordinary.
    for (const char *t : types) {
        if (type.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Superblock probe of a device node, read-only.
Probe ProbeNode(const QString &node)
{
    Probe result;
    // Null when the node cannot be opened, for example without the right to read it; `opened` then
    // stays false.
    blkid_probe pr = blkid_new_probe_from_filename(QFile::encodeName(node).constData());
    if (!pr)
        return result;
    result.opened = true;
    // What is to be looked up has to be requested before the probe runs: the superblock part gives
    // TYPE, VERSION and LABEL, the partition entry details give PART_ENTRY_TYPE.
    blkid_probe_enable_superblocks(pr, 1);
    blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_VERSION);
    blkid_probe_enable_partitions(pr, 1);
    blkid_probe_set_partitions_flags(pr, BLKID_PARTS_ENTRY_DETAILS);
    // Any other result means nothing found, contradictory signatures or an error, and the strings
    // then stay empty.
    if (blkid_do_safeprobe(pr) == 0) {
        // The strings looked up belong to the probe, so they are copied into QStrings before it is
        // freed.
        const char *value = nullptr;
        if (blkid_probe_lookup_value(pr, "PART_ENTRY_TYPE", &value, nullptr) == 0 && value)
            result.partEntryType = QString::fromUtf8(value);
        if (blkid_probe_lookup_value(pr, "TYPE", &value, nullptr) == 0 && value)
            result.type = QString::fromUtf8(value);
        if (blkid_probe_lookup_value(pr, "VERSION", &value, nullptr) == 0 && value)
            result.version = QString::fromUtf8(value);
        if (blkid_probe_lookup_value(pr, "LABEL", &value, nullptr) == 0 && value)
            result.label = QString::fromUtf8(value);
    }
    blkid_free_probe(pr);
    return result;
}

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
QString DecodeMountPath(const QByteArray &field)
{
    // Collected as bytes and decoded as UTF-8 only at the end, because an escape stands for one
    // byte, not for one character.
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        // For "My\040Disk" the digits 040 are octal for 32, a blank, and i skips them. A backslash
        // without a valid octal byte after it is kept as it stands, as with \777, which is 511 and
        // fits no byte.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int code = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3 && code < 256) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

// What one sysfs block device below a disk is.
struct BlockSpan
{
    // Index of the enumerated disk that the start and length refer to; a whole disk starts at 0.
    int diskIndex = -1;
    qint64 startBytes = 0;
    qint64 lengthBytes = 0;
};

// The mounts as this process sees them, in its own mount namespace. If the file cannot be read the
// list is empty and devices count as not mounted.
std::vector<MountEntry> ReadOwnMounts()
{
    QFile mountFile(QStringLiteral("/proc/self/mountinfo"));
    return mountFile.open(QIODevice::ReadOnly) ? ParseMountInfo(mountFile.readAll()) : std::vector<MountEntry>{};
}

// The mount point of the block device whose sysfs folder is `sysDir`.
QString MountPointOf(const std::vector<MountEntry> &mounts, const QString &sysDir)
{
    // The `dev` file holds "major:minor", so "8:1" splits into "8" and "1". Matching goes by
    // number, which does not depend on the name a device was mounted under. ParseMountInfo keeps
    // one entry per device, so the first hit is the only one.
    const QStringList dev = ReadSysText(sysDir + QStringLiteral("/dev")).split(QLatin1Char(':'));
    if (dev.size() != 2)
        return {};
    for (const MountEntry &m : mounts) {
        if (QString::number(m.major) == dev[0] && QString::number(m.minor) == dev[1])
            return m.mountPoint;
    }
    return {};
}

// Size and space available to the user of a mounted file system; false when
// not mounted or statvfs fails (the figures are left alone).
bool MountedSpace(const QString &mountPoint, qint64 &totalBytes, qint64 &freeBytes)
{
    struct statvfs fs{};
    if (mountPoint.isEmpty() || ::statvfs(QFile::encodeName(mountPoint).constData(), &fs) != 0)
        return false;
    // Both counts are in units of f_frsize: 1000 blocks of 4096 bytes give 4096000. f_bavail
    // leaves out the blocks reserved for privileged users.
    totalBytes = qint64(fs.f_blocks) * qint64(fs.f_frsize);
    freeBytes = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    return true;
}

// The sysfs name of a disk node: its own name when sysfs knows it, else the
// name of what a link (/dev/disk/by-id/...) leads to.
QString SysfsNameOfNode(const QString &blockRoot, const QString &node)
{
    // `blockRoot` has to end in a slash, since the name is appended to it directly.
    QString name = QFileInfo(node).fileName();
    if (!QFileInfo::exists(blockRoot + name)) {
        // Empty when the target does not exist; the name then falls back to that of the node
        // itself.
        const QString real = QFileInfo(node).canonicalFilePath();
        name = QFileInfo(real.isEmpty() ? node : real).fileName();
    }
    return name;
}

// The partitions of a disk folder, in partition order.
QStringList PartitionsOf(const QString &diskDir)
{
    QStringList parts;
    for (const QString &entry : QDir(diskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only a partition's folder holds a `partition` file, which sets it apart from siblings
        // such as `queue` and `holders`.
        if (QFileInfo::exists(diskDir + QLatin1Char('/') + entry + QStringLiteral("/partition")))
            parts << entry;
    }
    std::sort(parts.begin(), parts.end(), NaturalLess);
    return parts;
}

} // namespace

// --- DiskEnumerator ------------------------------------------------------------------

DiskGeometry DiskEnumerator::Geometry(int diskIndex) const
{
    DiskGeometry geometry;
    const QString node = DiskNode(diskIndex);
    if (node.isEmpty())
        return geometry;
    const RawDevice device = RawDevice::Open(node);
    if (!device.IsOpen())
        return geometry;
    // A negative size leaves the geometry marked invalid, while a sector size of 0 is replaced by
    // 512 so that callers can divide by it.
    geometry.sizeBytes = device.Size();
    const quint32 sector = device.LogicalSectorSize();
    geometry.bytesPerSector = sector ? sector : 512;
    geometry.valid = geometry.sizeBytes >= 0;
    return geometry;
}

// Stores the two roots only; the disk list is filled by Refresh, and until then DiskNode has no
// node to give.
LinuxDiskEnumerator::LinuxDiskEnumerator(QString sysRoot, QString devRoot)
    : m_sysRoot(std::move(sysRoot)), m_devRoot(std::move(devRoot))
{
}

// A disk's index is its place in the sorted list, so indexes can shift when a disk comes or goes
// between two calls.
void LinuxDiskEnumerator::Refresh()
{
    m_names.clear();
    const QString blockRoot = m_sysRoot + QStringLiteral("/block");
    const QStringList entries = QDir(blockRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : entries) {
        if (IsWholeDiskName(name, blockRoot + QLatin1Char('/') + name))
            m_names.push_back(name);
    }
    // When just one of the two is virtual, the other comes first: "sdb" precedes "dm-0" despite
    // the alphabet. Within a group the natural order decides.
    std::sort(m_names.begin(), m_names.end(), [](const QString &a, const QString &b) {
        const bool va = IsVirtualDiskName(a), vb = IsVirtualDiskName(b);
        return va != vb ? vb : NaturalLess(a, b);
    });
    // Cutting after the sort means that a surplus costs virtual devices before physical ones.
    if (m_names.size() > size_t(kMaxDisks))
        m_names.resize(size_t(kMaxDisks));
}

// An empty string marks an index outside the list, and loops over the disks use it to tell that
// there is nothing at that index.
QString LinuxDiskEnumerator::DiskNode(int diskIndex) const
{
    if (diskIndex < 0 || size_t(diskIndex) >= m_names.size())
        return {};
    return m_devRoot + QLatin1Char('/') + m_names[size_t(diskIndex)];
}

// Replaces the base class's way through an opened device: sysfs alone is read, so the right to
// open the disk is not needed.
DiskGeometry LinuxDiskEnumerator::Geometry(int diskIndex) const
{
    DiskGeometry geometry;
    if (diskIndex < 0 || size_t(diskIndex) >= m_names.size())
        return geometry;
    const QString dir = m_sysRoot + QStringLiteral("/block/") + m_names[size_t(diskIndex)];
    const qint64 sectors = ReadSysNumber(dir + QStringLiteral("/size"));
    // An unreadable size arrives as -1. It and a size whose byte count would overflow qint64 end
    // here, before `valid` is set.
    if (sectors < 0 || sectors > (std::numeric_limits<qint64>::max() / kSysfsSectorBytes))
        return geometry;
    // The logical sector size plays no part in this: 1000 sysfs sectors are 512000 bytes even on a
    // disk with 4096-byte sectors.
    geometry.sizeBytes = sectors * kSysfsSectorBytes;
    const qint64 logical = ReadSysNumber(dir + QStringLiteral("/queue/logical_block_size"), 512);
    // Values outside 512 to 65536 are not believed and become 512.
    geometry.bytesPerSector = logical >= 512 && logical <= 65536 ? quint32(logical) : 512;
    geometry.mediaType = ReadSysText(dir + QStringLiteral("/removable")) == QLatin1String("1")
                             ? MediaTypeRemovable
                             : MediaTypeFixed;
    // The entry below /block is a link into the device tree; once resolved, the path of a USB disk
    // passes through a folder such as usb1.
    geometry.external = QFileInfo(dir).canonicalFilePath().contains(QLatin1String("/usb"));
    geometry.valid = true;
    return geometry;
}

// --- VolumeEnumerator ----------------------------------------------------------------

QString WindowsFsName(const QString &blkidType, const QString &blkidVersion)
{
    if (blkidType.isEmpty())
        return QStringLiteral("RAW");
    // FAT12 and FAT16 share the name "FAT"; only the version tells FAT32 from them.
    if (blkidType == QLatin1String("vfat"))
        return blkidVersion == QLatin1String("FAT32") ? QStringLiteral("FAT32") : QStringLiteral("FAT");
    if (blkidType == QLatin1String("ntfs"))
        return QStringLiteral("NTFS");
    if (blkidType == QLatin1String("exfat"))
        return QStringLiteral("exFAT");
    if (blkidType == QLatin1String("BitLocker"))
        return QLatin1String("");
    // A disk or partition formatted with mkudffs: read as a disc.
    if (blkidType == QLatin1String("udf"))
        return QStringLiteral("UDF");
    // Null stands for a type that gets no name here, and LinuxVolumeEnumerator::Refresh drops such
    // a volume.
    return {};
}

std::vector<MountEntry> ParseMountInfo(const QByteArray &text)
{
    std::vector<MountEntry> entries;
    for (const QByteArray &line : text.split('\n')) {
        // id parent major:minor root mount-point options ... - type source options
        const QList<QByteArray> fields = line.split(' ');
        // Also drops the empty piece that the split leaves after the final newline.
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> numbers = fields[2].split(':');
        if (numbers.size() != 2)
            continue;
        bool okMajor = false, okMinor = false;
        MountEntry entry;
        entry.major = numbers[0].toUInt(&okMajor);
        entry.minor = numbers[1].toUInt(&okMinor);
        if (!okMajor || !okMinor)
            continue;
        // A line "36 35 8:1 / /mnt/a\040b rw" gives major 8, minor 1 and the mount point "/mnt/a
        // b".
        entry.mountPoint = DecodeMountPath(fields[4]);
        // Only the first mount listed for a device is kept; later ones, such as bind mounts, do
        // not replace it.
        const bool seen = std::any_of(entries.begin(), entries.end(), [&](const MountEntry &e) {
            return e.major == entry.major && e.minor == entry.minor;
        });
        if (!seen)
            entries.push_back(entry);
    }
    return entries;
}

LinuxVolumeEnumerator::LinuxVolumeEnumerator(QString sysRoot, QString devRoot)
    : m_sysRoot(std::move(sysRoot)), m_devRoot(std::move(devRoot))
{
}

// Works in a fixed order: the enumerated disks, then their partitions, then the remaining mapper,
// RAID and RAM devices. The first two steps fill `spans`, in which the last one looks up its
// members. A volume's place in m_volumes is the index VolumeNode takes.
void LinuxVolumeEnumerator::Refresh()
{
    m_volumes.clear();
    const QString blockRoot = m_sysRoot + QStringLiteral("/block/");

    const std::vector<MountEntry> mounts = ReadOwnMounts();

    struct DiskFacts
    {
        QString name;
        DiskGeometry geometry;
    };
    std::vector<DiskFacts> disks;
    QHash<QString, BlockSpan> spans; // block name -> where it lies
    const DiskEnumerator &enumerator = Disks();
    // Stopping at the first empty node keeps positions in `disks` equal to the enumerator's
    // indexes, which the extents and the lookups by `diskIndex` depend on.
    for (int i = 0; i < kMaxDisks; ++i) {
        const QString node = enumerator.DiskNode(i);
        if (node.isEmpty())
            break;
        DiskFacts facts{SysfsNameOfNode(blockRoot, node), enumerator.Geometry(i)};
        spans.insert(facts.name, {i, 0, facts.geometry.sizeBytes});
        disks.push_back(facts);
    }

    // Appends the volume when its file system is one that gets a letter.
    const auto consider = [&](const QString &name, const QString &sysDir, qint64 sizeBytes,
                              VolumeDriveType type, bool usb, quint32 sectorBytes,
                              std::vector<VolumeExtent> extents, bool wholeDisk) {
        const QString node = m_devRoot + QLatin1Char('/') + name;
        const Probe probe = ProbeNode(node);
        if (!probe.opened)
            return;
        const QString fsName = WindowsFsName(probe.type, probe.version);
        // Tests for null, not for empty: a volume whose name is merely empty goes on.
        if (fsName.isNull())
            return;
        // Space without a recognised file system counts only as a partition of at least 1 MiB; a
        // whole disk without one is left out at any size.
        if (probe.type.isEmpty() && (wholeDisk || sizeBytes < kMinRawVolumeBytes))
            return;
        // The label is a second test, because a System Reserved partition can carry an ordinary
        // partition type.
        if (IsSystemPartitionType(probe.partEntryType)
            || probe.label.compare(QLatin1String("System Reserved"), Qt::CaseInsensitive) == 0)
            return;
        VolumeInfo volume;
        volume.node = node;
        volume.label = probe.label;
        volume.fsName = fsName;
        volume.type = type;
        volume.usbBus = usb;
        volume.bytesPerSector = sectorBytes;
        // Has to come before the next line, which moves `extents` away.
        volume.extentsKnown = !extents.empty();
        volume.extents = std::move(extents);
        const QString mountPoint = MountPointOf(mounts, sysDir);
        // A mounted volume is known by its mount point and takes the file system's own figures.
        // Otherwise its kernel name is the token, the device's size is the total and freeBytes
        // stays as constructed.
        if (MountedSpace(mountPoint, volume.totalBytes, volume.freeBytes)) {
            volume.token = mountPoint;
        } else {
            volume.token = name;
            volume.totalBytes = sizeBytes;
        }
        m_volumes.push_back(std::move(volume));
    };

    for (size_t d = 0; d < disks.size(); ++d) {
        const DiskFacts &disk = disks[d];
        const QString diskDir = blockRoot + disk.name;
        const VolumeDriveType type = disk.geometry.mediaType == MediaTypeRemovable ? VolumeDriveType::Removable
                                                                                   : VolumeDriveType::Fixed;
        const QStringList parts = PartitionsOf(diskDir);
        if (parts.isEmpty()) {
            // A disk without partitions may hold a file system directly; its single extent covers
            // it from byte 0.
            consider(disk.name, diskDir, disk.geometry.sizeBytes, type, disk.geometry.external,
                     disk.geometry.bytesPerSector, {{int(d), 0, disk.geometry.sizeBytes}}, true);
            continue;
        }
        for (const QString &part : qAsConst(parts)) {
            const QString partDir = diskDir + QLatin1Char('/') + part;
            const qint64 start = ReadSysNumber(partDir + QStringLiteral("/start"));
            const qint64 size = ReadSysNumber(partDir + QStringLiteral("/size"));
            if (start < 0 || size < 0)
                continue;
            const BlockSpan span{int(d), start * kSysfsSectorBytes, size * kSysfsSectorBytes};
            // Recorded before and regardless of what `consider` decides, since a mapper or RAID
            // device may be built on a partition that is no volume itself.
            spans.insert(part, span);
            consider(part, partDir, span.lengthBytes, type, disk.geometry.external, disk.geometry.bytesPerSector,
                     {{span.diskIndex, span.startBytes, span.lengthBytes}}, false);
        }
    }

    // Device-mapper and software RAID volumes: one extent per member that
    // lies on an enumerated disk; RAM disks have none.
    QStringList others;
    static const QRegularExpression virtualName(QStringLiteral("^(dm-\\d+|md\\d+|zram\\d+|ram\\d+)$"));
    for (const QString &entry : QDir(blockRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        // Those enumerated as disks were considered with them.
        const bool isDisk = std::any_of(disks.begin(), disks.end(), [&](const DiskFacts &d) { return d.name == entry; });
        if (virtualName.match(entry).hasMatch() && !isDisk)
            others << entry;
    }
    std::sort(others.begin(), others.end(), NaturalLess);
    for (const QString &name : qAsConst(others)) {
        const QString dir = blockRoot + name;
        const qint64 sectors = ReadSysNumber(dir + QStringLiteral("/size"), 0);
        const qint64 sizeBytes = sectors > 0 ? sectors * kSysfsSectorBytes : 0;
        const quint32 sectorBytes = quint32(ReadSysNumber(dir + QStringLiteral("/queue/logical_block_size"), 512));
        // The empty extent list makes `consider` set extentsKnown to false.
        if (name.startsWith(QLatin1String("zram")) || name.startsWith(QLatin1String("ram"))) {
            consider(name, dir, sizeBytes, VolumeDriveType::RamDisk, false, sectorBytes, {}, false);
            continue;
        }
        std::vector<VolumeExtent> extents;
        bool removable = false, usb = false;
        QStringList slaves = QDir(dir + QStringLiteral("/slaves")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
        std::sort(slaves.begin(), slaves.end(), NaturalLess);
        for (const QString &slave : qAsConst(slaves)) {
            // Only disks and their partitions are found here. Another member, such as a mapper
            // device not enumerated as a disk, adds no extent.
            const auto it = spans.constFind(slave);
            if (it == spans.constEnd())
                continue;
            // The extent is the member's whole span, not just the part of it that the volume uses.
            extents.push_back({it->diskIndex, it->startBytes, it->lengthBytes});
            // One removable or USB member is enough to mark the whole volume so.
            removable = removable || disks[size_t(it->diskIndex)].geometry.mediaType == MediaTypeRemovable;
            usb = usb || disks[size_t(it->diskIndex)].geometry.external;
        }
        consider(name, dir, sizeBytes, removable ? VolumeDriveType::Removable : VolumeDriveType::Fixed, usb,
                 sectorBytes, std::move(extents), false);
    }
}

QString LinuxVolumeEnumerator::VolumeNode(int letterIndex) const
{
    if (letterIndex < 0 || size_t(letterIndex) >= m_volumes.size())
        return {};
    return m_volumes[size_t(letterIndex)].node;
}

// --- File systems ---------------------------------------------------------------------

std::vector<FileSystemEntry> ListFileSystems(const QString &sysRoot, const QString &devRoot)
{
    // Wider than the volume list: any file system blkid names is kept, and so is a partition that
    // cannot be opened, with `readable` false and an empty type.
    std::vector<FileSystemEntry> entries;
    const QString blockRoot = sysRoot + QStringLiteral("/block/");
    const std::vector<MountEntry> mounts = ReadOwnMounts();
    const DiskEnumerator &disks = Disks();

    // `wholeDisk`: the disk itself, kept only when it holds a file system.
    const auto consider = [&](int diskIndex, const QString &name, const QString &sysDir, bool wholeDisk) {
        FileSystemEntry entry;
        entry.name = name;
        entry.node = devRoot + QLatin1Char('/') + name;
        entry.diskIndex = diskIndex;
        const Probe probe = ProbeNode(entry.node);
        entry.readable = probe.opened;
        if (probe.opened && probe.type.isEmpty())
            return; // read, and no file system on it
        if (!probe.opened && wholeDisk)
            return; // the drive list tells of a disk it cannot open
        entry.blkidType = probe.type;
        entry.blkidVersion = probe.version;
        entry.mountPoint = MountPointOf(mounts, sysDir);
        if (!MountedSpace(entry.mountPoint, entry.totalBytes, entry.freeBytes)) {
            // Not mounted, or statvfs failed: the device's size stands in, with 0 when it is
            // unknown or would overflow, and no free space is reported.
            const qint64 sectors = ReadSysNumber(sysDir + QStringLiteral("/size"), 0);
            entry.totalBytes = sectors > 0 && sectors <= std::numeric_limits<qint64>::max() / kSysfsSectorBytes
                                   ? sectors * kSysfsSectorBytes
                                   : 0;
            entry.freeBytes = 0;
        }
        entries.push_back(std::move(entry));
    };

    for (int i = 0; i < kMaxDisks; ++i) {
        const QString node = disks.DiskNode(i);
        // An empty node is skipped rather than taken as the end, and `i` remains the enumerator's
        // own index.
        if (node.isEmpty())
            continue;
        const QString name = SysfsNameOfNode(blockRoot, node);
        const QString diskDir = blockRoot + name;
        // Passes over nodes that have no folder below /block.
        if (!QFileInfo(diskDir).isDir())
            continue;
        // The partitions sysfs lists below the disk are the disk's: its
        // folder is their parent.
        const QStringList parts = PartitionsOf(diskDir);
        if (parts.isEmpty())
            consider(i, name, diskDir, true);
        for (const QString &part : parts)
            consider(i, part, diskDir + QLatin1Char('/') + part, false);
    }
    return entries;
}

bool IsListedDiskName(const QString &name, const QString &sysRoot)
{
    // The name becomes one component of a path, so it must not contain a separator.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    const QString dir = sysRoot + QStringLiteral("/block/") + name;
    // The folder is checked as well, because a name like "sda" passes IsWholeDiskName by its
    // pattern alone.
    return QFileInfo::exists(dir) && IsWholeDiskName(name, dir);
}

QString SysfsBlockNameOfNode(const QString &node, const QString &sysRoot)
{
    // Supplies the trailing slash that SysfsNameOfNode relies on.
    return SysfsNameOfNode(sysRoot + QStringLiteral("/block/"), node);
}

std::vector<PartitionTypeEntry> ListPartitionTypes(const QString &sysRoot, const QString &devRoot)
{
    std::vector<PartitionTypeEntry> entries;
    const QString blockRoot = sysRoot + QStringLiteral("/block/");
    const DiskEnumerator &disks = Disks();
    for (int i = 0; i < kMaxDisks; ++i) {
        const QString node = disks.DiskNode(i);
        if (node.isEmpty())
            continue;
        const QString diskDir = blockRoot + SysfsNameOfNode(blockRoot, node);
        for (const QString &part : PartitionsOf(diskDir)) {
            PartitionTypeEntry entry;
            entry.name = part;
            entry.diskIndex = i;
            // Lower case makes GUIDs comparable as plain text. A partition that cannot be probed
            // still gets its entry, with an empty type.
            entry.partEntryType = ProbeNode(devRoot + QLatin1Char('/') + part).partEntryType.toLower();
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

// Finds the partition that begins exactly at `startBytes` on the disk, or the unpartitioned disk
// itself for 0, and gives its kernel name and mount point. An offset inside a partition matches
// nothing and gives an empty result.
BlockPlace BlockPlaceOf(quint64 diskRdev, qint64 startBytes, const QString &sysRoot)
{
    if (diskRdev == 0 || startBytes < 0)
        return {};
    // Sysfs lists devices by number too: 8:0 is a link that resolves to the disk's real folder,
    // and a number it does not know gives an empty path.
    const QString diskDir =
        QFileInfo(sysRoot + QStringLiteral("/dev/block/%1:%2").arg(major(dev_t(diskRdev))).arg(minor(dev_t(diskRdev))))
            .canonicalFilePath();
    // A partition's own folder has no partitions below it: only disks count.
    if (diskDir.isEmpty() || QFileInfo::exists(diskDir + QStringLiteral("/partition")))
        return {};
    const QStringList parts = PartitionsOf(diskDir);
    QString sysDir;
    if (parts.isEmpty() && startBytes == 0)
        sysDir = diskDir;
    for (const QString &part : parts) {
        const QString partDir = diskDir + QLatin1Char('/') + part;
        const qint64 start = ReadSysNumber(partDir + QStringLiteral("/start"));
        // The bound is checked before the multiplication so that it cannot overflow. A start of
        // 2048 sectors matches a `startBytes` of 1048576.
        if (start >= 0 && start <= std::numeric_limits<qint64>::max() / kSysfsSectorBytes
            && start * kSysfsSectorBytes == startBytes) {
            sysDir = partDir;
            break;
        }
    }
    if (sysDir.isEmpty())
        return {};
    // The last part of the folder's path is the kernel name; the mount point is empty when the
    // device is not mounted.
    return {QFileInfo(sysDir).fileName(), MountPointOf(ReadOwnMounts(), sysDir)};
}

} // namespace platform
