// Speed of the BTRFS reader's listing next to btrfs-progs on the same image
// in the same run: the quick scan of the share (superblock, chunk tree, root
// tree, the share's file-system tree, gathering and the final tree) against
// `btrfs inspect-internal dump-tree -t 257 IMAGE > /dev/null` (target: <=
// 0.5 x dump-tree). The two take turns, one of each a round, a warm-up round
// and five more; the best time of each counts, and the median of the rounds'
// ratios is printed beside. Our time is the scan alone (the previous round's
// results freed before the clock starts); the same with that freeing is
// printed too. The found counts are printed as well: the share of the bench
// volume holds 100,000 files in 400 folders.
//
// Without TREE_ROOT the image is a plain volume: the quick scan walks its
// top tree and every subvolume and snapshot, against `btrfs restore -D -s
// -i IMAGE DIR` (a dry run over the same trees; target: <= 1.0 x).
//
// With --members, the images are the members of one volume of several
// devices (found by the reader among the drive list, the first one
// selected): its quick scan against `btrfs restore -D -s -i` in turns as
// above, then a full `btrfs restore -s -i` into a folder of /dev/shm, both
// over the members attached read-only as loop devices (as root; target:
// <= 1.0 x the dry run). The files each restore wrote are counted beside
// the scan's.
//
// Usage: btrfs_listing IMAGE [TREE_ROOT]
//        btrfs_listing --members IMAGE...
//   (tests/fixtures/make_btrfs_bench.sh OUT makes OUT/btrfs_bench.img and
//   its tree root in OUT/btrfs_bench.root, as root; make_btrfs_bench.sh
//   --plain OUT makes OUT/btrfs_plain_bench.img, no root needed;
//   make_btrfs_bench.sh --raid10 OUT makes OUT/btrfs_raid10_bench.1.img to
//   .4.img)
#include "bench/SpawnQuiet.h"
#include "bench/VolumeImageDrive.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "model/FoundModel.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <functional>
#include <vector>

namespace {

// `program args` with its input closed and its output dropped; its exit code (-1: it did not run).
int RunQuiet(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    if (!out)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitCode();
}


// Our scan and the peer taken in turns, one of each a round, so that both
// meet the same load: a warm-up round, then `rounds`. The best time of each,
// and the median of the rounds' ratios.
struct Turns
{
    double ours = 1e30;
    double theirs = 1e30;
    double medianRatio = 0;
};

Turns TakeTurns(const std::function<double()> &scan, const std::function<void()> &peer, int rounds)
{
    Turns t;
    std::vector<double> ratios;
    for (int round = 0; round <= rounds; ++round) {
        const double ours = scan();
        QElapsedTimer timer;
        timer.start();
        peer();
        const double theirs = double(timer.nsecsElapsed()) / 1e9;
        if (round == 0)
            continue;
        t.ours = qMin(t.ours, ours);
        t.theirs = qMin(t.theirs, theirs);
        ratios.push_back(ours / qMax(theirs, 1e-9));
    }
    std::sort(ratios.begin(), ratios.end());
    t.medianRatio = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    return t;
}

int Members(const QStringList &images)
{
    Drive *last = nullptr;
    for (const QString &path : images) {
        const QString image = QFileInfo(path).absoluteFilePath();
        Drive *d = NewDrive(DriveKindVolumeImage);
        d->SetImagePath(image);
        VolumeRecord *v = d->Volume();
        v->SectorUnits = 1;
        v->SectorCount = QFileInfo(image).size() / 512;
        v->EndSector = v->SectorCount - 1;
        v->FileSysKind = FileSysBtrfs;
        v->DriveNumber = 255;
        (last ? last->Next : gApp.DriveList) = d;
        gApp.DriveListTail = last = d;
    }
    gApp.SelectedDrive = gApp.DriveList;
    gApp.ImageFilePath = gApp.DriveList->GetImagePath();
    gApp.ImageFileMode = 1;
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    BTRFS *reader = EnsureBtrfsReader();
    quint32 files = 0, folders = 0;
    size_t members = 0;
    QStringList loops;
    for (const QString &image : images) {
        QByteArray out;
        if (RunQuiet(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"),
                                                 QStringLiteral("--read-only"), image},
                     &out)
            != 0)
            break;
        loops << QString::fromLocal8Bit(out).trimmed();
    }
    int status = 0;
    if (loops.size() != images.size()) {
        std::fprintf(stderr, "btrfs_listing: the members cannot be attached as loop devices (root is needed)\n");
        status = 2;
    } else {
        // The scan alone: the previous round's results are freed before the clock starts.
        const auto scan = [&] {
            ClearFoundModel();
            reader->ResetScanData();
            reader->InitScanState();
            gApp.QuickScanFlag = 1;
            gApp.DeepScanFlag = 0;
            gApp.ScanStopRequested = 0;
            QElapsedTimer timer;
            timer.start();
            reader->ConnectRawFileSysSignals(true);
            reader->RunQuickScan();
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            files = gApp.FoundFileCount;
            folders = gApp.FoundFolderCount;
            members = reader->Devices() ? reader->Devices()->MemberCount() : 0;
            return seconds;
        };
        QTemporaryDir dry;
        const Turns turns = TakeTurns(
            scan,
            [&] {
                SpawnQuiet(QStringLiteral("btrfs"), {QStringLiteral("restore"), QStringLiteral("-D"), QStringLiteral("-s"),
                                                     QStringLiteral("-i"), loops.first(), dry.path()});
            },
            5);
        const double ours = turns.ours, dryRun = turns.theirs;
        QTemporaryDir whole(QStringLiteral("/dev/shm/sx-btrfs-restore-XXXXXX"));
        QElapsedTimer timer;
        timer.start();
        SpawnQuiet(QStringLiteral("btrfs"), {QStringLiteral("restore"), QStringLiteral("-s"), QStringLiteral("-i"),
                                             loops.first(), whole.path()});
        const double full = double(timer.nsecsElapsed()) / 1e9;
        quint64 restored = 0;
        for (QDirIterator it(whole.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();
             it.next())
            ++restored;
        std::printf("%zu-member quick scan: %.3f s for %u files, %u folders; btrfs restore -D -s -i: %.3f s (ratio %.2f, "
                    "median of the rounds %.2f, target <= 1.0); btrfs restore -s -i into /dev/shm: %.3f s for %llu "
                    "files (ratio %.2f)\n",
                    members, ours, files, folders, dryRun, ours / qMax(dryRun, 1e-9), turns.medianRatio, full,
                    static_cast<unsigned long long>(restored), ours / qMax(full, 1e-9));
    }
    for (const QString &loop : loops)
        RunQuiet(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
    ClearFoundModel();
    DeleteBtrfsReader();
    gApp.SelectedDrive = nullptr;
    FreeGlobalDriveList();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--members"))
        return Members(args.mid(2));
    const bool plain = args.size() == 2;
    if ((args.size() != 3 && !plain) || (!plain && args.at(2).toULongLong() == 0)) {
        std::fprintf(stderr, "usage: btrfs_listing IMAGE [TREE_ROOT]\n       btrfs_listing --members IMAGE...\n");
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
    // Five rounds after a warm-up, each our scan then the peer: the scan
    // alone (the previous round's results freed before the clock starts,
    // as with --members), and the same with that freeing.
    double withFreeing = 1e30;
    int round = 0;
    const auto scan = [&] {
        QElapsedTimer timer;
        timer.start();
        ClearFoundModel();
        reader->ResetScanData();
        reader->InitScanState();
        const qint64 freed = timer.nsecsElapsed();
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        gApp.ScanStopRequested = 0;
        reader->ConnectRawFileSysSignals(true);
        reader->RunQuickScan();
        const qint64 all = timer.nsecsElapsed();
        if (round++ > 0)
            withFreeing = qMin(withFreeing, double(all) / 1e9);
        files = gApp.FoundFileCount;
        folders = gApp.FoundFolderCount;
        return double(all - freed) / 1e9;
    };
    QTemporaryDir target;
    const QStringList peer = plain ? QStringList{QStringLiteral("restore"), QStringLiteral("-D"), QStringLiteral("-s"),
                                                 QStringLiteral("-i"), image, target.path()}
                                   : QStringList{QStringLiteral("inspect-internal"), QStringLiteral("dump-tree"),
                                                 QStringLiteral("-t"), QStringLiteral("257"), image};
    const Turns turns = TakeTurns(scan, [&] { SpawnQuiet(QStringLiteral("btrfs"), peer); }, 5);
    const double ours = turns.ours, theirs = turns.theirs;
    if (plain)
        std::printf("plain quick scan: %.3f s for %u files, %u folders; btrfs restore -D -s -i: %.3f s; ratio %.2f "
                    "(median of the rounds %.2f, target <= 1.0); with the previous round's freeing %.3f s (ratio "
                    "%.2f)\n",
                    ours, files, folders, theirs, ours / qMax(theirs, 1e-9), turns.medianRatio, withFreeing,
                    withFreeing / qMax(theirs, 1e-9));
    else
        std::printf("listing: %.3f s for %u files, %u folders; dump-tree -t 257: %.3f s; ratio %.2f (median of the "
                    "rounds %.2f, target <= 0.5); with the previous round's freeing %.3f s\n",
                    ours, files, folders, theirs, ours / qMax(theirs, 1e-9), turns.medianRatio, withFreeing);
    ClearFoundModel();
    DeleteBtrfsReader();
    gApp.SelectedDrive = nullptr;
    FreeDrive(drive);
    return 0;
}
