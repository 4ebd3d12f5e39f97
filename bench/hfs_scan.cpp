// Speed of the HFS+ quick scan next to The Sleuth Kit on the same image in
// the same run: the reader's whole quick scan (catalog listing, lost-folder
// passes, finalising walk, File Type view) against
// `fls -f hfs -r -p IMAGE > /dev/null`. Each side runs three times after one
// warm-up; the best time counts (target: quick scan <= 1.0 x fls). The
// memory the scan keeps is the growth of the resident set over the first
// scan, per entry.
//
// With --deep: the reader's whole deep scan (catalog, free-block search
// with the built-in signature list, remnant passes, finalising walk)
// against `photorec ... wholespace,search` (which also writes what it
// carves) and `dd bs=8M` of the image to /dev/null, in the same run; each
// runs twice after one warm-up, the best time counts (target: deep scan
// <= 0.5 x PhotoRec).
//
// Usage: hfs_scan [--deep] IMAGE [HeaderFile64.cfg]
//   (tests/fixtures/make_hfs_bench.sh makes the quick image, with --deep
//   the deep one; the list defaults to the one the build writes next to
//   this program's folder)
#include "bench/BenchTiming.h"
#include "bench/PhotoRecRun.h"
#include "bench/ProcessStatus.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "platform/PlatformPaths.h"
#include "tests/support/ImageVolumeScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The deep scan beside PhotoRec and dd; 0 when the scan found files.
int DeepBench(MacFileSys *reader, const QString &image, qint64 bytes)
{
    quint32 files = 0, raw = 0;
    const double ours = TimeBest(
        [&] {
            reader->TreeFeed().Reset();
            DeepScanRound(*reader);
            files = raw = 0;
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
                files += !IsFolderEntry(*e);
                raw += !IsFolderEntry(*e) && (e->entryFlags & kEntryRemnantOrSignature);
            }
        },
        2);
    QTemporaryDir work;
    int carved = 0;
    const double theirs =
        TimeBest([&] { carved = RunPhotoRec(work.path(), image, QStringLiteral("wholespace")); }, 2);
    const double dd = TimeBest(
        [&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            p.start(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"),
                                           QStringLiteral("bs=8M")});
            p.waitForFinished(-1);
        },
        2);
    const double mib = double(bytes) / (1024.0 * 1024.0);
    std::printf("deep scan of %.0f MiB: ours %.3f s (%.0f MiB/s, %u files: %u by name, %u by signature, "
                "%llu blocks examined, %llu windows read)\n",
                mib, ours, mib / ours, files, files - raw, raw,
                static_cast<unsigned long long>(reader->DeepBlocksExamined),
                static_cast<unsigned long long>(reader->DeepWindowReads));
    std::printf("photorec wholespace: %.3f s (%.0f MiB/s, %d files carved)\n", theirs, mib / theirs, carved);
    std::printf("dd bs=8M: %.3f s (%.0f MiB/s)\n", dd, mib / dd);
    std::printf("ratio deep scan / photorec: %.3f (target <= 0.5)\n", ours / theirs);
    return files ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool deep = args.removeAll(QStringLiteral("--deep")) > 0;
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: hfs_scan [--deep] IMAGE [HeaderFile64.cfg]\n");
        return 2;
    }
    const QString image = QFileInfo(args[0]).absoluteFilePath();
    const qint64 bytes = QFileInfo(image).size();
    if (bytes < 512 * 16) {
        std::fprintf(stderr, "hfs_scan: cannot read %s\n", qPrintable(args[0]));
        return 2;
    }
    if (deep) {
        const QString list = args.size() > 1 ? args[1]
                                             : platform::SignatureListPath();
        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = list;
        gApp.LoadFileHeaderRecords();
        if (gApp.ActiveHeaderList.empty()) {
            std::fprintf(stderr, "hfs_scan: no signature list at %s\n", qPrintable(list));
            return 2;
        }
        gApp.ImageFileMode = 1;
        gApp.ImageFilePath = image;
    }
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->SetImagePath(image);
    VolumeRecord *volume = drive->Volume();
    volume->SectorCount = bytes / 512;
    volume->EndSector = volume->SectorCount - 1;
    volume->SectorUnits = 1;
    volume->FileSysKind = FileSysHfsPlus;
    volume->DriveNumber = 255;
    gApp.SelectedDrive = drive;
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;
    gApp.QuickScanFlag = deep ? 0 : 1;
    gApp.DeepScanFlag = deep ? 1 : 0;

    MacFileSys *reader = EnsureHfsReader();
    reader->SwitchNoticeMs = 0;
    if (deep) {
        const int code = DeepBench(reader, image, bytes);
        ClearFoundModel();
        DeleteHfsReader();
        FreeDrive(drive);
        return code;
    }
    quint64 listed = 0;
    qint64 keptKb = -1;
    auto scan = [&] {
        ClearFoundModel();
        reader->TreeFeed().Reset();
        reader->ResetScanData();
        const qint64 before = StatusKb("VmRSS:");
        reader->InitScanState();
        reader->ConnectRawFileSysSignals(true);
        reader->RunQuickScan();
        listed = gApp.FoundEntryCount;
        if (keptKb < 0)
            keptKb = StatusKb("VmRSS:") - before;
    };
    const double ours = TimeBest(scan, 3);
    const double fls = TimeBest(
        [&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(QStringLiteral("fls"), {QStringLiteral("-f"), QStringLiteral("hfs"), QStringLiteral("-r"),
                                            QStringLiteral("-p"), image});
            p.waitForFinished(-1);
        },
        3);
    std::printf("quick scan: %llu entries, %.3f s\n", static_cast<unsigned long long>(listed), ours);
    std::printf("fls -f hfs -r -p: %.3f s\n", fls);
    std::printf("ratio quick scan / fls: %.3f (target <= 1.0)\n", ours / fls);
    std::printf("memory: %.0f bytes per entry (resident growth over the first scan)\n",
                listed ? double(keptKb) * 1024.0 / double(listed) : 0.0);
    ClearFoundModel();
    DeleteHfsReader();
    FreeDrive(drive);
    return listed ? 0 : 1;
}
