// Arbitrary 32-byte entry runs through the FAT directory-entry decoder. The
// first byte picks the FAT kind (bits 0-1), a deleted-mode template (bit 2),
// whether a deleted folder must resolve (bit 3), whether a hint is given
// (bit 4) and 4096-byte sectors (bit 5); bytes 1-4 are the hint. The next
// 1024 bytes are the directory buffer; the rest (or the whole input) backs
// an endless volume that every relocation and previous-cluster read hits.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/fat/DosPartition.h"
#include "fuzz/FuzzWrappedDisk.h"
#include "model/FoundEntry.h"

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
    constexpr size_t kDirBytes = 1024;
    if (size < 5 + kDirBytes || size > (1 << 20))
        return 0;
    const quint8 flags = data[0];
    const quint32 hint = (flags & 0x10) ? ReadLittleEndian32(data + 1) : 0;
    const uint8_t *dir = data + 5;

    WrappedDisk disk;
    disk.data = size > 5 + kDirBytes ? dir + kDirBytes : data;
    disk.size = size > 5 + kDirBytes ? size - 5 - kDirBytes : size;
    {
        ScopedSectorEngines engines(&disk);
        gApp.VmImageMode = 1;
        CDosPartition reader;
        reader.FatKind = quint8(flags & 3) % 3;
        reader.SectorUnits = (flags & 0x20) ? 8 : 1;
        reader.SectorsPerCluster = (flags & 0x20) ? 1 : 2;
        reader.ReservedSectors = 32;
        reader.FatCount = 2;
        reader.FatSize = 100;
        reader.VolumeSectorCount = 0x40000;
        reader.ClusterLimit = 0x20000;
        reader.DriveNumber = 2;
        for (quint32 position = 0; position < kDirBytes; position += 32) {
            FoundEntry record{};
            if (flags & 4)
                record.entryFlags = kEntryDeleted;
            char16_t name[260];
            std::memset(name, 0xAB, sizeof name);
            disk.reads = 0;
            const qint32 previous = qint32(ReadLittleEndian32(dir + position) % 0x30000) - 2;
            const bool listed =
                reader.DecodeDirectoryEntry(dir, kDirBytes, position, &record, previous, name, hint, (flags & 8) ? 1 : 0);
            // At most the previous cluster's tail and 255 one-sector tries.
            Check(disk.reads <= 256);
            int length = 0;
            while (length < 260 && name[length])
                ++length;
            Check(length < 260);
            if (listed) {
                Check(length > 0);
                // An empty file owns no cluster.
                const bool empty = record.location == 0 && record.size == 0 && !(record.attributes & kAttrFolder);
                Check(empty || (record.location >= 2 && record.location < reader.ClusterLimit));
                Check(!(record.attributes & kAttrFolder) || record.size == 0);
            }
        }
        gApp.VmImageMode = 0;
    }
    return 0;
}
