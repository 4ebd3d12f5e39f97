// The ext reader and saved scans: its header fields, hashing a file it
// files while it scans, and taking a saved scan's state back.
#include "fs/ext_btrfs/ExtScanInfo.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/FoundFileHashing.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "model/FoundEntry.h"

#include <cstring>

namespace {

namespace O = ExtScanInfoOffset;

// The ext reader's fields beside the source fields: one list that reads and
// writes them.
const auto kExtFields = [](auto &h, const auto &field) {
    ScanInfoVolumeFieldList(h.volume, field);
    field(O::InodesPerSector, h.inodesPerSector);
    // Always 0x83 when written; the parser checks what it read.
    quint8 mark = kExtScanInfoMark;
    // The value lands in a local, so a mark read from a header is dropped here; the parser
    // therefore tests the raw byte itself.
    field(O::Mark, mark);
    field(O::InodeSize, h.inodeSize);
    field(O::SectorsPerBlock, h.sectorsPerBlock);
    field(O::InodesPerGroup, h.inodesPerGroup);
    field(O::InodeCount, h.inodeCount);
    field(O::GroupCount, h.groupCount);
    field(O::DescriptorCount, h.descriptorCount);
    field(O::DescriptorTableSector, h.descriptorTableSector);
    field(O::SuperblockBase, h.superblockBase);
    field(O::BlockCount, h.blockCount);
    field(O::FatSectorsPerCluster, h.fatSectorsPerCluster);
    field(O::NtfsSectorsPerCluster, h.ntfsSectorsPerCluster);
    field(O::NasSegmentCount, h.nasSegmentCount);
    field(O::NasKind, h.nasKind);
};

} // namespace

// Works on a local header and hands it to the caller only after the last check, so a refused
// header leaves out as it was. The checks run from single values to values that depend on each
// other, and the first one that fails supplies the reason.
bool ParseExtScanInfoHeader(const char *data, qsizetype size, ExtScanInfoHeader &out, QString *error)
{
    ExtScanInfoHeader h;
    if (!ReadScanInfoHeader(data, size, h, kExtFields, error))
        return false;

    if (!CheckScanInfoSourceFields(h, h.volume.imageRead, error))
        return false;
    if (quint8(data[O::Mark]) != kExtScanInfoMark)
        return RefuseScanInfoHeader(error, "ext mark byte not 0x83");
    if (h.nasKind > 3)
        return RefuseScanInfoHeader(error, "NAS kind above 3");
    if (h.inodeSize != 0 && !IsScanInfoPowerOfTwo(h.inodeSize, 65536))
        return RefuseScanInfoHeader(error, "inode size not a power of two");
    // The stored count has to agree with the sector size of the same header: with sectorUnits 1
    // and 256-byte inodes it must be 512 / 256 = 2, with sectorUnits 8 it must be 4096 / 256 = 16.
    if (h.inodeSize != 0 && (h.inodeSize < 128 || h.inodesPerSector != h.sectorUnits * 512 / h.inodeSize))
        return RefuseScanInfoHeader(error, "inodes per sector do not match the inode size");
    if (h.inodeSize == 0 && h.inodesPerSector != 0)
        return RefuseScanInfoHeader(error, "inodes per sector without an inode size");
    if (h.sectorsPerBlock != 0 && !IsScanInfoPowerOfTwo(h.sectorsPerBlock, 128))
        return RefuseScanInfoHeader(error, "sectors per block not a power of two up to 128");
    // The superblock base is one sector and not a range, so it is passed as both start and end to
    // get the same bounds check as the volume.
    if (!ScanInfoVolumeInRange(h.volume.start, h.volume.end, h.volume.sectors, h.sectorUnits)
        || !ScanInfoVolumeInRange(h.superblockBase, h.superblockBase, 0, h.sectorUnits))
        return RefuseScanInfoHeader(error, "volume sectors out of range");
    if (h.blockCount < 0)
        return RefuseScanInfoHeader(error, "block count below 0");
    // SaveScanInfoHeader caps the group count at the descriptor count, so a header it stored meets
    // this rule.
    if (h.groupCount > h.descriptorCount)
        return RefuseScanInfoHeader(error, "more groups than descriptor records");
    // Ties the record count to the inode count, which limits how many records a header can ask
    // for. With 20000 inodes at 8192 per group the limit is 20000 / 8192 + 1 = 3. The test for
    // zero comes first because of the division.
    if (h.inodesPerGroup != 0 && h.descriptorCount > quint64(h.inodeCount) / h.inodesPerGroup + 1)
        return RefuseScanInfoHeader(error, "more descriptor records than the inodes need");
    if (h.inodesPerGroup == 0 && h.descriptorCount != 0)
        return RefuseScanInfoHeader(error, "descriptor records without inodes per group");
    if (h.fatSectorsPerCluster != 0 && !IsScanInfoPowerOfTwo(h.fatSectorsPerCluster, 128))
        return RefuseScanInfoHeader(error, "FAT cluster size out of range");
    if (h.ntfsSectorsPerCluster != 0 && !IsScanInfoPowerOfTwo(h.ntfsSectorsPerCluster, 256))
        return RefuseScanInfoHeader(error, "NTFS cluster size out of range");
    out = h;
    return true;
}

void StoreExtScanInfoHeader(QByteArray &header, const ExtScanInfoHeader &f)
{
    StoreScanInfoHeader(header, f, kExtFields);
}

// --- The reader --------------------------------------------------------------------------------

void LinuxFileSys::HashFoundFile(FoundEntry *entry)
{
    if (!entry || entry->fsKind != FsExt)
        return;
    // ".DS_Store" files are hashed as any other on ext volumes.
    HashFoundEntry(*entry, [this, entry](const ContentSink &sink) { return FeedExtFileContent(*entry, sink); });
}

// Collects the reader's geometry and stores it in the header. The two NAS fields keep their zero
// defaults here and are stored as such, so their real values have to be written after this call.
bool LinuxFileSys::SaveScanInfoHeader(QByteArray &header, const ScanInfoSourceFields &source) const
{
    ExtScanInfoHeader h;
    static_cast<ScanInfoSourceFields &>(h) = source;
    h.volume = {AlternateReadPath, VolumeStartSector, VolumeEndSector, VolumeSectorCount};
    h.inodesPerSector = quint8(InodesPerSector);
    h.inodeSize = InodeSize;
    h.sectorsPerBlock = SectorsPerBlock;
    h.inodesPerGroup = InodesPerGroup;
    h.inodeCount = InodeCount;
    // Only groups whose descriptors were read can be read again.
    h.descriptorCount = quint32(m_groups.size());
    h.groupCount = qMin(GroupCount, h.descriptorCount);
    h.superblockBase = SuperblockBaseSector;
    h.blockCount = BlockCount;
    h.fatSectorsPerCluster = quint8(m_fatSectorsPerCluster);
    h.ntfsSectorsPerCluster = NtfsSectorsPerCluster;
    // These three have narrower slots in the header than in the reader; 300 in a byte would come
    // back as 44. The test stands before the store, so a refusal leaves the header untouched.
    if (InodesPerSector > 0xFF || DescriptorTableSector > 0xFFFF || m_fatSectorsPerCluster > 0xFF)
        return false;
    h.descriptorTableSector = quint16(DescriptorTableSector);
    StoreExtScanInfoHeader(header, h);
    return true;
}

// Packs one 32-byte record per group, in group order: eight zero bytes, then the sectors of the
// block bitmap, the inode bitmap and the inode table. RestoreSavedState reads the same offsets, so
// the two must change together.
QByteArray LinuxFileSys::SavedGroupRecords() const
{
    QByteArray out;
    for (const BlockGroup *g : m_groups) {
        char b[kExtGroupRecordBytes] = {};
        WriteLittleEndian64(b + 8, quint64(g->blockBitmapSector));
        WriteLittleEndian64(b + 16, quint64(g->inodeBitmapSector));
        WriteLittleEndian64(b + 24, quint64(g->inodeTableSector));
        out.append(b, kExtGroupRecordBytes);
    }
    return out;
}

// Gives the superblock copy padded with zeros to one whole sector.
QByteArray LinuxFileSys::SavedSuperblockBlock() const
{
    QByteArray block(int(SectorBytes()), '\0');
    std::memcpy(block.data(), ExtSuperblockCopy, qMin<size_t>(sizeof ExtSuperblockCopy, size_t(block.size())));
    return block;
}

// First half of taking a scan back: it restores the geometry. RestoreSavedState has to come after
// it, because it compares its record count with the m_restoredGroupCount set here.
bool LinuxFileSys::RestoreFromScanInfo(const char *header, qsizetype size)
{
    return RestoreVolumeScanInfo<ExtScanInfoHeader>(
        *this, header, size, ParseExtScanInfoHeader,
        [this](const ExtScanInfoHeader &h) {
            InodesPerSector = h.inodesPerSector;
            InodeSize = h.inodeSize;
            DescriptorTableSector = h.descriptorTableSector;
            SectorsPerBlock = h.sectorsPerBlock;
            InodesPerGroup = h.inodesPerGroup;
            InodeCount = h.inodeCount;
            SuperblockBaseSector = h.superblockBase;
            BlockCount = h.blockCount;
            // Derived again and not stored: 8192 inodes per group at 2 per sector make 4096
            // sectors of inode table.
            InodeTableSectorsPerGroup = InodesPerSector ? InodesPerGroup / InodesPerSector : 0;
            m_fatSectorsPerCluster = h.fatSectorsPerCluster;
            NtfsSectorsPerCluster = h.ntfsSectorsPerCluster;
            // The groups come with the state blocks; until then none is known.
            m_restoredGroupCount = h.groupCount;
        });
}

// Second half of taking a scan back: rebuilds the group list from the saved records. The old
// groups go first, so after any failure the reader holds no groups at all. An empty superblock is
// accepted and leaves the present copy alone.
bool LinuxFileSys::RestoreSavedState(const QByteArray &groups, quint32 count, const QByteArray &superblock)
{
    FreeGroups();
    // The product is formed in 64 bits: 134217728 records of 32 bytes would wrap to 0 in 32 bits
    // and match an empty array.
    if (quint64(groups.size()) != quint64(count) * kExtGroupRecordBytes || count < m_restoredGroupCount
        || (!superblock.isEmpty() && superblock.size() < kExtSuperblockCopyBytes))
        return false;
    // With an unknown length (0 or less) only negative sectors are refused below.
    const qint64 sectors = VolumeSectorCount;
    for (quint32 i = 0; i < count; ++i) {
        const char *r = groups.constData() + qsizetype(i) * kExtGroupRecordBytes;
        auto *g = new BlockGroup;
        // A stored value with its top bit set turns negative in this cast, which the test for >= 0
        // then catches.
        g->blockBitmapSector = qint64(ReadLittleEndian64(r + 8));
        g->inodeBitmapSector = qint64(ReadLittleEndian64(r + 16));
        g->inodeTableSector = qint64(ReadLittleEndian64(r + 24));
        const bool inside = g->blockBitmapSector >= 0 && g->inodeBitmapSector >= 0 && g->inodeTableSector >= 0
                            && (sectors <= 0
                                || (g->blockBitmapSector < sectors && g->inodeBitmapSector < sectors
                                    && g->inodeTableSector < sectors));
        (BlockGroupTail ? BlockGroupTail->next : BlockGroupList) = g;
        BlockGroupTail = g;
        m_groups.push_back(g);
        // The group is already linked when it is judged, so FreeGroups releases it together with
        // the earlier ones.
        if (!inside) {
            FreeGroups();
            return false;
        }
    }
    // Set last because FreeGroups zeroed it. It may be lower than the number of records kept in
    // m_groups.
    GroupCount = m_restoredGroupCount;
    if (!superblock.isEmpty())
        std::memcpy(ExtSuperblockCopy, superblock.constData(), sizeof ExtSuperblockCopy);
    return true;
}

bool LinuxFileSys::RestoredVolumeOn(quint8 drive, quint32 sectorUnits)
{
    // The superblock's magic at byte 1024 of the volume.
    const quint32 sectorBytes = (sectorUnits ? sectorUnits : 1) * 512;
    // On 512-byte sectors this reads sector 2 and finds the magic at byte 56; on 4096-byte sectors
    // it reads sector 0 and finds it at 1024 + 56 = 1080.
    QByteArray sector;
    return ReadRestoredVolumeSector(drive, sectorUnits, 1024 / sectorBytes, sector)
           && ReadLittleEndian16(sector.constData() + 1024 % sectorBytes + ExtSb::Magic) == ExtSb::MagicValue;
}
