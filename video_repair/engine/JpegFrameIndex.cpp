#include "video_repair/engine/JpegFrameIndex.h"

#include "core/ByteOrder.h"
#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/WindowReader.h"

#include <cstring>

namespace {

constexpr quint64 kFirstSkip = 5000;

// FF D8 (start of image) followed by a quantisation table or an APP0/APP1
// segment.
bool IsPictureStart(const quint8 *b)
{
    return b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && (b[3] == 0xDB || b[3] == 0xE0 || b[3] == 0xE1);
}

bool IsSkippedBox(const quint8 *b)
{
    return std::memcmp(b, "udta", 4) == 0 || std::memcmp(b, "moov", 4) == 0 || std::memcmp(b, "ftyp", 4) == 0
        || std::memcmp(b, "tkhd", 4) == 0;
}

} // namespace

bool IndexJpegFrames(WindowReader &video, const IndexScanSink &sink)
{
    const quint64 size = video.Size();
    IndexScanProgress progress(sink, size);
    quint64 expected = kFirstSkip;
    quint64 pictures = 0;
    quint64 p = 0;
    while (p < size && !sink.Stopped()) {
        const quint8 *b = video.Peek(p, 4);
        if (IsSkippedBox(b)) {
            // The scan goes on where the box ends; a size that cannot be a
            // box's moves it one byte.
            const quint64 boxSize = p >= 4 ? ReadBigEndian32(video.Peek(p - 4, 4)) : 0;
            p = boxSize >= 8 ? p - 4 + boxSize : p + 1;
            continue;
        }
        if (!IsPictureStart(b)) {
            ++p;
            continue;
        }
        const quint64 start = p;
        ++pictures;
        if (pictures == 3)
            expected = expected * 88 / 100;
        p += expected;
        // The end marker or the next picture's start, whichever comes first.
        // Behind an end marker the scan goes on at its second byte; at the
        // next picture's start it stays there.
        while (p < size && !sink.Stopped()) {
            const qint64 mark = video.FindByte(p, size, 0xFF, sink.stop);
            if (mark < 0) {
                p = size;
                break;
            }
            p = quint64(mark);
            const quint8 *m = video.Peek(p, 4);
            const bool end = m[1] == 0xD9;
            if (!end && !IsPictureStart(m)) {
                ++p;
                continue;
            }
            const quint64 pictureSize = p - start + (end ? 2 : 0);
            if (pictures == 2)
                expected = pictureSize;
            progress.At(p);
            if (!sink.record(SampleKind::Video, start, pictureSize))
                return false;
            p += end ? 1 : 0;
            break;
        }
    }
    return true;
}
