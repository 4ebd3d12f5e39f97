// Reads arbitrary bytes as a disk whose partitions the clone hands to the
// kernel: MBR with its extended chain, or GPT. The first byte picks the
// sector size (bit 0: 4096 bytes). Every partition must lie inside the disk,
// after its first sector, with a number used once.
#include "drive_monitor/tasks/ClonePartitionTable.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    const quint32 sectorBytes = (data[0] & 1) ? 4096 : 512;
    const uint8_t *disk = data + 1;
    const qint64 diskBytes = qint64(size - 1);
    const TableReader read = [&](qint64 offset, char *buffer, qint64 bytes) {
        if (offset < 0 || bytes < 0 || offset > diskBytes || bytes > diskBytes - offset)
            return false;
        std::memcpy(buffer, disk + offset, size_t(bytes));
        return true;
    };
    QSet<int> numbers;
    for (const TablePartition &p : ReadPartitionTable(read, sectorBytes, diskBytes)) {
        Check(p.number >= 1 && !numbers.contains(p.number));
        numbers.insert(p.number);
        Check(p.start >= qint64(sectorBytes) && p.length > 0 && p.start % sectorBytes == 0);
        Check(p.start < diskBytes && p.length <= diskBytes - p.start);
    }
    return 0;
}
