// The extensive lost-partition search's per-sector tests on arbitrary
// input: byte 0 picks the sector size (bits 0-1: 512, 1024, 2048 or 4096
// bytes) and the small-volume filter (bit 2), bytes 1-2 the sector number,
// the next 4096 bytes the block from that sector on, the rest a small disk
// (read through the image path) on which the tests look for what the
// sector points at.
// The $MFT test, the ext superblock test and the HFS+ volume header test
// run on the block; a recorded volume must lie at a sector >= 0 with
// sectors to read; nothing may crash or hang.
#include "FuzzLostSearch.h"
#include "imaging/engine/ThreadForSearchVolume.h"

#include <cstring>

namespace {

constexpr size_t kBlockBytes = 4096;
constexpr size_t kHeader = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHeader + kBlockBytes || size > (1u << 18))
        return 0;
    static quint8 block[kBlockBytes];
    std::memcpy(block, data + kHeader, kBlockBytes);
    const qint64 sector = data[1] | data[2] << 8;
    const uint8_t *disk = data + kHeader + kBlockBytes;
    const size_t diskBytes = size - kHeader - kBlockBytes;
    if (!fuzzlost::UseDisk(disk, diskBytes))
        return 0;

    static ThreadForSearchVolume *search = new ThreadForSearchVolume;
    const quint32 units = 1u << (data[0] & 3);
    const qint64 sectors = qint64(diskBytes / (512 * units));
    search->SetSourceForChecks(sectors, units, 0, true, data[0] & 4, sectors / 2);

    search->TestMasterFileTable(block, kBlockBytes, sector);
    search->CheckExtSuperblock(block, sector);
    search->CheckHfsVolumeHeader(block, sector);
    fuzzlost::CheckRecordedVolumes();
    return 0;
}
