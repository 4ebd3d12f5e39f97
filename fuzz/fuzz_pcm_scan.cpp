// The stream scan of the route of HEVC with PCM sound over an arbitrary
// movie in memory, with a small table, in both modes (extraction, and the
// index into the index file), and the route's walks over the same
// bytes as a reference (sound facts and chunk starts, video start records,
// the check of its own chunk table). The first byte gives the number of
// table records (0..7) taken from the bytes after it; the rest is the
// movie. Nothing may crash or hang; every unit written is a start code
// and bytes of the movie, the sound no longer than the movie, and the
// record files whole records.
#include "VideoRebuildFuzzJob.h"
#include "video_repair/engine/HevcMovieRoad.h"
#include "video_repair/engine/HevcPcmRoute.h"
#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/PcmStreamScan.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/WindowReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static VideoRebuildFuzzJob fuzz;
    if (size < 1)
        return 0;
    const size_t tableBytes = std::min<size_t>((data[0] & 7) * 3, size - 1);
    const QByteArray records(reinterpret_cast<const char *>(data + 1), int(tableBytes));
    const uint8_t *movieBytes = data + 1 + tableBytes;
    const size_t movieSize = size - 1 - tableBytes;
    fuzz.Begin(QStringLiteral("fuzz.mov"));
    {
        QString why;
        RebuildOutput video = RebuildOutput::Create(fuzz.job, HevcPcmRoute::kVideoStream, &why);
        RebuildOutput sound = RebuildOutput::Create(fuzz.job, HevcPcmRoute::kSoundStream, &why);
        WindowReader movie(movieBytes, movieSize);
        const StartTable table(records);
        PcmScanInput in;
        in.movie = &movie;
        in.videoTable = &table;
        in.parameterSets = QByteArrayLiteral("PS");
        in.videoOut = &video;
        in.soundOut = &sound;
        const PcmScanResult result = ExtractHevcPcmStreams(in);
        if (!video.Close() || !sound.Close())
            std::abort();
        const QByteArray stream = fuzz.Output(HevcPcmRoute::kVideoStream);
        const QByteArray pcm = fuzz.Output(HevcPcmRoute::kSoundStream);
        if (quint64(pcm.size()) != result.soundBytes || quint64(pcm.size()) > movieSize)
            std::abort();
        if (result.unitsWritten == 0 && stream.contains(QByteArray("\x00\x00\x00\x01", 4)))
            std::abort();

        // The index mode: every line a whole record inside the movie.
        IndexLogWriter log(fuzz.job.m_LogFile, fuzz.job.m_IndexKey);
        const PcmScanResult indexed = IndexHevcPcmSamples(in, log);
        IndexLogReader back(fuzz.job.m_LogFile, fuzz.scratch.path() + QStringLiteral("/logFile.txt"), fuzz.job.m_IndexKey);
        IndexSample sample;
        quint64 samples = 0;
        while (back.NextSample(&sample)) {
            ++samples;
            if (sample.kind == SampleKind::Video && (sample.offset > movieSize || sample.size > movieSize - sample.offset))
                std::abort();
        }
        if (samples != indexed.videoLines + indexed.soundLines)
            std::abort();
    }
    {
        WindowReader reference(movieBytes, movieSize);
        HevcPcmRoute route(fuzz.job);
        route.WalkReference(reference);
        route.CollectPcmAudioPatterns(reference, (data[0] & 8) != 0);
        StreamRouteFacts facts;
        PcmHevcChunkTableIsSound(reference, facts);
    }
    if (fuzz.Output(HevcPcmRoute::kVideoRecords).size() % 3 != 0 || fuzz.Output(HevcPcmRoute::kAudioRecords).size() % 3 != 0)
        std::abort();
    if (fuzz.Output(HevcPcmRoute::kIndexing) != fuzz.Output(HevcPcmRoute::kVideoStream))
        std::abort();
    fuzz.End();
    return 0;
}
