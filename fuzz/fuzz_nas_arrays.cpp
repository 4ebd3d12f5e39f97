// The NAS array finders over arbitrary bytes: the input is every disk
// (wrapped, through the sector dispatcher as the opened virtual-machine
// disk). The Synology walk of MBR, extended boot records and GPT, the QNAP
// and Asustor probes, the plain Linux sets' superblocks (1.x and 0.90), the
// completion of missing members and the block maps, then a read of each
// array found, by the striped reader and through the dispatcher (its member
// disks do not open): every walk must end, every slot written must be one
// of the 256, every read must fail without a crash. The seeds hold an MBR with two 0xFD partitions and a
// logical one behind an extended boot record, and a GPT whose entries give a
// Linux RAID partition, a QNAP third partition and an Asustor fourth one.
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/NasArrays.h"
#include "disk/NasSegment.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualRaid.h"
#include "fuzz/FuzzWrappedDisk.h"
#include "platform/DeviceEnumerators.h"
#include "platform/Platform.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class NoDisks final : public platform::DiskEnumerator
{
public:
    QString DiskNode(int) const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SilenceQtMessages();
    if (size < 512 || size > (1 << 20))
        return 0;
    static NoDisks noDisks;
    platform::SetDisks(&noDisks);
    WrappedDisk disk;
    disk.data = data;
    disk.size = size;
    ScopedSectorEngines engines(&disk);
    gApp.VmImageMode = 1;
    FindSynologyArrays(0, 1, 0);
    FindSynologyArrays(1, 1, 0);
    ProbeQnapArray(0, 1);
    ProbeQnapArray(1, 1);
    ProbeAsustorArray(0, 1);
    ProbeAsustorArray(1, 1);
    FindLinuxRaidArrays(0, 1);
    FindLinuxRaidArrays(1, 1);
    if (disk.reads > 100000)
        std::abort();
    gApp.VmImageMode = 0;
    std::vector<uint8_t> buffer(4096);
    for (quint8 kind = 1; kind <= 3; ++kind) {
        CompleteNasArrays(kind);
        int arrays = 0;
        for (NasSegment *s = *NasSegmentListOf(kind); s; s = s->Next) {
            if (++arrays > 2048 || s->NasKind != kind)
                std::abort();
            if (NasVolumeRead(0, buffer.data(), qint64(buffer.size()), s))
                std::abort(); // no member disk opens
        }
        // The dispatcher over the kind's space: RAID 0 and 10 chunk by
        // chunk, mirrors from a member.
        NasSegment *&list = *NasSegmentListOf(kind);
        quint8 &mode = kind == 1 ? gApp.SynologyVolumeMode : kind == 2 ? gApp.QnapVolumeMode : gApp.AsustorVolumeMode;
        mode = list ? 1 : 0;
        for (qint64 at : {qint64(0), qint64(127), qint64(1) << 20})
            if (list && ReadWriteSectors(1, 0x80, at, buffer.data(), quint32(buffer.size())))
                std::abort();
        mode = 0;
        FreeNasSegmentList(*NasSegmentListOf(kind));
        ClearNasParityLayout(kind);
    }
    gApp.CurrentSegment = nullptr;
    gApp.CurrentStripeMissing = 0;
    platform::SetDisks(nullptr);
    return 0;
}
