// Speed of the exFAT reader next to the Sleuth Kit on the same image in the
// same run: the quick scan (listing, deleted folders, final tree) against
// `fls -r -p IMAGE > /dev/null`, and the largest file read through the
// reader's chain operations against `icat IMAGE INODE > /dev/null`. Each
// side runs three times after one warm-up; the best time counts. The file
// read is also checked against icat's bytes (sha256) once.
//
// Usage: exfat_scan IMAGE     (tests/fixtures/make_exfat_bench.sh makes one)
// Prints one line per comparison with both times and the ratio ours/theirs.
//
// exfat_scan --deep IMAGE     (make_exfat_bench.sh <folder> deep makes one)
// The deep scan (listing, the search of the free clusters with the built-in
// signature list, final tree) beside `photorec ... freespace,search` (its
// output on tmpfs) and `blkls IMAGE > /dev/null`, each three times after
// blkls has put the image in the page cache; prints the times and the
// ratios (targets: <= 0.5 x PhotoRec, <= 3 x blkls).
#include "bench/BenchTiming.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "tests/support/PhotoRecReport.h"
#include "tests/support/ScanCategories.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void RunToNull(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
}

Drive *ImageDrive(const QString &image, qint64 bytes)
{
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->SetImagePath(image);
    VolumeRecord *volume = drive->Volume();
    volume->StartSector = 0;
    volume->SectorCount = bytes / 512;
    volume->EndSector = volume->SectorCount - 1;
    volume->SectorUnits = 1;
    volume->FsCode = 3;
    volume->FileSysKind = FileSysExFat;
    volume->DriveNumber = 255;
    return drive;
}

int DeepBench(const QString &image, qint64 bytes)
{
    ChooseEveryCategory();
    gApp.HeaderFilePath = QCoreApplication::applicationDirPath() + QStringLiteral("/../HeaderFile64.cfg");
    gApp.LoadFileHeaderRecords();
    if (gApp.ActiveHeaderList.empty()) {
        std::fprintf(stderr, "no signature list at %s\n", qPrintable(gApp.HeaderFilePath));
        return 1;
    }
    const double blkls = TimeBest([&] { RunToNull(QStringLiteral("blkls"), {image}); }, 3);
    int carved = 0;
    const double photorec = TimeBest(
        [&] {
            QTemporaryDir shm(QStringLiteral("/dev/shm/exfat_scan-XXXXXX"));
            carved = RunPhotoRec(image, shm.path(), QStringLiteral("freespace,search")).size();
        },
        3);
    Drive *drive = ImageDrive(image, bytes);
    gApp.SelectedDrive = drive;
    CexFAT *reader = EnsureExFatReader();
    quint32 found = 0, lost = 0;
    const double deep = TimeBest(
        [&] {
            ClearFoundModel();
            reader->ResetScanData();
            reader->InitScanState();
            reader->ConnectRawFileSysSignals(true);
            gApp.SignatureSearchOn = 1;
            gApp.ScanStopRequested = 0;
            reader->RunDeepScan();
            found = reader->RawFileCount;
            lost = 0;
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
                lost += !IsFolderEntry(*e) ? 1 : 0;
        },
        3);
    std::printf("blkls: %.3f s\n", blkls);
    std::printf("photorec freespace: %.3f s, %d files carved\n", photorec, carved);
    std::printf("deep scan: %.3f s, %u files, %u by content\n", deep, lost, found);
    std::printf("ratio deep scan / photorec: %.3f (target <= 0.5)\n", deep / photorec);
    std::printf("ratio deep scan / blkls: %.3f (target <= 3)\n", deep / blkls);
    ClearFoundModel();
    DeleteExFatReader();
    gApp.SelectedDrive = nullptr;
    FreeDrive(drive);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool deep = argc == 3 && QByteArray(argv[1]) == "--deep";
    if (argc != 2 && !deep) {
        std::fprintf(stderr, "usage: exfat_scan [--deep] IMAGE\n");
        return 2;
    }
    const QString image = QFileInfo(QString::fromLocal8Bit(argv[argc - 1])).absoluteFilePath();
    const qint64 bytes = QFileInfo(image).size();
    if (bytes < 512 * 16) {
        std::fprintf(stderr, "exfat_scan: cannot read %s\n", argv[argc - 1]);
        return 2;
    }
    if (deep)
        return DeepBench(image, bytes);

    Drive *drive = ImageDrive(image, bytes);
    gApp.SelectedDrive = drive;
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;

    CexFAT *reader = EnsureExFatReader();
    quint64 listed = 0;
    auto scan = [&] {
        ClearFoundModel();
        reader->ResetScanData();
        reader->InitScanState();
        reader->ConnectRawFileSysSignals(true);
        reader->RunQuickScan();
        listed = gApp.FoundEntryCount;
    };
    const double ours = TimeBest(scan, 3);
    const double fls = TimeBest(
        [&] { RunToNull(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}); }, 3);
    std::printf("quick scan: %llu entries, exfat %.3f s, fls -r -p %.3f s, ratio %.2f\n",
                static_cast<unsigned long long>(listed), ours, fls, ours / fls);

    // The largest live file, and its inode from fls.
    FoundEntry *largest = nullptr;
    for (FoundEntry *e : gApp.FoundIdIndex) {
        if (!IsFolderEntry(*e) && !IsDeletedEntry(*e) && (!largest || e->size > largest->size))
            largest = e;
    }
    if (!largest) {
        std::fprintf(stderr, "exfat_scan: no file found\n");
        return 1;
    }
    const QString name = QString::fromUtf16(largest->name);
    QString inode;
    {
        QProcess p;
        p.start(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image});
        p.waitForFinished(-1);
        const QRegularExpression row(QStringLiteral("^r/r (\\d+):\\t(.*/)?") + QRegularExpression::escape(name)
                                     + QStringLiteral("$"));
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const auto m = row.match(line);
            if (m.hasMatch()) {
                inode = m.captured(1);
                break;
            }
        }
    }
    const quint32 first = quint32(largest->location);
    const quint64 size = largest->size;
    const bool contiguous = !(largest->entryFlags & kExFatFatChain);
    const auto chain = reader->GetClusterChainFromFatFile(first, qint64(size), contiguous);
    size_t runs = chain.empty() ? 0 : 1;
    for (size_t i = 1; i < chain.size(); ++i)
        runs += chain[i] != chain[i - 1] + 1;

    QCryptographicHash hash(QCryptographicHash::Sha256);
    reader->ReadFileDataTo(first, size, contiguous, [&](const quint8 *d, qsizetype n) {
        hash.addData(reinterpret_cast<const char *>(d), int(n));
        return true;
    });
    QByteArray theirsHash;
    {
        QProcess p;
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("icat \"$0\" \"$1\" | sha256sum"), image, inode});
        p.waitForFinished(-1);
        theirsHash = p.readAllStandardOutput().left(64);
    }
    const bool same = hash.result().toHex() == theirsHash;

    const double read = TimeBest([&] {
        reader->ReadFileDataTo(first, size, contiguous, [](const quint8 *, qsizetype) { return true; });
    }, 3);
    const double icat = TimeBest([&] { RunToNull(QStringLiteral("icat"), {image, inode}); }, 3);
    std::printf("chained read: %s, %llu bytes, %zu clusters in %zu runs, sha256 %s, exfat %.3f s, icat %.3f s, "
                "ratio %.2f\n",
                qPrintable(name), static_cast<unsigned long long>(size), chain.size(), runs,
                same ? "equal" : "DIFFERENT", read, icat, read / icat);

    ClearFoundModel();
    DeleteExFatReader();
    gApp.SelectedDrive = nullptr;
    FreeDrive(drive);
    return same ? 0 : 1;
}
