/*
 * Re-encodes a DAT video with ffmpeg into H.264 and AAC in a MOV file. ReencodeDat derives the
 * output name, refuses one that already exists, then waits for RunFfmpeg and leaves a failure's
 * reason in the job's route detail.
 */
#include "video_repair/engine/DatReencode.h"

#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"

#include <QDebug>
#include <QFileInfo>

QString DatOutputName(const QString &inputFileName)
{
    // ".clip.dat" gives "clip.mov", while a name of dots alone has no parts and gives ".mov".
    const QStringList parts = inputFileName.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return (parts.isEmpty() ? QString() : parts.first()) + QStringLiteral(".mov");
}

bool ReencodeDat(ThreadVideoRepair &job, const QString &inputPath)
{
    const qint64 size = job.m_InputFile.IsOpen() ? job.m_InputFile.Size() : QFileInfo(inputPath).size();
    // A negative size would turn into a huge unsigned number, so it counts as 0.
    job.m_InputSize = size > 0 ? quint64(size) : 0;
    gVideoRepair.CurrentInputSize = job.m_InputSize;
    emit job.SetProgressBarRange(quint32(job.m_InputSize));

    const QString output = DatOutputName(job.m_InputFileName);
    qDebug().noquote() << output;
    job.m_RouteOutput = job.m_RepairedFolder + QLatin1Char('/') + output;
    // Two videos of one job can share the name ("a.x.dat", "a.y.dat"):
    // ffmpeg's -n keeps the first.
    if (job.m_RepairedDir.Exists(output)) {
        job.m_RouteDetail = QStringLiteral("output name already used");
        return false;
    }
    // The bar stands at half while ffmpeg runs, since RunFfmpeg returns only when the run is over.
    emit job.setProgressvalue(quint32(job.m_InputSize / 2));
    // RunFfmpeg takes the last argument as the output and accepts only a bare file name, so the
    // full path in m_RouteOutput would be refused. The run starts in the work folder, where a
    // relative inputPath would be looked up.
    const QStringList arguments{QStringLiteral("-i"),     inputPath,           QStringLiteral("-c:v"),
                                QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                QStringLiteral("-strict"), QStringLiteral("experimental"), output};
    qDebug().noquote() << "ffmpeg" << arguments.join(QLatin1Char(' '));
    const FfmpegResult result = job.RunFfmpeg(arguments, FfmpegMuxTimeLimitMs(job.m_InputSize));
    if (!result.Succeeded()) {
        job.m_RouteDetail = result.Reason();
        return false;
    }
    return true;
}
