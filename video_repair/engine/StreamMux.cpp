#include "video_repair/engine/StreamMux.h"

#include "video_repair/engine/FfmpegRunner.h"
#include "video_repair/engine/ThreadVideoRepair.h"

#include <QFileInfo>

bool FreeOutputName(ThreadVideoRepair &job, const QString &name, QString *why)
{
    if (!job.m_RepairedDir.Exists(name))
        return true;
    const platform::StorageIdentity there = job.m_RepairedDir.Identity(name);
    const platform::RawDevice input = ThreadVideoRepair::OpenVideoFile(job.m_InputPath);
    if (there.valid
        && ((input.IsOpen() && there.Overlaps(input.Identity()))
            || (job.m_ReferenceFile.IsOpen() && there.Overlaps(job.m_ReferenceFile.Identity())))) {
        *why = QStringLiteral("the repaired file would replace the video itself");
        return false;
    }
    if (!job.m_RepairedDir.IsRegularFile(name) || !job.m_RepairedDir.RemoveFile(name)) {
        *why = QStringLiteral("%1 in the work folder is in the way and cannot be replaced").arg(name);
        return false;
    }
    return true;
}

bool RemuxIntactMovie(ThreadVideoRepair &job, const QString &videoPath, const QString &outputName, bool withSound)
{
    emit job.SetProgressBarRange(100);
    emit job.setProgressvalue(50);
    QString why;
    if (!FreeOutputName(job, outputName, &why)) {
        job.m_RouteDetail = why;
        return false;
    }
    QStringList arguments = {QStringLiteral("-i"), videoPath, QStringLiteral("-vcodec"), QStringLiteral("copy")};
    if (withSound)
        arguments << QStringLiteral("-acodec") << QStringLiteral("copy");
    arguments << QStringLiteral("-movflags") << QStringLiteral("faststart") << outputName;
    const qint64 size = QFileInfo(videoPath).size();
    const FfmpegResult run = job.RunFfmpeg(arguments, FfmpegMuxTimeLimitMs(size > 0 ? quint64(size) : 0));
    if (run.Succeeded())
        return true;
    job.m_RouteDetail = run.Reason();
    // A half-written copy must not pass for a repaired movie.
    job.m_RepairedDir.RemoveFile(outputName);
    return false;
}
