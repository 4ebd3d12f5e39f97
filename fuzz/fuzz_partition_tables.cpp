// Walks arbitrary bytes as a disk: the partition-table walker, the ext-only
// walk and the pruning (which reads NTFS boot sectors and $Volume records)
// over an in-memory disk read through the sector dispatcher, and the boot-
// sector and superblock parsers over the bytes themselves. The first byte
// picks the sector size (bit 0: 4096 bytes) and the media (bit 1: removable).
// The lists must stay well-formed and the walk state restored.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/PartitionTables.h"
#include "tests/support/MemoryDisk.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int CheckList(const PartitionList &list)
{
    int count = 0;
    const ProbedPartition *last = nullptr;
    for (const ProbedPartition *p = list.head; p; p = p->next) {
        last = p;
        ++count;
    }
    Check(last == list.tail);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 flags = data[0];
    const quint32 units = (flags & 1) ? 8 : 1;
    const quint8 media = (flags & 2) ? MediaRemovable : MediaFixed;

    MemoryDisk disk;
    disk.bytes = QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1));
    disk.sectorBytes = units * 512;
    {
        ScopedMemoryDisk source(&disk);

        FreePartitionLists();
        gApp.PartitionWalk = PartitionWalkState();
        ScanPartitionTable(0x80, 0, units, media);
        const int recorded = CheckList(gApp.DiskPartitionList);
        Check(recorded == gApp.PartitionWalk.RecordCount);
        Check(CheckList(gApp.AllPartitionList) == recorded);
        Check(gApp.PartitionWalk.EbrBase == 0);
        for (const ProbedPartition *p = gApp.DiskPartitionList.head; p; p = p->next)
            Check(p->driveNumber == 0x80 && p->sectorUnits == units);

        PrunePartitionList();
        Check(CheckList(gApp.AllPartitionList) <= recorded);

        FreePartitionList(gApp.DiskPartitionList);
        gApp.PartitionWalk = PartitionWalkState();
        DiskRecord record{};
        record.DriveNumber = 0x80;
        record.SectorUnits = units;
        ScanLinuxPartitions(record, 0);
        for (const ProbedPartition *p = gApp.DiskPartitionList.head; p; p = p->next)
            Check(p->kind == ProbedLinuxExt && p->partitionType == 0);
        Check(CheckList(gApp.DiskPartitionList) == gApp.PartitionWalk.RecordCount);
        FreePartitionLists();
    }

    // The parsers over private copies of exactly the bytes given.
    const std::vector<quint8> bytes(data + 1, data + size);
    FatBpbInfo info{};
    (void)ParseFatBpb(bytes.data(), qsizetype(bytes.size()), info);
    const qint64 sectors = GetExtVolumeSectors(bytes.data(), qsizetype(bytes.size()));
    Check(sectors >= 0);
    if (bytes.size() >= 1024) {
        std::vector<quint8> record(bytes.begin(), bytes.begin() + 1024);
        quint16 nameBytes = 0;
        const std::unique_ptr<char16_t[]> name = ReadNtfsVolumeName(record.data(), &nameBytes);
        Check(!name || (nameBytes > 0 && nameBytes <= 1000));
    }
    return 0;
}
