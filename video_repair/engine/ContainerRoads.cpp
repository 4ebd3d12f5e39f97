#include "video_repair/engine/ContainerRoads.h"

#include "video_repair/engine/AviRebuild.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRoads.h"
#include "video_repair/engine/WindowReader.h"

void AddContainerRebuildRoads(VideoRoads &roads)
{
    roads.AviOwnHeaders = [](ThreadVideoRepair &job, bool hasSound) {
        WindowReader input(job.m_InputFile);
        AviRebuild(job, input, nullptr).RepairAviOwnHeaders(hasSound);
    };
    roads.AviWithReference = [](ThreadVideoRepair &job, bool hasSound) {
        WindowReader input(job.m_InputFile);
        WindowReader reference(job.m_ReferenceFile);
        AviRebuild(job, input, &reference).RepairAviWithReference(hasSound);
    };
}
