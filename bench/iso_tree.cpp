// Speed of the optical-disc scan next to isoinfo and xorriso on the same
// disc in the same run: the scan thread over the disc image with the real
// result model (sessions, tracks, the ISO 9660 and Joliet trees) against
// `isoinfo -R -l -i IMAGE` and `xorriso -indev IMAGE -find`, each three
// times after one warm-up; the best time counts (target: <= 3 x isoinfo).
// The bench disc holds 500 folders of 100 files; the scan lists them twice
// (the ISO 9660 and the Joliet volume), isoinfo once.
//
// Usage: iso_tree IMAGE
//   (tests/fixtures/make_iso_bench.sh OUT makes OUT/iso_bench.iso)
#include "bench/BenchTiming.h"
#include "cli/engine/DiscImageDrive.h"
#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"
#include "fs/optical/QCDDVDScanThread.h"
#include "model/FoundModel.h"
#include "model/FoundTreeFeed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

// A tool's run with its output thrown away; false when it failed.
bool RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    p.closeWriteChannel();
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: iso_tree IMAGE\n");
        return 2;
    }
    const QString image = QFileInfo(args.at(1)).absoluteFilePath();
    DiscImageDrive disc(image);
    if (!disc.Drive()) {
        std::fprintf(stderr, "iso_tree: cannot read the disc image %s\n", qPrintable(image));
        return 2;
    }
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};

    quint32 files = 0, folders = 0;
    FoundTreeFeed feed;
    // The scan alone is timed: the result of the round before is cleared
    // first.
    double ours = 1e30;
    for (int round = 0; round < 4; ++round) {
        ClearFoundModel();
        feed.Reset();
        delete gApp.CdReader;
        gApp.CdReader = new CDFilesys(&disc.Info);
        gApp.CdReader->Feed = &feed;
        QCDDVDScanThread thread;
        QElapsedTimer timer;
        timer.start();
        thread.StartScan(1);
        thread.wait();
        if (round > 0) // the first warms the page cache
            ours = qMin(ours, timer.nsecsElapsed() / 1e9);
        files = gApp.FoundFileCount;
        folders = gApp.FoundFolderCount;
    }
    bool toolsRan = true;
    const double isoinfo = TimeBest(
        [&] { toolsRan &= RunTool(QStringLiteral("isoinfo"), {"-R", "-l", "-i", image}); }, 3);
    const double xorriso = TimeBest(
        [&] { toolsRan &= RunTool(QStringLiteral("xorriso"), {"-indev", image, "-find"}); }, 3);
    std::printf("files=%u folders=%u ours=%.3f isoinfo=%.3f xorriso=%.3f ratio=%.2f\n", files, folders, ours, isoinfo,
                xorriso, isoinfo > 0 ? ours / isoinfo : 0.0);
    ClearFoundModel();
    if (!toolsRan) {
        std::fprintf(stderr, "iso_tree: isoinfo or xorriso failed on %s\n", qPrintable(image));
        return 1;
    }
    return 0;
}
