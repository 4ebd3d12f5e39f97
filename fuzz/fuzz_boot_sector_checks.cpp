// The lost-partition search's boot-sector checks on arbitrary candidates:
// the input's first 512 bytes are the candidate, the next two its sector
// number, the rest a small disk (read through the image path) on which the
// checks look for the backup boot sector, the $MFT record or the FAT. A
// recorded volume must lie at a sector >= 0 with sectors to read and a skip
// that moves forward; nothing may crash or hang.
#include "FuzzLostSearch.h"
#include "imaging/engine/ThreadForSearchVolume.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 514 || size > (1u << 18))
        return 0;
    quint8 candidate[512];
    std::memcpy(candidate, data, 512);
    const qint64 sector = data[512] | data[513] << 8;
    const uint8_t *disk = data + 514;
    const size_t diskBytes = size - 514;
    if (!fuzzlost::UseDisk(disk, diskBytes))
        return 0;

    static ThreadForSearchVolume *search = new ThreadForSearchVolume;
    const qint64 sectors = qint64(diskBytes / 512);
    search->SetSourceForChecks(sectors, 1 + (data[513] >> 7), 0, true, data[512] & 1, sectors / 2);

    qint64 skip = -1;
    bool found = search->CheckNtfsBootSector(candidate, sector, DriveKindImageFoundPartition, &skip);
    found = search->CheckExFatBootSector(candidate, sector, DriveKindImageFoundPartition, &skip) || found;
    found = search->CheckFatBootSector(candidate, sector, DriveKindImageFoundPartition, &skip) || found;
    if (found)
        fuzzlost::Check(skip >= 0);
    fuzzlost::CheckRecordedVolumes();
    return 0;
}
