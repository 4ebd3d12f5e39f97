// Speed of the FAT deep scan next to PhotoRec on the same image in the same
// run: our deep scan (geometry, used-cluster map, tree walk, cluster search
// with the built-in signature list) against `photorec ... wholespace,search`
// (which also writes the files it carves). Each side runs twice after one
// warm-up; the best time counts. Prints MiB/s of both and the ratio
// PhotoRec time / our time (above 1: ours is faster).
//
// Prints what each side recovers: our files (under their names from the
// directories, and found by content) and the files PhotoRec carves.
//
// Usage: fat_deep_bench IMAGE [HeaderFile64.cfg]
//   (tests/fixtures/make_fat_deep_bench.sh makes the images: the intact
//   volume and fat_deep_bench_noboot.img, the same without its boot
//   sectors; the list defaults to the one the build writes next to this
//   program's folder)
#include "bench/BenchTiming.h"
#include "bench/PhotoRecRun.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fat_deep_bench IMAGE [HeaderFile64.cfg]\n");
        return 2;
    }
    const QString image = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const qint64 bytes = QFileInfo(image).size();
    const QString list = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : platform::SignatureListPath();
    if (bytes < 512 * 16 || !QFileInfo::exists(list)) {
        std::fprintf(stderr, "fat_deep_bench: cannot read %s or %s\n", argv[1], qPrintable(list));
        return 2;
    }
    gApp.Product = ProductDataRecovery;
    gApp.HeaderFilePath = list;
    gApp.LoadFileHeaderRecords();

    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->SetImagePath(image);
    VolumeRecord *volume = drive->Volume();
    volume->StartSector = 0;
    volume->SectorCount = bytes / 512;
    volume->EndSector = volume->SectorCount;
    volume->SectorUnits = 1;
    volume->FileSysKind = FileSysFat;
    volume->DriveNumber = 255;
    gApp.SelectedDrive = drive;
    gApp.ImageFileMode = 1;
    gApp.ImageFilePath = image;
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;

    CDosPartition *reader = EnsureFatReader();
    quint32 listed = 0;
    quint32 files = 0;
    quint32 raw = 0;
    const double ours = TimeBest([&] {
        DeepScanRound(*reader);
        listed = gApp.FoundEntryCount;
        files = raw = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            files += !IsFolderEntry(*e);
            raw += !IsFolderEntry(*e) && (e->entryFlags & kEntryRemnantOrSignature);
        }
    }, 2);

    QTemporaryDir work;
    int carved = 0;
    const double theirs =
        TimeBest([&] { carved = RunPhotoRec(work.path(), image, QStringLiteral("wholespace")); }, 2);
    const double mib = double(bytes) / (1024.0 * 1024.0);
    std::printf("deep scan of %.0f MiB: ours %.3f s (%.0f MiB/s, %u entries, %u files: %u by name, %u by "
                "signature); photorec wholespace %.3f s (%.0f MiB/s, %d files carved); ratio photorec/ours %.2f\n",
                mib, ours, mib / ours, listed, files, files - raw, raw, theirs, mib / theirs, carved, theirs / ours);
    return 0;
}
