// Arbitrary bytes as the LVM2 metadata text of a Synology set: the
// positional parser must end, keep every field inside its size and never
// read past the text, whatever the lines, counts and numbers say. The seed
// "two_volumes" is the text lvcreate and lvextend wrote (volume_1 of one
// segment, volume_2 of two, an LV of another name between them); the same
// bytes go through the QNAP pool parser, whose seed "qnap_thin_pool" is the
// text vgcfgrestore wrote for a thin pool (tier data, metadata volume, thin
// volumes with their device ids). The grammar reader of plain Linux sets
// takes them too: it must end, nest no deeper than its bound, and the
// linear volumes it lists must follow each other on one physical volume.
#include "disk/LvmMetadata.h"
#include "fuzz/FuzzWrappedDisk.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SilenceQtMessages();
    if (size > (1 << 20))
        return 0;
    const std::vector<LvmVolume> volumes =
        ParseLvmMetadata(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    for (const LvmVolume &v : volumes) {
        for (const LvmSegment &s : v.segments) {
            if (s.type.size() > 16)
                std::abort();
            for (const LvmStripe &st : s.stripes) {
                if (st.physicalVolume.size() > 16)
                    std::abort();
            }
        }
    }
    const QnapPoolMetadata pool =
        ParsePoolMetadata(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    for (const QnapPoolLv &r : pool.records) {
        if (r.type.size() > 16)
            std::abort();
    }
    for (const auto *list : {&pool.tierData, &pool.poolMetadata}) {
        for (const LvmVolume &v : *list) {
            for (const LvmSegment &s : v.segments) {
                for (const LvmStripe &st : s.stripes) {
                    if (st.physicalVolume.size() > 16)
                        std::abort();
                }
            }
        }
    }
    const LvmVolumeGroup group =
        ParseLvmVolumeGroup(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    for (const LvmVolume &v : LinearGroupVolumes(group)) {
        qint64 next = 0;
        for (const LvmSegment &s : v.segments) {
            if (s.startExtent != next || s.extentCount <= 0 || s.stripes.size() != 1)
                std::abort();
            next += s.extentCount;
        }
    }
    return 0;
}
