/*
 * Lists the volumes of a Synology (kind 1) or Asustor (kind 3) disk set as NasVolumeEntry records.
 * ListVolumes resets the state, then takes one of three routes to possible start positions: LVM2
 * metadata, the set's arrays one by one, or the start of the set's data. ProbeAt examines a
 * position: an ext volume becomes an entry at once, while a BTRFS superblock fills m_summary and
 * its chunk tree fills m_chunkMap. WalkRootTree then makes entries from subvolumes, or
 * AddWholeBtrfs makes a single entry; both drop m_summary and m_chunkMap, so the next probe starts
 * empty.
 */
#include "fs/ext_btrfs/BTRFSVol.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/NasArrays.h"
#include "disk/NasSegment.h"
#include "disk/SectorAccess.h"
#include "fs/ext_btrfs/QNAPVol.h"

#include <QLoggingCategory>
#include <QMap>

#include <algorithm>

#include <limits>

Q_LOGGING_CATEGORY(lcNasVolumes, "sx.disk.nasvolumes", QtWarningMsg)

namespace {

constexpr quint8 kFirstDiskDrive = 0x80;
constexpr quint64 kBtrfsSubvolumeId = 256;
constexpr quint32 kLvmSectorBytes = 512;
constexpr quint32 kEntryNameBytes = 64;
constexpr quint32 kPvNameBytes = 16;
constexpr quint32 kRootItemBytenr = 176;

// Null stands for both an unknown kind and a kind whose list is empty, so callers need one check.
NasSegment *ListOf(quint8 nasKind)
{
    NasSegment **list = NasSegmentListOf(nasKind);
    return list ? *list : nullptr;
}

// A one-member set is read on its member's own disk: none when it is missing.
bool MemberDiskMissing(const NasSegment *first)
{
    // The upper limit keeps the drive number within a quint8: 0x80 + 127 is 255, while disk 128
    // would wrap to 0.
    return first->MemberCount < 2 && (first->Members[0].Disk < 0 || first->Members[0].Disk > 127);
}

bool Add(quint64 a, quint64 b, quint64 &sum)
{
    // Refusing operands above half the range is stricter than needed, but two accepted values
    // cannot wrap. On false, sum is left untouched.
    if (a > std::numeric_limits<quint64>::max() / 2 || b > std::numeric_limits<quint64>::max() / 2)
        return false;
    sum = a + b;
    return true;
}

} // namespace

BTRFSVol::BTRFSVol() = default;
BTRFSVol::~BTRFSVol() = default;

bool BTRFSVol::MultiMember(quint8 nasKind) const
{
    const NasSegment *first = ListOf(nasKind);
    return first && first->MemberCount >= 2;
}

// Clears what an earlier listing left and sets the units and read base that ReadAt depends on, so
// it runs before any probe. With an empty list it changes nothing. Recorded faults are not cleared
// here; ListVolumes does that for kind 1.
void BTRFSVol::Prepare(quint8 nasKind)
{
    const NasSegment *first = ListOf(nasKind);
    if (!first)
        return;
    m_entries.clear();
    // An Asustor set has no LVM2 volumes: those of a Synology set found in
    // the same build stay for the BTRFS reader's ordering of its arrays.
    if (nasKind == 1)
        m_logicalVolumes.clear();
    m_chunkMap.clear();
    m_summary.reset();
    m_currentPv.clear();
    // One unit is this many 512-byte sectors; a count of 0 or above 8 is taken as 1. With 8, a
    // member starting at sector 2048 has its data at unit 256.
    m_sectorUnits = first->SectorUnits == 0 || first->SectorUnits > 8 ? 1 : first->SectorUnits;
    // Members count 512-byte sectors; a one-member set is read on its disk.
    m_arrayDataStart = first->Members[0].Start / m_sectorUnits;
    m_nextVolumeNumber = 6;
    m_readBase = first->MemberCount < 2 ? m_arrayDataStart : 0;
}

void BTRFSVol::InitFromSynologySegments()
{
    Prepare(1);
}

// The disk number is used unchecked for m_drive here; in ListVolumes the FindAsustorVolumes call
// that follows turns a missing disk away before anything is read.
void BTRFSVol::InitFromAsustorSegments()
{
    const NasSegment *first = ListOf(3);
    if (!first)
        return;
    Prepare(3);
    if (first->MemberCount < 2) {
        m_drive = quint8(kFirstDiskDrive + first->Members[0].Disk);
        gApp.AsustorVolumeMode = 0;
    } else {
        gApp.AsustorVolumeMode = 1;
        m_arrayDataStart = 0;
        m_readBase = 0;
    }
}

// For kind 1 the head segment's PlainLinux flag picks the route. An empty result can mean no set,
// no volumes or a failed LVM2 read; in the last case m_faults may hold the reason. Kinds other
// than 1 and 3 give an empty list.
std::vector<NasVolumeEntry> BTRFSVol::ListVolumes(quint8 nasKind)
{
    if (!ListOf(nasKind))
        return {};
    if (nasKind == 1) {
        InitFromSynologySegments();
        m_faults.clear();
        if (ListOf(1)->PlainLinux) {
            FindPlainVolumes();
            return m_entries;
        }
        if (!FindLvmVolumes(1))
            return {};
        return m_entries;
    }
    if (nasKind == 3) {
        InitFromAsustorSegments();
        FindAsustorVolumes();
        return m_entries;
    }
    return {};
}

// The offset counts bytes from m_readBase, not from the start of the disk, so m_drive,
// m_sectorUnits and m_readBase must be set for the current set first.
QByteArray BTRFSVol::ReadAt(quint64 offset, quint32 bytes) const
{
    return NasSpaceReader{m_sectorUnits, m_drive, m_readBase}.ReadAt(offset, bytes);
}

bool BTRFSVol::FindLvmVolumes(quint8 nasKind)
{
    const NasSegment *head = ListOf(nasKind);
    if (!head || MemberDiskMissing(head))
        return false;
    // Both modes are cleared before one may be set, so a mode left by an earlier set cannot stay
    // on beside the new one.
    gApp.SynologyVolumeMode = 0;
    gApp.AsustorVolumeMode = 0;
    if (head->MemberCount < 2) {
        m_drive = quint8(kFirstDiskDrive + head->Members[0].Disk);
        m_readBase = m_arrayDataStart;
    } else {
        if (nasKind == 3)
            gApp.AsustorVolumeMode = 1;
        else
            gApp.SynologyVolumeMode = 1;
        m_readBase = 0;
    }

    QByteArray text;
    QString fault;
    const bool found = ReadLvmText(NasSpaceReader{m_sectorUnits, m_drive, m_readBase}, text, &fault);
    // Kept before the result is tested, so that a failed read still leaves its reason behind.
    if (!fault.isEmpty())
        m_faults << fault;
    if (!found)
        return false;
    if (!text.isEmpty())
        ReadLvmMetadata(text, nasKind);
    return true;
}

// Works in two passes, because a volume's position depends on which array holds its physical
// volume. The first pass walks the arrays, probes those without an LVM2 label and gathers the
// volume groups; the second places each group's volumes through arrayOfPv.
void BTRFSVol::FindPlainVolumes()
{
    const NasSegment *head = ListOf(1);
    if (!head || MemberDiskMissing(head))
        return;
    // The arrays lie one after the other in the set's space (a lone
    // one-member array is read on its disk).
    const bool space = NasSpaceRead(head);
    gApp.SynologyVolumeMode = space ? 1 : 0;
    gApp.AsustorVolumeMode = 0;
    if (!space)
        m_drive = quint8(kFirstDiskDrive + head->Members[0].Disk);
    m_readBase = space ? 0 : m_arrayDataStart;

    // Each array's physical volume: its label names its UUID, its text the
    // group; the group's volumes find their physical volumes' arrays by it.
    struct Group
    {
        LvmVolumeGroup group;
        QMap<QByteArray, quint64> arrayOfPv; // physical volume -> its array's first 512-byte sector
    };
    std::vector<Group> groups;
    quint64 base = 0;
    int walked = 0;
    // The cap of 4096 ends the walk even if the list were to loop.
    for (const NasSegment *s = head; s && walked < 4096; s = s->Next, ++walked) {
        const quint64 at = base;
        // Grows before any array is skipped, since a skipped array still takes up room. Arrays of
        // 1000 and 2000 sectors put the third at 3000; a negative size counts as 0.
        base += quint64(qMax<qint64>(s->SizeSectors, 0));
        // Reads are based on whole units, so an array must start on one: with 8 sectors to a unit,
        // a start at 1000 is usable and one at 1004 is passed over.
        if (!s->PlainLinux || at % m_sectorUnits != 0)
            continue;
        QByteArray text;
        QByteArray uuid;
        QString fault;
        const bool labelled =
            ReadLvmText(NasSpaceReader{m_sectorUnits, m_drive, m_readBase + qint64(at / m_sectorUnits)}, text, &fault,
                        &uuid);
        if (!fault.isEmpty())
            m_faults << fault;
        if (!labelled) {
            // A file system on the array itself, without LVM2.
            ProbeAt(at * kLvmSectorBytes, 0, 1);
            // Does nothing if the probe found ext, because ProbeAt has then added the entry itself
            // and left m_summary null.
            AddWholeBtrfs(QString());
            continue;
        }
        if (text.isEmpty())
            continue;
        LvmVolumeGroup group = ParseLvmVolumeGroup(text);
        if (!group.fault.isEmpty())
            m_faults << QStringLiteral("The LVM2 metadata of volume group \"%1\" is damaged (%2); the volumes read "
                                       "before the damage are used.")
                            .arg(QString::fromUtf8(group.name), QString::fromUtf8(group.fault));
        // Several physical volumes can carry the same group's metadata. Name and id together
        // identify the group, the first text read is kept, and later arrays just add their
        // physical volume to it.
        auto known = std::find_if(groups.begin(), groups.end(), [&group](const Group &g) {
            return g.group.name == group.name && g.group.id == group.id;
        });
        if (known == groups.end()) {
            groups.push_back({std::move(group), {}});
            // Looked up again because push_back may reallocate the vector and invalidate the
            // iterator.
            known = groups.end() - 1;
        }
        for (const LvmGroupPhysicalVolume &pv : known->group.physicalVolumes) {
            if (pv.id == uuid)
                known->arrayOfPv.insert(pv.name, at);
        }
    }

    for (const Group &g : groups) {
        QStringList left;
        const std::vector<LvmVolume> volumes = LinearGroupVolumes(g.group, &left);
        for (const QString &volume : left)
            m_faults << QStringLiteral("Logical volume %1; it is not listed.").arg(volume);
        for (const LvmVolume &volume : volumes) {
            const LvmStripe &stripe = volume.segments.front().stripes.front();
            const auto array = g.arrayOfPv.constFind(stripe.physicalVolume);
            if (array == g.arrayOfPv.constEnd()) {
                m_faults << QStringLiteral("Logical volume %1 lies on physical volume %2, whose array is not here; it "
                                           "is not listed.")
                                .arg(QString::fromUtf8(volume.name), QString::fromUtf8(stripe.physicalVolume));
                continue;
            }
            constexpr quint64 kMaxSector = quint64(1) << 52;
            // Dividing first avoids an overflow in the product below: the extent part stays within
            // 2^52 sectors, which is 2^61 bytes.
            if (stripe.startExtent > kMaxSector / volume.extentSectors)
                continue;
            // With the array at 1000, peStart 2048 and extent 10 of 8192 sectors each, the volume
            // starts at 1000 + 2048 + 81920 = 84968.
            const quint64 sector = array.value() + volume.peStart + stripe.startExtent * volume.extentSectors;
            m_currentPv = stripe.physicalVolume.left(int(kPvNameBytes));
            // Marks where this volume's entries begin, so the renaming below leaves earlier
            // volumes alone.
            const size_t before = m_entries.size();
            ProbeAt(sector * kLvmSectorBytes, volume.lvNumber, 1);
            AddWholeBtrfs(QString::fromUtf8(volume.name));
            m_logicalVolumes.push_back(volume);
            // The volume's own name tells it apart better than a mount point.
            for (size_t i = before; i < m_entries.size(); ++i) {
                if (m_entries[i].kind == DriveKindLinuxVolume)
                    m_entries[i].name = QString::fromUtf8(volume.name);
            }
        }
    }
    m_summary.reset();
    m_chunkMap.clear();
}

// Probes the start of every segment that has a stripe, not just the first segment of a volume. The
// loops hold references into m_logicalVolumes, so nothing called from them may replace or grow it.
void BTRFSVol::ReadLvmMetadata(const QByteArray &text, quint8 nasKind)
{
    m_logicalVolumes = ParseLvmMetadata(text);

    for (const LvmVolume &volume : m_logicalVolumes) {
        // Has to come before the probes: in a set of several members their sector numbers hold for
        // the arrays as ordered for this volume.
        AssignSegmentDisks(volume, nasKind);
        for (const LvmSegment &segment : volume.segments) {
            if (segment.stripes.empty())
                continue;
            const LvmStripe &stripe = segment.stripes.front();
            ProbeSegmentVolume(volume.lvNumber, volume.peStart, stripe.physicalVolume, stripe.startExtent,
                               volume.extentSectors, nasKind);
            if (m_summary)
                WalkRootTree(m_summary->rootTree, nasKind);
        }
    }
}

void BTRFSVol::ProbeSegmentVolume(quint8 lvNumber, quint32 peStart, const QByteArray &pvName, quint64 startExtent,
                                  quint32 extentSize, quint8 nasKind)
{
    // Reset before the range check, so that an early return cannot leave the previous segment's
    // summary for ReadLvmMetadata to walk.
    m_summary.reset();
    // 512-byte sectors from the physical volume's start; with the arrays
    // ordered for this volume, also sectors of the NAS space.
    constexpr quint64 kMaxSector = quint64(1) << 52;
    if (extentSize != 0 && startExtent > kMaxSector / extentSize)
        return;
    const quint64 sector = startExtent * extentSize + peStart;
    if ((nasKind == 1 || nasKind == 3) && MultiMember(nasKind)) {
        // In a set of several members m_drive carries the physical volume's number instead of 0x80
        // plus a disk. The shortened name goes into the entries, where CollectSubvolumes compares
        // it to tell volumes apart.
        m_currentPv = pvName.left(int(kPvNameBytes));
        m_drive = quint8(PhysicalVolumeNumber(pvName));
    }
    ProbeAt(sector * kLvmSectorBytes, lvNumber, nasKind);
}

void BTRFSVol::ProbeArrayStart(quint8 nasKind)
{
    ProbeAt(0, 0, nasKind);
}

void BTRFSVol::FindAsustorVolumes()
{
    if (!ListOf(3) || MemberDiskMissing(ListOf(3)))
        return;
    ProbeArrayStart(3);
    if (m_summary)
        WalkRootTree(m_summary->rootTree, 3);
}

// Leaves m_summary set for BTRFS and null otherwise. Chunks are added to m_chunkMap without
// clearing it, so a caller that finds m_summary set must finish with WalkRootTree or AddWholeBtrfs
// before probing again.
void BTRFSVol::ProbeAt(quint64 startBytes, quint8 lvNumber, quint8 nasKind)
{
    m_summary.reset();
    const quint64 sectorBytes = quint64(m_sectorUnits) * kLvmSectorBytes;
    // Counted in units, not 512-byte sectors: with m_sectorUnits 8, a start at 1048576 bytes is
    // 256 units past m_readBase.
    const qint64 startSector = m_readBase + qint64(startBytes / sectorBytes);
    const QByteArray super = ReadAt(startBytes + btrfs::kSuperblockOffset, btrfs::kSuperblockBytes);
    btrfs::SuperblockInfo info;
    if (super.size() == int(btrfs::kSuperblockBytes)
        && btrfs::ParseSuperblock(reinterpret_cast<const quint8 *>(super.constData()), quint32(super.size()), info)) {
        m_summary = std::make_unique<BtrfsSuperSummary>();
        m_summary->rootTree = info.rootTree;
        m_summary->chunkTree = info.chunkTree;
        m_summary->totalBytes = info.totalBytes;
        m_summary->bytesUsed = info.bytesUsed;
        m_summary->nodeSize = info.nodeSize;
        m_summary->leafSize = info.leafSize;
        m_summary->systemArraySize = info.systemArraySize;
        m_summary->systemArray = info.systemArray;
        m_summary->startSector = startSector;
        m_summary->startBytes = startBytes;
        m_summary->lvNumber = lvNumber;
        m_summary->deviceBytes = info.deviceBytes;
        constexpr int kLabel = 0x12B, kLabelBytes = 256;
        const int end = super.indexOf('\0', kLabel);
        // A label that fills its field has no terminator, so the search may fail or stop beyond
        // the field; all 256 bytes are then taken. A NUL at 0x12F gives 4 bytes. Utf8Cut limits
        // the result further.
        const int length = end < 0 || end > kLabel + kLabelBytes ? kLabelBytes : end - kLabel;
        m_summary->label = btrfs::Utf8Cut(reinterpret_cast<const quint8 *>(super.constData()) + kLabel, quint32(length),
                                          kEntryNameBytes);
        qCDebug(lcNasVolumes) << "BTRFS at" << startSector << "root" << info.rootTree << "chunk" << info.chunkTree;
    } else {
        NasVolumeEntry e;
        if (ExtVolumeEntry(ReadAt(startBytes + 1024, 1024), 136, e)) {
            e.startSector = startSector;
            e.physicalVolume = MultiMember(nasKind) ? QString::fromUtf8(m_currentPv) : QString();
            m_entries.push_back(e);
            qCDebug(lcNasVolumes) << "ext at" << startSector << e.name;
        }
    }
    if (m_summary && m_summary->chunkTree != 0) {
        // The set is shared with the root tree walk, and an address left in it would make
        // LoadChunkTree skip that node.
        m_visited.clear();
        LoadChunkTree(m_summary->chunkTree, -1, 0);
    }
}

// Turns the probed file system into one entry and uses up m_summary; without one it does nothing.
// The name is the given one, else the label, else "BTRFS".
void BTRFSVol::AddWholeBtrfs(const QString &name)
{
    if (!m_summary)
        return;
    constexpr quint64 kMax = quint64(std::numeric_limits<qint64>::max());
    NasVolumeEntry e;
    e.kind = DriveKindNasBtrfsVolume;
    e.name = !name.isEmpty() ? name : !m_summary->label.isEmpty() ? m_summary->label : QStringLiteral("BTRFS");
    // The device's own room (the file system's total counts every device).
    e.totalBytes = qint64(qMin(m_summary->deviceBytes ? m_summary->deviceBytes : m_summary->totalBytes, kMax));
    // Used bytes cover the whole file system and can exceed one device: with 250 GB used and a 100
    // GB device, the entry shows 100 GB.
    e.usedBytes = qMin(e.totalBytes, qint64(qMin(m_summary->bytesUsed, kMax)));
    e.startSector = m_summary->startSector;
    e.lvNumber = m_summary->lvNumber;
    e.volumeNumber = m_nextVolumeNumber++;
    e.physicalVolume = MultiMember(1) ? QString::fromUtf8(m_currentPv) : QString();
    m_entries.push_back(e);
    m_summary.reset();
    m_chunkMap.clear();
}

// Breaks a circle: the chunk tree maps logical addresses, yet its own nodes are found by logical
// address. The superblock's system array holds the chunks needed to reach them, so LoadChunkTree
// maps through here and not through m_chunkMap.
bool BTRFSVol::MapSystemChunk(quint64 address, quint64 &offset) const
{
    if (!m_summary)
        return false;
    // Every entry of the array: a key, then a chunk item with its stripes.
    const QByteArray &array = m_summary->systemArray;
    const auto *p = reinterpret_cast<const quint8 *>(array.constData());
    const quint32 size = quint32(array.size());
    quint32 at = 0;
    while (at + 17 + 48 <= size) {
        const btrfs::Key key = btrfs::ReadKey(p + at);
        // An item of another type has no length known here, so the entries after it cannot be
        // found.
        if (key.type != btrfs::KeyChunkItem)
            return false;
        const quint32 stripes = btrfs::Le16(p + at + 17 + 44);
        // Each stripe adds 32 bytes: with two stripes the item is 112 bytes and the next key lies
        // 129 bytes on.
        const quint32 itemBytes = 48 + stripes * 32;
        if (at + 17 + itemBytes > size)
            return false;
        std::vector<btrfs::ChunkMapping> mapping;
        // Chunk items in BTRFS also use object id 256, which is why the subvolume constant fits
        // here.
        if (key.objectId == kBtrfsSubvolumeId
            && btrfs::ParseChunkItem(p + at + 17, itemBytes, key.offset, true, mapping) == btrfs::ChunkVerdict::Taken) {
            const qint64 mapped = btrfs::MapLogical({mapping.front()}, qint64(qMin<quint64>(address, quint64(1) << 62)));
            if (mapped > 0) {
                offset = quint64(mapped);
                return true;
            }
        }
        at += 17 + itemBytes;
    }
    return false;
}

// Takes a byte offset from the file system's start and returns an empty array on any failure. A
// node counts only if its header repeats the address asked for and has the expected level; level
// -1, used for a tree's root, accepts any level up to kMaxLevel.
QByteArray BTRFSVol::ReadNode(quint64 offset, quint64 address, int level)
{
    if (!m_summary)
        return {};
    quint64 at = 0;
    if (!Add(m_summary->startBytes, offset, at))
        return {};
    const QByteArray node = ReadAt(at, m_summary->nodeSize);
    if (node.size() != int(m_summary->nodeSize))
        return {};
    const btrfs::NodeHeader header = btrfs::ReadNodeHeader(reinterpret_cast<const quint8 *>(node.constData()));
    if (header.ownAddress != address || header.level > btrfs::kMaxLevel || (level >= 0 && header.level != level)) {
        qCDebug(lcNasVolumes) << "node" << address << "passed over";
        return {};
    }
    return node;
}

// Damaged pointers could loop or fan out, so depth, node count and the visited set limit the
// recursion. A node that cannot be read is skipped silently, leaving its chunks out of m_chunkMap.
void BTRFSVol::LoadChunkTree(quint64 address, int level, int depth)
{
    quint64 offset = 0;
    if (!m_summary || depth >= kMaxDepth || m_visited.size() >= kMaxNodes || m_visited.contains(address)
        || !MapSystemChunk(address, offset))
        return;
    m_visited.insert(address);
    const QByteArray node = ReadNode(offset, address, level);
    if (node.isEmpty())
        return;
    const auto *p = reinterpret_cast<const quint8 *>(node.constData());
    const quint32 nodeSize = quint32(node.size());
    const btrfs::NodeHeader header = btrfs::ReadNodeHeader(p);
    if (header.level > 0) {
        const quint32 count = btrfs::UsableKeyPointers(header.itemCount, nodeSize);
        for (quint32 i = 0; i < count && m_summary; ++i) {
            const quint8 *pointer = p + btrfs::kNodeHeaderBytes + i * btrfs::kKeyPointerBytes;
            // A key pointer is a 17-byte key followed by the child's logical address. The child
            // must be exactly one level lower, which ReadNode checks.
            LoadChunkTree(btrfs::Le64(pointer + 17), header.level - 1, depth + 1);
        }
        return;
    }
    const quint32 count = btrfs::UsableItems(header.itemCount, nodeSize);
    for (quint32 i = 0; i < count; ++i) {
        const btrfs::ItemView item = btrfs::ItemAt(p, nodeSize, i);
        if (item.key.type == btrfs::KeyChunkItem && item.data && m_chunkMap.size() < kMaxChunks)
            btrfs::ParseChunkItem(item.data, item.size, item.key.offset, true, m_chunkMap);
    }
}

// Takes the address by value because callers pass m_summary->rootTree and m_summary is freed
// before this returns.
void BTRFSVol::WalkRootTree(quint64 address, quint8 nasKind)
{
    if (!m_summary)
        return;
    m_visited.clear();
    WalkRootNode(address, -1, 0, nasKind);
    m_summary.reset();
    m_chunkMap.clear();
}

void BTRFSVol::WalkRootNode(quint64 address, int level, int depth, quint8 nasKind)
{
    // MapLogical works on signed numbers, so an address above their range is refused before the
    // conversion could turn it negative.
    if (depth >= kMaxDepth || m_visited.size() >= kMaxNodes || m_visited.contains(address)
        || address > quint64(std::numeric_limits<qint64>::max()))
        return;
    m_visited.insert(address);
    const qint64 offset = btrfs::MapLogical(m_chunkMap, qint64(address));
    if (offset <= 0)
        return;
    const QByteArray node = ReadNode(quint64(offset), address, level);
    if (node.isEmpty())
        return;
    const auto *p = reinterpret_cast<const quint8 *>(node.constData());
    const quint32 nodeSize = quint32(node.size());
    const btrfs::NodeHeader header = btrfs::ReadNodeHeader(p);
    if (header.level == 0) {
        CollectSubvolumes(p, nodeSize, btrfs::UsableItems(header.itemCount, nodeSize), nasKind);
        return;
    }
    const quint32 count = btrfs::UsableKeyPointers(header.itemCount, nodeSize);
    for (quint32 i = 0; i < count; ++i) {
        const quint8 *pointer = p + btrfs::kNodeHeaderBytes + i * btrfs::kKeyPointerBytes;
        WalkRootNode(btrfs::Le64(pointer + 17), header.level - 1, depth + 1, nasKind);
    }
}

// Needs m_summary set, which WalkRootTree ensures. The first pass creates or renames entries from
// references; the second fills in tree roots, so within a leaf the order of the passes matters.
void BTRFSVol::CollectSubvolumes(const quint8 *leaf, quint32 nodeSize, quint32 itemCount, quint8 nasKind)
{
    const bool multi = MultiMember(nasKind);
    const QString pv = multi ? QString::fromUtf8(m_currentPv) : QString();
    // A BTRFS root reference is keyed parent, type, child, and a back reference child, type,
    // parent. With object id 256, kind 1 thus finds the subvolumes inside 256 and kind 3 finds the
    // name of 256 itself.
    const quint8 refType = nasKind == 3 ? btrfs::KeyRootBackref : btrfs::KeyRootRef;
    const qint64 total = qint64(qMin<quint64>(m_summary->totalBytes, quint64(std::numeric_limits<qint64>::max())));
    const qint64 used = qint64(qMin<quint64>(m_summary->bytesUsed, quint64(std::numeric_limits<qint64>::max())));

    // The references name the volumes.
    for (quint32 i = 0; i < itemCount; ++i) {
        const btrfs::ItemView item = btrfs::ItemAt(leaf, nodeSize, i);
        if (item.key.objectId != kBtrfsSubvolumeId || item.key.type != refType || !item.data || item.size < 18)
            continue;
        // The name follows 18 fixed bytes and its stated length is held to the item: a 24-byte
        // item claiming 40 bytes yields 6.
        const quint32 nameLength = qMin<quint32>(btrfs::Le16(item.data + 16), item.size - 18);
        const QString name = btrfs::Utf8Cut(item.data + 18, nameLength, kEntryNameBytes);
        NasVolumeEntry *known = nullptr;
        for (NasVolumeEntry &e : m_entries) {
            // The same subvolume met again on the same file system is renamed instead of listed
            // twice.
            if (e.refKeyOffset == item.key.offset && e.physicalVolume == pv && e.totalBytes == total
                && e.startSector == m_summary->startSector) {
                known = &e;
                break;
            }
        }
        if (known) {
            known->name = name;
            known->refKeyObjectId = kBtrfsSubvolumeId;
            continue;
        }
        NasVolumeEntry e;
        e.kind = DriveKindNasBtrfsVolume;
        e.refKeyOffset = item.key.offset;
        e.refKeyObjectId = kBtrfsSubvolumeId;
        e.volumeNumber = m_nextVolumeNumber++;
        e.totalBytes = total;
        e.usedBytes = used;
        e.startSector = m_summary->startSector;
        e.lvNumber = m_summary->lvNumber;
        e.physicalVolume = pv;
        e.name = name;
        m_entries.push_back(e);
    }

    // The root items give their tree roots.
    for (quint32 i = 0; i < itemCount; ++i) {
        const btrfs::ItemView item = btrfs::ItemAt(leaf, nodeSize, i);
        // The tree root's address is the 8 bytes at 176, so the item needs at least 184 bytes.
        if (item.key.type != btrfs::KeyRootItem || !item.data || item.size < kRootItemBytenr + 8)
            continue;
        const quint64 id = item.key.objectId;
        for (NasVolumeEntry &e : m_entries) {
            if (e.kind != DriveKindNasBtrfsVolume || (multi && e.physicalVolume != pv))
                continue;
            // The subvolume's id sits in a different half of the reference key for each kind: root
            // item 257 matches a kind 1 entry with refKeyOffset 257, while kind 3 compares
            // refKeyObjectId.
            if (nasKind == 3) {
                if (e.refKeyObjectId != id)
                    continue;
            } else if (e.refKeyOffset != id
                       || !((e.totalBytes == 0 && e.startSector == 0)
                            || (e.totalBytes == total && e.startSector == m_summary->startSector))) {
                continue;
            }
            e.treeRoot = qint64(btrfs::Le64(item.data + kRootItemBytenr));
            e.totalBytes = total;
            e.usedBytes = used;
            e.startSector = m_summary->startSector;
            break;
        }
    }
}

// Can be called repeatedly: a BTRFSVol already installed is returned as it is. The caller must not
// delete the result, since RemoveNasVolumeFinder does, and the pointer is dead after that.
BTRFSVol *InstallNasVolumeFinder()
{
    InstallQnapPoolFinder();
    if (auto *installed = dynamic_cast<BTRFSVol *>(gApp.NasLvmVolumes))
        return installed;
    auto *finder = new BTRFSVol;
    gApp.NasLvmVolumes = finder;
    return finder;
}

void RemoveNasVolumeFinder()
{
    RemoveQnapPoolFinder();
    // The cast yields null for an empty slot, which delete accepts; clearing the slot afterwards
    // lets a later install create a new finder.
    delete dynamic_cast<BTRFSVol *>(gApp.NasLvmVolumes);
    gApp.NasLvmVolumes = nullptr;
}
