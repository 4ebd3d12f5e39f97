// Speed of the HFS+ quick scan next to The Sleuth Kit on the same image in
// the same run: the reader's whole quick scan (catalog listing, lost-folder
// passes, finalising walk, File Type view) against
// `fls -f hfs -r -p IMAGE > /dev/null`. Each side runs three times after one
// warm-up; the best time counts (target: quick scan <= 1.0 x fls). The
// memory the scan keeps is the growth of the resident set over the first
// scan, per entry.
//
// Usage: hfs_scan IMAGE     (tests/fixtures/make_hfs_bench.sh makes one)
#include "bench/BenchTiming.h"
#include "bench/ProcessStatus.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "model/FoundModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: hfs_scan IMAGE\n");
        return 2;
    }
    const QString image = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const qint64 bytes = QFileInfo(image).size();
    if (bytes < 512 * 16) {
        std::fprintf(stderr, "hfs_scan: cannot read %s\n", argv[1]);
        return 2;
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
    gApp.QuickScanFlag = 1;

    MacFileSys *reader = EnsureHfsReader();
    reader->SwitchNoticeMs = 0;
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
