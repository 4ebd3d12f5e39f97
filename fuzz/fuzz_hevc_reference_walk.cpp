// The HEVC route's walks over an arbitrary reference in memory: the
// parameter sets and start records, the sound facts and chunk starts, the
// unique tables and the check of a movie's own chunk table. The first byte
// sets what the reference analysis would have left: bit 0 "ended inside a
// sound track", bit 1 "met a sound track". Nothing may crash or hang, and
// the work files must be whole records.
#include "VideoRebuildFuzzJob.h"
#include "video_repair/engine/HevcMovieRoad.h"
#include "video_repair/engine/WindowReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static VideoRebuildFuzzJob fuzz;
    if (size < 1)
        return 0;
    fuzz.Begin(QStringLiteral("fuzz.mov"));
    fuzz.job.m_Analysis = TrackAnalysis();
    fuzz.job.m_Analysis.m_InSoundTrack = data[0] & 1;
    fuzz.job.m_Analysis.ReferenceHasSound = data[0] & 2;
    WindowReader reference(data + 1, size - 1);
    {
        HevcMovieRoad road(fuzz.job);
        if (road.WalkReference(reference) && road.BuildVideoTable() && road.CollectAudioPatterns(reference)
            && road.m_Facts.HasSoundTrack)
            road.BuildAudioTable();
        road.OwnChunkTableIsSound(reference);
    }
    if (fuzz.Output(HevcMovieRoad::kIndexing) != fuzz.Output(HevcMovieRoad::kVideoStream))
        std::abort();
    for (const QString &records : {HevcMovieRoad::kVideoRecords, HevcMovieRoad::kAudioRecords, HevcMovieRoad::kVideoTable,
                                   HevcMovieRoad::kAudioTable})
        if (fuzz.Output(records).size() % 3 != 0 || (records.contains(QLatin1String("UNIQUE")) && fuzz.Output(records).size() > 30000))
            std::abort();
    fuzz.End();
    return 0;
}
