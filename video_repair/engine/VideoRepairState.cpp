#include "video_repair/engine/VideoRepairState.h"

VideoRepairState gVideoRepair;

void VideoRepairState::Reset()
{
    RepairStopRequested = false;
    RepairJobRunning = false;
    ReferenceRepairMode = false;
    FfmpegMuxRunning = false;
    ReferenceVideoPath.Set(QString());
    CustomRepairFolder.Set(QString());
    WorkBaseFolder.Set(QString());
    CurrentInputFullPath.Set(QString());
    CurrentInputSize = 0;
    ThreeGppInput = false;
    RouteWroteOutput = false;
    StreamRouteUsed = false;
    RouteFailed = false;
    RouteKeepsIndexOpen = false;
    RepairSucceeded = false;
    KeepWorkFiles = false;
    RepairedOutputList.Set(QStringList());
    ReferenceOutputList.Set(QStringList());
}
