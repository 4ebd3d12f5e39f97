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
// ratios (targets: <= 0.5 x PhotoRec, <= 3 x blkls). The processor time of
// one run of each (user and system, averaged over the runs) follows: it
// depends less on what else the machine runs than the times do.
//
// exfat_scan --deep --hash ALGORITHM IMAGE
// The same, then the deep scan again with hashing while scanning on (the
// one algorithm, e.g. sha256): the hashing throughput (hashed MiB over the
// extra time) beside `openssl speed -evp ALGORITHM -bytes 16384` in the same
// run (target >= 0.6 x openssl), and beside `openssl dgst` over the image,
// which reads the bytes it hashes as the scan does.
#include "bench/BenchTiming.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "tests/support/FatListingOracle.h"
#include "tests/support/PhotoRecReport.h"
#include "tests/support/ScanCategories.h"
#include "platform/PlatformPaths.h"
#include "tests/support/ImageVolumeScan.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

void RunToNull(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
}

// Processor time used so far by this process or its waited-for children.
struct CpuTime
{
    double user = 0, system = 0;
};

CpuTime CpuNow(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// The best time of TimeBest(work, 3), and the processor time of one run.
double TimeBestWithCpu(const std::function<void()> &work, int who, CpuTime *perRun)
{
    const CpuTime before = CpuNow(who);
    const double best = TimeBest(work, 3);
    const CpuTime after = CpuNow(who);
    // TimeBest runs the work once more to warm up.
    *perRun = {(after.user - before.user) / 4, (after.system - before.system) / 4};
    return best;
}

int DeepBench(const QString &image, const QString &hashAlgorithm)
{
    ChooseEveryCategory();
    gApp.HeaderFilePath = platform::SignatureListPath();
    gApp.LoadFileHeaderRecords();
    if (gApp.ActiveHeaderList.empty()) {
        std::fprintf(stderr, "no signature list at %s\n", qPrintable(gApp.HeaderFilePath));
        return 1;
    }
    CpuTime blklsCpu, photorecCpu, deepCpu;
    const double blkls = TimeBestWithCpu([&] { RunToNull(QStringLiteral("blkls"), {image}); }, RUSAGE_CHILDREN,
                                         &blklsCpu);
    int carved = 0;
    const double photorec = TimeBestWithCpu(
        [&] {
            QTemporaryDir shm(QStringLiteral("/dev/shm/exfat_scan-XXXXXX"));
            carved = RunPhotoRec(image, shm.path(), QStringLiteral("freespace,search")).size();
        },
        RUSAGE_CHILDREN, &photorecCpu);
    Drive *drive = NewWholeImageVolume(image, FileSysExFat, 3);
    gApp.SelectedDrive = drive;
    // As the scan thread does for an image: the signature finders read it
    // through the sector dispatcher.
    gApp.ImageFilePath = image;
    gApp.ImageFileMode = 1;
    CexFAT *reader = EnsureExFatReader();
    quint32 found = 0, lost = 0;
    const double deep = TimeBestWithCpu(
        [&] {
            DeepScanRound(*reader);
            found = reader->RawFileCount;
            lost = 0;
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
                lost += !IsFolderEntry(*e) ? 1 : 0;
        },
        RUSAGE_SELF, &deepCpu);
    std::printf("blkls: %.3f s\n", blkls);
    std::printf("photorec freespace: %.3f s, %d files carved\n", photorec, carved);
    std::printf("deep scan: %.3f s, %u files, %u by content\n", deep, lost, found);
    std::printf("ratio deep scan / photorec: %.3f (target <= 0.5)\n", deep / photorec);
    std::printf("ratio deep scan / blkls: %.3f (target <= 3)\n", deep / blkls);
    std::printf("cpu of one run (user + system): blkls %.3f + %.3f s, photorec %.3f + %.3f s, "
                "deep scan %.3f + %.3f s\n",
                blklsCpu.user, blklsCpu.system, photorecCpu.user, photorecCpu.system, deepCpu.user, deepCpu.system);
    std::printf("ratio deep scan / photorec, cpu (user + system): %.3f\n",
                (deepCpu.user + deepCpu.system) / (photorecCpu.user + photorecCpu.system));
    if (!hashAlgorithm.isEmpty()) {
        const quint8 code = HashAlgorithmCodeOf(hashAlgorithm);
        if (!code) {
            std::fprintf(stderr, "exfat_scan: unknown hash algorithm %s\n", qPrintable(hashAlgorithm));
            return 2;
        }
        gApp.HashAlgorithmList = {code};
        gApp.HashDuringScanningOn = 1;
        quint64 hashedBytes = 0;
        quint32 hashed = 0;
        const double withHash = TimeBest(
            [&] {
                FileHashTable.Free();
                DeepScanRound(*reader);
                hashedBytes = 0;
                hashed = 0;
                for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
                    if (!IsFolderEntry(*e) && !FileHashTable.StoredCodes(qint32(e->parentId), qint32(e->id),
                                                                        e->attributes, e->fsKind).isEmpty()) {
                        hashedBytes += e->size;
                        ++hashed;
                    }
            },
            3);
        gApp.HashDuringScanningOn = 0;
        FileHashTable.Free();
        const QString evp = HashAlgorithmName(code).toLower().remove(QLatin1Char('-'));
        QProcess speed;
        speed.start(QStringLiteral("openssl"), {QStringLiteral("speed"), QStringLiteral("-evp"), evp,
                                                QStringLiteral("-bytes"), QStringLiteral("16384"),
                                                QStringLiteral("-seconds"), QStringLiteral("3")});
        speed.waitForFinished(-1);
        const auto m = QRegularExpression(QStringLiteral("^%1\\s+([0-9.]+)k\\s*$").arg(evp),
                                          QRegularExpression::MultilineOption)
                           .match(QString::fromUtf8(speed.readAllStandardOutput()));
        const double openssl = m.hasMatch() ? m.captured(1).toDouble() * 1000.0 / (1 << 20) : 0.0;
        const double mib = double(hashedBytes) / (1 << 20);
        const double ours = mib / qMax(withHash - deep, 1e-9);
        std::printf("deep scan with %s: %.3f s, %u files, %.1f MiB hashed\n", qPrintable(HashAlgorithmName(code)),
                    withHash, hashed, mib);
        std::printf("hashing %.1f MiB/s, openssl speed %.1f MiB/s, ratio %.2f (target >= 0.6)\n", ours, openssl,
                    openssl > 0 ? ours / openssl : 0.0);
        // openssl speed hashes one 16 KiB buffer that never leaves the
        // processor's cache; `openssl dgst` over the image (in the page
        // cache) also reads what it hashes, as the scan does.
        const double dgstSeconds =
            TimeBest([&] { RunToNull(QStringLiteral("openssl"), {QStringLiteral("dgst"), QLatin1Char('-') + evp, image}); }, 3);
        const double dgst = double(QFileInfo(image).size()) / (1 << 20) / qMax(dgstSeconds, 1e-9);
        std::printf("openssl dgst over the image %.1f MiB/s, ratio %.2f\n", dgst, dgst > 0 ? ours / dgst : 0.0);
    }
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
    const bool deep = (argc == 3 || (argc == 5 && QByteArray(argv[2]) == "--hash")) && QByteArray(argv[1]) == "--deep";
    if (argc != 2 && !deep) {
        std::fprintf(stderr, "usage: exfat_scan [--deep [--hash ALGORITHM]] IMAGE\n");
        return 2;
    }
    const QString image = QFileInfo(QString::fromLocal8Bit(argv[argc - 1])).absoluteFilePath();
    const qint64 bytes = QFileInfo(image).size();
    if (bytes < 512 * 16) {
        std::fprintf(stderr, "exfat_scan: cannot read %s\n", argv[argc - 1]);
        return 2;
    }
    if (deep)
        return DeepBench(image, argc == 5 ? QString::fromLocal8Bit(argv[3]) : QString());

    Drive *drive = NewWholeImageVolume(image, FileSysExFat, 3);
    gApp.SelectedDrive = drive;
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;

    CexFAT *reader = EnsureExFatReader();
    quint64 listed = 0;
    auto scan = [&] {
        QuickScanRound(*reader);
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
    // Its path: names repeat from folder to folder.
    const QString name = ModelPath(largest, ModelFolders());
    QString inode;
    {
        QProcess p;
        p.start(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image});
        p.waitForFinished(-1);
        const QRegularExpression row(QStringLiteral("^r/r (\\d+):\\t") + QRegularExpression::escape(name)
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
