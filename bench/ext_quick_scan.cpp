// Speed of the ext quick scan next to The Sleuth Kit on the same image in
// the same run: superblock, groups, the listing of every folder from the
// root and the final tree, against `fls -r -p IMAGE > /dev/null`, each three
// times; the best time counts (target: <= 1.0 x fls), and the resident
// growth over the first scan per entry (target: <= 600 bytes).
//
// Usage: ext_quick_scan IMAGE
//   (tests/fixtures/make_ext_bench.sh OUT makes OUT/ext_bench.img: 100,000
//   files in 400 folders)
#include "bench/BenchTiming.h"
#include "bench/ProcessStatus.h"
#include "bench/VolumeImageDrive.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "model/FoundModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: ext_quick_scan IMAGE\n");
        return 2;
    }
    const QString image = QFileInfo(args.at(1)).absoluteFilePath();
    const qint64 bytes = QFileInfo(image).size();
    if (bytes < 1 << 20) {
        std::fprintf(stderr, "ext_quick_scan: cannot read the image %s\n", qPrintable(image));
        return 2;
    }
    Drive *drive = SelectVolumeImage(image, FileSysExt);
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    LinuxFileSys *reader = EnsureReader(gApp.ExtReader);

    quint32 files = 0;
    quint64 entries = 0;
    qint64 keptKb = -1;
    // The scan alone is timed: freeing the last round's tree is not part of it.
    double ours = 1e30;
    for (int round = 0; round < 3; ++round) {
        ClearFoundModel();
        reader->TreeFeed().Reset();
        reader->ResetScanData();
        const qint64 before = StatusKb("VmRSS:");
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        gApp.ScanStopRequested = 0;
        QElapsedTimer timer;
        timer.start();
        reader->InitScanState();
        reader->ConnectRawFileSysSignals(true);
        reader->RunQuickScan();
        ours = qMin(ours, double(timer.nsecsElapsed()) / 1e9);
        files = gApp.FoundFileCount;
        entries = gApp.FoundEntryCount;
        if (keptKb < 0)
            keptKb = StatusKb("VmRSS:") - before;
    }
    const double fls = TimeBest(
        [&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image});
            p.waitForFinished(-1);
        },
        3);
    std::printf("quick scan: %llu entries (%u files), %.3f s\n", static_cast<unsigned long long>(entries), files, ours);
    std::printf("fls -r -p: %.3f s\n", fls);
    std::printf("ratio quick scan / fls: %.3f (target <= 1.0)\n", ours / qMax(fls, 1e-9));
    std::printf("memory: %.0f bytes per entry (resident growth over the first scan, target <= 600)\n",
                entries ? double(keptKb) * 1024.0 / double(entries) : 0.0);
    ClearFoundModel();
    DeleteReader(gApp.ExtReader);
    gApp.SelectedDrive = nullptr;
    FreeDrive(drive);
    return files ? 0 : 1;
}
