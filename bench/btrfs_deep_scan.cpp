// Speed of the BTRFS deep scan beside PhotoRec and dd on the same image in
// the same run, each three times after a warm-up (the best counts):
//  - the deep scan (every sector read: leaves parsed, free ranges searched
//    for files known by their content) against `photorec ... wholespace,
//    search` (target <= 0.5 x);
//  - `dd if=IMAGE of=/dev/null bs=8M` for scale.
// Every removed JPEG PhotoRec carves (known by its bytes among the removed
// files of IMAGE's .removed and .sums lists) must be found at the same
// offset with the same bytes, by its content or by the old leaf copy that
// names it (a file met both ways is listed once, by name); the count of
// those missed or different is printed and makes the exit 1. (PhotoRec's
// whole-space run also carves the files still in use, which the deep scan
// lists by name.)
//
// Usage: btrfs_deep_scan IMAGE
//   (tests/fixtures/make_btrfs_deep_bench.sh OUT makes OUT/btrfs_deep_bench.img
//   with its .removed and .sums lists)
#include "bench/BenchTiming.h"
#include "bench/VolumeImageDrive.h"
#include "tests/support/ImageVolumeScan.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "model/FoundModel.h"
#include "tests/support/PhotoRecReport.h"
#include "tests/support/ScanCategories.h"
#include "platform/PlatformPaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <set>

namespace {

struct Scanned
{
    std::map<qint64, QByteArray> starts; // first byte -> sha256 of the bytes the content walk gives
    quint32 files = 0;                   // files of the reader's own records
    quint32 byContent = 0;               // files found by their content
    quint64 leaves = 0;
};

// One deep scan of `image`: its time; with `scanned`, what it found.
double DeepScan(const QString &image, Scanned *scanned)
{
    Drive *drive = SelectVolumeImage(image, FileSysBtrfs);
    BTRFS *reader = EnsureBtrfsReader();
    const double seconds = TimedDeepScan(*reader);
    if (scanned) {
        *scanned = Scanned{};
        scanned->leaves = reader->DeepLeavesParsed;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e) || !e->parentAttached)
                continue;
            if (e->entryFlags & kEntryRemnantOrSignature)
                ++scanned->byContent;
            else
                ++scanned->files;
            const qint64 start = reader->FirstDataByte(*e);
            if (start < 0)
                continue;
            QCryptographicHash h(QCryptographicHash::Sha256);
            const ContentFeedResult fed = reader->FeedBtrfsFileContent(*e, [&h](const quint8 *d, quint32 n) {
                h.addData(reinterpret_cast<const char *>(d), int(n));
                return true;
            });
            scanned->starts[start] = fed.Whole() ? h.result() : QByteArray();
        }
    }
    ClearFoundModel();
    reader->ResetScanData();
    gApp.SelectedDrive = nullptr;
    FreeDrive(drive);
    return seconds;
}

QByteArray FileSha(const QString &path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result() : QByteArray();
}

QStringList ListLines(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                       : QStringList();
}

// The sha256 values of the removed JPEGs.
std::set<QByteArray> RemovedJpegs(const QString &image)
{
    const QString base = image.left(image.size() - 4);
    const QStringList removed = ListLines(base + QStringLiteral(".removed"));
    std::set<QByteArray> out;
    for (const QString &line : ListLines(base + QStringLiteral(".sums"))) {
        const QString name = line.section(QLatin1Char(' '), -1);
        if (name.endsWith(QLatin1String(".jpg")) && removed.contains(name))
            out.insert(QByteArray::fromHex(line.section(QLatin1Char(' '), 0, 0).toLatin1()));
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: btrfs_deep_scan IMAGE\n");
        return 2;
    }
    const QString image = QFileInfo(args.at(1)).absoluteFilePath();
    const std::set<QByteArray> removedJpegs = RemovedJpegs(image);
    if (removedJpegs.empty()) {
        std::fprintf(stderr, "no removed JPEGs listed beside %s\n", qPrintable(image));
        return 2;
    }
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
    // PhotoRec's JPEGs, kept from its last run for the byte comparison.
    QTemporaryDir keep(QStringLiteral("/dev/shm/btrfs_deep_scan-XXXXXX"));
    std::map<qint64, QByteArray> carvedJpegs;
    int carvedFiles = 0;
    int round = 0;
    const double photorec = TimeBest(
        [&] {
            const QString folder = keep.path() + QStringLiteral("/run") + QString::number(round++);
            const QList<CarvedFile> carved = RunPhotoRec(image, folder, QStringLiteral("wholespace,search"));
            carvedFiles = carved.size();
            carvedJpegs.clear();
            for (const CarvedFile &c : carved)
                if (c.name.endsWith(QLatin1String(".jpg")))
                    carvedJpegs[c.offset] = FileSha(c.path);
            QDir(folder).removeRecursively();
        },
        3);

    Scanned found;
    const double deep = TimeBest([&] { DeepScan(image, nullptr); }, 3);
    DeepScan(image, &found);
    int missed = 0, different = 0, removedCarved = 0;
    for (const auto &jpeg : carvedJpegs) {
        if (!removedJpegs.count(jpeg.second))
            continue;
        ++removedCarved;
        const auto it = found.starts.find(jpeg.first);
        if (it == found.starts.end())
            ++missed;
        else if (it->second != jpeg.second)
            ++different;
    }
    std::printf("dd bs=8M: %.3f s\n", dd);
    std::printf("photorec wholespace: %.3f s, %d files (%zu JPEGs, %d of the %zu removed)\n", photorec, carvedFiles,
                carvedJpegs.size(), removedCarved, removedJpegs.size());
    std::printf("deep scan: %.3f s, %u files from %llu leaves, %u by content; %d of PhotoRec's removed JPEGs "
                "missed, %d with other bytes; ratio %.3f (target <= 0.5)\n",
                deep, found.files, static_cast<unsigned long long>(found.leaves), found.byContent, missed, different,
                deep / qMax(photorec, 1e-9));
    DeleteBtrfsReader();
    return missed || different ? 1 : 0;
}
