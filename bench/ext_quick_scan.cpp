// Speed of the ext quick scan next to The Sleuth Kit on the same image in
// the same run: superblock, groups, the listing of every folder from the
// root and the final tree, against `fls -r -p IMAGE > /dev/null`, each three
// times; the best time counts (target: <= 1.0 x fls), and the resident
// growth over the first scan per entry (target: <= 600 bytes).
//
// With --hash the scan also hashes every file with MD5 and SHA-256, and the
// peer is `tsk_recover -e` of the image followed by md5sum and sha256sum of
// the recovered tree (best of two each; target: ours <= 1.5 x the peer).
//
// Usage: ext_quick_scan [--hash] IMAGE
//   (tests/fixtures/make_ext_bench.sh OUT makes OUT/ext_bench.img: 100,000
//   files in 400 folders)
#include "bench/BenchTiming.h"
#include "bench/ProcessStatus.h"
#include "bench/RecoverDigestsPeer.h"
#include "bench/VolumeImageDrive.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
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
    QStringList args = app.arguments();
    const bool hashing = args.removeAll(QStringLiteral("--hash")) > 0;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: ext_quick_scan [--hash] IMAGE\n");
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

    if (hashing) {
        gApp.HashAlgorithmList = {HashMd5, HashSha256};
        gApp.HashDuringScanningOn = 1;
    }
    quint32 files = 0;
    quint64 entries = 0;
    qint64 keptKb = -1;
    // The scan alone is timed: freeing the last round's tree is not part of it.
    double ours = 1e30;
    quint32 hashed = 0;
    int recovered = 0;
    double peer = 1e30;
    for (int round = 0; round < (hashing ? 2 : 3); ++round) {
        if (hashing)
            peer = qMin(peer, RunRecoverAndDigests(image, &recovered));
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
        hashed = 0;
        for (const FileHashRecord *r = FileHashTable.head; r; r = r->next)
            ++hashed;
        if (keptKb < 0)
            keptKb = StatusKb("VmRSS:") - before;
    }
    if (hashing) {
        std::printf("tsk_recover -e + md5sum + sha256sum: %d files, %.3f s\n", recovered, peer);
        std::printf("quick scan with MD5 and SHA-256: %u files hashed, %.3f s\n", hashed, ours);
        std::printf("ratio ours / peer: %.3f (target <= 1.5)\n", ours / qMax(peer, 1e-9));
        ClearFoundModel();
        DeleteReader(gApp.ExtReader);
        gApp.SelectedDrive = nullptr;
        FreeDrive(drive);
        return hashed ? 0 : 1;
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
