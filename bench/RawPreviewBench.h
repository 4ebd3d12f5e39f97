// The RAW preview road of photo_repair_bench, beside the tools a user would
// otherwise reach for on the same files:
// - tag road (raw.ARW, previews named by its directories): our extraction
//   against `djpeg -outfile /dev/null` of the preview it wrote (target: at
//   most half of djpeg's time), and against `exiftool -b -PreviewImage`
//   (printed);
// - marker road (broken.ARW, the same file with its header broken): our
//   extraction, which searches the whole file for JPEG markers, against
//   `LC_ALL=C grep -c -aP '\xff\xd8\xff\xdb'` over it (target: at most 3x);
// - the same file as a CR3: the box walk over every byte, then the
//   three-pass marker search, against the same grep (target: at most 3x).
// Each side runs three times after a warm-up; the best time counts.
#pragma once

#include "bench/BenchTiming.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace raw_bench {

struct Extraction
{
    double seconds = 0;
    QStringList names;
};

// Extracts the previews of path into a fresh work folder each round.
inline Extraction TimeExtraction(const QString &path, void (jpg_repair::*extract)(const QString &),
                                 const QString &work)
{
    Extraction result;
    result.seconds = TimeBest([&] {
        QDir(work).removeRecursively();
        RepairState::Reset();
        RepairState::WorkFolder = work;
        jpg_repair engine;
        (engine.*extract)(path);
        result.names = RepairState::OutputNames;
    }, 3);
    return result;
}

inline double TimeTool(const QString &program, const QStringList &args, bool *ran)
{
    return TimeBest([&] {
        const platform::ProcessResult r = platform::Processes().Run(program, args, 300000);
        *ran = *ran && r.finished && !r.crashed;
    }, 3);
}

// 0 when the files are there and every road found its previews; 1 otherwise.
inline int BenchRawPreviews(const QString &dir)
{
    const QString tagFile = QStringLiteral("raw.ARW");
    const QString markerFile = QStringLiteral("broken.ARW");
    const auto extract = &jpg_repair::ExtractArwPreview;
    QTemporaryDir work;
    const QString tagged = dir + QLatin1Char('/') + tagFile;
    const QString broken = dir + QLatin1Char('/') + markerFile;
    if (!QFileInfo(tagged).isFile() || !QFileInfo(broken).isFile()) {
        std::fprintf(stderr, "photo_repair_bench: %s has no %s and %s\n", qPrintable(dir), qPrintable(tagFile),
                     qPrintable(markerFile));
        return 1;
    }

    const Extraction tags = TimeExtraction(tagged, extract, work.path() + QStringLiteral("/tags"));
    const QString preview = work.path() + QStringLiteral("/tags/") + tags.names.value(0);
    bool ran = !tags.names.isEmpty();
    const double djpeg = TimeTool(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), preview}, &ran);
    const double exiftool = TimeTool(QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-PreviewImage"), tagged}, &ran);
    const Extraction markers = TimeExtraction(broken, extract, work.path() + QStringLiteral("/markers"));
    const double grep = TimeTool(QStringLiteral("env"), {QStringLiteral("LC_ALL=C"), QStringLiteral("grep"), QStringLiteral("-c"),
                                                         QStringLiteral("-aP"), QStringLiteral("\\xff\\xd8\\xff\\xdb"), broken}, &ran);
    const Extraction cr3 = TimeExtraction(broken, &jpg_repair::ExtractCr3Preview, work.path() + QStringLiteral("/cr3"));
    if (!ran || markers.names.isEmpty() || cr3.names.isEmpty()) {
        std::fprintf(stderr, "photo_repair_bench: a RAW road found nothing or a peer did not run\n");
        return 1;
    }
    std::printf("%s %.1f MB, tag road: %.3f s (%d previews), djpeg of the preview %.3f s, ratio %.2f (target <= 0.5); "
                "exiftool -b -PreviewImage %.3f s, ratio %.2f\n",
                qPrintable(tagFile), QFileInfo(tagged).size() / 1e6, tags.seconds, int(tags.names.size()), djpeg,
                tags.seconds / djpeg, exiftool, tags.seconds / exiftool);
    std::printf("%s %.1f MB, marker road: %.3f s (%d previews), grep %.3f s, ratio %.2f (target <= 3)\n",
                qPrintable(markerFile), QFileInfo(broken).size() / 1e6, markers.seconds, int(markers.names.size()),
                grep, markers.seconds / grep);
    std::printf("%s %.1f MB as CR3, box walk and marker passes: %.3f s (%d previews), grep %.3f s, ratio %.2f "
                "(target <= 3)\n",
                qPrintable(markerFile), QFileInfo(broken).size() / 1e6, cr3.seconds, int(cr3.names.size()), grep,
                cr3.seconds / grep);
    return 0;
}

} // namespace raw_bench
