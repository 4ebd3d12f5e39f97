// The AVI rebuild over arbitrary bytes in memory: header search, chunk
// index and writer, with the damaged file's own headers or with the same
// bytes as the reference. The first byte chooses: bit 0 an audio stream,
// bit 1 the reference. A rebuilt file must be whole: its RIFF size is its
// length less 8.
#include "VideoRebuildFuzzJob.h"
#include "core/ByteOrder.h"
#include "video_repair/engine/AviRebuild.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static VideoRebuildFuzzJob fuzz;
    if (!fuzz.Take(data, size))
        return 0;
    const bool hasAudio = fuzz.choice & 1;
    const bool withReference = fuzz.choice & 2;
    fuzz.Begin(QStringLiteral("fuzz.avi"));
    AviRebuild rebuild(fuzz.job, *fuzz.video, withReference ? fuzz.reference.get() : nullptr);
    if (withReference)
        rebuild.RepairAviWithReference(hasAudio);
    else
        rebuild.RepairAviOwnHeaders(hasAudio);
    if (!fuzz.reported)
        std::abort(); // every video is reported once
    if (fuzz.repaired) {
        const QByteArray out = fuzz.Output(QStringLiteral("fuzz.avi"));
        if (out.size() < 12 || ReadLittleEndian32(out.constData() + 4) != quint32(out.size() - 8))
            std::abort();
    }
    fuzz.End();
    return 0;
}
