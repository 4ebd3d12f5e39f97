// Reads arbitrary bytes as a dynamic disk: the page's pass over the disk
// (MBR, GPT, private header, database, records, volumes) and the database
// readers driven directly (the header at 6, the "VMDB" from sector 1, the
// records, the volumes, the GPT walk from sector 1), through the sector
// dispatcher over an in-memory disk; then every 128-byte piece of the input
// parsed as a slot. The node list must stay well-formed and every node
// inside what the records can describe.
#include "core/GlobalApp.h"
#include "disk/DynamicDisk.h"
#include "disk/NodeChain.h"
#include "tests/support/MemoryDisk.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckNodes()
{
    const VmPartitionNode *last = nullptr;
    for (const VmPartitionNode *n = gApp.VmPartitionsHead; n; n = n->next) {
        Check(n->Start >= 0 && n->Size >= 0);
        last = n;
    }
    Check(last == gApp.VmPartitionsTail);
    FreeNodeChain(gApp.VmPartitionsHead);
    gApp.VmPartitionsTail = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemoryDisk disk;
    disk.bytes = QByteArray(reinterpret_cast<const char *>(data), int(size));
    const qint64 sectors = qint64(size / 512);
    {
        ScopedMemoryDisk source(&disk);
        ListVmImageVolumes(sectors);
        CheckNodes();

        DynamicDiskIO io;
        io.SetDiskSectors(sectors);
        io.FindPrivHead(6);
        io.FindVmdb(1);
        io.ReadVblkRecords();
        io.BuildVolumes();
        Check(io.AssembledVolumes().size() <= io.Volumes().size());
        for (const std::vector<LdmExtent> &v : io.AssembledVolumes())
            Check(v.size() <= size_t(DynamicDiskIO::kMaxExtents));
        io.ReadGptLdmPartitions(1);
        CheckNodes();
    }
    LdmScratchRecords scratch;
    for (size_t at = 0; at + kVblkSlotBytes <= size; at += kVblkSlotBytes) {
        const quint8 type = ParseLdmVblkSlot(data + at, scratch);
        Check(type == 0 || type == 0x32 || type == 0x33 || type == 0x34 || type == 0x51);
        Check(scratch.Volume.Name[sizeof scratch.Volume.Name - 1] == 0);
        Check(scratch.Volume.VolumeType[sizeof scratch.Volume.VolumeType - 1] == 0);
    }
    return 0;
}
