// The HTML file list of large results, for bench/result_page:
//
// ExportFatRoad: a FAT32 volume of 200,000 tiny files (make_fat_list_bench.sh)
// scanned through the page, then its folder tree exported by the page's own
// "Export File List" command, beside `fls -r -m /` over the same image
// writing its body file: bytes written per second of each (target: the
// export at least 0.5 x fls).
//
// ExportThroughPage: the export of whatever result the page holds, timed
// (road A's model uses it).
#pragma once

#include "ResultPageRoads.h"
#include "platform/PlatformPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace roads {

struct ExportFigures
{
    double seconds = -1;
    qint64 bytes = 0;
    int folders = 0;

    double MegabytesPerSecond() const { return seconds > 0 ? bytes / 1e6 / seconds : 0.0; }
};

// "Export File List" on `page` into `out`, from the press until the command
// returns; the message it leaves open is closed.
inline ExportFigures ExportThroughPage(ScanResultPageWdgt *page, const QString &out)
{
    if (gApp.HtmlHeaderStartPath.isEmpty() || !QFile::exists(gApp.HtmlHeaderStartPath)) {
        const QString dir = platform::DataDir();
        gApp.HtmlHeaderStartPath = dir + QStringLiteral("/HeaderStartHTM");
        gApp.HtmlHeaderEndPath = dir + QStringLiteral("/HeaderEndHTM");
    }
    QFile::remove(out);
    page->ExportFileAnswer = [out](const QString &) { return out; };
    ExportFigures f;
    QElapsedTimer timer;
    timer.start();
    page->OnSaveInHTMLWindow();
    const double seconds = timer.nsecsElapsed() / 1e9;
    page->ExportFileAnswer = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != page && w->isVisible())
            w->close();
    if (QFile::exists(out)) {
        f.seconds = seconds;
        f.bytes = QFileInfo(out).size();
        f.folders = page->m_nNumberedTreeItems;
    }
    return f;
}

inline int ExportFatRoad(const QString &folder, const QStringList &makeArgs)
{
    int exitCode = 0;
    const QString image = BenchImage(folder, QStringLiteral("sx-result-page-export"),
                                     QStringLiteral("make_fat_list_bench.sh"), makeArgs, &exitCode,
                                     QStringLiteral("fat.img"));
    if (image.isEmpty())
        return exitCode;
    const QString base = QFileInfo(image).path();

    ClearFoundModel();
    Drive *drive = SelectVolumeImage(image, FileSysFat, 2);
    EnsureFatReader();
    auto *page = new ScanResultPageWdgt;
    const double scanSeconds = ScanThroughPage(page, &page->Readers().m_FatThread);
    const quint32 entries = EntryCount();
    const QString list = base + QStringLiteral("/list.htm");
    const ExportFigures page1 = ExportThroughPage(page, list);
    const ExportFigures page2 = ExportThroughPage(page, list);
    const ExportFigures &best = page2.seconds > 0 && page2.seconds < page1.seconds ? page2 : page1;
    delete page;
    ClearFoundModel();
    ReleaseDrive(drive);
    QFile::remove(list);

    const QString body = base + QStringLiteral("/body");
    const double flsSeconds = TimeProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-m"),
                                                                      QStringLiteral("/"), image}, body);
    const qint64 bodyBytes = QFileInfo(body).size();
    QFile::remove(body);
    const double flsRate = flsSeconds > 0 ? bodyBytes / 1e6 / flsSeconds : 0.0;
    std::printf("FAT32 file list (%s): %u entries, scan through the page %.3f s\n", qPrintable(image), entries,
                scanSeconds);
    std::printf("export through the page: %d folders, %.1f MB in %.3f s (%.3f s the other run), %.1f MB/s; "
                "fls -r -m /: %.1f MB in %.3f s, %.1f MB/s; ratio %.2f (target >= 0.5)\n",
                best.folders, best.bytes / 1e6, best.seconds, best.seconds == page1.seconds ? page2.seconds : page1.seconds,
                best.MegabytesPerSecond(), bodyBytes / 1e6, flsSeconds, flsRate,
                flsRate > 0 ? best.MegabytesPerSecond() / flsRate : 0.0);
    return 0;
}

} // namespace roads
