/*
 * Turns a volume's leading bytes, or its partition type byte, into the name it is listed under.
 * LinuxPartitionName tries ext, BTRFS and UDF in that order on one buffer, and the first match
 * decides. The functions keep no state; short input fails a size check and counts as no match,
 * except in ExtVersionName, whose caller must guarantee the superblock bytes.
 */
#include "disk/FileSystemNames.h"

#include "core/ByteOrder.h"
#include "disk/PartitionTables.h"

#include <cstring>

namespace {

constexpr int kExtMagicAt = 56;
constexpr quint16 kExtMagic = 0xEF53;
constexpr int kFeatureCompat = 0x5C;
constexpr int kFeatureIncompat = 0x60;
constexpr int kFeatureRoCompat = 0x64;

constexpr quint32 kUdfRecognitionStart = 32768;
constexpr quint32 kUdfDescriptorStep = 2048;

} // namespace

QString ExtVersionName(const quint8 *sb)
{
    constexpr quint32 kHasJournal = 0x0004;
    // filetype, needs_recovery, meta_bg; sparse_super, large_file, btree_dir.
    constexpr quint32 kExt3Incompat = 0x0002 | 0x0004 | 0x0010;
    constexpr quint32 kExt3RoCompat = 0x0001 | 0x0002 | 0x0004;
    const quint32 incompat = ReadLittleEndian32(sb + kFeatureIncompat);
    const quint32 roCompat = ReadLittleEndian32(sb + kFeatureRoCompat);
    // Any bit outside the two masks means ext4, journal or not: incompat 0x42 leaves 0x40 after
    // masking, so the compat word is never consulted.
    if ((incompat & ~kExt3Incompat) || (roCompat & ~kExt3RoCompat))
        return QStringLiteral("ext4");
    return ReadLittleEndian32(sb + kFeatureCompat) & kHasJournal ? QStringLiteral("ext3") : QStringLiteral("ext2");
}

QString FatTypeName(int fatType)
{
    switch (fatType) {
    case FatType12: return QStringLiteral("FAT12");
    case FatType16: return QStringLiteral("FAT16");
    case FatType32: return QStringLiteral("FAT32");
    default: return QString();
    }
}

int FatTypeOfPartitionType(quint8 type)
{
    switch (type) {
    case 0x01: return FatType12;
    case 0x04: case 0x06: case 0x0E: return FatType16;
    case 0x0B: case 0x0C: return FatType32;
    default: return -1;
    }
}

QString LinuxPartitionName(const QByteArray &head)
{
    const int end = kExtSuperblockOffset + kExtSuperblockNameBytes;
    const auto *bytes = reinterpret_cast<const quint8 *>(head.constData());
    // The size test must come first, as the reads reach byte 1128 (1024 + 0x68) of the buffer.
    if (head.size() >= end && ReadLittleEndian16(bytes + kExtSuperblockOffset + kExtMagicAt) == kExtMagic)
        return ExtVersionName(bytes + kExtSuperblockOffset);
    if (IsBtrfsSuperblock(head.mid(kBtrfsSuperblockOffset, kBtrfsSuperblockBytes)))
        return QStringLiteral("BTRFS");
    if (IsUdfVolume(head))
        return QStringLiteral("UDF");
    // AppendBasicData takes this name as nothing recognised, while AppendLinux lists it as ext, so
    // both depend on the exact text.
    return QStringLiteral("Linux");
}

bool IsBtrfsSuperblock(const QByteArray &superblock)
{
    // Requires 555 bytes (299 + 256), so a match also guarantees the whole label is present.
    return superblock.size() >= kBtrfsLabelAt + kBtrfsLabelBytes
        && std::memcmp(superblock.constData() + 64, "_BHRfS_M", 8) == 0;
}

bool IsExtVolumeName(const QString &name)
{
    static const char *const names[] = {"ext2", "ext3", "ext4", "Linux", "EXTx", "LINUX"};
    for (const char *known : names)
        if (name == QLatin1String(known))
            return true;
    return false;
}

bool IsUdfVolume(const std::function<QByteArray(quint64 offset, quint32 bytes)> &read)
{
    // One read of the whole sequence: it is small.
    const QByteArray bytes = read(kUdfRecognitionStart, kUdfRecognitionBytes - kUdfRecognitionStart);
    bool beginning = false;
    // Sixteen descriptors at most; the 6 covers the type byte and five identifier characters
    // compared below.
    for (int at = 0; at + 6 <= bytes.size(); at += int(kUdfDescriptorStep)) {
        const char *d = bytes.constData() + at;
        // A descriptor of another type is passed over without ending a sequence already begun.
        if (d[0] != 0)
            continue;
        if (std::memcmp(d + 1, "BEA01", 5) == 0)
            beginning = true;
        else if (beginning && (std::memcmp(d + 1, "NSR02", 5) == 0 || std::memcmp(d + 1, "NSR03", 5) == 0))
            return true;
        else if (std::memcmp(d + 1, "TEA01", 5) == 0)
            beginning = false;
    }
    return false;
}

bool IsUdfVolume(const QByteArray &head)
{
    // Comparing before the cast keeps a large offset from wrapping in int; a head ending before
    // byte 32768 yields no descriptors, hence false.
    return IsUdfVolume([&head](quint64 offset, quint32 bytes) {
        return offset < quint64(head.size()) ? head.mid(int(offset), int(bytes)) : QByteArray();
    });
}
