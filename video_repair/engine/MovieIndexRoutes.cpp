#include "video_repair/engine/MovieIndexRoutes.h"

#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/JpegFrameIndex.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/VideoRoads.h"
#include "video_repair/engine/WindowReader.h"

#include <functional>

namespace {

using IndexScan = std::function<bool(WindowReader &video, const IndexScanSink &sink)>;

// Runs `scan` over `video` with its samples written to the job's index
// file and its progress on the job's bar. The rebuild follows; a record
// that cannot be written or a failed read fails the route.
void RunIndexScan(ThreadVideoRepair &job, WindowReader &video, const IndexScan &scan)
{
    gVideoRepair.RouteWroteOutput = false;
    IndexLogWriter log(job.m_LogFile, job.m_IndexKey);
    IndexScanSink sink;
    sink.record = [&log](SampleKind kind, quint64 offset, quint64 size) { return log.WriteSample(kind, offset, size); };
    sink.setRange = [&job](quint32 range) { emit job.SetProgressBarRange(range); };
    sink.setValue = [&job](quint32 value) { emit job.setProgressvalue(value); };
    sink.stop = &gVideoRepair.RepairStopRequested;
    const bool recorded = scan(video, sink);
    if (!recorded || video.Failed()) {
        job.m_RouteDetail = recorded ? QStringLiteral("a read of the video failed") : QStringLiteral("the index file cannot be written");
        gVideoRepair.RouteFailed = true;
    }
}

} // namespace

void AddMovieIndexRoutes(VideoRoads &roads)
{
    roads.Iso.IndexJpegFrames = [](ThreadVideoRepair &job, const QString &, const QString &) {
        WindowReader video(job.m_InputFile);
        RunIndexScan(job, video, IndexJpegFrames);
    };
}
