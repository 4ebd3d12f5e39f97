/*
 * Finds ext volumes in an LVM2 group by reading its text, turning extents into source sectors and
 * probing for superblocks there. ListVolumes resets the state, and FindPoolVolumes reads the text
 * and drives the rest: the tier data is probed first, then further volumes are sought by running
 * extent sums or through the thin-pool metadata. The steps share members, so their order matters:
 * StripeStart leaves behind the drive byte and PV name that the next ReadBlock or ExtProbe uses,
 * and the thin starts or mappings must be filled before FinishPoolVolumes turns them into entries.
 */
#include "fs/ext_btrfs/QNAPVol.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/NasSegment.h"
#include "fs/common/Crc32c.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <limits>

// The category starts at warning level, so the qCDebug lines below stay silent until it is enabled
// by a logging rule.
Q_LOGGING_CATEGORY(lcQnapPool, "sx.disk.qnappool", QtWarningMsg)

namespace {

constexpr quint8 kFirstDiskDrive = 0x80;
constexpr quint32 kLvmSectorBytes = 512;
constexpr quint32 kBlockBytes = 4096;
constexpr quint32 kPvNameBytes = 16;
constexpr quint32 kThinSuperblockMagic = 27022010;
constexpr int kMagicAt = 32;
constexpr int kDataMappingRootAt = 320;
constexpr int kDataBlockSizeAt = 336;
// Nodes of the mapping trees: flags, own block number, entry counts and the
// value size in the header, then the keys, then the values.
constexpr int kNodeFlagsAt = 4;
constexpr int kNodeBlockAt = 8;
constexpr int kNodeEntriesAt = 16;
constexpr int kNodeMaxEntriesAt = 20;
constexpr int kNodeValueSizeAt = 24;
constexpr int kNodeKeysAt = 32;
constexpr quint32 kInternalNode = 1;
constexpr quint32 kLeafNode = 2;
constexpr quint32 kTreeValueBytes = 8; // child blocks, device trees and block-times alike
constexpr int kBlockTimeShift = 24;
constexpr int kEntryCountAt = 16;
constexpr int kValueSizeAt = 24;
constexpr int kRootsAt = 16;
constexpr int kDeviceValuesAt = 256;
constexpr quint32 kVolumeNameAt = 120;
constexpr quint32 kLastMountedAt = 136;
constexpr char kShareMount[] = "/share/CACHEDEV";
// Sector numbers stay below this, so that no sum of two overflows.
constexpr qint64 kMaxSector = qint64(1) << 52;
// device-mapper's metadata checksums: CRC-32C of a block after its first
// four bytes, from 0xFFFFFFFF, XOR the structure's constant.
constexpr quint32 kSuperblockChecksumXor = 160774;
constexpr quint32 kNodeChecksumXor = 121107;

// Assembling the value byte by byte works at unaligned offsets and on any host byte order. There
// is no bounds check here, so callers first make sure that the block holds its full 4096 bytes.
quint32 Le32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const quint8 *>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint64 Le64(const QByteArray &b, int at)
{
    return Le32(b, at) | quint64(Le32(b, at + 4)) << 32;
}

bool ChecksumHolds(const QByteArray &block, quint32 xorWith)
{
    return block.size() == int(kBlockBytes)
        && (Crc32cUpdate(0xFFFFFFFFu, block.constData() + 4, kBlockBytes - 4) ^ xorWith) == Le32(block, 0);
}

bool Thin(const QnapPoolLv &r)
{
    return r.type.contains("thin");
}

// Wants the whole type, in any letter case, whereas Thin() accepts a longer type that merely
// contains the word. A record can therefore count as thin there and still match neither type here.
bool TypeIs(const QnapPoolLv &r, const char *type)
{
    return QString::fromUtf8(r.type).compare(QLatin1String(type), Qt::CaseInsensitive) == 0;
}

// 512-byte sectors of all the volume's segments.
quint64 VolumeSectors(const LvmVolume &v)
{
    quint64 extents = 0;
    // Each count is clamped to 0..2^32 before it is added, so a negative count from the text
    // cannot wrap the unsigned sum.
    for (const LvmSegment &s : v.segments)
        extents += quint64(qBound<qint64>(0, s.extentCount, qint64(1) << 32));
    // A volume too large for the sector range yields 0 instead of a wrapped product. Callers then
    // treat it as empty: TreeValue refuses every metadata block, and WalkThinMappings drops every
    // data block.
    return extents > quint64(kMaxSector) / qMax<quint32>(v.extentSectors, 1) ? 0 : extents * v.extentSectors;
}

// The first segment that has a stripe.
const LvmSegment *FirstStriped(const LvmVolume &v)
{
    for (const LvmSegment &s : v.segments) {
        if (!s.stripes.empty())
            return &s;
    }
    return nullptr;
}

// `value` x `factor` / `divisor`, or -1 when the product leaves the
// sector range.
qint64 Scaled(quint64 value, quint64 factor, quint64 divisor)
{
    // Dividing the limit by the factor tests the product without computing it, so the
    // multiplication below cannot overflow. A zero factor is let through and gives 0.
    if (divisor == 0 || (factor != 0 && value > quint64(kMaxSector) / factor))
        return -1;
    return qint64(value * factor / divisor);
}

} // namespace

QNAPVol::QNAPVol() = default;
QNAPVol::~QNAPVol() = default;

bool QNAPVol::MultiMember() const
{
    return gApp.QnapSegments && gApp.QnapSegments->MemberCount >= 2;
}

// Each accepted call discovers everything afresh. Another kind, a missing segment list or a failed
// label search gives an empty list.
std::vector<NasVolumeEntry> QNAPVol::ListVolumes(quint8 nasKind)
{
    if (nasKind != 2 || !gApp.QnapSegments)
        return {};
    InitFromQnapSegments();
    if (!FindPoolVolumes())
        return {};
    return m_entries;
}

void QNAPVol::InitFromQnapSegments()
{
    const NasSegment *first = gApp.QnapSegments;
    if (!first)
        return;
    // Everything a former discovery left must go, because the later steps append to these lists
    // and test some of them for emptiness; an old thin start, for instance, would suppress the
    // mapping-tree walk.
    m_entries.clear();
    m_logicalVolumes.clear();
    m_poolMetadata.clear();
    m_records.clear();
    m_thinRoots.clear();
    m_thinValues.clear();
    m_thinStarts.clear();
    m_mappings.clear();
    m_poolData.clear();
    m_metadataBlocks = 0;
    m_currentPv.clear();
    m_found = 0;
    m_probes = 0;
    m_faults.clear();
    m_saidBlocks.clear();
    m_metadataStart = 0;
    m_poolExtentSize = 0;
    // Units are the 512-byte sectors in one source sector, and a value outside 1..8 falls back to
    // 1. With 8 units, a member start of 2048 becomes source sector 256.
    m_sectorUnits = first->SectorUnits == 0 || first->SectorUnits > 8 ? 1 : first->SectorUnits;
    // Members count 512-byte sectors; a one-member set is read on its disk.
    m_arrayDataStart = first->Members[0].Start / m_sectorUnits;
    m_readBase = first->MemberCount < 2 ? m_arrayDataStart : 0;
}

bool QNAPVol::FindPoolVolumes()
{
    const NasSegment *head = gApp.QnapSegments;
    if (!head)
        return false;
    gApp.SynologyVolumeMode = 0;
    gApp.AsustorVolumeMode = 0;
    if (head->MemberCount < 2) {
        gApp.QnapVolumeMode = 0;
        // The drive byte is 0x80 plus the disk number, so disk 127 gives 255, the last value a
        // quint8 holds.
        if (head->Members[0].Disk < 0 || head->Members[0].Disk > 127)
            return false; // the one member is missing
        m_drive = quint8(kFirstDiskDrive + head->Members[0].Disk);
        m_readBase = m_arrayDataStart;
    } else {
        gApp.QnapVolumeMode = 1;
        m_readBase = 0;
    }
    QByteArray text;
    QString fault;
    const bool found = ReadLvmText(NasSpaceReader{m_sectorUnits, m_drive, m_readBase}, text, &fault);
    if (!fault.isEmpty())
        m_faults << fault;
    if (!found)
        return false;
    // Finding the label without any text still returns true; the list of entries is then simply
    // empty.
    if (!text.isEmpty())
        ReadPoolMetadata(text);
    return true;
}

void QNAPVol::ReadPoolMetadata(const QByteArray &text)
{
    QnapPoolMetadata pool = ParsePoolMetadata(text);
    m_logicalVolumes = std::move(pool.tierData);
    m_poolMetadata = std::move(pool.poolMetadata);
    m_poolData = std::move(pool.poolData);
    m_records = std::move(pool.records);
    if (m_records.size() > kMaxRecords)
        m_records.resize(kMaxRecords);
    qCDebug(lcQnapPool) << "tier data" << m_logicalVolumes.size() << "pool metadata" << m_poolMetadata.size()
                        << "records" << m_records.size();

    m_found = 0;
    // Probes the start of each tier-data volume until one holds an ext file system. ProbeTierData
    // reports its hit through m_found, and the mark put on the volume tells SearchPoolVolumes
    // which one to base the thick sums on.
    for (LvmVolume &volume : m_logicalVolumes) {
        AssignSegmentDisks(volume);
        if (const LvmSegment *segment = FirstStriped(volume)) {
            const LvmStripe &stripe = segment->stripes.front();
            ProbeTierData(volume.peStart, stripe.physicalVolume, stripe.startExtent, volume.extentSectors);
        }
        if (m_found) {
            volume.found = 1;
            break;
        }
    }
    // FinishPoolVolumes places a volume by the record before it, so a lone record offers nothing
    // to continue from.
    if (m_records.size() >= 2)
        SearchPoolVolumes();
}

void QNAPVol::AssignSegmentDisks(const LvmVolume &tierData)
{
    NasVolumeFinder::AssignSegmentDisks(tierData, 2);
}

qint64 QNAPVol::After(qint64 sector, qint64 lvmSectors) const
{
    if (sector < 0 || lvmSectors < 0 || sector > kMaxSector || lvmSectors > kMaxSector)
        return -1;
    // Converts 512-byte sectors to source sectors, dropping any remainder: with 8 units, 2048
    // sectors after sector 1000 is 1000 + 256 = 1256. The limit above also protects the
    // multiplication, as 2^52 x 512 = 2^61 still fits a qint64.
    return sector + lvmSectors * kLvmSectorBytes / (m_sectorUnits * kLvmSectorBytes);
}

bool QNAPVol::StripeStart(quint32 peStart, const QByteArray &pvName, quint64 startExtent, quint32 extentSize,
                          qint64 &sector)
{
    const qint64 lvm = Scaled(startExtent, extentSize, 1);
    if (lvm < 0 || lvm > kMaxSector - peStart)
        return false;
    // For a set of several members this changes the PV and drive that later reads use, so a read
    // must follow its own StripeStart before another call selects a different PV. A one-member set
    // keeps the drive chosen in FindPoolVolumes.
    if (MultiMember()) {
        m_currentPv = pvName.left(int(kPvNameBytes));
        m_drive = quint8(PhysicalVolumeNumber(pvName));
    }
    // For example, extent 10 of 8192 sectors with a peStart of 2048 lies 83968 LVM2 sectors in;
    // with 8 units and a base of 0 that is source sector 10496.
    sector = After(m_readBase, lvm + peStart);
    return sector >= 0;
}

bool QNAPVol::VolumeSector(const LvmVolume &v, quint64 offset, qint64 &sector)
{
    if (v.extentSectors == 0 || offset > quint64(kMaxSector))
        return false;
    // Splits the offset into an extent and a rest: offset 20000 with 8192-sector extents is extent
    // 2, sector 3616. If a segment starts at extent 2 and its stripe at PV extent 50, the result
    // lies 3616 sectors into PV extent 50.
    const quint64 extent = offset / v.extentSectors;
    for (const LvmSegment &s : v.segments) {
        // Segments with several stripes are passed over, since their extents do not follow one
        // another on a single PV. The upper bound is tested by subtraction, so start plus count is
        // never formed and cannot overflow.
        if (s.stripes.empty() || s.stripeCount > 1 || s.startExtent < 0 || s.extentCount <= 0
            || extent < quint64(s.startExtent) || extent - quint64(s.startExtent) >= quint64(s.extentCount))
            continue;
        const LvmStripe &stripe = s.stripes.front();
        const quint64 pvExtent = stripe.startExtent + (extent - quint64(s.startExtent));
        qint64 start = 0;
        // The stripe's own start is tested as well as the sum, because a huge start could wrap the
        // sum round to a small, plausible extent.
        if (stripe.startExtent > quint64(kMaxSector) || pvExtent > quint64(kMaxSector)
            || !StripeStart(v.peStart, stripe.physicalVolume, pvExtent, v.extentSectors, start))
            return false;
        sector = After(start, qint64(offset % v.extentSectors));
        return sector >= 0;
    }
    return false;
}

void QNAPVol::SayBlock(quint64 block, const char *what)
{
    // Lookups for several devices pass through the same nodes, so a block is reported once, and no
    // more is added when the fault list reaches 64. Number 0 stands for the superblock, which no
    // tree node can share because TreeValue refuses block 0.
    if (m_saidBlocks.contains(block) || m_faults.size() >= 64)
        return;
    m_saidBlocks.insert(block);
    m_faults << QStringLiteral("The thin-pool %1 at metadata block %2 fails its checksum; it is read all the same.")
                    .arg(QLatin1String(what))
                    .arg(block);
}

QByteArray QNAPVol::ReadBlock(qint64 sector) const
{
    if (sector < 0 || sector > kMaxSector)
        return {};
    // The base is 0 because the sectors passed in come from StripeStart or After and already
    // include m_readBase; giving it again would count it twice.
    const NasSpaceReader reader{m_sectorUnits, m_drive, 0};
    return reader.ReadAt(quint64(sector) * reader.SectorBytes(), kBlockBytes);
}

bool QNAPVol::ExtProbe(qint64 sector, bool shareMount, QnapVolumeEntry &entry)
{
    if (sector < 0 || sector > kMaxSector || m_probes >= kMaxProbes)
        return false;
    // Counted before the read, so that failed probes use up the budget too and a damaged pool
    // cannot keep the search going.
    ++m_probes;
    const NasSpaceReader reader{m_sectorUnits, m_drive, 0};
    // An ext superblock lies 1024 bytes into its file system, whatever the source sector size.
    const QByteArray superblock = reader.ReadAt(quint64(sector) * reader.SectorBytes() + 1024, 1024);
    if (!ExtVolumeEntry(superblock, kVolumeNameAt, entry))
        return false;
    // Compares the prefix without its terminating zero, so a mount point such as
    // "/share/CACHEDEV1_DATA" passes. The entry may already be partly filled when this fails; use
    // it only after a true result.
    if (shareMount && std::memcmp(superblock.constData() + kLastMountedAt, kShareMount, sizeof kShareMount - 1) != 0)
        return false;
    entry.startSector = sector;
    entry.physicalVolume = MultiMember() ? QString::fromUtf8(m_currentPv) : QString();
    return true;
}

void QNAPVol::AppendEntry(const QnapVolumeEntry &entry)
{
    qCDebug(lcQnapPool) << "ext at" << entry.startSector << entry.name << "number" << entry.volumeNumber;
    m_entries.push_back(entry);
}

void QNAPVol::ProbeTierData(quint32 peStart, const QByteArray &pvName, quint64 startExtent, quint32 extentSize)
{
    qint64 sector = 0;
    QnapVolumeEntry entry;
    if (!StripeStart(peStart, pvName, startExtent, extentSize, sector) || !ExtProbe(sector, false, entry))
        return;
    m_found = 1;
    AppendEntry(entry);
}

// Chooses the search by the record types. Thick records alone use running sums; thin records
// alone, or any record marked mixed, use the pool metadata. Two thick records and a thin one, none
// marked mixed, start no search.
void QNAPVol::SearchPoolVolumes()
{
    const size_t n = m_records.size();
    size_t thick = 0;
    size_t thin = 0;
    bool mixed = false;
    for (const QnapPoolLv &r : m_records) {
        thick += r.type.contains("thick") ? 1 : 0;
        thin += Thin(r) ? 1 : 0;
        mixed = mixed || r.mixed;
    }
    if (n > 0 && thick == n) {
        for (const LvmVolume &volume : m_logicalVolumes) {
            if (!volume.found)
                continue;
            FindThickVolumes(volume);
            break;
        }
        return;
    }
    if ((n > 0 && thin == n) || mixed) {
        if (!m_poolMetadata.empty() && !m_poolMetadata.front().segments.empty()
            && !m_poolMetadata.front().segments.front().stripes.empty()) {
            const LvmVolume &meta = m_poolMetadata.front();
            const LvmStripe &stripe = meta.segments.front().stripes.front();
            // The volume's blocks over all its segments.
            m_metadataBlocks = VolumeSectors(meta) * kLvmSectorBytes / kBlockBytes;
            ReadThinPoolMetadata(meta.peStart, stripe.physicalVolume, stripe.startExtent, meta.extentSectors);
        }
        // Runs even without usable metadata, because numbering the entries and placing a volume
        // behind a thick one do not depend on thin starts.
        FinishPoolVolumes();
    }
}

void QNAPVol::FindThickVolumes(const LvmVolume &tierData)
{
    // The running sums count extents of the tier data, whichever of its
    // segments holds them.
    quint64 sum = 0;
    for (const QnapPoolLv &r : m_records) {
        if (!TypeIs(r, "thick") || r.deviceId == 0)
            continue;
        // The sum grows before the probe, so a miss does not shift the later positions. Records of
        // 100 and 50 extents lead to probes at extents 100 and 150; extent 0 was already probed as
        // tier data.
        sum += quint32(quint64(r.extentCount));
        qint64 sector = 0;
        QnapVolumeEntry entry;
        if (sum > quint64(kMaxSector) / qMax<quint32>(tierData.extentSectors, 1)
            || !VolumeSector(tierData, sum * tierData.extentSectors, sector))
            continue;
        if (ExtProbe(sector, false, entry))
            AppendEntry(entry);
    }
}

void QNAPVol::ReadThinPoolMetadata(quint32 peStart, const QByteArray &pvName, quint64 startExtent,
                                   quint32 extentSize)
{
    if (!StripeStart(peStart, pvName, startExtent, extentSize, m_metadataStart))
        return;
    m_poolExtentSize = extentSize;
    const QByteArray super = ReadBlock(m_metadataStart);
    if (super.size() != int(kBlockBytes) || Le32(super, kMagicAt) != kThinSuperblockMagic) {
        qCDebug(lcQnapPool) << "no thin-pool superblock at" << m_metadataStart;
        return;
    }
    // A bad checksum is only reported, whereas a wrong magic or a short read above ends the
    // metadata search.
    if (!ChecksumHolds(super, kSuperblockChecksumXor))
        SayBlock(0, "superblock");
    const quint64 root = Le64(super, kDataMappingRootAt);
    if (root == 0)
        return;
    const qint64 offset = Scaled(root, m_poolExtentSize, quint64(m_sectorUnits) * kLvmSectorBytes);
    if (offset >= 0) {
        const qint64 sector = m_metadataStart + offset;
        const QByteArray node = ReadBlock(sector);
        // The node's entry count must equal the number of records; otherwise its bytes are not
        // taken as this pool's roots.
        if (node.size() == int(kBlockBytes) && Le32(node, kEntryCountAt) == CountPoolRecords())
            ReadThinDeviceRoots(sector + 8);
        else
            qCDebug(lcQnapPool) << "data-mapping root at" << sector << "does not count the pool's volumes";
    }
    // Metadata written by device-mapper's own tools keeps each device's
    // tree root among the root node's values, where the reading above
    // finds no start: read it as those tools lay it out.
    if (m_thinStarts.empty())
        WalkThinMappings(super);
}

// Walks from the root to a leaf, one node per round. The path of visited blocks exposes a loop,
// and the depth limit bounds the walk in any case.
bool QNAPVol::TreeValue(quint64 root, quint64 key, bool lowest, quint64 &foundKey, quint64 &value)
{
    quint64 path[kMaxTreeDepth];
    quint64 block = root;
    for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
        if (block == 0 || block >= m_metadataBlocks || std::find(path, path + depth, block) != path + depth)
            return false; // the superblock, outside the volume, or a loop
        path[depth] = block;
        // The block in whichever segment of the metadata volume holds it.
        qint64 at = 0;
        const QByteArray node = m_poolMetadata.empty()
                                    || !VolumeSector(m_poolMetadata.front(), block * (kBlockBytes / kLvmSectorBytes), at)
                                    ? QByteArray()
                                    : ReadBlock(at);
        if (node.size() != int(kBlockBytes))
            return false;
        const quint32 flags = Le32(node, kNodeFlagsAt);
        const quint32 entries = Le32(node, kNodeEntriesAt);
        const quint32 maxEntries = Le32(node, kNodeMaxEntriesAt);
        const quint32 valueSize = Le32(node, kNodeValueSizeAt);
        // The entry limit keeps keys and values inside the block: with 8-byte values at most (4096
        // - 32) / 16 = 254 entries fit. The stored block number must also match, so a stale or
        // misplaced block is not followed.
        if (Le64(node, kNodeBlockAt) != block || valueSize != kTreeValueBytes
            || maxEntries > (kBlockBytes - kNodeKeysAt) / (8 + valueSize) || entries == 0 || entries > maxEntries
            || (flags != kInternalNode && flags != kLeafNode)) {
            qCDebug(lcQnapPool) << "no mapping-tree node at metadata block" << block;
            return false;
        }
        if (!ChecksumHolds(node, kNodeChecksumXor))
            SayBlock(block, "mapping-tree node");
        // Values start after room for the maximum number of keys, not the keys in use: with a
        // maximum of 252 they begin at byte 32 + 2016 = 2048.
        const int values = kNodeKeysAt + int(maxEntries) * 8;
        // The entry of `key`: the last whose key is not above it (the same
        // key in a leaf); the first for the lowest key.
        int pick = lowest ? 0 : -1;
        // Relies on ascending keys. Among keys 1, 4 and 9, a search for 6 picks 4: an internal
        // node descends there, while a leaf reports no match. A key below the first leaves the
        // pick at -1.
        for (quint32 i = 0; !lowest && i < entries && Le64(node, kNodeKeysAt + 8 * int(i)) <= key; ++i)
            pick = int(i);
        if (pick < 0)
            return false;
        const quint64 pickedKey = Le64(node, kNodeKeysAt + 8 * pick);
        const quint64 picked = Le64(node, values + int(valueSize) * pick);
        if (flags == kLeafNode) {
            if (!lowest && pickedKey != key)
                return false;
            foundKey = pickedKey;
            value = picked;
            return true;
        }
        block = picked;
    }
    return false; // deeper than any pool's trees
}

void QNAPVol::WalkThinMappings(const QByteArray &super)
{
    const quint64 root = Le64(super, kDataMappingRootAt);
    const quint32 dataBlockSectors = Le32(super, kDataBlockSizeAt); // 512-byte sectors
    // The pool's data: its data volume, or its first tier where it keeps
    // no volume of its own.
    const LvmVolume *data = !m_poolData.empty()           ? &m_poolData.front()
                            : !m_logicalVolumes.empty() ? &m_logicalVolumes.front()
                                                        : nullptr;
    if (dataBlockSectors == 0 || !data || !FirstStriped(*data))
        return;
    const quint64 dataSectors = VolumeSectors(*data);
    std::vector<ThinMapping> found;
    for (const QnapPoolLv &r : m_records) {
        if (!Thin(r) || found.size() >= kMaxRecords)
            continue;
        quint64 key = 0;
        quint64 tree = 0;
        ThinMapping m;
        quint64 blockTime = 0;
        // Two walks in a row: the first maps the device id to the root of that device's own tree,
        // the second takes that tree's lowest mapped block.
        if (!TreeValue(root, r.deviceId, false, key, tree) || !TreeValue(tree, 0, true, m.virtualBlock, blockTime))
            continue;
        m.deviceId = r.deviceId;
        // The low 24 bits hold the time and the rest the data block: 117440515 is block 7 at time
        // 3. With 1024-sector data blocks it begins at sector 7168 of the data volume.
        m.dataBlock = blockTime >> kBlockTimeShift;
        // Where the block begins in the data volume, in 512-byte sectors;
        // a block outside it is no place to look.
        m.sector = Scaled(m.dataBlock, dataBlockSectors, 1);
        if (m.sector < 0 || quint64(m.sector) >= dataSectors)
            continue;
        found.push_back(m);
    }
    // Positions are resolved after all the tree walks because VolumeSector selects the PV and
    // drive. Done inside the loop above, the next walk would switch them back to the metadata
    // volume before FinishPoolVolumes probes.
    for (ThinMapping &m : found) {
        qint64 sector = -1;
        m.sector = VolumeSector(*data, quint64(m.sector), sector) ? sector : -1;
        qCDebug(lcQnapPool) << "thin device" << m.deviceId << "block" << m.virtualBlock << "at data block"
                            << m.dataBlock << "sector" << m.sector;
        if (m.sector >= 0)
            m_mappings.push_back(m);
    }
}

quint32 QNAPVol::CountPoolRecords() const
{
    return quint32(m_records.size());
}

void QNAPVol::ReadThinDeviceRoots(qint64 sector)
{
    const QByteArray block = ReadBlock(sector);
    if (block.size() != int(kBlockBytes))
        return;
    int offset = kRootsAt;
    for (const QnapPoolLv &r : m_records) {
        if (offset + 8 > int(kBlockBytes))
            break;
        if (Thin(r))
            m_thinRoots.push_back(Le64(block, offset));
        // Thick records advance the offset too, as the slots follow the record order: with a thick
        // record first and a thin one second, the thin root is read at byte 24.
        offset += 8;
    }
    for (const quint64 root : m_thinRoots) {
        const qint64 at = Scaled(root, m_poolExtentSize, quint64(m_sectorUnits) * kLvmSectorBytes);
        if (at >= 0)
            ReadThinDeviceNode(m_metadataStart + at);
    }
    if (!m_thinRoots.empty())
        PickThinStartBlocks();
}

void QNAPVol::ReadThinDeviceNode(qint64 sector)
{
    // A failed read is one of the tries, so that the search always ends.
    quint32 valueSize = 0;
    bool taken = false;
    // The node is looked for at up to ten places, 8 sectors apart, and accepted by the same entry
    // count test as the root.
    for (int tries = 0; tries < kNodeTries && !taken; ++tries) {
        const QByteArray block = ReadBlock(sector);
        if (block.size() == int(kBlockBytes) && Le32(block, kEntryCountAt) == CountPoolRecords()) {
            valueSize = Le32(block, kValueSizeAt);
            taken = true;
        } else {
            sector += 8;
        }
    }
    if (!taken)
        return;
    const QByteArray block = ReadBlock(sector + 2);
    if (block.size() != int(kBlockBytes))
        return;
    // Kept in 64 bits because the step comes from the disk and can be nearly 2^32; the check in
    // the loop then ends the reading before it leaves the block.
    quint64 offset = kDeviceValuesAt;
    for (const QnapPoolLv &r : m_records) {
        if (offset + 8 > kBlockBytes)
            break;
        if (Thin(r) && m_thinValues.size() < kMaxRecords * 16)
            m_thinValues.push_back({Le64(block, int(offset)), r.deviceId});
        offset += valueSize;
    }
}

// Every node read can add a value for each thin record, so a device may have several candidates,
// and the smallest wins. A device without values gets no start; if none gets one,
// ReadThinPoolMetadata turns to the mapping trees.
void QNAPVol::PickThinStartBlocks()
{
    for (const QnapPoolLv &r : m_records) {
        if (!Thin(r))
            continue;
        const ThinDeviceValue *smallest = nullptr;
        for (const ThinDeviceValue &v : m_thinValues) {
            if (v.deviceId == r.deviceId && (!smallest || v.value < smallest->value))
                smallest = &v;
        }
        if (smallest)
            m_thinStarts.push_back({smallest->value, r.deviceId, r.type});
    }
}

void QNAPVol::FinishPoolVolumes()
{
    // Numbers run on from the first record's device id, or from 1 when it has no segment. startOf
    // below looks entries up by device id, so it depends on this numbering.
    quint32 counter = m_records.empty() || !m_records.front().hasSegment ? 1 : m_records.front().deviceId;
    for (QnapVolumeEntry &e : m_entries)
        e.volumeNumber = counter++;

    const auto startOf = [this](quint32 number) -> qint64 {
        for (const QnapVolumeEntry &e : m_entries) {
            if (e.volumeNumber == number)
                return e.startSector;
        }
        return 0;
    };
    for (size_t i = 1; i < m_records.size(); ++i) {
        const QnapPoolLv &r = m_records[i];
        const QnapPoolLv &q = m_records[i - 1];
        if (r.deviceId <= 1)
            continue;
        QnapVolumeEntry entry;
        if (TypeIs(q, "thick")) {
            const qint64 b = startOf(q.deviceId);
            const qint64 size = Scaled(quint64(qMax<qint64>(q.extentCount, 0)), m_poolExtentSize, 1);
            // A volume behind a thick one begins where that one ends, so the position is known
            // exactly and a single probe is enough. An unknown predecessor gives a start of 0 and
            // no probe.
            const qint64 p = b > 0 && size >= 0 ? After(b, size) : -1;
            if (p > 0 && ExtProbe(p, true, entry)) {
                entry.volumeNumber = counter++;
                AppendEntry(entry);
            }
        }
        if (!TypeIs(q, "thin"))
            continue;
        const auto start = std::find_if(m_thinStarts.begin(), m_thinStarts.end(),
                                        [&q](const ThinVolumeStart &s) { return s.deviceId == q.deviceId; });
        if (start == m_thinStarts.end())
            continue;
        const qint64 b = startOf(start->deviceId);
        // With a value of 3, extents of 8192 sectors and one unit, the offset is 3 x 8192 x 64 /
        // 512 = 3072 sectors.
        const qint64 offset = Scaled(start->value, quint64(m_poolExtentSize) * 64,
                                     quint64(m_sectorUnits) * kLvmSectorBytes);
        if (offset < 0 || b > kMaxSector)
            continue;
        const qint64 p = b + offset;
        if (p <= 0)
            continue;
        // Steps backward from the computed point, 1024 sectors at a time, and stops at the first
        // match. The mount-point test lets the search pass over ext file systems that were last
        // mounted elsewhere.
        for (int k = 0; k < kSearchProbes; ++k) {
            const qint64 at = p - k * kSearchStep;
            if (at < 0 || m_probes >= kMaxProbes)
                break; // probes at negative sectors find nothing
            if (ExtProbe(at, true, entry)) {
                entry.volumeNumber = counter++;
                AppendEntry(entry);
                break;
            }
        }
    }
    // Each thin device the mapping trees placed: one probe where its data
    // begins, unless an entry is there already (a first tier's volume).
    for (const ThinMapping &m : m_mappings) {
        if (std::any_of(m_entries.begin(), m_entries.end(),
                        [&m](const QnapVolumeEntry &e) { return e.startSector == m.sector; }))
            continue;
        QnapVolumeEntry entry;
        if (ExtProbe(m.sector, true, entry)) {
            entry.volumeNumber = counter++;
            AppendEntry(entry);
        }
    }
}

QNAPVol *InstallQnapPoolFinder()
{
    // Calling this again returns the finder already in place, so its last results are kept. The
    // global pointer owns the object until RemoveQnapPoolFinder deletes it.
    if (auto *installed = dynamic_cast<QNAPVol *>(gApp.QnapPoolVolumes))
        return installed;
    auto *finder = new QNAPVol;
    gApp.QnapPoolVolumes = finder;
    return finder;
}

void RemoveQnapPoolFinder()
{
    delete dynamic_cast<QNAPVol *>(gApp.QnapPoolVolumes);
    // Clearing the pointer makes a second removal do nothing and lets a later install create a new
    // finder.
    gApp.QnapPoolVolumes = nullptr;
}
