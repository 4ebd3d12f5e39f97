// The NAS volume finder over arbitrary bytes: the input backs a one-member
// Synology set and then a one-member Asustor set (wrapped, through the
// sector dispatcher). LVM2 label, metadata-area header and text, then at
// each segment's start the BTRFS superblock with its system chunk array,
// chunk tree and root tree, or an ext superblock: every walk must end and
// stay inside its nodes. The superblock at byte 65,536 gets its own address
// and magic forced, so that the tree walks run for every input. The seed
// "synology_lvm" holds the first 128 KiB of a physical volume lvm2 made
// (label, metadata area) with the BTRFS superblock of its volume_1 at
// 64 KiB, where the wrapped reads of that volume's start find it. A third
// pass reads the input as a one-member QNAP set: pool text, tier-data and
// thick probes, the thin-pool superblock, roots and device nodes, and the
// backward searches, every one bounded; its seed "qnap_thick_pool" holds
// the label and metadata area of a pool lvm2 wrote. The seed
// "qnap_thin_pool" is make_qnap_pool.sh's thin pool moved closer together
// (extents of 128 sectors from pe_start 256, the metadata volume two
// extents long, data blocks of one sector): thin_restore's metadata whose
// mapping trees, an internal root over two leaves and a device tree each,
// lead to the thin volumes' ext superblocks.
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/NasSegment.h"
#include "disk/SectorEngines.h"
#include "fs/ext_btrfs/BTRFSVol.h"
#include "fs/ext_btrfs/QNAPVol.h"
#include "fuzz/FuzzWrappedDisk.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SilenceQtMessages();
    if (size < 512 || size > (1 << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    // The superblock of a file system at the array's start.
    const quint64 own = 65536, magic = 0x4D5F53665248425FULL;
    for (int i = 0; i < 8; ++i) {
        bytes[(65536 + 48 + size_t(i)) % size] = uint8_t(own >> (8 * i));
        bytes[(65536 + 64 + size_t(i)) % size] = uint8_t(magic >> (8 * i));
    }
    WrappedDisk disk;
    disk.data = bytes.data();
    disk.size = bytes.size();
    ScopedSectorEngines engines(&disk);
    gApp.VmImageMode = 1;
    BTRFSVol finder;
    for (quint8 kind : {quint8(1), quint8(3)}) {
        auto *s = new NasSegment;
        std::memset(s, 0, sizeof *s);
        s->SectorUnits = 1;
        s->NasKind = kind;
        s->MemberCount = 1;
        s->Members[0] = {0, 0, 1 << 20};
        NasSegment *&list = kind == 1 ? gApp.SynologySegments : gApp.AsustorSegments;
        list = s;
        for (const NasVolumeEntry &e : finder.ListVolumes(kind)) {
            if (e.name.toUtf8().size() > 64 || e.physicalVolume.size() > 16)
                std::abort();
        }
        if (disk.reads > 200000)
            std::abort();
        FreeNasSegmentList(list);
        gApp.CurrentSegment = nullptr;
    }
    {
        auto *s = new NasSegment;
        std::memset(s, 0, sizeof *s);
        s->SectorUnits = 1;
        s->NasKind = 2;
        s->MemberCount = 1;
        s->Members[0] = {0, 0, 1 << 20};
        gApp.QnapSegments = s;
        const int before = disk.reads;
        QNAPVol qnap;
        for (const NasVolumeEntry &e : qnap.ListVolumes(2)) {
            if (e.name.toUtf8().size() > 64 || e.physicalVolume.size() > 16)
                std::abort();
        }
        if (qnap.ProbeCount() > QNAPVol::kMaxProbes || disk.reads - before > 200000)
            std::abort();
        FreeNasSegmentList(gApp.QnapSegments);
        gApp.CurrentSegment = nullptr;
    }
    gApp.VmImageMode = 0;
    gApp.SynologyVolumeMode = gApp.AsustorVolumeMode = gApp.QnapVolumeMode = 0;
    return 0;
}
