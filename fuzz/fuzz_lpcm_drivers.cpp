// The drivers of the PCM sound routes over an arbitrary movie in memory
// behind a valid file type box: both reference walks (H.264 and HEVC:
// parameter sets and start records), both checks of a movie without
// reference, and the H.264 split with a small table. The first byte gives
// the number of table records (0..7) taken from the bytes after it; the
// rest follows the file type box. Nothing may crash or hang; the record
// files are whole records, "/Indexing" equals the stream's start, the
// sound is no longer than the movie.
#include "VideoRebuildFuzzJob.h"
#include "video_repair/engine/AvcAacRoute.h"
#include "video_repair/engine/HevcMovieRoad.h"
#include "video_repair/engine/HevcPcmRoute.h"
#include "video_repair/engine/PcmStreamScan.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/WindowReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

void CheckWalk(VideoRebuildFuzzJob &fuzz, const QString &stream)
{
    if (fuzz.Output(HevcPcmRoute::kVideoRecords).size() % 3 != 0)
        std::abort();
    if (fuzz.Output(HevcPcmRoute::kIndexing) != fuzz.Output(stream))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static VideoRebuildFuzzJob fuzz;
    if (size < 1)
        return 0;
    const size_t tableBytes = std::min<size_t>((data[0] & 7) * 3, size - 1);
    const QByteArray records(reinterpret_cast<const char *>(data + 1), int(tableBytes));
    const QByteArray movieBytes = QByteArray::fromHex("0000001466747970717420200000020071742020")
        + QByteArray(reinterpret_cast<const char *>(data + 1 + tableBytes), int(size - 1 - tableBytes));
    const quint64 movieSize = quint64(movieBytes.size());

    fuzz.Begin(QStringLiteral("fuzz.mov"));
    {
        WindowReader reference(movieBytes.constData(), movieSize);
        {
            H264PcmRoute route(fuzz.job);
            route.WalkReference(reference);
        }
        CheckWalk(fuzz, H264PcmRoute::kAvcStream);
        StreamRouteFacts facts;
        LpcmAvcFirstChunkOpensWithZero(reference, facts);
    }
    fuzz.End();
    fuzz.Begin(QStringLiteral("fuzz.mov"));
    {
        WindowReader reference(movieBytes.constData(), movieSize);
        {
            HevcPcmRoute route(fuzz.job);
            route.WalkReference(reference);
        }
        CheckWalk(fuzz, HevcPcmRoute::kVideoStream);
        StreamRouteFacts facts;
        PcmHevcChunkTableIsSound(reference, facts);
    }
    {
        QString why;
        RebuildOutput video = RebuildOutput::Create(fuzz.job, H264PcmRoute::kAvcStream, &why);
        RebuildOutput sound = RebuildOutput::Create(fuzz.job, HevcPcmRoute::kSoundStream, &why);
        WindowReader movie(movieBytes.constData(), movieSize);
        const StartTable table(records);
        PcmScanInput in;
        in.movie = &movie;
        in.videoTable = &table;
        in.parameterSets = QByteArrayLiteral("PS");
        in.videoOut = &video;
        in.soundOut = &sound;
        const PcmScanResult result = SplitVideoAndPcm(in);
        if (!video.Close() || !sound.Close())
            std::abort();
        const QByteArray pcm = fuzz.Output(HevcPcmRoute::kSoundStream);
        if (quint64(pcm.size()) != result.soundBytes || quint64(pcm.size()) > movieSize)
            std::abort();
        if (result.unitsWritten == 0 && fuzz.Output(H264PcmRoute::kAvcStream).contains(QByteArray("\x00\x00\x00\x01", 4)))
            std::abort();
    }
    fuzz.End();
    return 0;
}
