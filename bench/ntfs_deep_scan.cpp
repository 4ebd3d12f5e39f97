// The NTFS deep scan's search of free clusters, headless, beside PhotoRec
// (`photorec ... freespace,search`, its output on tmpfs) and `blkls IMG
// >/dev/null` (the Sleuth Kit reading every free cluster) on the same image
// in the same run. blkls runs first once so that the image is in the page
// cache for all; then each side runs three times and the best time counts.
// Prints the times, the ratios (targets: deep scan <= 0.5 x PhotoRec,
// <= 3 x blkls), the files each side found (the deep scan's by their
// content and, once, by their records), and the cluster search's speed
// over the free space with only a user-defined type in the list (target
// >= 300 MB/s).
//
// Usage: ntfs_deep_scan [folder] [files]
//   The image is <folder>/ntfs.img (default $TMPDIR or /tmp, then
//   "sx_ntfs_deep"); when missing it is built with
//   tests/fixtures/make_ntfs_deep_bench.sh (1 GiB, 3,000 deleted JPEG, PNG
//   and MP4 files among random bytes; needs root, FUSE and ffmpeg), found
//   through SX_SOURCE_DIR or next to the build folder.
#include "bench/BenchTiming.h"
#include "bench/NtfsBenchScan.h"
#include "tests/signatures/SignatureTestSupport.h"
#include "tests/support/PhotoRecReport.h"
#include "tests/support/ScanCategories.h"
#include "platform/PlatformPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// blkls over the image: its time; the free bytes it wrote in *freeBytes.
double RunBlkls(const QString &image, qint64 *freeBytes)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(QStringLiteral("blkls"), {image});
    qint64 bytes = 0;
    while (p.waitForReadyRead(-1) || p.state() == QProcess::Running)
        bytes += p.readAllStandardOutput().size();
    p.waitForFinished(-1);
    bytes += p.readAllStandardOutput().size();
    *freeBytes = bytes;
    return timer.nsecsElapsed() / 1e9;
}

// The files found by their content, and the deleted files with data listed
// by their records (a file met both ways is listed once, by its record).
quint32 RawFileCount(quint32 *deletedByName)
{
    quint32 n = 0;
    *deletedByName = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (IsFolderEntry(*e))
            continue;
        if (e->entryFlags & kEntryRemnantOrSignature)
            ++n;
        else if (IsDeletedEntry(*e) && e->size > 0)
            ++*deletedByName;
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    int exitCode = 0;
    const QString image = BenchImage(args.value(0), QStringLiteral("sx_ntfs_deep"), QStringLiteral("make_ntfs_deep_bench.sh"),
                                     {args.size() > 1 ? args.at(1) : QStringLiteral("3000")}, &exitCode);
    if (image.isEmpty())
        return exitCode;
    ChooseEveryCategory();
    gApp.HeaderFilePath = platform::SignatureListPath();

    qint64 freeBytes = 0;
    const double blkls = TimeBest([&] { RunBlkls(image, &freeBytes); }, 3);

    int carved = 0;
    const double photorec = TimeBest(
        [&] {
            QTemporaryDir shm(QStringLiteral("/dev/shm/ntfs_deep_scan-XXXXXX"));
            carved = RunPhotoRec(image, shm.path(), QStringLiteral("freespace,search")).size();
        },
        3);

    gApp.LoadFileHeaderRecords();
    if (gApp.ActiveHeaderList.empty()) {
        std::fprintf(stderr, "no signature list at %s\n", qPrintable(gApp.HeaderFilePath));
        return 1;
    }
    quint32 found = 0, deletedByName = 0;
    PhaseTimes phases;
    const double deep = TimeBest(
        [&] {
            phases.clear();
            RunNtfsScan(app, image, true, &phases, [&] { found = RawFileCount(&deletedByName); });
        },
        3);

    // Only a user-defined JPEG header: every free sector that is not all
    // zeros is matched, nothing is sized by a finder.
    LoadSigList({SigRecord(300, QByteArray::fromHex("FFD8FFE0"), 0, GroupPhotos, 256, "JPG")});
    PhaseTimes userPhases;
    double userSearch = 1e9;
    for (int round = 0; round < 3; ++round) {
        userPhases.clear();
        RunNtfsScan(app, image, true, &userPhases);
        userSearch = std::min(userSearch, userPhases.value(QStringLiteral("Phase 3 of 5"), 1e9));
    }

    const double mib = 1024.0 * 1024.0;
    std::printf("free space: %.1f MiB (blkls)\n", freeBytes / mib);
    std::printf("blkls: %.3f s\n", blkls);
    std::printf("photorec freespace: %.3f s, %d files carved\n", photorec, carved);
    std::printf("deep scan: %.3f s, %u files by content, %u deleted files by their records (cluster search %.3f s)\n",
                deep, found, deletedByName, phases.value(QStringLiteral("Phase 3 of 5")));
    std::printf("ratio deep scan / photorec: %.3f (target <= 0.5)\n", deep / photorec);
    std::printf("ratio deep scan / blkls: %.3f (target <= 3)\n", deep / blkls);
    std::printf("user-defined type only: cluster search %.3f s, %.0f MB/s of free space (target >= 300)\n",
                userSearch, freeBytes / 1e6 / userSearch);
    return 0;
}
