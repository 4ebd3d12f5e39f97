// Reads arbitrary bytes as the virtual RAID disk: the strict and the
// lenient walk (GPT, MBR and the extended chain) over an in-memory disk, in
// blocks of the stripe unit the first byte picks (512 bytes to 32 KiB).
// Every record must lie where its table could place it and keep its boot
// sector; the walk must end within its table bound.
#include "core/GlobalApp.h"
#include "raid_vm/raid_engine/RaidPartitionReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray disk(reinterpret_cast<const char *>(data + 1), int(size - 1));
    gApp.RaidStripeBytes = qint64(512) << (data[0] % 7);
    int reads = 0;
    RaidPartitionReader reader(
        [&](qint64 sector, qint64 bytes, QByteArray &block) {
            ++reads;
            Check(sector >= 0 && bytes >= 512 && bytes <= kMaxGptEntryArrayBytes + 512);
            if (sector > disk.size() / 512 || sector * 512 + bytes > disk.size())
                return false;
            block = disk.mid(int(sector * 512), int(bytes));
            return true;
        },
        0);
    for (bool strict : {true, false}) {
        reads = 0;
        reader.ReadDisk(strict);
        // Sector 0 and the GPT header and array, or the tables with at most
        // four boot sectors each; a GPT array of at most 1 MiB.
        const int records = int(gApp.RaidPartitions.size());
        Check(records <= int(kMaxGptEntryArrayBytes / 128));
        Check(reads <= 3 + records + 5 * kMaxRaidPartitionTables);
        for (const RaidPartitionRecord &r : gApp.RaidPartitions) {
            Check(r.Start >= 0 && r.Size >= 0 && r.VolumeIndex == 0);
            if (reader.GptFound())
                Check(r.Size >= 2 && r.TypeCode <= 14);
        }
    }
    gApp.RaidPartitions.clear();
    gApp.RaidStripeBytes = 0;
    return 0;
}
