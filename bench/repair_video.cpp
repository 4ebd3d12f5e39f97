// Repairs videos with the video repair engine, headless, as the window's
// repair (or, with --reference, its advance repair) would:
//
//   repair_video [--reference FILE] [--out DIR] [--keep-work] FILE...
//
// DIR receives the work folder "Repaired" (without it, each video's own
// folder does). --keep-work leaves the routes' stream work files there. One line per FILE, in order:
//   <repaired|partial|failed>\t<FILE>\t<output path or ->\t<road and reason>
// then "files=N repaired=N partial=N failed=N seconds=S". A movie of the MP4
// family is "repaired" only when ffmpeg decodes the output without an error
// and its packets hold what the damaged file's media data hold; one that
// decodes but keeps less is "partial", the reason ending "partly repaired:
// 1.1 s of about 4 s"; one that does not decode stays in the work folder,
// "failed" with ffmpeg's first complaint as the reason. Exit 0 when every
// video was repaired whole, 1 otherwise, 2 for bad arguments (one line on stderr). It reads
// nothing from its standard input, which it leaves to the caller (a shell
// loop may feed the next file names there).
#include "CommandLine.h"
#include "VideoRepairJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

int Usage(const QString &message)
{
    std::fprintf(stderr, "repair_video: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing it starts may take the caller's input either: ffmpeg runs
    // with -nostdin and an empty input already; this covers the rest.
    if (!std::freopen("/dev/null", "r", stdin))
        return Usage(QStringLiteral("standard input cannot be closed"));
    QCoreApplication app(argc, argv);
    const CommandLine line = ParseCommandLine(app.arguments().mid(1), {QStringLiteral("--reference"), QStringLiteral("--out")},
                                              {QStringLiteral("--keep-work")});
    if (!line.error.isEmpty())
        return Usage(line.error);
    QString reference = line.values.value(QStringLiteral("--reference"));
    QString out = line.values.value(QStringLiteral("--out"));
    const QStringList files = line.files;
    if (files.isEmpty())
        return Usage(QStringLiteral("no video given"));
    if (!reference.isEmpty()) {
        QFile probe(reference);
        if (!QFileInfo(reference).isFile() || !probe.open(QIODevice::ReadOnly))
            return Usage(QStringLiteral("the reference cannot be read: ") + reference);
        reference = QFileInfo(reference).absoluteFilePath();
    }
    if (!out.isEmpty()) {
        if (!QFileInfo(out).isDir())
            return Usage(QStringLiteral("not a folder: ") + out);
        out = QFileInfo(out).absoluteFilePath();
    }

    QElapsedTimer clock;
    clock.start();
    const std::vector<VideoJobReport> reports = RunVideoRepairJob(files, out, reference, line.switches.contains(QStringLiteral("--keep-work")));
    const double seconds = clock.nsecsElapsed() / 1e9;
    int repaired = 0, partial = 0;
    for (int i = 0; i < files.size(); ++i) {
        VideoJobReport r;
        if (size_t(i) < reports.size())
            r = reports[size_t(i)];
        else
            r.detail = QStringLiteral("not reached");
        const bool part = r.repaired && !r.kept.isEmpty();
        repaired += r.repaired && !part ? 1 : 0;
        partial += part ? 1 : 0;
        std::printf("%s\t%s\t%s\t%s\n", part ? "partial" : r.repaired ? "repaired" : "failed", qPrintable(files.at(i)),
                    r.outputPath.isEmpty() ? "-" : qPrintable(r.outputPath), qPrintable(r.detail));
    }
    std::printf("files=%d repaired=%d partial=%d failed=%d seconds=%.2f\n", int(files.size()), repaired, partial,
                int(files.size()) - repaired - partial, seconds);
    return repaired == files.size() ? 0 : 1;
}
