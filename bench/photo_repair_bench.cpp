// Speed of the JPEG repair beside a full decode by djpeg of the same
// picture: the full marker scan of one large JPEG, and of ten of them joined
// by one byte each (the scan takes that file as several pictures), and the
// whole repair of the large JPEG and of the joined file (scan, rebuilt
// streams, the picture tests that load them, the copies into the work
// folder), against
// `djpeg -outfile /dev/null` of the single file (ten runs for the joined
// one). Each side runs three times after a warm-up; the best time counts.
// Prints both times and the ratio ours / theirs (below 1: ours is faster).
// Then the RAW preview road (RawPreviewBench.h) and the HEIC road
// (HeicRebuildBench.h).
//
// Usage: photo_repair_bench DIR   (tests/fixtures/make_photo_bench.sh DIR)
#include "bench/BenchTiming.h"
#include "bench/HeicRebuildBench.h"
#include "bench/RawPreviewBench.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairRun.h"
#include "photo_repair/engine/RepairState.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

struct ScanFigures
{
    double seconds = 0;
    int records = 0;
    int strays = 0;
    int severalImages = 0;
};

ScanFigures TimeScan(const QString &path)
{
    ScanFigures figures;
    figures.seconds = TimeBest([&] {
        RepairState::Reset();
        RepairState::RepairLoopActive = 1;
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return;
        RepairState::CurrentFileSize = file->size();
        RepairState::SetCurrentFile(std::move(file));
        jpg_repair engine;
        engine.ScanMarkers(path, RepairState::CurrentFile.get(), 0);
        figures.records = 0;
        for (const MarkerSegment *s = RepairState::SegmentList; s; s = s->next)
            ++figures.records;
        figures.strays = 0;
        for (const StrayMarker *s = RepairState::StrayMarkerList; s; s = s->next)
            ++figures.strays;
        figures.severalImages = RepairState::SeveralImages;
        FreeMarkerLists();
    }, 3);
    return figures;
}

// One whole repair of the file through the engine, as the repair loop runs it.
double TimeRepair(const QString &path, int *outputs)
{
    return TimeBest([&] {
        RepairState::Reset();
        if (!BeginRepairRun())
            return;
        *outputs = RepairOneFile(path).outputNames.size();
        EndRepairRun();
    }, 3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: photo_repair_bench DIR (made by tests/fixtures/make_photo_bench.sh)\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString single = dir + QStringLiteral("/single.jpg");
    const QString joined = dir + QStringLiteral("/joined.jpg");
    if (!QFileInfo(single).isFile() || !QFileInfo(joined).isFile()) {
        std::fprintf(stderr, "photo_repair_bench: %s has no single.jpg and joined.jpg\n", argv[1]);
        return 2;
    }

    bool decoded = true;
    const double djpeg = TimeBest([&] {
        const platform::ProcessResult r = platform::Processes().Run(
            QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), single}, 120000);
        decoded = decoded && r.Succeeded();
    }, 3);
    if (!decoded) {
        std::fprintf(stderr, "photo_repair_bench: djpeg did not decode %s\n", qPrintable(single));
        return 1;
    }
    const ScanFigures one = TimeScan(single);
    const ScanFigures ten = TimeScan(joined);
    int outputs = 0;
    const double repair = TimeRepair(single, &outputs);
    int pictures = 0;
    const double repairTen = TimeRepair(joined, &pictures);

    std::printf("single %.1f MB: scan %.3f s (%d records, %d stray, several %d), djpeg %.3f s, ratio %.2f (target <= 0.5)\n",
                QFileInfo(single).size() / 1e6, one.seconds, one.records, one.strays, one.severalImages, djpeg,
                one.seconds / djpeg);
    std::printf("joined %.1f MB: scan %.3f s (%d records, several %d), 10 x djpeg %.3f s, ratio %.2f (target <= 1.0)\n",
                QFileInfo(joined).size() / 1e6, ten.seconds, ten.records, ten.severalImages, 10 * djpeg,
                ten.seconds / (10 * djpeg));
    std::printf("single %.1f MB: repair %.3f s (%d outputs), djpeg %.3f s, ratio %.2f (target <= 3.5)\n",
                QFileInfo(single).size() / 1e6, repair, outputs, djpeg, repair / djpeg);
    std::printf("joined %.1f MB: repair %.3f s (%d pictures), 10 x djpeg %.3f s, ratio %.2f (target <= 4.0)\n",
                QFileInfo(joined).size() / 1e6, repairTen, pictures, 10 * djpeg, repairTen / (10 * djpeg));
    const int raw = raw_bench::BenchRawPreviews(dir);
    const int heic = heic_bench::BenchHeicRebuild(dir);
    return raw != 0 ? raw : heic;
}
