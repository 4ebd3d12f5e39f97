// Speed of the exFAT reader next to the Sleuth Kit on the same image in the
// same run: the quick scan (listing, deleted folders, final tree) against
// `fls -r -p IMAGE > /dev/null`, and the largest file read through the
// reader's chain operations against `icat IMAGE INODE > /dev/null`. Each
// side runs three times after one warm-up; the best time counts. The file
// read is also checked against icat's bytes (sha256) once.
//
// Usage: exfat_scan IMAGE     (tests/fixtures/make_exfat_bench.sh makes one)
// Prints one line per comparison with both times and the ratio ours/theirs.
#include "bench/BenchTiming.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace {

void RunToNull(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: exfat_scan IMAGE\n");
        return 2;
    }
    const QString image = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const qint64 bytes = QFileInfo(image).size();
    if (bytes < 512 * 16) {
        std::fprintf(stderr, "exfat_scan: cannot read %s\n", argv[1]);
        return 2;
    }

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
