#include "video_repair/engine/ProResIndex.h"

#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/WindowReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr quint64 kZeroRunLimit = 10000;

bool AllZero(const quint8 *w)
{
    static const quint8 zeros[8] = {};
    return std::memcmp(w, zeros, 8) == 0;
}

// How many zero bytes follow one another from `at`, counted among the next
// 10000 bytes of the file.
quint64 ZeroRun(WindowReader &video, quint64 at)
{
    const quint64 limit = std::min(kZeroRunLimit, video.Size() - at);
    const quint8 *b = video.Peek(at, int(limit));
    quint64 n = 0;
    while (n < limit && b[n] == 0)
        ++n;
    return n;
}

} // namespace

bool IndexProResSamples(WindowReader &video, const IndexScanSink &sink)
{
    const quint64 size = video.Size();
    const qint64 first = video.FindFourBytes(0, size, "icpf", "icpf", sink.stop);
    if (first < 0)
        return true;
    IndexScanProgress progress(sink, size);
    bool frameRecorded = false;
    quint64 runStart = 0;
    quint64 runLength = 0;
    // A sound run counts only behind a frame.
    const auto recordRun = [&](quint64 bytes) {
        return !frameRecorded || bytes == 0 || sink.record(SampleKind::Audio, runStart, bytes);
    };

    for (quint64 p = quint64(first); p < size && !sink.Stopped();) {
        progress.At(p);
        quint8 w[8];
        std::memcpy(w, video.Peek(p, 8), sizeof w);
        if (TypeIs(w, "icpf")) {
            // The frame from its size field; the cursor goes on by its size,
            // onto the next frame's type when frames follow one another.
            const quint32 frameSize = SizeBeforeType(video, p);
            if (p < 4 || frameSize < 8) {
                ++p;
                continue;
            }
            if (!sink.record(SampleKind::Video, p - 4, frameSize))
                return false;
            frameRecorded = true;
            p = frameSize > size - p ? size : p + frameSize;
            continue;
        }
        if (runLength > 0) {
            if (!recordRun(runLength))
                return false;
            runLength = 0;
            ++p;
            continue;
        }
        if (TypeIs(w, "moov"))
            break;
        if (!AllZero(w)) {
            ++p;
            continue;
        }
        // Zero padding, stepped over in steps of 4; what follows it is the
        // next frame or a run of sound.
        p += ZeroRun(video, p) & ~quint64(3);
        if (TypeIs(video.Peek(p + 4, 4), "icpf")) {
            p += 4;
            continue;
        }
        runStart = p;
        while (p < size && !sink.Stopped()) {
            std::memcpy(w, video.Peek(p, 8), sizeof w);
            if (TypeIs(w, "icpf") || TypeIs(w, "moov")) {
                // The run ends at the frame's size field. The scan goes on at
                // the frame's type, so that the frame is recorded; a movie
                // box ends the scan.
                if (runLength > 4 && !recordRun(runLength - 4))
                    return false;
                runLength = 0;
                if (TypeIs(w, "moov"))
                    return true;
                break;
            }
            if (AllZero(w)) {
                // Padding behind the run: the run is rounded up to a multiple
                // of 8 and recorded at the next step.
                runLength = (runLength + 7) & ~quint64(7);
                p += ZeroRun(video, p);
                break;
            }
            ++runLength;
            ++p;
        }
    }
    return true;
}
