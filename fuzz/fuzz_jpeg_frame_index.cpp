// The JPEG frame index over arbitrary bytes in memory: every picture it
// records lies within the file, after the one before it.
#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/JpegFrameIndex.h"
#include "video_repair/engine/WindowReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WindowReader video(data, size);
    quint64 next = 0;
    IndexScanSink sink;
    sink.record = [&](SampleKind kind, quint64 offset, quint64 bytes) {
        if (kind != SampleKind::Video || offset < next || bytes == 0 || offset > size || bytes > size - offset)
            std::abort();
        next = offset + bytes;
        return true;
    };
    IndexJpegFrames(video, sink);
    return 0;
}
