// The HEIC road of photo_repair_bench: the whole repair of a 48-tile
// 3072x4096 noise grid whose item locations are zeroed (structure check,
// header rebuild, copy of the coded data and libheif's decode of the
// result, as RepairOneFile runs them) beside `heif-convert` of the
// undamaged file to .y4m, the least a user would run to get the picture
// out. The rebuild alone (the repair less its decode check, timed apart)
// takes at most a quarter of heif-convert's time; with the check, which
// decodes every tile, at most as long. Each side runs three times after a
// warm-up; the best time counts.
#pragma once

#include "bench/BenchTiming.h"
#include "photo_repair/engine/HeicDecodeCheck.h"
#include "photo_repair/engine/RepairRun.h"
#include "photo_repair/engine/RepairState.h"

#include "platform/Platform.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace heic_bench {

inline int BenchHeicRebuild(const QString &dir)
{
    const QString sound = dir + QStringLiteral("/bench.heic");
    const QString damaged = dir + QStringLiteral("/bench-iloc-zeroed.heic");
    if (!QFileInfo(sound).isFile() || !QFileInfo(damaged).isFile()) {
        std::fprintf(stderr, "photo_repair_bench: %s has no bench.heic and bench-iloc-zeroed.heic\n",
                     qPrintable(dir));
        return 2;
    }
    QTemporaryDir scratch;
    bool converted = true;
    const double convert = TimeBest([&] {
        const platform::ProcessResult r = platform::Processes().Run(
            QStringLiteral("heif-convert"), {sound, scratch.filePath(QStringLiteral("out.y4m"))}, 120000);
        converted = converted && r.Succeeded();
    }, 3);
    if (!converted) {
        std::fprintf(stderr, "photo_repair_bench: heif-convert did not decode %s\n", qPrintable(sound));
        return 1;
    }
    qint64 written = 0;
    bool repaired = true;
    QString output;
    const double repair = TimeBest([&] {
        RepairState::Reset();
        if (!BeginRepairRun())
            return;
        const RepairOutcome outcome = RepairOneFile(damaged);
        written = outcome.outputPaths.isEmpty() ? 0 : QFileInfo(outcome.outputPaths[0]).size();
        output = outcome.outputPaths.value(0);
        repaired = repaired && outcome.verdict == PhotoVerdict::Repaired;
        EndRepairRun();
    }, 3);
    if (written == 0 || !repaired) {
        std::fprintf(stderr, "photo_repair_bench: %s was not repaired\n", qPrintable(damaged));
        return 1;
    }
    const double check = TimeBest([&] { CheckHeicFile(output); }, 3);
    const double rebuild = qMax(0.0, repair - check);
    std::printf("heic %.1f MB, 48 tiles: repair %.3f s (%.1f MB written) of which the libheif decode check %.3f s, "
                "heif-convert %.3f s; rebuild ratio %.2f (target <= 0.25), with the check %.2f (target <= 1.0)\n",
                QFileInfo(damaged).size() / 1e6, repair, written / 1e6, check, convert, rebuild / convert,
                repair / convert);
    return 0;
}

} // namespace heic_bench
