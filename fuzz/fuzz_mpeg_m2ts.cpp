// The MPEG program stream rebuild and the M2TS repair over arbitrary bytes
// in memory. The first byte chooses: bit 0 packet streams present, bit 1
// the same bytes as the reference, bit 2 the M2TS repair instead. Every
// video is reported once; a repaired M2TS is whole 192-byte packets.
#include "VideoRebuildFuzzJob.h"
#include "video_repair/engine/M2tsRepair.h"
#include "video_repair/engine/MpegRebuild.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static VideoRebuildFuzzJob fuzz;
    if (!fuzz.Take(data, size))
        return 0;
    if (fuzz.choice & 4) {
        fuzz.Begin(QStringLiteral("fuzz.mts"));
        const bool repaired = M2tsRepair(fuzz.job, *fuzz.video).RepairM2ts();
        const QByteArray out = fuzz.Output(QStringLiteral("fuzz.mts"));
        if (repaired && (out.isEmpty() || out.size() % 192 != 0))
            std::abort();
    } else {
        fuzz.Begin(QStringLiteral("fuzz.mpg"));
        MpegRebuild(fuzz.job, *fuzz.video, (fuzz.choice & 2) ? *fuzz.reference : *fuzz.video).RepairMpeg(fuzz.choice & 1);
        if (!fuzz.reported)
            std::abort();
    }
    fuzz.End();
    return 0;
}
