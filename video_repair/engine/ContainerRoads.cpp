/*
 * Fills rows of the road table with functions that each run one step over the job passed to them;
 * they capture nothing, so what must last between calls lives in the job. Readers are local to a
 * call and outlive the rebuild that borrows them. ASF takes two calls: AsfScanHeader leaves its
 * result in the job and AsfRebuild uses it up, so the scan must come first. M2TS, DAT and ASF pass
 * their outcome through CheckedResult here, while the FLV rebuild does that itself.
 */
#include "video_repair/engine/ContainerRoads.h"

#include "video_repair/engine/AsfRebuild.h"
#include "video_repair/engine/AviRebuild.h"
#include "video_repair/engine/DatReencode.h"
#include "video_repair/engine/FlvRebuild.h"
#include "video_repair/engine/M2tsRepair.h"
#include "video_repair/engine/MatroskaRebuild.h"
#include "video_repair/engine/MpegRebuild.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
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
    roads.Mpeg = [](ThreadVideoRepair &job, bool hasPes, platform::RawDevice &stream, quint64) {
        WindowReader input(job.m_InputFile);
        WindowReader source(stream);
        MpegRebuild(job, input, source).RepairMpeg(hasPes);
    };
    roads.Mts = [](ThreadVideoRepair &job) {
        WindowReader input(job.m_InputFile);
        return job.CheckedResult(M2tsRepair(job, input).RepairM2ts());
    };
    roads.Dat = [](ThreadVideoRepair &job, const QString &videoPath) {
        return job.CheckedResult(ReencodeDat(job, videoPath));
    };
    roads.Flv = [](ThreadVideoRepair &job, const QString &fileName) {
        WindowReader input(job.m_InputFile);
        // Without an open reference the rebuild gets none, and an H.264 or AAC sequence header
        // missing from the input cannot be borrowed.
        if (!job.m_ReferenceFile.IsOpen()) {
            FlvRebuild(job, input).RepairFlv(fileName);
            return;
        }
        WindowReader reference(job.m_ReferenceFile);
        FlvRebuild(job, input, &reference).RepairFlv(fileName);
    };
    roads.AsfScanHeader = [](ThreadVideoRepair &job) {
        WindowReader header(job.m_InputFile);
        job.m_AsfHeader = ScanAsfHeader(header, &gVideoRepair.RepairStopRequested);
        if (!job.m_AsfHeader.Complete())
            job.m_RouteDetail = QStringLiteral("no usable header in the first MiB: ") + job.m_AsfHeader.Missing();
        return job.m_AsfHeader.Complete();
    };
    roads.AsfRebuild = [](ThreadVideoRepair &job, const QString &) {
        WindowReader input(job.m_InputFile);
        const bool written = RebuildAsfVideo(job, job.m_AsfHeader, input);
        // Emptied after success and failure alike, so that no later rebuild runs on this video's
        // header.
        job.m_AsfHeader = AsfHeaderCopies();
        return job.CheckedResult(written);
    };
    roads.Matroska = [](ThreadVideoRepair &job, quint64, platform::RawDevice &stream) {
        WindowReader input(job.m_InputFile);
        WindowReader source(stream);
        // The last argument compares addresses: it is true only when the stream is the job's own
        // input device object, not another one open on the same file.
        MatroskaRebuild(job, input, source, &stream == &job.m_InputFile).RepairMatroska();
    };
}
