// Speed of the BTRFS reader's listing next to btrfs-progs on the same image
// in the same run: the quick scan of the share (superblock, chunk tree, root
// tree, the share's file-system tree, gathering and the final tree) against
// `btrfs inspect-internal dump-tree -t 257 IMAGE > /dev/null`, each three
// times after one warm-up; the best time counts (target: <= 0.5 x
// dump-tree). The found counts are printed too: the share of the bench
// volume holds 100,000 files in 400 folders.
//
// Without TREE_ROOT the image is a plain volume: the quick scan walks its
// top tree and every subvolume and snapshot, against `btrfs restore -D -s
// -i IMAGE DIR` (a dry run over the same trees; target: <= 1.0 x).
//
// Usage: btrfs_listing IMAGE [TREE_ROOT]
//   (tests/fixtures/make_btrfs_bench.sh OUT makes OUT/btrfs_bench.img and
//   its tree root in OUT/btrfs_bench.root, as root; make_btrfs_bench.sh
//   --plain OUT makes OUT/btrfs_plain_bench.img, no root needed)
#include "bench/BenchTiming.h"
#include "bench/VolumeImageDrive.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "model/FoundModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool plain = args.size() == 2;
    if ((args.size() != 3 && !plain) || (!plain && args.at(2).toULongLong() == 0)) {
        std::fprintf(stderr, "usage: btrfs_listing IMAGE [TREE_ROOT]\n");
        return 2;
    }
    const QString image = QFileInfo(args.at(1)).absoluteFilePath();
    const qint64 bytes = QFileInfo(image).size();
    if (bytes < 1 << 20) {
        std::fprintf(stderr, "btrfs_listing: cannot read the image %s\n", qPrintable(image));
        return 2;
    }
    Drive *drive = SelectVolumeImage(image, FileSysBtrfs);
    VolumeRecord *volume = drive->Volume();
    if (!plain) {
        volume->NasKind = 1;
        volume->NasFields[1] = qint64(args.at(2).toULongLong());
    }
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    BTRFS *reader = EnsureBtrfsReader();

    quint32 files = 0, folders = 0;
    const double ours = TimeBest(
        [&] {
            ClearFoundModel();
            gApp.QuickScanFlag = 1;
            gApp.DeepScanFlag = 0;
            gApp.ScanStopRequested = 0;
            reader->ResetScanData();
            reader->InitScanState();
            reader->ConnectRawFileSysSignals(true);
            reader->RunQuickScan();
            files = gApp.FoundFileCount;
            folders = gApp.FoundFolderCount;
        },
        3);
    QTemporaryDir target;
    const QStringList peer = plain ? QStringList{QStringLiteral("restore"), QStringLiteral("-D"), QStringLiteral("-s"),
                                                 QStringLiteral("-i"), image, target.path()}
                                   : QStringList{QStringLiteral("inspect-internal"), QStringLiteral("dump-tree"),
                                                 QStringLiteral("-t"), QStringLiteral("257"), image};
    const double theirs = TimeBest(
        [&] {
            QProcess p;
            p.setStandardInputFile(QProcess::nullDevice());
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            p.start(QStringLiteral("btrfs"), peer);
            p.waitForFinished(-1);
        },
        3);
    if (plain)
        std::printf("plain quick scan: %.3f s for %u files, %u folders; btrfs restore -D -s -i: %.3f s; ratio %.2f "
                    "(target <= 1.0)\n",
                    ours, files, folders, theirs, ours / qMax(theirs, 1e-9));
    else
        std::printf("listing: %.3f s for %u files, %u folders; dump-tree -t 257: %.3f s; ratio %.2f (target <= 0.5)\n",
                    ours, files, folders, theirs, ours / qMax(theirs, 1e-9));
    ClearFoundModel();
    DeleteBtrfsReader();
    gApp.SelectedDrive = nullptr;
    FreeDrive(drive);
    return 0;
}
