// The FAT-remnant pass of the NTFS deep scan over arbitrary bytes: the input
// backs the volume (wrapped), so the folder clusters, the former root and
// every folder the walk follows come from it. A few folder clusters are
// noted where the input says, then the final phase runs the pass and
// builds the tree; it must end without a crash or a hang, whatever the
// entries name (loops, deep chains, clusters outside the volume).
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/NodeChain.h"
#include "fs/ntfs/NTFileSys.h"
#include "fuzz/FuzzNtfsReader.h"
#include "fuzz/FuzzWrappedDisk.h"
#include "model/FoundModel.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SilenceQtMessages();
    if (size < 64 || size > 65536)
        return 0;
    ClearFoundModel();
    // The input's own bytes with "." and ".." entries put where the first
    // bytes say, so that folder walks get going.
    std::vector<uint8_t> bytes(data, data + size);
    const quint8 spc = quint8(1u << (data[0] % 4));
    WrappedDisk disk;
    disk.data = bytes.data();
    disk.size = bytes.size();
    {
        ScopedSectorEngines engines(&disk);
        BeginWrappedScan();
        NTFileSys reader;
        PrepareWrappedNtfsReader(reader, 4096 + (data[1] | (data[2] << 8)) % 8192);
        reader.SectorsPerCluster = 8;
        reader.FatClusterEstimate = spc;
        reader.NextId = 10;
        reader.DeepIds = true;
        // Up to four folder clusters, in ascending sector order.
        const int nodes = 1 + data[3] % 4;
        qint64 sector = 8 + data[4] % 64;
        for (int i = 0; i < nodes; ++i) {
            auto *node = new FatFolderClusterNode;
            node->ownCluster = 3 + quint32(i) + (data[5 + i] & 3);
            node->parentCluster = (data[5 + i] & 4) ? node->ownCluster - 1 : 0;
            node->sector = sector;
            node->firstEntry = 1;
            AppendToChain(reader.FatFolderHead, reader.FatFolderTail, node);
            const size_t at = size_t(sector) * 512 % bytes.size();
            if (at + 64 <= bytes.size()) {
                std::memcpy(bytes.data() + at, ".          ", 11);
                std::memcpy(bytes.data() + at + 32, "..         ", 11);
            }
            sector += qint64(spc) * (1 + (data[9 + i % 4] % 3));
        }
        reader.FinishScan(true);
        reader.ResetScanData();
        gApp.VmImageMode = 0;
    }
    ClearFoundModel();
    return 0;
}
