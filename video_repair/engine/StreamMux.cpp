/*
 * Runs ffmpeg so that a finished movie or nothing stands under the output name. RemuxIntactMovie
 * builds the arguments for a plain stream copy and passes them to RunMuxStep, which first has
 * FreeOutputName clear the name. Failure reasons go to the job's m_RouteDetail, and RouteFailed is
 * left to the caller.
 */
#include "video_repair/engine/StreamMux.h"

#include "video_repair/engine/FfmpegRunner.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"

#include <QFileInfo>

#include <algorithm>

bool FreeOutputName(ThreadVideoRepair &job, const QString &name, QString *why)
{
    if (!job.m_RepairedDir.Exists(name))
        return true;
    // Identities are compared before anything is removed, so that the damaged movie or the
    // reference is recognised even when reached by another path.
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

bool RunMuxStep(ThreadVideoRepair &job, const QStringList &arguments, const QString &outputName, bool raiseMuxFlag,
                const QStringList &workFiles)
{
    QString why;
    bool made = FreeOutputName(job, outputName, &why);
    if (made) {
        // The time limit grows with what ffmpeg reads.
        quint64 inputBytes = 0;
        // Sums the sizes of the files named after each "-i", so a timed video and its sound both
        // count. A missing file adds 0.
        for (int i = 0; i + 1 < arguments.size(); ++i)
            if (arguments.at(i) == QLatin1String("-i"))
                inputBytes += quint64(std::max<qint64>(QFileInfo(arguments.at(i + 1)).size(), 0));
        if (raiseMuxFlag)
            gVideoRepair.FfmpegMuxRunning = true;
        const FfmpegResult run = job.RunFfmpeg(arguments, FfmpegMuxTimeLimitMs(inputBytes));
        gVideoRepair.FfmpegMuxRunning = false;
        made = run.Succeeded();
        if (!made) {
            why = run.Reason();
            // A half-written movie must not pass for a repaired one.
            job.m_RepairedDir.RemoveFile(outputName);
        }
    }
    // Reached after a refused name and a failed run as well, so the work files do not outlast the
    // step.
    if (!gVideoRepair.KeepWorkFiles)
        for (const QString &name : workFiles)
            job.m_RepairedDir.RemoveFile(name);
    if (!made)
        job.m_RouteDetail = why;
    return made;
}

bool RemuxIntactMovie(ThreadVideoRepair &job, const QString &videoPath, const QString &outputName, bool withSound)
{
    emit job.SetProgressBarRange(100);
    // The bar is put at half before the run, since nothing here reports progress while ffmpeg
    // works.
    emit job.setProgressvalue(50);
    QStringList arguments = {QStringLiteral("-i"), videoPath, QStringLiteral("-vcodec"), QStringLiteral("copy")};
    if (withSound)
        arguments << QStringLiteral("-acodec") << QStringLiteral("copy");
    arguments << QStringLiteral("-movflags") << QStringLiteral("faststart") << outputName;
    return RunMuxStep(job, arguments, outputName, false, {});
}
