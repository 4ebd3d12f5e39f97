#include "fs/hfs_apfs/APFSVol.h"

#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"
#include "disk/SectorEngines.h"
#include "fs/common/NodeChain.h"
#include "fs/hfs_apfs/ApfsStructures.h"

#include <QDebug>
#include <QFile>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// The descriptor area is read whole once; an area beyond this is not a
// container this prober follows.
constexpr quint64 kMaxDescriptorBytes = quint64(64) << 20;

void Note(const QString &text)
{
    qInfo().noquote() << QStringLiteral("APFS container: %1").arg(text);
}

} // namespace

APFSVol::~APFSVol()
{
    FreeChain(CheckpointList, CheckpointListTail);
    FreeChain(OmapEntryList, OmapEntryListTail);
    FreeKeptVolumeList();
}

void APFSVol::Reset(quint32 units, int imageFlag)
{
    ApfsContainerProbe::Reset(units, imageFlag);
    FreeChain(CheckpointList, CheckpointListTail);
    FreeChain(OmapEntryList, OmapEntryListTail);
    ObjectMapOid = 0;
    CheckpointDescBase = 0;
    CheckpointDescBlocks = 0;
    CheckpointMap.clear();
}

void APFSVol::FreeKeptVolumeList()
{
    FreeNodeChain(KeptVolumeList);
}

void APFSVol::CopyVolumeList()
{
    FreeKeptVolumeList();
    ApfsVolumeRecord *tail = nullptr;
    for (const ApfsVolumeRecord *r = VolumeList; r; r = r->next) {
        auto *copy = new ApfsVolumeRecord(*r);
        copy->next = nullptr;
        copy->totalBlocksAllocated = 0;
        AppendNode(KeptVolumeList, tail, copy);
    }
    FreeVolumeList();
}

bool APFSVol::ReadImageBlock(const QString &path, quint64 sector, void *buffer, quint32 bytes) const
{
    std::memset(buffer, 0, bytes);
    // The forensic reader counts 512-byte sectors.
    const quint64 units = SectorUnits ? SectorUnits : 1;
    if (Engines().IsImageLoaded())
        return sector <= quint64(std::numeric_limits<qint64>::max()) / units
               && Engines().ForensicReadSectors(path, qint64(sector * units), buffer, bytes) != 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const quint64 sectorBytes = quint64(SectorUnits ? SectorUnits : 1) * 512;
    if (sector > quint64(std::numeric_limits<qint64>::max()) / sectorBytes || !file.seek(qint64(sector * sectorBytes)))
        return false;
    const qint64 got = file.read(static_cast<char *>(buffer), bytes);
    if (got == qint64(bytes))
        return true;
    std::memset(buffer, 0, bytes);
    return false;
}

bool APFSVol::ReadBlocks(quint64 block, void *buffer, quint32 bytes)
{
    const quint64 sectorBytes = quint64(SectorUnits ? SectorUnits : 1) * 512;
    const quint64 blockBytes = BlockSize ? BlockSize : kApfsNodeBytes;
    if (block > std::numeric_limits<quint64>::max() / blockBytes)
        return false;
    const quint64 offset = block * blockBytes / sectorBytes;
    if (offset > quint64(std::numeric_limits<qint64>::max()) - m_start)
        return false;
    const quint64 sector = m_start + offset;
    if (m_fromFile)
        return ReadImageBlock(m_path, sector, buffer, bytes);
    std::memset(buffer, 0, bytes);
    return ReadWriteSectors(SectorUnits, m_drive, qint64(sector), buffer, bytes) > 0;
}

bool APFSVol::ProbeContainer(quint8 drive, quint64 startSector, const QString &imagePath, int readFromFile)
{
    FusionFlag = 0;
    std::memset(FusionId, 0, sizeof FusionId);
    m_drive = drive;
    m_start = startSector;
    m_path = imagePath;
    m_fromFile = readFromFile != 0;
    if (m_start > quint64(std::numeric_limits<qint64>::max()))
        return false;

    std::vector<quint8> block(kApfsNodeBytes, 0);
    const quint32 keptBlockSize = BlockSize;
    BlockSize = 0; // the superblock lies at the container's first byte whatever the block size
    const bool read = ReadBlocks(0, block.data(), kApfsNodeBytes);
    BlockSize = keptBlockSize;
    ApfsContainerSuperblock sb;
    if (!read || !ParseApfsContainerSuperblock(block.data(), block.size(), sb))
        return false;

    BlockSize = sb.blockSize;
    BlockCount = sb.blockCount;
    CheckpointDescBase = sb.descriptorBase;
    CheckpointDescBlocks = sb.descriptorBlocks;
    ObjectMapOid = sb.objectMapOid;
    std::memcpy(FusionId, sb.fusionId, sizeof FusionId);
    for (quint8 b : FusionId) {
        if (b) {
            FusionFlag = 1;
            break;
        }
    }
    if (FusionFlag)
        FusionRole = (FusionId[15] & 1) ? 2 : 1;

    if (BlockSize != kApfsNodeBytes)
        Note(QStringLiteral("block size %1 is not followed; no volumes listed").arg(BlockSize));
    else
        WalkCheckpoints(CheckpointDescBase, CheckpointDescBlocks, BlockSize);

    if (FusionFlag == 1 && FusionRole == 2) {
        ApfsVolumeRecord *r = AppendVolume();
        r->blockSize = kApfsNodeBytes;
        r->kind = kApfsVolumeRecordKind;
        std::memcpy(r->fusionId, FusionId, sizeof FusionId);
        r->fusionFlag = FusionFlag;
        r->fusionRole = FusionRole;
    }
    return true;
}

void APFSVol::WalkCheckpoints(quint64 base, quint32 count, quint32 blockSize)
{
    CheckpointMap.clear();
    // The top bit marks a descriptor area kept in a B-tree of its own.
    if (count & 0x80000000u) {
        Note(QStringLiteral("non-contiguous checkpoint area is not followed"));
        return;
    }
    if (count == 0 || quint64(count) * blockSize > kMaxDescriptorBytes || BlockCount == 0 || base >= BlockCount
        || count > BlockCount - base)
        return;
    std::vector<quint8> area(size_t(count) * blockSize, 0);
    if (!ReadBlocks(base, area.data(), quint32(area.size())))
        return;

    std::vector<quint8> block(blockSize, 0);
    ApfsContainerSuperblock sb;
    const auto superblockAt = [&](quint32 i) {
        return ReadBlocks(base + i, block.data(), blockSize) && ParseApfsContainerSuperblock(block.data(), blockSize, sb);
    };
    quint32 first;
    if (count > 1 && superblockAt(1))
        first = 1;
    else if (superblockAt(0))
        first = 0;
    else
        return;
    for (quint32 i = first; i < count; i += 2) {
        if (!superblockAt(i))
            continue;
        auto *node = new ApfsCheckpointNode;
        node->objectMapOid = sb.objectMapOid;
        node->xid = sb.header.xid;
        AppendToChain(CheckpointList, CheckpointListTail, node);
        CheckpointMap.insert(sb.header.xid, sb.objectMapOid);
    }

    const quint64 omapOid = CheckpointMap.isEmpty() ? 0 : CheckpointMap.last();
    ApfsObjectHeader header;
    quint64 treeRoot = 0;
    if (omapOid && omapOid < BlockCount && ReadBlocks(omapOid, block.data(), blockSize)
        && ParseApfsObjectHeader(block.data(), blockSize, header) && header.oid == omapOid
        && ParseApfsObjectMap(block.data(), blockSize, treeRoot))
        ReadObjectMapRoot(treeRoot);
    FreeChain(CheckpointList, CheckpointListTail);
}

void APFSVol::ReadObjectMapRoot(quint64 rootOid)
{
    if (rootOid == 0 || rootOid >= BlockCount)
        return;
    std::vector<quint8> block(kApfsNodeBytes, 0);
    ApfsObjectHeader header;
    ApfsNodeShape shape;
    if (!ReadBlocks(rootOid, block.data(), kApfsNodeBytes) || !ParseApfsObjectHeader(block.data(), block.size(), header)
        || header.oid != rootOid || !ParseApfsNodeShape(block.data(), block.size(), shape))
        return;
    if (shape.level != 0) {
        Note(QStringLiteral("object map of more than one level is not followed; no volumes listed"));
        return;
    }
    for (const ApfsOmapNodeEntry &e : ParseApfsOmapLeaf(block.data(), block.size())) {
        auto *node = new ApfsOmapEntry;
        node->oid = e.oid;
        node->xid = e.xid;
        node->paddr = e.paddr;
        AppendToChain(OmapEntryList, OmapEntryListTail, node);
    }
    CollectVolumes();
    FreeChain(OmapEntryList, OmapEntryListTail);
}

void APFSVol::CollectVolumes()
{
    std::vector<quint8> block(kApfsNodeBytes, 0);
    for (const ApfsOmapEntry *e = OmapEntryList; e; e = e->next) {
        if (e->paddr == 0 || e->paddr >= BlockCount || !ReadBlocks(e->paddr, block.data(), kApfsNodeBytes))
            continue;
        ApfsVolumeSuperblock sb;
        if (!ParseApfsVolumeSuperblock(block.data(), block.size(), sb) || sb.header.oid != e->oid
            || sb.header.xid != e->xid)
            continue;
        ApfsVolumeRecord *r = AppendVolume();
        r->volumeIndex = sb.volumeIndex;
        r->objectId = quint32(sb.header.oid);
        r->blockSize = BlockSize;
        r->superblockBlock = e->paddr;
        r->reserveBlocks = sb.reserveBlocks;
        r->quotaBlocks = sb.quotaBlocks;
        r->allocatedBlocks = sb.allocatedBlocks;
        r->cryptoStateHead = sb.cryptoStateHead;
        r->objectMapOid = sb.objectMapOid;
        r->rootTreeOid = sb.rootTreeOid;
        r->extentRefTreeOid = sb.extentRefTreeOid;
        r->snapshotTreeOid = sb.snapshotTreeOid;
        r->nextObjectId = sb.nextObjectId;
        r->fileCount = sb.fileCount;
        r->directoryCount = sb.directoryCount;
        r->snapshotCount = sb.snapshotCount;
        r->totalBlocksAllocated = sb.totalBlocksAllocated;
        bool grouped = false;
        for (int i = 0; i < 16; ++i) {
            r->uuid[i] = sb.uuid[i] ? sb.uuid[i] : 0x11;
            r->groupId[i] = sb.groupId[i];
            grouped = grouped || sb.groupId[i];
        }
        std::memcpy(r->name, sb.name, sizeof r->name);
        r->nameLength = quint32(strnlen(r->name, sizeof r->name));
        r->role = IsValidApfsVolumeRole(sb.role) ? sb.role : 0;
        r->kind = kApfsVolumeRecordKind;
        r->inVolumeGroup = grouped ? 1 : 0;
        r->encrypted = (sb.flags & 3) == 1 ? 0 : 1;
        if (FusionFlag == 1) {
            std::memcpy(r->fusionId, FusionId, sizeof FusionId);
            r->fusionFlag = FusionFlag;
            r->fusionRole = FusionRole;
        }
    }
}

// --- The program's prober ---------------------------------------------------------------------

APFSVol *InstallApfsVolumeProber()
{
    if (auto *installed = dynamic_cast<APFSVol *>(gApp.ApfsVolume))
        return installed;
    auto *prober = new APFSVol;
    gApp.ApfsVolume = prober;
    return prober;
}

void RemoveApfsVolumeProber()
{
    delete dynamic_cast<APFSVol *>(gApp.ApfsVolume);
    gApp.ApfsVolume = nullptr;
}
