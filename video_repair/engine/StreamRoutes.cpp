/*
 * Fills four hooks of the ISO road, each with a function that builds its route object for one call
 * and runs it on the job, the damaged video and the reference. The route object is a temporary
 * that ends with the call, so the facts held in its members never reach the next video.
 */
#include "video_repair/engine/StreamRoutes.h"

#include "video_repair/engine/AvcAacRoute.h"
#include "video_repair/engine/HevcMovieRoad.h"
#include "video_repair/engine/HevcPcmRoute.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRoads.h"

void AddStreamRoutes(VideoRoads &roads)
{
    roads.Iso.RepairHevcMovie = [](ThreadVideoRepair &job, const QString &video, const QString &reference) {
        HevcMovieRoad(job).RepairHevcMovie(video, reference);
    };
    roads.Iso.ExtractHevcStream = [](ThreadVideoRepair &job, const QString &video, const QString &reference) {
        HevcPcmRoute(job).ExtractHevcStream(video, reference);
    };
    roads.Iso.RepairLpcmVideo = [](ThreadVideoRepair &job, const QString &video, const QString &reference) {
        H264PcmRoute(job).RepairLpcmVideo(video, reference);
    };
    roads.Iso.ExtractAvcAacStreams = [](ThreadVideoRepair &job, const QString &video, const QString &reference) {
        AvcAacRoute(job).ExtractAvcAacStreams(video, reference);
    };
}
