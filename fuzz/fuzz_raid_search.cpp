// Scores arbitrary bytes as the virtual RAID disk: up to three partitions
// whose kinds and starts the first bytes pick, read in blocks of the stripe
// unit the first byte picks (1 to 16 KiB), and the MFT record readers over
// the bytes themselves. The score must stay within its range (six per
// partition), names within a record, and every walk must end.
#include "core/GlobalApp.h"
#include "raid_vm/raid_engine/RaidSearch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr quint8 kKinds[] = {0, 4, 6, 7, 11, 12, 14, 0x83};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    const QByteArray disk(reinterpret_cast<const char *>(data + 8), int(size - 8));
    gApp.RaidStripeBytes = qint64(1024) << (data[0] % 5);
    gApp.LdmRaidMode = 0;
    gApp.RaidPartitions.clear();
    const int count = 1 + data[1] % 3;
    for (int i = 0; i < count; ++i) {
        RaidPartitionRecord p;
        p.TypeCode = kKinds[data[2 + i] % sizeof kKinds];
        p.Start = data[5 + i] % 8;
        p.Size = 64;
        if (p.Start * 512 + 512 <= disk.size())
            std::memcpy(p.BootSector, disk.constData() + p.Start * 512, 512);
        gApp.RaidPartitions.push_back(p);
    }
    RaidSearch search([&](qint64 sector, qint64 bytes, QByteArray &block) {
        Check(sector >= 0 && bytes >= 512);
        if (sector > disk.size() / 512 || sector * 512 + bytes > disk.size())
            return false;
        block = disk.mid(int(sector * 512), int(bytes));
        return true;
    });
    const bool scored = search.ScoreCandidate();
    Check(search.Score() >= 0 && search.Score() <= 6 * count && scored == (search.Score() > 0));

    if (disk.size() >= 1024) {
        const quint8 *record = reinterpret_cast<const quint8 *>(disk.constData());
        Check(RaidSearch::ReadMftRecordName(record, 1024).size() <= 255);
        Check(RaidSearch::ReadMftDataRuns(record, 1024).size() <= 1024);
    }
    gApp.RaidPartitions.clear();
    gApp.RaidStripeBytes = 0;
    return 0;
}
