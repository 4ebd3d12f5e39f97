// The FLV and Matroska rebuilds over arbitrary bytes in memory: tag scan,
// script-tag values, EBML sizes, header search and cluster index. The first
// byte chooses: bit 0 Matroska instead of FLV, bit 1 the same bytes as the
// reference. Every video is reported once; a repaired
// Matroska file's Segment size is its length less the two headers.
#include "VideoRebuildFuzzJob.h"
#include "video_repair/engine/Ebml.h"
#include "video_repair/engine/FlvRebuild.h"
#include "video_repair/engine/MatroskaRebuild.h"
#include "video_repair/engine/WindowReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static VideoRebuildFuzzJob fuzz;
    if (!fuzz.Take(data, size))
        return 0;
    WindowReader &input = *fuzz.video;
    for (quint64 p = 0; p < input.Size() && p < 64; ++p) {
        const EbmlSize s = ReadEbmlSize(input, p);
        if (s.length < 0 || s.length > 8)
            std::abort();
    }
    if (fuzz.choice & 1) {
        fuzz.Begin(QStringLiteral("fuzz.mkv"));
        const bool own = !(fuzz.choice & 2);
        MatroskaRebuild(fuzz.job, input, own ? input : *fuzz.reference, own).RepairMatroska();
        const QByteArray out = fuzz.Output(QStringLiteral("fuzz.mkv"));
        if (fuzz.repaired) {
            WindowReader written(out.constData(), quint64(out.size()));
            if (out.size() < 55 || ReadEbmlSize(written, 47).value != quint64(out.size()) - 55)
                std::abort();
        }
    } else {
        fuzz.Begin(QStringLiteral("fuzz.flv"));
        FlvRebuild(fuzz.job, input, (fuzz.choice & 2) ? fuzz.reference.get() : nullptr).RepairFlv(QStringLiteral("fuzz.flv"));
    }
    if (!fuzz.reported)
        std::abort();
    fuzz.End();
    return 0;
}
