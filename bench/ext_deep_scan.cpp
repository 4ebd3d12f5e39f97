// Speed of the ext deep scan beside PhotoRec, blkls and dd on the same
// images in the same run, each three times (the best counts):
//  - the scan of the free blocks (after the listing) on IMAGE against
//    `photorec ... mode_ext2,...,freespace,search` (target <= 0.5 x);
//  - the scan of every block on NOROOT (IMAGE with its root folder block
//    zeroed, so the listing finds nothing) against PhotoRec's wholespace
//    run (target <= 1.0 x);
//  - `blkls IMAGE` and `dd if=IMAGE of=/dev/null bs=8M` for scale.
// Both scans must find every JPEG PhotoRec's free-space run finds, at the
// same offset; the count of those missed is printed and makes the exit 1.
//
// Usage: ext_deep_scan IMAGE NOROOT
//   (tests/fixtures/make_ext_deep_bench.sh OUT makes OUT/ext_deep_bench.img
//   and OUT/ext_deep_noroot.img)
#include "bench/BenchTiming.h"
#include "bench/VolumeImageDrive.h"
#include "tests/support/ImageVolumeScan.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "model/FoundModel.h"
#include "tests/support/PhotoRecReport.h"
#include "tests/support/ScanCategories.h"
#include "platform/PlatformPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <set>

namespace {

// One deep scan of `image`: its time; the first bytes of the files it found
// in *starts (by their content, or by their names where a file found by its
// content starts at the same place and is listed once, so), and in
// *byContent how many were found by their content.
double DeepScan(const QString &image, std::set<qint64> *starts, size_t *byContent)
{
    Drive *drive = SelectVolumeImage(image, FileSysExt);
    LinuxFileSys *reader = EnsureReader(gApp.ExtReader);
    const double seconds = TimedDeepScan(*reader);
    starts->clear();
    *byContent = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (IsFolderEntry(*e) || e->size == 0)
            continue;
        if (e->entryFlags & kEntryRemnantOrSignature)
            ++*byContent;
        const qint64 start = reader->FirstDataByte(*e);
        if (start >= 0)
            starts->insert(start);
    }
    ClearFoundModel();
    reader->ResetScanData();
    gApp.SelectedDrive = nullptr;
    FreeDrive(drive);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: ext_deep_scan IMAGE NOROOT\n");
        return 2;
    }
    const QString image = QFileInfo(args.at(1)).absoluteFilePath();
    const QString noRoot = QFileInfo(args.at(2)).absoluteFilePath();
    ChooseEveryCategory();
    gApp.HeaderFilePath = platform::SignatureListPath();
    gApp.LoadFileHeaderRecords();
    if (gApp.ActiveHeaderList.empty()) {
        std::fprintf(stderr, "no signature list at %s\n", qPrintable(gApp.HeaderFilePath));
        return 2;
    }

    const double dd = TimeBest(
        [&] {
            TimeTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"),
                                           QStringLiteral("bs=8M")});
        },
        3);
    const double blkls = TimeBest([&] { TimeTool(QStringLiteral("blkls"), {image}); }, 3);
    std::set<qint64> carvedJpegs;
    int freeCarved = 0, wholeCarved = 0;
    const double photorecFree = TimeBest(
        [&] {
            QTemporaryDir shm(QStringLiteral("/dev/shm/ext_deep_scan-XXXXXX"));
            const QList<CarvedFile> carved =
                RunPhotoRec(image, shm.path(), QStringLiteral("freespace,search"), QStringLiteral("mode_ext2,"));
            freeCarved = carved.size();
            carvedJpegs.clear();
            for (const CarvedFile &c : carved)
                if (c.name.endsWith(QLatin1String(".jpg")))
                    carvedJpegs.insert(c.offset);
        },
        3);
    const double photorecWhole = TimeBest(
        [&] {
            QTemporaryDir shm(QStringLiteral("/dev/shm/ext_deep_scan-XXXXXX"));
            wholeCarved = RunPhotoRec(image, shm.path(), QStringLiteral("wholespace,search"),
                                      QStringLiteral("mode_ext2,"))
                              .size();
        },
        3);

    std::set<qint64> freeStarts, allStarts;
    size_t freeByContent = 0, allByContent = 0;
    double unused = 1e30, all = 1e30;
    for (int round = 0; round < 3; ++round) {
        unused = qMin(unused, DeepScan(image, &freeStarts, &freeByContent));
        all = qMin(all, DeepScan(noRoot, &allStarts, &allByContent));
    }
    int missedFree = 0, missedAll = 0;
    for (qint64 at : carvedJpegs) {
        missedFree += freeStarts.count(at) ? 0 : 1;
        missedAll += allStarts.count(at) ? 0 : 1;
    }
    std::printf("dd bs=8M: %.3f s; blkls: %.3f s\n", dd, blkls);
    std::printf("photorec freespace: %.3f s, %d files (%zu JPEGs); wholespace: %.3f s, %d files\n", photorecFree,
                freeCarved, carvedJpegs.size(), photorecWhole, wholeCarved);
    std::printf("free blocks: %.3f s, %zu files by content, %d of PhotoRec's JPEGs missed; ratio %.3f (target <= 0.5)\n",
                unused, freeByContent, missedFree, unused / qMax(photorecFree, 1e-9));
    std::printf("every block: %.3f s, %zu files by content, %d of PhotoRec's JPEGs missed; ratio %.3f (target <= 1.0)\n",
                all, allByContent, missedAll, all / qMax(photorecWhole, 1e-9));
    DeleteReader(gApp.ExtReader);
    return missedFree || missedAll ? 1 : 0;
}
