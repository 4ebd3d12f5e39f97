/*
 * Finds the Macintosh volumes of the physical disks in the program's drive list, and the APFS
 * volumes inside disk images, and makes a volume node of each. A disk's Apple partition map is
 * tried first; when it has no entry that counts, the start of the disk decides between a GPT, an
 * MBR and a file system without a table. Map entries become nodes at once, while the other routes
 * fill a chain of candidates that a second step turns into nodes. Nodes of disks gather in a
 * private found list and are merged into the drive list at the end; those of images are appended
 * to it directly. Disk and image code share one APFS prober, which is reset before each container.
 */
#include "disk/MacVolumes.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/ApfsContainerProbe.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/GptGuids.h"
#include "disk/NodeChain.h"
#include "disk/PartitionTables.h"
#include "disk/SectorAccess.h"
#include "disk/SectorText.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QThread>

#include <algorithm>
#include <functional>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Map entries read at most; the count comes from the disk.
constexpr quint32 kMaxMapEntries = 256;
// Sectors read from the start of a disk for its GPT or MBR.
constexpr quint32 kHeadSectors = 1000;
// The volume header (HFS+) or master directory block (HFS) lies at byte
// 1024 of its volume.
constexpr quint32 kVolumeHeaderOffset = 1024;
// The five 80-byte fork records that start at byte 112 end exactly here: 112 + 5 * 80 = 512.
constexpr int kVolumeHeaderBytes = 512;
// The last fields converted are six 16-bit ones from byte 150, so the block ends at 150 + 12 =
// 162.
constexpr int kMasterDirectoryBlockBytes = 162;

// Inside a map entry the 32-byte partition name lies at 16, so the type text follows at 48.
constexpr int kMapTypeOffset = 48;
// Two 16-byte GUIDs, the first and last sector and the attributes (8 bytes each) come before the
// name: 32 + 24 = 56. Its 36 UTF-16 units fill the rest of a 128-byte entry.
constexpr int kGptNameOffset = 56;
constexpr int kGptNameChars = 36;
// Four fewer than a GPT entry can hold, so a partition name of full length loses its last four
// characters.
constexpr int kCandidateNameChars = 32;

// The prober's image flag for probes of physical disks.
constexpr int kDiskProbe = 0;

// The free functions here have no tr() of their own; naming the context keeps their texts together
// with those of GetVol.
QString Tr(const char *text)
{
    return QCoreApplication::translate("GetVol", text);
}

// Sector sizes are counted in units of 512 bytes, and 0 stands for an unset size. Reading it as 1
// keeps the divisions by units * 512 from dividing by zero.
quint32 UnitsOf(quint32 units)
{
    return units ? units : 1;
}

// Keeps the GUI responsive when discovery runs in the GUI thread.
void ProcessPendingEvents()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // A worker thread, or a program without an application object, passes through without serving
    // events.
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

// Sector numbers from a disk are unsigned but the volume records hold signed ones; a value past
// the signed range becomes the largest signed one instead of a negative number.
qint64 Signed(quint64 value)
{
    return value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(value);
}

// `sectors` sectors of the disk at `lba`; zeros and *ok false when the read fails.
QByteArray ReadDisk(quint32 units, quint8 drive, quint64 lba, quint32 sectors, bool *ok = nullptr)
{
    const quint32 bytes = sectors * units * 512;
    // The buffer has the full length asked for even when the read fails, so callers can take
    // pointers into it before they look at `ok`.
    QByteArray buffer(int(bytes), '\0');
    // The range is tested before the cast, so that a huge sector number from a damaged table is
    // not passed on as a negative one.
    const bool read = lba <= quint64(std::numeric_limits<qint64>::max())
        && ReadWriteSectors(units, drive, qint64(lba), buffer.data(), bytes) != 0;
    if (ok)
        *ok = read;
    return buffer;
}

// The 512 bytes at byte 1024 of the volume starting at `start`: sector
// start + 2 on 512-byte sectors, inside the first sector on 4096-byte ones.
QByteArray ReadVolumeHeader(quint32 units, quint8 drive, quint64 start, bool *ok)
{
    const quint32 sectorBytes = units * 512;
    const quint64 lba = start + kVolumeHeaderOffset / sectorBytes;
    // One sector is enough for any sector size: with 512 or 1024 bytes the header starts a sector
    // (offset 0), and with larger ones it lies at offset 1024 and ends at 1536 within the same
    // sector.
    const int offset = int(kVolumeHeaderOffset % sectorBytes);
    const QByteArray sector = ReadDisk(units, drive, lba, 1, ok);
    return sector.mid(offset, kVolumeHeaderBytes);
}

// "HX" marks HFSX, the variant that may tell upper from lower case in names. The header fields
// read here lie at the same places in both.
bool IsHfsPlusHeader(const QByteArray &header)
{
    return SectorHasText(header, 0, "H+") || SectorHasText(header, 0, "HX");
}

// An Apple partition map entry that becomes a volume: "PM" and a type that
// begins with one of the accepted names (longer types count too).

bool TypeBegins(const quint8 *entry, const char *prefix)
{
    return std::strncmp(reinterpret_cast<const char *>(entry + kMapTypeOffset), prefix, std::strlen(prefix)) == 0;
}

// A map lists itself as one of its entries. Finding that entry at `at` tells where the map begins
// and so which block size it uses.
bool IsMapOwnEntry(const QByteArray &bytes, int at)
{
    return SectorHasText(bytes, at + kMapTypeOffset, "Apple_partition_map");
}

// A zero-terminated text field of at most `bytes` bytes, UTF-8.
QString FieldText(const quint8 *field, int bytes)
{
    const char *text = reinterpret_cast<const char *>(field);
    // A text that fills the whole field has no terminator, hence the bounded length.
    return QString::fromUtf8(text, int(strnlen(text, size_t(bytes))));
}

// Pascal string of a master directory block: a length byte, then up to 27
// characters in the Mac's own character set.
QString MdbVolumeName(const quint8 *mdb)
{
    // The name field takes bytes 36 to 63: the length byte and 27 characters. A damaged length of
    // 200 still reads 27.
    const int length = std::min<int>(mdb[36], 27);
    const QByteArray raw(reinterpret_cast<const char *>(mdb + 37), length);
    if (QTextCodec *codec = QTextCodec::codecForName("Apple Roman"))
        return codec->toUnicode(raw);
    // Without the codec, plain ASCII names still come out right; accented letters may differ.
    return QString::fromLatin1(raw);
}

// Host-order fields of a swapped structure.
quint16 Host16(const quint8 *p)
{
    // Copied rather than read through a cast pointer, as the field may not be aligned. The block
    // must have gone through its Swap function before, or the value comes out in the disk's byte
    // order on a little-endian host.
    quint16 v;
    std::memcpy(&v, p, 2);
    return v;
}
quint32 Host32(const quint8 *p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Reads the field as big-endian and stores it back in the host's order. On a big-endian host this
// changes nothing, so the same code serves both. A width other than 2, 4 or 8 leaves the bytes
// alone.
void SwapField(quint8 *p, int width)
{
    switch (width) {
    case 2: { const quint16 v = ReadBigEndian16(p); std::memcpy(p, &v, 2); break; }
    case 4: { const quint32 v = ReadBigEndian32(p); std::memcpy(p, &v, 4); break; }
    case 8: { const quint64 v = ReadBigEndian64(p); std::memcpy(p, &v, 8); break; }
    default: break;
    }
}

// Adjacent fields of equal width: {10, 2, 5} stands for the five 16-bit fields at 10, 12, 14, 16
// and 18.
struct FieldRun
{
    int offset;
    int width;
    int count;
};

// The runs of one block must not overlap: a field swapped twice is back in the disk's order on a
// little-endian host.
void SwapFields(quint8 *block, std::initializer_list<FieldRun> runs)
{
    for (const FieldRun &run : runs) {
        for (int i = 0; i < run.count; ++i)
            SwapField(block + run.offset + i * run.width, run.width);
    }
}

// The byte count of `count` blocks of `blockBytes`, in sectors of
// `sectorBytes`; saturates instead of overflowing.
qint64 BlocksToSectors(quint64 blockBytes, quint64 count, quint32 sectorBytes)
{
    // Dividing the limit finds the overflow before the product is formed; a block size of 0 skips
    // the test and gives 0 sectors.
    if (blockBytes && count > std::numeric_limits<quint64>::max() / blockBytes)
        return std::numeric_limits<qint64>::max();
    // 1000 blocks of 4096 bytes make 4096000 / 512 = 8000 sectors; a remainder smaller than a
    // sector is dropped.
    return Signed(blockBytes * count / sectorBytes);
}

// The GPT layouts a Mac disk comes in, told by its first entry.
enum class MacGptLayout { None, EfiFirst, HfsFirst };

// The result picks the stop rule of WalkMacGptEntries. None sends a disk on to the MBR walk and
// makes the image code give up. An APFS partition in first place counts as EfiFirst, so a disk
// without an EFI partition is walked too.
MacGptLayout LayoutOf(const quint8 *firstEntry)
{
    const Guid type = GuidAt(firstEntry);
    if (type == kEfiSystemGuid || type == kAppleFirstEntryGuid || type == kApfsGuid)
        return MacGptLayout::EfiFirst;
    if (SameGuidHead(type, kHfsPlusGuid) || type == kMicrosoftReservedGuid)
        return MacGptLayout::HfsFirst;
    return MacGptLayout::None;
}

bool BeginsWithTwoZeros(const quint8 *p)
{
    return p[0] == 0 && p[1] == 0;
}

// Calls visit(entry) for each entry the layout walks, in order, never past
// the bytes read: EfiFirst from the first entry (itself only for what it
// is), then on from the second until an empty entry whose unique GUID
// begins with two zero bytes or a type that begins with two zero bytes;
// HfsFirst from the first entry until a type that begins with two zero bytes.
template<class Visit>
void WalkMacGptEntries(const QByteArray &head, quint32 sectorBytes, MacGptLayout layout, Visit visit)
{
    // The entries are taken from sector 2, after the MBR and the GPT header: byte 1024 with
    // 512-byte sectors, byte 8192 with 4096-byte ones.
    const qsizetype first = qsizetype(sectorBytes) * 2;
    // The whole entry has to fit in what was read; this bound ends the walk when a damaged table
    // has no end mark.
    for (qsizetype at = first; at + kGptEntrySize <= head.size(); at += kGptEntrySize) {
        const quint8 *entry = SectorData(head) + at;
        // The first entry skips these tests because LayoutOf has already recognised its type.
        if (layout == MacGptLayout::EfiFirst && at != first) {
            const Guid type = GuidAt(entry);
            if (IsZeroGuid(type)) {
                // An empty type whose unique GUID is still set is a gap in the table, not its end:
                // the walk goes on behind it.
                if (BeginsWithTwoZeros(entry + 16))
                    return;
                continue;
            }
            if (BeginsWithTwoZeros(entry))
                return;
        } else if (layout == MacGptLayout::HfsFirst && BeginsWithTwoZeros(entry)) {
            return;
        }
        visit(entry);
    }
}

QString GptEntryName(const quint8 *entry)
{
    // Read unit by unit as little-endian, so the result does not depend on the host's byte order
    // or on the alignment of the entry.
    char16_t name[kGptNameChars];
    for (int i = 0; i < kGptNameChars; ++i)
        name[i] = char16_t(ReadLittleEndian16(entry + kGptNameOffset + 2 * i));
    // A name of 36 characters has no terminator; the count stops at the field's end.
    int length = 0;
    while (length < kGptNameChars && name[length])
        ++length;
    return QString::fromUtf16(name, length);
}

// The whole name must match, whatever its case: "vm" is hidden, while "Recovery 2" stays listed.
bool IsExcludedApfsName(const QString &name)
{
    for (const char *hidden : {"Preboot", "Recovery", "VM"}) {
        if (name.compare(QLatin1String(hidden), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The system helper volumes of a container macOS made (Preboot, Recovery,
// VM), known by their role whatever they are called.
bool IsHelperApfsRole(quint16 role)
{
    return role == ApfsRolePreboot || role == ApfsRoleRecovery || role == ApfsRoleVm;
}

using SectorReader = std::function<QByteArray(quint64 lba, quint32 sectors, bool *ok)>;

// Calls visit(entry, doubled) for every counted entry of the Apple partition
// map that `read` gives: a map of 512-byte blocks has its own entry at sector
// 1, one of 1024-byte blocks at sector 2 (its entries two sectors apart, their
// starts and sizes doubled). At most 256 entries, never past `sectors` (when
// known, above 0); pending events are served before each entry.
void ForEachCountedMapEntry(const SectorReader &read, quint32 units, qint64 sectors,
                            const std::function<void(const quint8 *, bool)> &visit)
{
    const qint64 sectorBytes = qint64(units) * 512;
    // An unknown disk size sets no limit here; the cap on the entry count still ends the loop.
    const quint64 limit = sectors > 0 ? quint64(sectors) : std::numeric_limits<quint64>::max();
    bool ok = false;
    // Both places where the map's own entry may lie, sectors 1 and 2, come in one read.
    const QByteArray first = read(1, 2, &ok);
    if (!ok)
        return;
    bool doubled = false;
    quint32 entries = 0;
    if (IsMapOwnEntry(first, 0)) {
        // Each map entry repeats the number of entries at byte 4, big-endian; the one of the map's
        // own entry is used.
        entries = ReadBigEndian32(SectorData(first) + 4);
    } else if (IsMapOwnEntry(first, int(sectorBytes))) {
        // The entry lies in the second of the two sectors read, so its fields are one sector
        // further into the buffer.
        doubled = true;
        entries = ReadBigEndian32(SectorData(first) + sectorBytes + 4);
    } else {
        return;
    }
    // A damaged count could otherwise ask for up to four billion reads.
    entries = std::min(entries, kMaxMapEntries);
    const quint32 step = doubled ? 2 : 1;
    // Block 0 comes before the map and is visited as well, which is why the loop includes
    // `entries` itself. A doubled map of 3 entries reads at sectors 0, 2, 4 and 6; a block without
    // "PM" does not count.
    for (quint32 n = 0; n <= entries; ++n) {
        const quint64 at = quint64(n) * step;
        if (at + step > limit)
            break;
        ProcessPendingEvents();
        bool entryRead = false;
        const QByteArray entry = read(at, step, &entryRead);
        // An entry that cannot be read is passed over, and the ones after it are still tried.
        if (entryRead && IsCountedAppleMapEntry(SectorData(entry)))
            visit(SectorData(entry), doubled);
    }
}

// The fields every Mac volume of a disk shares.
Drive *NewDiskVolume(quint8 kind, const Drive &disk, quint32 units)
{
    Drive *drive = NewDrive(kind);
    VolumeRecord *v = drive->Volume();
    // Each new node draws an id, even one that later gives its record to a node already listed:
    // the merge in AddMacVolumes carries this id over.
    drive->Id = gApp.NextDriveId++;
    v->SetTypeText(disk.Kind == DriveKindRemovableDisk ? QStringLiteral("REMOVABLE") : QStringLiteral("FIXED"));
    // Later reads of the volume go by this drive number and sector size, so both must be those of
    // the disk it was found on.
    v->DriveNumber = disk.Disk()->DriveNumber;
    v->SectorUnits = units;
    v->ParentDiskId = disk.Id;
    return drive;
}

// The APFS fields of a volume the prober found, on a disk or in an image.
void FillApfsVolume(VolumeRecord &v, const ApfsVolumeRecord &record, const ApfsContainerProbe &probe,
                    quint64 start, quint64 end, quint32 units)
{
    const QString name = record.Name();
    v.SetShortName(name.isEmpty() ? Tr("Untitled") : name);
    // Volumes of one container share its space, so each of them gets the partition's start and end
    // and the size of the whole container. Start and drive number alone therefore do not tell two
    // such volumes apart.
    v.StartSector = Signed(start);
    v.EndSector = Signed(end);
    v.SectorCount = BlocksToSectors(probe.ContainerBlockSize, probe.ContainerBlockCount, units * 512);
    // A record of another kind in the prober's list is shown as HFS+. NewApfsImageVolume sets APFS
    // again after this call whatever the kind.
    if (record.kind == kApfsVolumeRecordKind) {
        v.FileSysKind = FileSysApfs;
        v.SetFsName(QStringLiteral("APFS"));
    } else {
        v.FileSysKind = FileSysHfsPlus;
        v.SetFsName(QStringLiteral("HFS+"));
    }
    v.PartitionType = 16;
    v.ApfsVolume = 1;
    // The count of containers finished so far is the number of this one, so the caller may raise
    // it only after every volume has been filled.
    v.ApfsContainerIndex = probe.ContainerCount;
    v.ApfsVolumeIndex = record.volumeIndex;
    v.ApfsVolumeIndex2 = record.volumeIndex;
    v.ApfsVolumeOid = record.objectId;
    v.ApfsVolumeFields[0] = record.allocatedBlocks;
    v.ApfsVolumeFields[1] = record.objectMapOid;
    v.ApfsVolumeFields[2] = record.rootTreeOid;
    v.EncryptedApfs = record.encrypted;
    v.ApfsFields[VolumeRecord::kApfsFusionFlagAt] = record.fusionFlag;
    // The packed fields are written as little-endian bytes at fixed places, so that their layout
    // is the same on every host.
    WriteLittleEndian16(v.ApfsFields + VolumeRecord::kApfsRoleAt, record.role);
    WriteLittleEndian64(v.ApfsFields + VolumeRecord::kApfsSuperblockBlockAt, record.superblockBlock);
}

} // namespace

// --- Structure conversions ------------------------------------------------------------

void SwapHfsMasterDirectoryBlock(quint8 *block)
{
    // Signature (0), volume name (36-63) and Finder information (92-123) stay.
    SwapFields(block, {{2, 4, 2}, {10, 2, 5}, {20, 4, 2}, {28, 2, 1}, {30, 4, 1}, {34, 2, 1},
                       {64, 4, 1}, {68, 2, 1}, {70, 4, 3}, {82, 2, 1}, {84, 4, 2},
                       {124, 2, 3}, {130, 4, 1}, {134, 2, 6}, {146, 4, 1}, {150, 2, 6}});
}

// Works in place and needs all 512 bytes. Afterwards the fields are to be read with Host16 and
// Host32, no longer with the big-endian readers. A second call on a little-endian host undoes the
// first.
void SwapHfsPlusVolumeHeader(quint8 *header)
{
    // Signature and version (0-3) and Finder information (80-111) stay; five
    // fork records of 80 bytes follow from 112: size, clump size, blocks and
    // eight extents of start and count.
    SwapFields(header, {{4, 4, 17}, {72, 8, 1}});
    // The forks start at 112, 192, 272, 352 and 432. In each, one 8-byte size and 18 fields of 4
    // bytes make up the 80 bytes.
    for (int fork = 0; fork < 5; ++fork)
        SwapFields(header + 112 + fork * 80, {{0, 8, 1}, {8, 4, 18}});
}

// --- GetVol ---------------------------------------------------------------------------

GetVol::GetVol() = default;

// Both chains belong to this object. The found list still holds nodes here only when they were not
// handed to the drive list, as AddMacVolumes leaves it empty.
GetVol::~GetVol()
{
    FreeCandidates();
    FreeDriveList(m_foundHead);
}

// Gives 0 for a volume that is full as well as for one that cannot be read or has no HFS+ header;
// a caller cannot tell these apart.
qint64 GetVol::HfsPlusFreeBytes(quint32 units, quint64 start, quint8 drive)
{
    units = UnitsOf(units);
    if (units > kMaxSectorUnits)
        return 0;
    bool ok = false;
    const QByteArray header = ReadVolumeHeader(units, drive, start, &ok);
    if (!ok || !IsHfsPlusHeader(header))
        return 0;
    const quint64 blockSize = ReadBigEndian32(SectorData(header) + 40);
    const quint64 freeBlocks = ReadBigEndian32(SectorData(header) + 48);
    // Two 32-bit numbers multiplied in 64 bits cannot overflow: 4096-byte blocks with 1000000 free
    // give 4096000000 bytes.
    return Signed(blockSize * freeBlocks);
}

// An HFS+ header holds no name; the volume is called what its root folder is called. The way there
// leads from the header to the catalog's first extent, its header node, the first leaf node and
// that leaf's first record. Each number comes from the disk and is checked before it is used; a
// check that fails gives an empty name, which AddCandidateDrives replaces with one made of file
// system and size.
QString GetVol::HfsPlusVolumeName(quint32 units, quint64 start, quint8 drive)
{
    units = UnitsOf(units);
    if (units > kMaxSectorUnits)
        return QString();
    const quint64 sectorBytes = quint64(units) * 512;
    bool ok = false;
    const QByteArray header = ReadVolumeHeader(units, drive, start, &ok);
    if (!ok || !IsHfsPlusHeader(header))
        return QString();
    const quint8 *h = SectorData(header);
    // The catalog file's fork data at 0x110: its first extent at 0x120.
    const quint64 blockSize = ReadBigEndian32(h + 40);
    const quint64 firstBlock = ReadBigEndian32(h + 0x120);
    const quint64 extentBlocks = ReadBigEndian32(h + 0x124);
    // The block size must be a whole number of sectors, or the division below would point at the
    // wrong sector.
    if (blockSize < 512 || blockSize > (1u << 20) || blockSize % sectorBytes || extentBlocks == 0)
        return QString();
    // With 4096-byte blocks on 512-byte sectors, block 1000 lies 1000 * 8 = 8000 sectors after the
    // volume's start.
    const quint64 catalogSector = start + firstBlock * (blockSize / sectorBytes);
    // The B-tree header node: its header record after the 14-byte descriptor.
    const QByteArray head = ReadDisk(units, drive, catalogSector, 1, &ok);
    if (!ok || head.size() < 14 + 32)
        return QString();
    const quint8 *record = SectorData(head) + 14;
    const quint32 firstLeaf = ReadBigEndian32(record + 10);
    const quint32 nodeSize = ReadBigEndian16(record + 18);
    // Only the catalog's first extent is known here, so the leaf must end inside it. Leaf 3 with
    // 8192-byte nodes needs 4 * 8192 = 32768 bytes, that is 8 blocks of 4096. Node 0 is the header
    // node itself, so a first leaf of 0 means an empty tree.
    if (nodeSize < 512 || nodeSize > 32768 || nodeSize % sectorBytes || firstLeaf == 0
        || (quint64(firstLeaf) + 1) * nodeSize > extentBlocks * blockSize)
        return QString();
    const QByteArray leaf = ReadDisk(units, drive, catalogSector + quint64(firstLeaf) * (nodeSize / sectorBytes),
                                     quint32(nodeSize / sectorBytes), &ok);
    const quint8 *node = SectorData(leaf);
    // A leaf node (kind -1) whose first record is the root folder's: key
    // length, parent 1, then the name (length and UTF-16BE characters).
    if (!ok || qint8(node[8]) != -1 || ReadBigEndian16(node + 10) == 0)
        return QString();
    // A node keeps the offsets of its records at its end, backwards: the last two bytes belong to
    // the first record.
    const quint32 first = ReadBigEndian16(node + nodeSize - 2);
    // Key length (2 bytes), parent (4) and name length (2) take 8 bytes, which must lie inside the
    // node before they are read.
    if (first + 8 > nodeSize || ReadBigEndian32(node + first + 2) != 1)
        return QString();
    const quint32 length = ReadBigEndian16(node + first + 6);
    // A record at 14 with a name of 12 characters ends at 14 + 8 + 24 = 46. Without this test a
    // damaged length would read past the node.
    if (length > 255 || first + 8 + length * 2 > nodeSize)
        return QString();
    QString name;
    for (quint32 i = 0; i < length; ++i)
        name += QChar(ReadBigEndian16(node + first + 8 + i * 2));
    return name;
}

// Returns 0 only when the file cannot be opened. A place beyond the file's end, a short read or a
// failed one still returns 1, with zeros in `buffer` for what was not read, so a caller cannot
// take 1 as proof of data.
int GetVol::ReadFileSectors(quint32 units, const QString &path, quint64 sector, void *buffer, quint32 bytes)
{
    std::memset(buffer, 0, bytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const quint64 sectorBytes = quint64(UnitsOf(units)) * 512;
    // The sector is compared with the limit divided by the sector size first, so the product
    // cannot overflow the signed file position.
    if (sector <= quint64(std::numeric_limits<qint64>::max()) / sectorBytes && file.seek(qint64(sector * sectorBytes))) {
        const qint64 got = file.read(static_cast<char *>(buffer), bytes);
        // A read that failed may have left part of its data behind; the buffer goes back to zeros.
        if (got < 0)
            std::memset(buffer, 0, bytes);
    }
    return 1;
}

// Takes over the node and keeps the order in which volumes were found. A null tail means the list
// is empty, so the node becomes its head.
void GetVol::AppendFound(Drive *drive)
{
    drive->Next = nullptr;
    (m_foundTail ? m_foundTail->Next : m_foundHead) = drive;
    m_foundTail = drive;
}

// The chain owns the new candidate; the caller fills it in through the returned pointer and must
// not delete it.
MacPartitionCandidate *GetVol::AppendCandidate()
{
    return AppendNode(m_candidates, m_candidatesTail, new MacPartitionCandidate);
}

void GetVol::FreeCandidates()
{
    FreeNodeChain(m_candidates);
    // The tail has to be cleared along with the chain, or the next AppendCandidate would link
    // behind a freed node.
    m_candidatesTail = nullptr;
}

// Works in two passes. The drive list stays as it is while the disks are searched, since the
// search itself walks that list and looks up listed volumes in it; the finds are merged in
// afterwards.
void GetVol::AddMacVolumes()
{
    FreeDriveList(m_foundHead);
    m_foundHead = m_foundTail = nullptr;
    for (Drive *d = gApp.DriveList; d; d = d->Next) {
        if ((d->Kind == DriveKindFixedDisk || d->Kind == DriveKindRemovableDisk) && d->Disk())
            AddMacVolumesOfDisk(d);
    }

    // From here the local pointer holds the chain and the members are empty, so no node can be
    // freed a second time by the destructor.
    Drive *found = m_foundHead;
    m_foundHead = m_foundTail = nullptr;
    while (found) {
        // Taken before the node is freed or linked into the other list, as its own link is of no
        // use after either.
        Drive *const next = found->Next;
        const VolumeRecord *fv = found->Volume();
        Drive *same = nullptr;
        for (Drive *d = gApp.DriveList; d && !same; d = d->Next) {
            // Only plain volume nodes are matched. Of three APFS volumes in one container, all
            // with the same start, the first takes the plain node and changes its kind; the other
            // two no longer match it and are appended.
            const VolumeRecord *v = d->Kind == DriveKindVolume ? d->Volume() : nullptr;
            if (v && v->DriveNumber == fv->DriveNumber && v->StartSector == fv->StartSector)
                same = d;
        }
        if (same) {
            // The volume keeps its place in the list; the found node leaves
            // with the old record.
            const quint8 oldKind = same->Kind;
            same->Kind = found->Kind;
            same->Id = found->Id;
            std::swap(same->Record, found->Record);
            // The found node now carries the old record, so it gets the old kind as well before it
            // is freed: kind and record stay a pair.
            found->Kind = oldKind;
            FreeDrive(found);
        } else {
            AppendDrive(found);
        }
        found = next;
    }
}

void GetVol::AddMacVolumesOfDisk(Drive *disk)
{
    // Nodes without a disk record, and disks whose sectors are larger than the readers accept, are
    // passed over without a find.
    const DiskRecord *record = disk ? disk->Disk() : nullptr;
    if (!record)
        return;
    const quint32 units = UnitsOf(record->SectorUnits);
    if (units > kMaxSectorUnits)
        return;

    bool counted = false;
    ReadAppleMap(disk, units, &counted);
    // One counted entry, even free space, makes the Apple map the disk's layout; a GPT or MBR
    // beside it is then not looked at, so no partition is listed twice.
    if (counted)
        return;

    // Candidates do not say which disk they are on. One left from an earlier disk would be made
    // into a volume of this one.
    FreeCandidates();
    FindGptCandidates(disk, units);
    AddCandidateDrives(disk, units);
    FreeCandidates();
}

void GetVol::ReadAppleMap(Drive *disk, quint32 units, bool *counted)
{
    const DiskRecord &record = *disk->Disk();
    const quint8 drive = record.DriveNumber;
    const auto read = [&](quint64 lba, quint32 sectors, bool *ok) { return ReadDisk(units, drive, lba, sectors, ok); };
    // Free areas are numbered per disk, from 0, across all entries of its map.
    int freeCounter = 0;
    ForEachCountedMapEntry(read, units, record.SectorCount, [&](const quint8 *entry, bool doubled) {
        *counted = true;
        AddMapEntry(disk, units, entry, doubled, &freeCounter);
    });
}

void GetVol::AddMapEntry(Drive *disk, quint32 units, const quint8 *entry, bool doubled, int *freeCounter)
{
    const quint8 drive = disk->Disk()->DriveNumber;
    Drive *found = NewDiskVolume(DriveKindMacPartition, *disk, units);
    VolumeRecord *v = found->Volume();
    // A map of 1024-byte blocks counts in pairs of sectors: a start of 64 there is sector 128.
    const quint64 factor = doubled ? 2 : 1;
    quint64 start = quint64(ReadBigEndian32(entry + 8)) * factor;
    v->SectorCount = qint64(quint64(ReadBigEndian32(entry + 12)) * factor);
    v->MapEntryCount = ReadBigEndian32(entry + 4);
    v->PartitionScheme = MacSchemeAppleMap;
    // Keeps the partition's own first sector, while `start` may move on to the volume inside it.
    // Branches that find the volume at the partition's very start set it back to 0.
    v->HfsWrapperSector = quint32(start);

    if (TypeBegins(entry, "Apple_Free")) {
        v->SetShortName(Tr("FreeSpace") + QString::number((*freeCounter)++));
        v->AppleFreeSpace = 1;
    } else {
        v->SetShortName(FieldText(entry + 16, 32));
    }

    const auto setFs = [v](quint8 kind, const char *name) {
        v->FileSysKind = kind;
        v->SetFsName(QLatin1String(name));
    };
    // FAT32 is taken from the map's type alone, with no read of the boot sector.
    if (TypeBegins(entry, "DOS_FAT_32")) {
        setFs(FileSysFat, "FAT32");
        v->HfsWrapperSector = 0;
    } else if (TypeBegins(entry, "Windows_NTFS")) {
        // This type is used for NTFS and exFAT alike; the name at byte 3 of the boot sector tells
        // which. With neither name there, the entry is listed without a file system.
        bool ok = false;
        const QByteArray boot = ReadDisk(units, drive, start, 1, &ok);
        if (ok && SectorHasText(boot, 3, "EXFAT")) {
            setFs(FileSysExFat, "ExFAT");
            v->HfsWrapperSector = 0;
        } else if (ok && SectorHasText(boot, 3, "NTFS")) {
            setFs(FileSysNtfs, "NTFS");
            v->HfsWrapperSector = 0;
        }
    } else if (!TypeBegins(entry, "Apple_Free")) {
        bool ok = false;
        const QByteArray header = ReadVolumeHeader(units, drive, start, &ok);
        const quint32 sectorBytes = units * 512;
        if (!ok) {
            // No file system without its header.
        } else if (SectorHasText(header, 0, "BD")) {
            quint8 mdb[kMasterDirectoryBlockBytes];
            // The conversion works on a copy, so `header` keeps the disk's byte order for the
            // tests that read it.
            std::memcpy(mdb, header.constData(), sizeof mdb);
            SwapHfsMasterDirectoryBlock(mdb);
            const quint64 blockSize = Host32(mdb + 20);
            // The first allocation block is given in units of 512 bytes, whatever the disk's
            // sector size.
            const quint64 firstBlockBytes = quint64(Host16(mdb + 28)) * 512;
            const quint16 embedded = Host16(mdb + 124);
            if (embedded == 0x482B || embedded == 0x2B48) { // "H+" in either order
                // An HFS wrapper around an HFS+ volume.
                v->SetShortName(MdbVolumeName(mdb));
                const quint64 embeddedStart = Host16(mdb + 126);
                // The inner volume's start is given in allocation blocks after the first one.
                // Block 10 of 4096 bytes, with the first at unit 16, gives (40960 + 8192) / 512 =
                // 96 sectors past the partition's start.
                start += (embeddedStart * blockSize + firstBlockBytes) / sectorBytes;
                bool read = false;
                QByteArray inner = ReadVolumeHeader(units, drive, start, &read);
                // Conversion touches all 512 bytes, so the length is made certain first.
                inner.resize(kVolumeHeaderBytes);
                SwapHfsPlusVolumeHeader(reinterpret_cast<quint8 *>(inner.data()));
                const quint8 *h = SectorData(inner);
                // The size comes from the inner header's block size and block count, since the map
                // entry's size covers the wrapper too.
                v->SectorCount = BlocksToSectors(Host32(h + 40), Host32(h + 44), sectorBytes);
                setFs(FileSysHfsPlus, "HFS+");
            } else {
                setFs(FileSysHfs, "HFS");
                // A plain HFS volume is listed from its first allocation block: unit 16 is 16
                // sectors on, or 2 with 4096-byte sectors. The size stays that of the map entry.
                start += firstBlockBytes / sectorBytes;
            }
        } else if (IsHfsPlusHeader(header)) {
            setFs(FileSysHfsPlus, SectorHasText(header, 0, "HX") ? "HFSX" : "HFS+");
            v->HfsWrapperSector = 0;
        } else if (v->HfsWrapperSector != 0) {
            // No known signature, but at this point the map's type is an Apple_HFS one: the entry
            // is listed as HFS+ on the map's word.
            setFs(FileSysHfsPlus, "HFS+");
        }
    }
    // Set last, because the wrapper and HFS branches move `start`.
    v->StartSector = Signed(start);
    v->SetSizeText(FormatSizeString(units, v->SectorCount));
    AppendFound(found);
}

void GetVol::FindGptCandidates(Drive *disk, quint32 units)
{
    const DiskRecord &record = *disk->Disk();
    const quint8 drive = record.DriveNumber;
    const quint32 sectorBytes = units * 512;
    ProcessPendingEvents();
    // The first 1000 sectors, or the whole disk when it is smaller.
    quint32 sectors = kHeadSectors;
    // Asking for more sectors than a small disk has could make the whole read fail. A size of 0
    // counts as unknown and keeps the 1000.
    if (record.SectorCount > 0 && record.SectorCount < qint64(sectors))
        sectors = quint32(record.SectorCount);
    bool ok = false;
    const QByteArray head = ReadDisk(units, drive, 0, sectors, &ok);
    if (!ok)
        return;
    // A GPT disk carries the boot signature too, in its protective MBR. Without one there is no
    // table to walk, only perhaps a file system on the bare device.
    if (!SectorHasBootSignature(head)) {
        FindWholeDeviceCandidate(head, record.SectorCount);
        return;
    }

    // The length is tested first, as LayoutOf reads the entry at sector 2: with 512-byte sectors
    // the head must have at least 1152 bytes.
    const MacGptLayout layout = head.size() >= qsizetype(sectorBytes) * 2 + kGptEntrySize
            && SectorHasText(head, int(sectorBytes), "EFI PART")
        ? LayoutOf(SectorData(head) + 2 * sectorBytes)
        : MacGptLayout::None;
    if (layout == MacGptLayout::None) {
        FindMbrHfsPartitions(drive, 0, units);
        return;
    }

    WalkMacGptEntries(head, sectorBytes, layout, [&](const quint8 *entry) {
        const Guid type = GuidAt(entry);
        const bool apfs = SameGuidHead(type, kApfsGuid);
        if (!apfs && !SameGuidHead(type, kHfsPlusGuid))
            return;
        const QString name = GptEntryName(entry);
        // An HFS+ partition whose name begins with "Booter" is left out; an APFS one of that name
        // stays.
        if (!apfs && name.toLatin1().startsWith("Booter"))
            return;
        const quint64 first = ReadLittleEndian64(entry + kGptFirstLbaOffset);
        const quint64 last = ReadLittleEndian64(entry + kGptLastLbaOffset);
        // An entry that ends before it starts has no size to list.
        if (last < first)
            return;
        MacPartitionCandidate *c = AppendCandidate();
        c->firstSector = first;
        c->endSector = last;
        // Both ends belong to the partition: sectors 40 to 409639 are 409600 sectors.
        c->sectorCount = last - first + 1;
        c->scheme = MacSchemeGpt;
        c->apfsContainer = apfs;
        SetUtf16FieldText(c->name, 64, name.left(kCandidateNameChars));
        if (!apfs) {
            bool read = false;
            const QByteArray header = ReadVolumeHeader(units, drive, first, &read);
            // 1 stands for HFSX and 0 for HFS+. A header that cannot be read leaves 0, and the
            // partition is listed all the same.
            c->fsCode = read && SectorHasText(header, 0, "HX") ? 1 : 0;
        }
    });
}

// Judges a device by its first bytes alone, with -1 for none of the known kinds. The APFS mark is
// looked for first; it lies at byte 32 of the container's first block.
int WholeDeviceMacKind(const QByteArray &head)
{
    if (SectorHasText(head, 32, "NXSB"))
        return WholeDeviceApfs;
    const QByteArray header = head.mid(kVolumeHeaderOffset, kVolumeHeaderBytes);
    // A head shorter than 1536 bytes cannot hold the whole header and counts as no file system.
    if (header.size() != kVolumeHeaderBytes)
        return -1;
    if (IsHfsPlusHeader(header))
        return SectorHasText(header, 0, "HX") ? WholeDeviceHfsx : WholeDeviceHfsPlus;
    if (!SectorHasText(header, 0, "BD"))
        return -1;
    // An HFS wrapper around an HFS+ volume is left to the partition walks.
    quint8 mdb[kMasterDirectoryBlockBytes];
    std::memcpy(mdb, header.constData(), sizeof mdb);
    SwapHfsMasterDirectoryBlock(mdb);
    const quint16 embedded = Host16(mdb + 124);
    return embedded == 0x482B || embedded == 0x2B48 ? -1 : WholeDeviceHfs;
}

void GetVol::FindWholeDeviceCandidate(const QByteArray &head, qint64 diskSectors)
{
    const int kind = WholeDeviceMacKind(head);
    // With no table to give an end, the disk's own size must be known.
    if (diskSectors <= 0 || kind < 0)
        return;
    MacPartitionCandidate *c = AppendCandidate();
    c->firstSector = 0;
    c->endSector = quint64(diskSectors) - 1;
    c->sectorCount = quint64(diskSectors);
    c->scheme = MacSchemeWholeDevice;
    c->apfsContainer = kind == WholeDeviceApfs;
    // AddCandidateDrives reads this code back as 1 for HFSX and 2 for plain HFS, so the
    // WholeDevice constants have to keep agreeing with it.
    c->fsCode = kind == WholeDeviceApfs ? 0 : quint8(kind);
}

bool GetVol::FindMbrHfsPartitions(quint8 drive, quint32 sector, quint32 units)
{
    units = UnitsOf(units);
    if (units > kMaxSectorUnits)
        return false;
    // The base of the extended chain is kept in global state and would otherwise carry over from
    // the disk walked before. The names "Drive 1", "Drive 2" start anew for each disk as well.
    gApp.PartitionWalk.EbrBase = 0;
    gApp.PartitionWalk.ExtendedStart = 0;
    m_mbrNameCounter = 1;
    // One guard serves the whole recursion, so it is told of every table the walk enters.
    ExtendedChainGuard guard;
    return WalkMbrHfs(drive, sector, units, 0, guard);
}

// Reads one table and calls itself for each extended partition in it. True means that a partition
// was noted or an extended entry followed, even if nothing was found behind it.
bool GetVol::WalkMbrHfs(quint8 drive, quint64 sector, quint32 units, int depth, ExtendedChainGuard &guard)
{
    if (!guard.Enter(sector, depth))
        return false;
    bool ok = false;
    const QByteArray table = ReadDisk(units, drive, sector, 1, &ok);
    if (!ok)
        return false;
    bool added = false;
    for (int i = 0; i < kMbrEntries; ++i) {
        const MbrTableEntry e = MbrTableEntryAt(table, i);
        const quint8 type = e.type;
        const quint32 relative = e.relativeStart;
        const quint32 count = e.count;
        if (type == 0x05 || type == 0x0F) {
            // An extended entry with start 0 leads nowhere new, so the rest of this table is not
            // looked at.
            if (relative == 0)
                break;
            FollowExtendedEntry(relative, [&](quint64 record) { WalkMbrHfs(drive, record, units, depth + 1, guard); });
            added = true;
        } else if (type == 0xAF) {
            const quint64 start = e.start;
            bool listed = false;
            // A volume the list already shows as HFS or HFS+ at this sector needs no candidate.
            // One listed there with another file system does get one, and the merge then replaces
            // its record.
            for (const Drive *d = gApp.DriveList; d && !listed; d = d->Next) {
                const VolumeRecord *v = d->Kind == DriveKindVolume ? d->Volume() : nullptr;
                listed = v && v->DriveNumber == drive && v->StartSector == qint64(start)
                    && (v->FileSysKind == FileSysHfsPlus || v->FileSysKind == FileSysHfs);
            }
            if (listed)
                continue;
            MacPartitionCandidate *c = AppendCandidate();
            c->firstSector = start;
            c->endSector = start + count;
            c->sectorCount = count;
            c->scheme = MacSchemeMbr;
            SetUtf16FieldText(c->name, 64, QStringLiteral("Drive %1").arg(m_mbrNameCounter++));
            added = true;
        }
    }
    return added;
}

void GetVol::AddCandidateDrives(Drive *disk, quint32 units)
{
    const quint8 drive = disk->Disk()->DriveNumber;
    for (const MacPartitionCandidate *c = m_candidates; c; c = c->next) {
        // A container stands for any number of volumes, so it is handed to the prober instead of
        // becoming a node itself.
        if (c->apfsContainer) {
            AddApfsVolumes(disk, units, *c);
            continue;
        }
        Drive *found = NewDiskVolume(DriveKindMacPartition, *disk, units);
        VolumeRecord *v = found->Volume();
        const QString name = Utf16FieldText(c->name, 64);
        v->SetShortName(name.isEmpty() ? Tr("Untitled") : name);
        v->SetLabel(QStringLiteral("MAC Disk"));
        v->StartSector = Signed(c->firstSector);
        v->SectorCount = Signed(c->sectorCount);
        v->EndSector = Signed(c->endSector);
        v->FileSysKind = FileSysHfsPlus;
        v->SetFsName(c->fsCode == 1 ? QStringLiteral("HFSX") : QStringLiteral("HFS+"));
        v->FreeBytes = HfsPlusFreeBytes(units, c->firstSector, drive);
        // Must come before the naming below, which falls back on this size text.
        v->SetSizeText(FormatSizeString(units, v->SectorCount));
        v->HfsWrapperSector = quint32(c->firstSector);
        v->PartitionScheme = c->scheme;
        if (c->scheme == MacSchemeWholeDevice && c->fsCode == 2) {
            // Plain HFS: named by its master directory block, read from
            // its first allocation block as the Apple map's HFS entries are.
            bool ok = false;
            const QByteArray header = ReadVolumeHeader(units, drive, 0, &ok);
            if (!ok || header.size() < kMasterDirectoryBlockBytes) {
                // The node is in no list yet, so nothing else would free it.
                FreeDrive(found);
                continue;
            }
            quint8 mdb[kMasterDirectoryBlockBytes];
            std::memcpy(mdb, header.constData(), sizeof mdb);
            SwapHfsMasterDirectoryBlock(mdb);
            // Counted from sector 0 of the device in 512-byte units: unit 24 is sector 24, or
            // sector 3 with 4096-byte sectors.
            v->StartSector = Signed(quint64(Host16(mdb + 28)) * 512 / (units * 512));
            v->FileSysKind = FileSysHfs;
            v->SetFsName(QStringLiteral("HFS"));
            v->FreeBytes = 0;
            v->HfsWrapperSector = 0;
            const QString volumeName = MdbVolumeName(mdb);
            v->SetShortName(volumeName.isEmpty() ? v->GetFsName() + QLatin1Char(' ') + v->GetSizeText() : volumeName);
        } else if (c->scheme == MacSchemeWholeDevice) {
            // No partition entry names it: the catalog's root folder does.
            const QString volumeName = HfsPlusVolumeName(units, 0, drive);
            v->SetShortName(volumeName.isEmpty() ? v->GetFsName() + QLatin1Char(' ') + v->GetSizeText() : volumeName);
        }
        AppendFound(found);
    }
}

void GetVol::AddApfsVolumes(Drive *disk, quint32 units, const MacPartitionCandidate &candidate)
{
    const quint8 drive = disk->Disk()->DriveNumber;
    ApfsContainerProbe &probe = ApfsProber();
    // The prober is shared and still holds the state of its last probe, so it is set up for this
    // disk's sector size first.
    probe.Reset(units, kDiskProbe);
    if (!probe.ProbeContainer(drive, candidate.firstSector, QString(), 0))
        return;
    for (ApfsVolumeRecord *r = probe.VolumeList; r; r = r->next) {
        // Either sign is enough: a helper volume that was renamed is known by its role, one
        // without a role by its name.
        if (IsExcludedApfsName(r->Name()) || IsHelperApfsRole(r->role))
            continue;
        r->containerIndex = probe.ContainerCount;
        Drive *found = NewDiskVolume(DriveKindApfsVolume, *disk, units);
        VolumeRecord *v = found->Volume();
        FillApfsVolume(*v, *r, probe, candidate.firstSector, candidate.endSector, units);
        v->SetLabel(QStringLiteral("APFS Disk"));
        v->FreeBytes = HfsPlusFreeBytes(units, candidate.firstSector, drive);
        v->SetSizeText(FormatSizeString(units, v->SectorCount));
        v->HfsWrapperSector = quint32(candidate.firstSector);
        AppendFound(found);
    }
    // Raised only now, as the volumes above took the count as their container's number. The
    // records are freed after that; the nodes hold their own copies of the fields.
    ++probe.ContainerCount;
    probe.FreeVolumeList();
}

// Images list only these three roles, whereas a physical disk lists every role but the helper
// ones. A volume with some other role thus shows on a disk and not from an image.
bool ApfsImageVolumeListed(quint16 role)
{
    return role == ApfsRoleNone || role == ApfsRoleData || role == ApfsRoleBackup;
}

// The caller owns the node and has to give it an id, which is not set here.
Drive *NewApfsImageVolume(const QString &imagePath, const ApfsVolumeRecord &record, const ApfsContainerProbe &probe,
                          quint64 first, quint64 last, quint32 units)
{
    units = UnitsOf(units);
    const quint64 sectorBytes = quint64(units) * 512;
    Drive *drive = NewDrive(DriveKindImageVolume);
    drive->SetImagePath(imagePath);
    VolumeRecord *v = drive->Volume();
    FillApfsVolume(*v, record, probe, first, last, units);
    v->FileSysKind = FileSysApfs;
    v->SetFsName(QStringLiteral("APFS"));
    v->SetLabel(QStringLiteral("APFS Disk Image"));
    v->SetTypeText(QStringLiteral("FIXED_IMG"));
    v->SectorUnits = units;
    const quint64 sectors = quint64(v->SectorCount);
    // The size in sectors may already be capped at the largest signed value; multiplied as it is,
    // it would wrap around to a small number.
    v->SetSizeText(GlobalApp::FormatSize(sectors > std::numeric_limits<quint64>::max() / sectorBytes
                                             ? std::numeric_limits<quint64>::max()
                                             : sectors * sectorBytes));
    return drive;
}

bool GetVol::AddApfsContainerVolumes(quint32 units, const QString &imagePath, quint64 first, quint64 last)
{
    units = UnitsOf(units);
    ApfsContainerProbe &probe = ApfsProber();
    probe.Reset(units, 0);
    if (!probe.ProbeContainer(0, first, imagePath, 1))
        return false;
    bool added = false;
    for (ApfsVolumeRecord *r = probe.VolumeList; r; r = r->next) {
        if (!ApfsImageVolumeListed(r->role))
            continue;
        r->containerIndex = probe.ContainerCount;
        Drive *drive = NewApfsImageVolume(imagePath, *r, probe, first, last, units);
        // Ids follow the last node of the list here, not the running counter: after id 7 comes 8,
        // and an empty list starts at 0.
        drive->Id = gApp.DriveListTail ? quint16(gApp.DriveListTail->Id + 1) : 0;
        AppendDrive(drive);
        added = true;
    }
    ++probe.ContainerCount;
    probe.FreeVolumeList();
    return added;
}

// True means at least one volume was added to the drive list. Every other outcome, from a failed
// read to a container whose volumes are all of unlisted roles, gives false.
bool GetVol::AddApfsImageVolumes(quint32 units, const QString &imagePath, const ImageWalkSource &source)
{
    units = UnitsOf(units);
    if (units > kMaxSectorUnits)
        return false;
    const quint32 sectorBytes = units * 512;
    const auto read = [&](quint64 lba, quint32 sectors, bool *ok) {
        return source.Read(units, imagePath, lba, sectors, ok);
    };

    // An image with an Apple partition map is left to the general lister.
    bool mapped = false;
    // The map walk is the one used for disks, with the image as its reader; a single counted entry
    // is enough to set the flag.
    ForEachCountedMapEntry(read, units, source.Sectors(units, imagePath),
                           [&mapped](const quint8 *, bool) { mapped = true; });
    if (mapped)
        return false;

    bool ok = false;
    const QByteArray head = read(0, kHeadSectors, &ok);
    if (!ok)
        return false;
    // With no table there is no partition end to give, so first and last sector are both passed as
    // 0.
    if (!SectorHasBootSignature(head)) {
        // A container without a partition table: its volumes from sector 0.
        return source.apfsContainerAtStart && SectorHasText(head, 32, "NXSB")
            && AddApfsContainerVolumes(units, imagePath, 0, 0);
    }
    // Only a table that LayoutOf takes for EfiFirst is walked; an image that starts with an HFS+
    // or Microsoft reserved partition gives false.
    if (!SectorHasText(head, int(sectorBytes), "EFI PART")
        || LayoutOf(SectorData(head) + 2 * sectorBytes) != MacGptLayout::EfiFirst)
        return false;

    bool added = false;
    WalkMacGptEntries(head, sectorBytes, MacGptLayout::EfiFirst, [&](const quint8 *entry) {
        const quint64 first = ReadLittleEndian64(entry + kGptFirstLbaOffset);
        const quint64 last = ReadLittleEndian64(entry + kGptLastLbaOffset);
        if (!SameGuidHead(GuidAt(entry), kApfsGuid) || last < first)
            return;
        // The call stands before the "or", so it is made for each container; the other way round,
        // the first success would keep the later ones from being read.
        added = AddApfsContainerVolumes(units, imagePath, first, last) || added;
    });
    return added;
}

// The type is matched by its beginning, so "Apple_HFSX" counts as "Apple_HFS". Driver entries and
// the map's own entry do not count, and a map holding nothing else leaves the disk to the GPT and
// MBR search.
bool IsCountedAppleMapEntry(const quint8 *entry)
{
    if (entry[0] != 'P' || entry[1] != 'M')
        return false;
    const char *type = reinterpret_cast<const char *>(entry + kMapTypeOffset);
    for (const char *accepted : {"Apple_HFS", "Apple_Free", "DOS_FAT_32", "Windows_NTFS"}) {
        if (std::strncmp(type, accepted, std::strlen(accepted)) == 0)
            return true;
    }
    return false;
}
