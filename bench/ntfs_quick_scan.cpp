// The NTFS quick scan, headless (result model and the item feed, no
// widgets), beside `fls -r -p img >/dev/null` (the Sleuth Kit) on the same
// image in the same run. fls runs first once so that the image is in the
// page cache for both; then each side runs three times and the best time
// counts. Prints both times, their ratio (target <= 0.5) and the memory the
// scan kept per listed entry (target <= 600 bytes).
//
// With --deep the deep scan runs too (three times, the best counts) and
// its phases are timed: the metadata pass ("Phase 2 of 5") beside the
// quick scan (target <= 1.2) and beside fls (target <= 0.5).
//
// With --hash the scan also hashes every file with MD5 and SHA-256, and the
// peer is `tsk_recover -e` of the image followed by md5sum and sha256sum of
// the recovered tree (best of two each; target: ours <= 1.5 x the peer).
//
// Usage: ntfs_quick_scan [--deep | --hash] [folder] [files] [folders]
//   The image is <folder>/ntfs.img (default folder $TMPDIR or /tmp, then
//   "sx_ntfs_many"); when missing it is built with
//   tests/fixtures/make_ntfs_many.sh (2 GiB sparse, 100,000 files in 400
//   folders, a tenth deleted; needs root and FUSE), found through
//   SX_SOURCE_DIR or next to the build folder.
#include "bench/NtfsBenchScan.h"
#include "bench/RecoverDigestsPeer.h"
#include "bench/ProcessStatus.h"
#include "tests/support/ScanCategories.h"
#include "core/ByteOrder.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/QNTFSThread.h"
#include "model/FoundModel.h"
#include "platform/RawDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

double RunFls(const QString &image)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image});
    p.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

int CountFlsEntries(const QString &image)
{
    QProcess p;
    p.start(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image});
    p.waitForFinished(-1);
    return p.readAllStandardOutput().count('\n');
}

int HashedFiles()
{
    int n = 0;
    for (const FileHashRecord *r = FileHashTable.head; r; r = r->next)
        ++n;
    return n;
}

double RunScan(QCoreApplication &app, const QString &image, bool deep, quint32 *entries, qint64 *keptKb,
               PhaseTimes *phases = nullptr)
{
    const qint64 before = StatusKb("VmRSS:");
    return RunNtfsScan(app, image, deep, phases, [&] {
        *entries = gApp.FoundEntryCount;
        if (gApp.HashDuringScanningOn)
            *entries = quint32(HashedFiles());
        *keptKb = StatusKb("VmRSS:") - before;
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool deep = args.removeAll(QStringLiteral("--deep")) > 0;
    const bool hashing = args.removeAll(QStringLiteral("--hash")) > 0;
    const QString files = args.size() > 1 ? args.at(1) : QStringLiteral("100000");
    const QString folders = args.size() > 2 ? args.at(2) : QStringLiteral("400");
    int exitCode = 0;
    const QString image = BenchImage(args.value(0), QStringLiteral("sx_ntfs_many"), QStringLiteral("make_ntfs_many.sh"),
                                     {files, folders}, &exitCode);
    if (image.isEmpty())
        return exitCode;
    ChooseEveryCategory();

    if (hashing) {
        gApp.HashAlgorithmList = {HashMd5, HashSha256};
        gApp.HashDuringScanningOn = 1;
        int recovered = 0;
        double peer = 1e9, scan = 1e9;
        quint32 hashed = 0;
        qint64 kb = 0;
        for (int round = 0; round < 2; ++round) {
            peer = std::min(peer, RunRecoverAndDigests(image, &recovered));
            scan = std::min(scan, RunScan(app, image, false, &hashed, &kb));
        }
        std::printf("tsk_recover -e + md5sum + sha256sum: %d files, %.3f s\n", recovered, peer);
        std::printf("quick scan with MD5 and SHA-256: %u files hashed, %.3f s\n", hashed, scan);
        std::printf("ratio ours / peer: %.3f (target <= 1.5)\n", scan / peer);
        return 0;
    }

    const int flsEntries = CountFlsEntries(image); // also warms the page cache
    double fls = 1e9, scan = 1e9;
    quint32 entries = 0;
    qint64 keptKb = 0;
    double deepTotal = 1e9, metadata = 1e9;
    quint32 deepEntries = 0;
    PhaseTimes bestPhases;
    for (int round = 0; round < 3; ++round) {
        fls = std::min(fls, RunFls(image));
        qint64 kb = 0;
        scan = std::min(scan, RunScan(app, image, false, &entries, &kb));
        keptKb = std::max(keptKb, kb);
        if (deep) {
            PhaseTimes phases;
            const double total = RunScan(app, image, true, &deepEntries, &kb, &phases);
            const double pass = phases.value(QStringLiteral("Phase 2 of 5"), 1e9);
            if (pass < metadata) {
                metadata = pass;
                bestPhases = phases;
            }
            deepTotal = std::min(deepTotal, total);
        }
    }
    std::printf("fls: %d entries, %.3f s\n", flsEntries, fls);
    std::printf("quick scan: %u entries, %.3f s\n", entries, scan);
    std::printf("ratio quick scan / fls: %.3f (target <= 0.5)\n", scan / fls);
    std::printf("memory: %.0f bytes per entry (resident growth over the scan, target <= 600)\n",
                entries ? double(keptKb) * 1024.0 / entries : 0.0);
    if (deep) {
        std::printf("deep scan: %u entries, %.3f s\n", deepEntries, deepTotal);
        for (auto it = bestPhases.constBegin(); it != bestPhases.constEnd(); ++it)
            std::printf("  %s: %.3f s\n", qPrintable(it.key()), it.value());
        std::printf("ratio metadata pass / quick scan: %.3f (target <= 1.2)\n", metadata / scan);
        std::printf("ratio metadata pass / fls: %.3f (target <= 0.5)\n", metadata / fls);
    }
    return 0;
}
