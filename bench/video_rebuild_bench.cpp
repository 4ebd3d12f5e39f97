// Speed of a video repair road beside ffmpeg copying the intact twin of the
// damaged video into a new file of the same kind:
//
//   video_rebuild_bench --road NAME [--reference R] DAMAGED INTACT
//
// Roads: "job" (the whole repair job, as bench/repair_video runs it,
// whatever its outcome) and the rebuild roads "avi" (the same job, which
// must repair the video through that road). Each side runs three times
// into a fresh scratch folder; the medians are printed as
// "ours=S ffmpeg=S ratio=R" (ratio = ours / ffmpeg). Inputs come from
// tests/fixtures/make_video_bench.sh.
#include "BenchTiming.h"
#include "CommandLine.h"
#include "VideoRepairJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int Usage(const QString &message)
{
    std::fprintf(stderr, "video_rebuild_bench: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const CommandLine line = ParseCommandLine(app.arguments().mid(1), {QStringLiteral("--road"), QStringLiteral("--reference")});
    if (!line.error.isEmpty())
        return Usage(line.error);
    const QString road = line.values.value(QStringLiteral("--road"));
    const QString reference = line.values.value(QStringLiteral("--reference"));
    const QStringList files = line.files;
    if (files.size() != 2)
        return Usage(QStringLiteral("give --road NAME [--reference R] DAMAGED INTACT"));
    // The road names as the job reports them.
    const QMap<QString, QString> roads{{QStringLiteral("avi"), QStringLiteral("AVI")}};
    if (road != QLatin1String("job") && !roads.contains(road))
        return Usage(QStringLiteral("unknown road '%1' (roads: job, %2)").arg(road, QStringList(roads.keys()).join(QStringLiteral(", "))));
    for (const QString &f : files + (reference.isEmpty() ? QStringList() : QStringList{reference}))
        if (!QFileInfo(f).isFile())
            return Usage(QStringLiteral("not a file: ") + f);
    const QString damaged = files[0];
    const QString intact = files[1];

    bool ok = true;
    QString failure;
    const double ours = TimeMedian(
        [&] {
            QTemporaryDir scratch;
            const std::vector<VideoJobReport> reports = RunVideoRepairJob({damaged}, scratch.path(), reference);
            if (road != QLatin1String("job") && (reports.size() != 1 || !reports[0].repaired || reports[0].detail != roads.value(road)))
                failure = reports.empty() ? QStringLiteral("no report") : reports[0].detail;
        },
        3);
    if (!failure.isEmpty())
        return Usage(QStringLiteral("the %1 road did not repair %2: %3").arg(road, damaged, failure));
    const double peer = TimeMedian(
        [&] {
            QTemporaryDir scratch;
            const QString out = scratch.filePath(QStringLiteral("copy.") + QFileInfo(intact).suffix());
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                                    QStringLiteral("-i"), intact, QStringLiteral("-c"), QStringLiteral("copy"), out});
            ffmpeg.waitForFinished(-1);
            ok = ok && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
        },
        3);
    if (!ok)
        return Usage(QStringLiteral("ffmpeg could not copy ") + intact);
    std::printf("ours=%.3f ffmpeg=%.3f ratio=%.2f\n", ours, peer, peer > 0 ? ours / peer : 0.0);
    return 0;
}
