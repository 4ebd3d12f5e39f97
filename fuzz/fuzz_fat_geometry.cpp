// Arbitrary bytes as a FAT volume around a valid boot sector: the boot-sector
// judgement, the FAT-copy choice and load, and the chain builders (a
// deleted file's run over the free clusters among them) over an
// in-memory volume read through the sector dispatcher. The first byte picks
// the sector size (bit 0: 4096 bytes), the boot-sector template (bits 1-2:
// FAT12, FAT16, FAT32, or the bytes as they are) and whether the second FAT
// copy gets its start mark (bit 3). The following bytes are the volume from
// its first byte on, with the template's fields written over bytes 11-47.
// Chains must hold each cluster once and stay within the cluster bound.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "tests/support/MemoryDisk.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckChain(quint32 *chain, quint32 bytes, const CDosPartition &reader, bool fatTrusted)
{
    Check((chain == nullptr) == (bytes == 0));
    Check(bytes % 4 == 0);
    std::set<quint32> seen;
    for (quint32 i = 0; i < bytes / 4; ++i) {
        Check(seen.insert(chain[i]).second);
        if (fatTrusted)
            Check(chain[i] >= 2 && chain[i] <= reader.ClusterLimit);
    }
    delete[] chain;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > (1 << 21))
        return 0;
    const quint8 flags = data[0];
    const quint32 units = (flags & 1) ? 8 : 1;
    const int layout = (flags >> 1) & 3;
    const quint32 sectorBytes = units * 512;
    const quint32 sectors = layout == 2 && units == 1 ? 4096 : 512;

    MemoryDisk disk;
    disk.sectorBytes = sectorBytes;
    disk.bytes = QByteArray(int(sectors * sectorBytes), 0);
    std::memcpy(disk.bytes.data(), data + 1, std::min<size_t>(size - 1, size_t(disk.bytes.size())));
    char *b = disk.bytes.data();
    if (layout != 3) {
        const quint16 reserved = layout == 2 ? 32 : 1;
        const quint32 fatSize = layout == 0 ? 2 : layout == 1 ? 20 : (units == 8 ? 40 : 300);
        b[13] = char(layout == 1 ? 2 : 1);
        WriteLittleEndian16(b + 11, quint16(sectorBytes));
        WriteLittleEndian16(b + 14, reserved);
        b[16] = 2;
        WriteLittleEndian16(b + 17, layout == 2 ? 0 : 512);
        WriteLittleEndian16(b + 22, layout == 2 ? 0 : quint16(fatSize));
        WriteLittleEndian32(b + 36, fatSize);
        WriteLittleEndian32(b + 44, 2);
        const quint8 start[] = {0xF8, 0xFF, 0xFF};
        std::memcpy(b + reserved * sectorBytes, start, 3);
        if (flags & 8)
            std::memcpy(b + (reserved + fatSize) * sectorBytes, start, 3);
    }

    Drive *drive = NewDrive(DriveKindVolume);
    VolumeRecord *volume = drive->Volume();
    volume->SectorUnits = units;
    volume->SectorCount = sectors;
    volume->EndSector = sectors;
    volume->DriveNumber = 2;
    gApp.SelectedDrive = drive;
    {
        ScopedMemoryDisk source(&disk);
        CDosPartition reader;
        Check(reader.ConnectRawFileSysSignals(false));
        if (reader.LoadBootSectorGeometry()) {
            const bool trusted = reader.FatGeometrySource != FatNotTrusted;
            Check(trusted == (reader.FatImage != nullptr));
            // Start clusters from the input's last bytes, and the low ones.
            for (quint32 first : {0u, 1u, 2u, 3u, size >= 5 ? ReadLittleEndian32(data + size - 4) : 7u,
                                  quint32(size % 5000)}) {
                quint32 bytes = 0;
                quint32 *chain = reader.FollowFatChain(ClusterNumber(first), &bytes, false, 0);
                CheckChain(chain, bytes, reader, trusted);
                chain = reader.FollowFatChain(ClusterNumber(first), &bytes, true, qint64(size) * 64);
                CheckChain(chain, bytes, reader, trusted);
                chain = reader.GetClusterChain(ClusterNumber(first), &bytes, qint64(data[size - 1]) << 12, true);
                CheckChain(chain, bytes, reader, false);
                chain = reader.GetClusterChain(ClusterNumber(first), &bytes, 1, false);
                CheckChain(chain, bytes, reader, trusted);
                chain = reader.DeletedFileChain(ClusterNumber(first), &bytes, qint64(data[size - 1]) << 12);
                CheckChain(chain, bytes, reader, false);
            }
            QByteArray cluster(int(reader.SectorsPerCluster) * int(sectorBytes), 0);
            reader.ReadClusterSectors(2, 0, cluster.data(), reader.SectorsPerCluster);
        }
    }
    gApp.SelectedDrive = nullptr;
    FreeDrive(drive);
    return 0;
}
