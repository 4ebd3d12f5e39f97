// The AVI rebuild over arbitrary bytes in memory: header search, chunk
// index and writer, with the damaged file's own headers or with the same
// bytes as the reference. The first byte chooses: bit 0 an audio stream,
// bit 1 the reference. A rebuilt file must be whole: its RIFF size is its
// length less 8.
#include "VideoRebuildFuzzJob.h"
#include "core/ByteOrder.h"
#include "video_repair/engine/AviRebuild.h"
#include "video_repair/engine/WindowReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static VideoRebuildFuzzJob fuzz;
    if (size < 1)
        return 0;
    const bool hasAudio = data[0] & 1;
    const bool withReference = data[0] & 2;
    fuzz.Begin(QStringLiteral("fuzz.avi"));
    WindowReader input(data + 1, size - 1);
    WindowReader reference(data + 1, size - 1);
    AviRebuild rebuild(fuzz.job, input, withReference ? &reference : nullptr);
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
