#include "video_repair/engine/ThreeGppIndex.h"

#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/WindowReader.h"

#include <cstring>

namespace {

// An MPEG-4 visual object plane (00 00 01 B6) or an H.263 picture (00 00,
// then 0x80 to 0x83 and a fourth byte that is not 0).
bool IsFrameStart(const quint8 *w)
{
    if (w[0] != 0 || w[1] != 0)
        return false;
    return (w[2] == 0x01 && w[3] == 0xB6) || (w[2] >= 0x80 && w[2] <= 0x83 && w[3] != 0);
}

// The next frame start at or after `from`; -1 when there is none or a stop
// was raised.
qint64 NextFrameStart(WindowReader &video, quint64 from, const std::atomic<bool> *stop)
{
    const quint64 size = video.Size();
    for (quint64 p = from; p < size; ++p) {
        const qint64 zero = video.FindByte(p, size, 0x00, stop);
        if (zero < 0)
            return -1;
        p = quint64(zero);
        if (IsFrameStart(video.Peek(p, 4)))
            return qint64(p);
    }
    return -1;
}

// The size of the speech frame at `at`, 0 when none starts there.
quint64 SpeechFrameBytes(WindowReader &video, quint64 at)
{
    const quint8 *b = video.Peek(at, 4);
    switch (b[0]) {
    case 0x0C:
        return 14;
    case 0x3C:
        return 32;
    case 0x1C:
        return 18;
    default:
        return b[3] == 0x24 ? 41 : 0;
    }
}

} // namespace

bool Index3gpSamples(WindowReader &video, const IndexScanSink &sink)
{
    const quint64 size = video.Size();
    IndexScanProgress progress(sink, size);
    for (quint64 p = 0; p < size && !sink.Stopped();) {
        progress.At(p);
        quint8 w[4];
        std::memcpy(w, video.Peek(p, 4), sizeof w);
        if (IsSteppedOverBoxType(w)) {
            p += BoxStep(video, p, 11);
            continue;
        }
        if (TypeIs(w, "moov"))
            break;
        if (!IsFrameStart(w)) {
            ++p;
            continue;
        }
        // The frame runs to the next frame start; one that runs to the end
        // of the file is not recorded.
        const quint64 start = p;
        const qint64 next = NextFrameStart(video, p + 1, sink.stop);
        if (next < 0)
            break;
        const quint64 frameEnd = quint64(next);
        // The speech frames right in front of the next start are no part
        // of this frame; the frame keeps at least one byte.
        quint64 x = frameEnd;
        for (;;) {
            if (x - start > 14 && video.Byte(x - 14) == 0x0C)
                x -= 14;
            else if (x - start > 32 && video.Byte(x - 32) == 0x3C)
                x -= 32;
            else if (x - start > 18 && video.Byte(x - 15) == 0x1C)
                x -= 18;
            else if (x - start > 41 && video.Byte(x - 15) == 0x24)
                x -= 41;
            else
                break;
        }
        if (!sink.record(SampleKind::Video, start, x - start))
            return false;
        for (quint64 y = x; y < frameEnd && !sink.Stopped();) {
            const quint64 bytes = SpeechFrameBytes(video, y);
            if (bytes == 0) {
                ++y;
                continue;
            }
            if (bytes <= size - y && !sink.record(SampleKind::Audio, y, bytes))
                return false;
            y += bytes;
        }
        p = frameEnd;
    }
    return true;
}
