/*
 * Turns raw volume bytes into host-order HFS structures. Both volume parsers check the range, then
 * the signature, then convert a local copy and check its block size, and write the caller's
 * outputs only after the last check passes. The B-tree and name helpers check nothing, so their
 * callers must supply enough bytes.
 */
#include "fs/common/HfsVolumeHeader.h"

#include "core/ByteOrder.h"
#include "disk/MacVolumes.h"

#include <cstring>

namespace {

// Blocks of `blockSize` bytes in sectors of `sectorBytes`: 0 when a block is
// no whole number of sectors.
qint32 SectorsPerBlockOf(quint32 blockSize, quint32 sectorBytes)
{
    // The zero test comes first because the remainder would otherwise divide by zero. With
    // 2048-byte sectors, a 4096-byte block gives 2, while 512 or 3072 gives 0.
    if (sectorBytes == 0 || blockSize < sectorBytes || blockSize % sectorBytes != 0)
        return 0;
    return qint32(blockSize / sectorBytes);
}

bool Holds(size_t size, size_t offset, size_t bytes)
{
    // Subtracting only once offset <= size keeps the unsigned difference from wrapping, as offset
    // + bytes could. With size 1536 and offset 1024, exactly 512 bytes fit.
    return offset <= size && size - offset >= bytes;
}

} // namespace

HfsHeaderCheck ParseHfsPlusVolumeHeader(const quint8 *data, size_t size, size_t offset, quint32 sectorBytes,
                                        HfsVolumeHeader &header, qint32 &sectorsPerBlock)
{
    if (!data || !Holds(size, offset, sizeof(HfsVolumeHeader)))
        return HfsHeaderCheck::TooShort;
    const quint8 *raw = data + offset;
    if (raw[0] != 'H' || (raw[1] != '+' && raw[1] != 'X'))
        return HfsHeaderCheck::NoSignature;
    HfsVolumeHeader copy;
    std::memcpy(&copy, raw, sizeof copy);
    SwapHfsPlusVolumeHeader(reinterpret_cast<quint8 *>(&copy));
    const qint32 perBlock = SectorsPerBlockOf(copy.blockSize, sectorBytes);
    if (perBlock == 0)
        return HfsHeaderCheck::BadBlockSize;
    // Needs the swapped fields, so it follows the conversion. Widening before the multiplication
    // keeps large forks intact: 4096 x 2,000,000 blocks is 8,192,000,000 bytes, beyond 32 bits.
    for (HfsForkData *fork : {&copy.allocationFile, &copy.extentsFile, &copy.catalogFile, &copy.attributesFile,
                              &copy.startupFile})
        fork->logicalSize = quint64(copy.blockSize) * fork->totalBlocks;
    header = copy;
    sectorsPerBlock = perBlock;
    return HfsHeaderCheck::Usable;
}

HfsHeaderCheck ParseHfsMasterDirectoryBlock(const quint8 *data, size_t size, size_t offset, quint32 sectorBytes,
                                            HfsMasterDirectoryBlock &block, qint32 &sectorsPerBlock)
{
    if (!data || !Holds(size, offset, sizeof(HfsMasterDirectoryBlock)))
        return HfsHeaderCheck::TooShort;
    const quint8 *raw = data + offset;
    if (raw[0] != 'B' || raw[1] != 'D')
        return HfsHeaderCheck::NoSignature;
    HfsMasterDirectoryBlock copy;
    std::memcpy(&copy, raw, sizeof copy);
    SwapHfsMasterDirectoryBlock(reinterpret_cast<quint8 *>(&copy));
    const qint32 perBlock = SectorsPerBlockOf(copy.blockSize, sectorBytes);
    if (perBlock == 0)
        return HfsHeaderCheck::BadBlockSize;
    block = copy;
    sectorsPerBlock = perBlock;
    return HfsHeaderCheck::Usable;
}

HfsBTreeHeaderFields ParseHfsBTreeHeader(const quint8 *node)
{
    HfsBTreeHeaderFields f;
    // Offsets count from the node's start, so the header record's own offsets are 14 lower:
    // nodeSize at 32 is byte 18 of the record.
    f.backwardLink = ReadBigEndian32(node + 4);
    f.recordCount = ReadBigEndian16(node + 10);
    f.treeDepth = ReadBigEndian16(node + 14);
    f.rootNode = ReadBigEndian32(node + 16);
    f.leafRecords = ReadBigEndian32(node + 20);
    f.firstLeaf = ReadBigEndian32(node + 24);
    f.lastLeaf = ReadBigEndian32(node + 28);
    f.nodeSize = ReadBigEndian16(node + 32);
    f.maxKeyLength = ReadBigEndian16(node + 34);
    f.totalNodes = ReadBigEndian32(node + 36);
    f.freeNodes = ReadBigEndian32(node + 40);
    return f;
}

QString HfsPlusNameText(const quint8 *units, quint32 count)
{
    // The loop fills every unit, so no initial fill is needed. A zero unit does not end the name,
    // and 2 x count bytes must be readable.
    QString name(int(count), Qt::Uninitialized);
    for (quint32 i = 0; i < count; ++i)
        name[int(i)] = QChar(ReadBigEndian16(units + 2 * i));
    return name;
}
