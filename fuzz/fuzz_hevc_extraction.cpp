// The HEVC route's extraction over an arbitrary movie in memory with tiny
// tables, beside the literal step-by-step reading of the same scan: both
// must write the same video and sound streams. Layout: a flags byte (bit 0
// sound, bit 1 a first video record beginning with 09, which asks for the
// delimiter mode), the counts of video and audio records (0 to 7 each), the
// records, a 16-bit average frame size, then the movie.
#include "core/ByteOrder.h"
#include "tests/video_repair/engine/HevcExtractionRuns.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const bool withSound = data[0] & 1;
    const int videoRecords = data[1] % 8;
    const int audioRecords = data[2] % 8;
    size_t at = 3;
    if (size < at + size_t(3 * (videoRecords + audioRecords)) + 2)
        return 0;
    QByteArray videoTable(reinterpret_cast<const char *>(data + at), 3 * videoRecords);
    if ((data[0] & 2) && !videoTable.isEmpty())
        videoTable[0] = '\x09';
    at += size_t(3 * videoRecords);
    const QByteArray audioTable(reinterpret_cast<const char *>(data + at), 3 * audioRecords);
    at += size_t(3 * audioRecords);
    const quint32 average = ReadBigEndian16(data + at);
    at += 2;
    const QByteArray movie(reinterpret_cast<const char *>(data + at), int(size - at));

    const ExtractedStreams ours = RunEngineExtraction(movie, videoTable, audioTable, withSound, average);
    const ExtractedStreams literal = RunLiteralExtraction(movie, videoTable, audioTable, withSound, average);
    if (ours.video != literal.video || ours.audio != literal.audio) {
        std::fprintf(stderr, "video %s\nliteral %s\naudio %s\nliteral %s\n", ours.video.toHex().constData(),
                     literal.video.toHex().constData(), ours.audio.toHex().constData(), literal.audio.toHex().constData());
        std::abort();
    }
    return 0;
}
