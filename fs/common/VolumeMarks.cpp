/*
 * Recognises a file system by the fixed records near the start of a volume and takes from them the
 * label, serial and size that tell one volume from another. ParseVolumeMarks hands the bytes to
 * the parser of one kind, and each parser tests its signature and geometry before it fills in
 * anything. FoundVolumeMarks tries the kept kind first and then the others, and MayBeKeptVolume
 * compares its result with stored marks. WriteVolumeMarks and ReadVolumeMarks turn marks into a
 * block of fixed layout and back.
 */
#include "fs/common/VolumeMarks.h"

#include "core/ByteOrder.h"
#include "disk/DriveRecords.h"

#include <cstring>

namespace {

constexpr int kLabelBytes = 64;
constexpr int kSerialBytes = 16;
constexpr int kBtrfsSuperblock = 0x10000;

// The volume's first bytes, read only where they are.
struct Head
{
    // A reference, not a copy: a Head must not outlive the byte array it was made from.
    const QByteArray &bytes;
    // Subtracting instead of adding keeps at + n from overflowing. Of 512 bytes, Has(0, 512) holds
    // and Has(1, 512) does not.
    bool Has(int at, int n) const { return at >= 0 && n >= 0 && at <= bytes.size() - n; }
    const quint8 *At(int at) const { return reinterpret_cast<const quint8 *>(bytes.constData()) + at; }
    bool Text(int at, const char *text) const
    {
        const int n = int(std::strlen(text));
        return Has(at, n) && std::memcmp(At(at), text, size_t(n)) == 0;
    }
    // The number readers, Raw and Label check no range themselves: a parser must first have asked
    // Has for the bytes it reads.
    quint16 U16(int at) const { return ReadLittleEndian16(At(at)); }
    quint32 U32(int at) const { return ReadLittleEndian32(At(at)); }
    quint64 U64(int at) const { return ReadLittleEndian64(At(at)); }
    quint16 B16(int at) const { return ReadBigEndian16(At(at)); }
    quint32 B32(int at) const { return ReadBigEndian32(At(at)); }
    QByteArray Raw(int at, int n) const { return QByteArray(bytes.constData() + at, n); }
    // A text field up to its first zero, blanks and zeros at the end
    // dropped, at most kLabelBytes.
    QByteArray Label(int at, int n) const
    {
        // The cut at the zero comes before the blanks are dropped: "AB ", a zero and "xyz" become
        // "AB " and then "AB".
        QByteArray text = Raw(at, n);
        const int zero = text.indexOf('\0');
        if (zero >= 0)
            text.truncate(zero);
        while (!text.isEmpty() && text.endsWith(' '))
            text.chop(1);
        return text.left(kLabelBytes);
    }
};

bool IsSectorSize(quint32 bytes)
{
    return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096;
}

// a x b, or 0 when it would not fit 64 bits.
quint64 Times(quint64 a, quint64 b)
{
    // The division finds an overflow before it happens, and testing b first keeps it from dividing
    // by zero.
    return b != 0 && a > ~quint64(0) / b ? 0 : a * b;
}

VolumeMarks Fat(const Head &h)
{
    VolumeMarks m;
    // Other file systems end their boot sector in 55 AA too, so the geometry has to fit as well
    // before the volume counts as FAT.
    if (!h.Has(0, 512) || h.At(0)[510] != 0x55 || h.At(0)[511] != 0xAA)
        return m;
    const quint32 sectorBytes = h.U16(0x0B);
    const quint8 clusterSectors = h.At(0)[0x0D];
    // A power of two has no bit in common with the number below it: 8 & 7 is 0, but 6 & 5 is 4.
    if (!IsSectorSize(sectorBytes) || clusterSectors == 0 || (clusterSectors & (clusterSectors - 1)) != 0
        || h.U16(0x0E) == 0 || h.At(0)[0x10] == 0)
        return m;
    const quint32 sectors = h.U16(0x13) ? h.U16(0x13) : h.U32(0x20);
    // FAT32 keeps its extended boot record after the longer BPB.
    const int record = h.U16(0x16) == 0 ? 0x40 : 0x24;
    // Without this mark serial and label stay empty, and the volume is still known by its size.
    if (h.At(0)[record + 2] == 0x29) {
        m.serial = h.Raw(record + 3, 4);
        m.label = h.Label(record + 7, 11);
    }
    m.bytes = quint64(sectors) * sectorBytes;
    m.known = true;
    return m;
}

VolumeMarks ExFat(const Head &h)
{
    VolumeMarks m;
    if (!h.Has(0, 512) || !h.Text(3, "EXFAT   "))
        return m;
    const quint8 shift = h.At(0)[0x6C];
    // Sectors of 512 (shift 9) to 4096 bytes (shift 12). The test also keeps the shift below in
    // range.
    if (shift < 9 || shift > 12)
        return m;
    m.serial = h.Raw(0x64, 4);
    m.bytes = Times(h.U64(0x48), quint64(1) << shift);
    m.known = true;
    return m;
}

VolumeMarks Ntfs(const Head &h)
{
    VolumeMarks m;
    // The volume name lies in a file of the volume and not in the boot sector, so the label stays
    // empty.
    if (!h.Has(0, 512) || !h.Text(3, "NTFS    ") || !IsSectorSize(h.U16(0x0B)))
        return m;
    m.serial = h.Raw(0x48, 8);
    m.bytes = Times(h.U64(0x28), h.U16(0x0B));
    m.known = true;
    return m;
}

VolumeMarks Ext(const Head &h)
{
    VolumeMarks m;
    constexpr int sb = 1024;
    // At most 6 here means blocks up to 1024 << 6 = 65536 bytes, and bounds the shift that gives
    // the size.
    if (!h.Has(sb, 1024) || h.U16(sb + 0x38) != 0xEF53 || h.U32(sb + 0x18) > 6)
        return m;
    quint64 blocks = h.U32(sb + 0x04);
    if (h.U32(sb + 0x60) & 0x80) // 64-bit block numbers
        blocks |= quint64(h.U32(sb + 0x150)) << 32;
    m.serial = h.Raw(sb + 0x68, 16);
    m.label = h.Label(sb + 0x78, 16);
    m.bytes = Times(blocks, quint64(1024) << h.U32(sb + 0x18));
    m.known = true;
    return m;
}

VolumeMarks Btrfs(const Head &h)
{
    VolumeMarks m;
    constexpr int sb = kBtrfsSuperblock;
    // 0x12B + 256 = 555 bytes reach to the end of the label, the last field read.
    if (!h.Has(sb, 0x12B + 256) || !h.Text(sb + 0x40, "_BHRfS_M"))
        return m;
    m.serial = h.Raw(sb + 0x20, 16);
    m.label = h.Label(sb + 0x12B, 256);
    m.bytes = h.U64(sb + 0x70);
    m.known = true;
    return m;
}

VolumeMarks Hfs(const Head &h, bool plus)
{
    VolumeMarks m;
    constexpr int at = 1024;
    if (!h.Has(at, 512))
        return m;
    const quint16 signature = h.B16(at);
    if (plus && (signature == 0x482B || signature == 0x4858)) { // "H+", "HX"
        // The Finder's 64-bit volume id, words 6 and 7 of its information.
        m.serial = h.Raw(at + 0x50 + 24, 8);
        m.bytes = Times(h.B32(at + 0x2C), h.B32(at + 0x28));
        m.known = true;
    } else if (!plus && signature == 0x4244) { // "BD"
        // The name is stored with its length in front; the limit of 27 keeps a damaged length from
        // reaching into the next fields.
        const int length = qMin<int>(h.At(at)[0x24], 27);
        m.label = h.Label(at + 0x25, length);
        m.bytes = Times(h.B16(at + 0x12), h.B32(at + 0x14));
        m.known = true;
    }
    return m;
}

VolumeMarks Apfs(const Head &h)
{
    VolumeMarks m;
    if (!h.Has(0, 88) || !h.Text(32, "NXSB"))
        return m;
    const quint32 blockBytes = h.U32(36);
    if (blockBytes < 4096 || blockBytes > 65536 || (blockBytes & (blockBytes - 1)) != 0)
        return m;
    m.serial = h.Raw(72, 16);
    m.bytes = Times(h.U64(40), blockBytes);
    m.known = true;
    return m;
}

} // namespace

// Each span has to cover what its parser asks of Has. If a parser comes to read further and its
// span stays, its volumes turn out not known.
int VolumeMarksSpan(quint8 fileSysKind)
{
    switch (fileSysKind) {
    case FileSysFat:
    case FileSysExFat:
    case FileSysNtfs:
        return 512;
    case FileSysExt:
    case FileSysHfsPlus:
    case FileSysHfs:
        return 2048;
    case FileSysApfs:
        return 4096;
    case FileSysBtrfs:
        return kBtrfsSuperblock + 4096;
    default:
        return 0;
    }
}

VolumeMarks ParseVolumeMarks(quint8 fileSysKind, const QByteArray &head)
{
    const Head h{head};
    VolumeMarks m;
    switch (fileSysKind) {
    case FileSysFat: m = Fat(h); break;
    case FileSysExFat: m = ExFat(h); break;
    case FileSysNtfs: m = Ntfs(h); break;
    case FileSysExt: m = Ext(h); break;
    case FileSysBtrfs: m = Btrfs(h); break;
    case FileSysHfsPlus: m = Hfs(h, true); break;
    case FileSysHfs: m = Hfs(h, false); break;
    case FileSysApfs: m = Apfs(h); break;
    default: break;
    }
    // Parsers return before filling anything when a check fails, so marks that are not known keep
    // their start values, the kind included.
    if (m.known)
        m.fileSysKind = fileSysKind;
    return m;
}

int VolumeMarksHeadSpan()
{
    // The BTRFS span, 65536 + 4096 = 69632 bytes, is the largest above, so one read serves all
    // kinds.
    return VolumeMarksSpan(FileSysBtrfs);
}

VolumeMarks FoundVolumeMarks(quint8 keptKind, const QByteArray &head)
{
    // The kept kind goes first because a volume can still hold records of an earlier file system,
    // which the fixed order below might meet before it.
    VolumeMarks marks = ParseVolumeMarks(keptKind, head);
    for (quint8 kind : {FileSysFat, FileSysExFat, FileSysNtfs, FileSysExt, FileSysBtrfs, FileSysHfsPlus, FileSysHfs,
                        FileSysApfs}) {
        if (marks.known)
            break;
        if (kind != keptKind)
            marks = ParseVolumeMarks(kind, head);
    }
    return marks;
}

bool MayBeKeptVolume(const VolumeMarks &kept, const VolumeMarks &found)
{
    if (!kept.known || !found.known)
        return true;
    return kept == found;
}

void WriteVolumeMarks(char *at, const VolumeMarks &m)
{
    // Clearing first leaves byte 0 at zero for marks that are not known, and zeros after a short
    // label or serial.
    std::memset(at, 0, kVolumeMarksBytes);
    if (!m.known)
        return;
    const QByteArray label = m.label.left(kLabelBytes);
    const QByteArray serial = m.serial.left(kSerialBytes);
    at[0] = 1;
    at[1] = char(m.fileSysKind);
    at[2] = char(label.size());
    std::memcpy(at + 3, label.constData(), size_t(label.size()));
    at[3 + kLabelBytes] = char(serial.size());
    std::memcpy(at + 4 + kLabelBytes, serial.constData(), size_t(serial.size()));
    // The offset is 4 + 64 + 16 = 84, and eight bytes more fill the 92 of the block.
    WriteLittleEndian64(at + 4 + kLabelBytes + kSerialBytes, m.bytes);
}

VolumeMarks ReadVolumeMarks(const char *at)
{
    VolumeMarks m;
    // Through quint8, because a plain char may be signed: a stored 200 would turn negative and
    // pass the upper limit below.
    const int labelBytes = quint8(at[2]);
    const int serialBytes = quint8(at[3 + kLabelBytes]);
    if (at[0] != 1 || at[1] == 0 || labelBytes > kLabelBytes || serialBytes > kSerialBytes)
        return m;
    m.known = true;
    m.fileSysKind = quint8(at[1]);
    m.label = QByteArray(at + 3, labelBytes);
    m.serial = QByteArray(at + 4 + kLabelBytes, serialBytes);
    m.bytes = ReadLittleEndian64(at + 4 + kLabelBytes + kSerialBytes);
    return m;
}
