// The result page over real images, for bench/result_page:
//
// NtfsRoad: the NTFS quick scan of a volume with many files through the
// page on screen, from the start until the folder tree shows its root
// expanded, beside the same scan headless (the engine alone) and `fls -r -p`
// over the same image (target: <= 0.5 x fls), and the heap bytes per entry.
//
// SaveRoad: every file of a FAT32 volume of many small files, marked on
// the page and saved by the page's run, then by the saving engine alone,
// beside `tsk_recover -a` (targets: the GUI thread busy for under 5 % of
// the page's run; the run's throughput at least 0.8 x tsk_recover's).
#pragma once

#include "NtfsBenchScan.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "saving/QSavingFilesThread.h"
#include "ui/kit/ResultViews.h"
#include "tests/support/ImageVolumeScan.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>

#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <functional>

namespace roads {

inline double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Selects `image` as a volume image of file system `kind` (sectors of 512
// bytes).
inline Drive *SelectVolumeImage(const QString &image, quint8 kind, quint8 fsCode)
{
    Drive *drive = NewWholeImageVolume(image, kind, fsCode);
    drive->SetDisplayName(QFileInfo(image).fileName());
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
    gApp.ImageFileMode = 1;
    gApp.ImageFilePath = image;
    return drive;
}

inline void ReleaseDrive(Drive *drive)
{
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = nullptr;
    FreeDrive(drive);
}

// Runs the event loop until `until` holds (looked at every 20 ms; an hour
// at most), the thread sleeping in between so that its CPU time is the
// page's own; the modal questions that show meanwhile are closed.
inline bool Wait(const std::function<bool()> &until)
{
    QElapsedTimer limit;
    limit.start();
    bool held = until();
    if (held)
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        held = until();
        if (held || limit.elapsed() > 3600 * 1000)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    return held;
}

// Seconds of `program` `args`, its output in `out` or dropped; negative
// when it failed.
inline double TimeProgram(const QString &program, const QStringList &args, const QString &out = QString())
{
    QProcess run;
    run.setStandardOutputFile(out.isEmpty() ? QProcess::nullDevice() : out);
    run.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    run.start(program, args);
    if (!run.waitForFinished(3600 * 1000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

inline quint32 EntryCount()
{
    quint32 n = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        ++n;
    return n;
}

// A quick scan of the selected drive through a new page on screen; the
// seconds from the start until the scan thread ended and the root is shown
// expanded.
inline double ScanThroughPage(ScanResultPageWdgt *page, QThread *thread)
{
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    page->InitScanView();
    page->resize(1200, 800);
    page->show();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    page->StartQuickScan();
    const bool shown = Wait([&] {
        QTreeWidgetItem *root = page->m_pNormalListTree->topLevelItem(0);
        return thread->isFinished() && root && root->isExpanded();
    });
    return shown ? timer.nsecsElapsed() / 1e9 : -1;
}

inline int NtfsRoad(const QString &folder, const QStringList &makeArgs, bool pageOnly = false)
{
    int exitCode = 0;
    const QString image =
        BenchImage(folder, QStringLiteral("sx-result-page-ntfs"), QStringLiteral("make_ntfs_many.sh"), makeArgs, &exitCode);
    if (image.isEmpty())
        return exitCode;
    ClearFoundModel();
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    Drive *drive = SelectVolumeImage(image, FileSysNtfs, 7);
    EnsureNtfsReader();
    auto *page = new ScanResultPageWdgt;
    const double pageSeconds = ScanThroughPage(page, &page->Readers().m_NtfsThread);
    const quint32 entries = EntryCount();
    const double perEntry = entries ? double(mallinfo2().uordblks - before) / entries : 0;
    delete page;
    ClearFoundModel();
    DeleteNtfsReader();
    ReleaseDrive(drive);
    // The engine alone, with the page's choices and the heap given back as
    // before the page's scan: the page's share is the difference.
    malloc_trim(0);
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    const double engineSeconds = RunNtfsScan(*QCoreApplication::instance(), image, false, nullptr);
    const double flsSeconds
        = pageOnly ? 0 : TimeProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image});
    std::printf("NTFS quick scan through the page (%s, %.0f MiB): %u entries, start to root shown %.3f s, "
                "engine alone %.3f s (page adds %.3f s), fls -r -p %.3f s, ratio %.2f (target <= 0.5), "
                "%.0f heap bytes per entry (page and model)\n",
                qPrintable(image), QFileInfo(image).size() / 1048576.0, entries, pageSeconds, engineSeconds,
                pageSeconds - engineSeconds, flsSeconds, flsSeconds > 0 ? pageSeconds / flsSeconds : 0.0, perEntry);
    return 0;
}

inline void MarkEveryEntry()
{
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        e->treeMark = kMarkChecked;
}

inline int SaveRoad(const QString &folder, const QStringList &makeArgs)
{
    QString base = folder;
    if (base.isEmpty())
        base = QDir(qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"))).filePath(QStringLiteral("sx-result-page-save"));
    QDir().mkpath(base);
    const QString image = base + QStringLiteral("/fat.img");
    if (!QFile::exists(image)) {
        QString source = qEnvironmentVariable("SX_SOURCE_DIR");
        if (source.isEmpty())
            source = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
        std::printf("building %s (%s) ...\n", qPrintable(image), qPrintable(makeArgs.join(QLatin1Char(' '))));
        std::fflush(stdout);
        const int rc = QProcess::execute(QStringLiteral("bash"),
                                         QStringList{source + QStringLiteral("/tests/fixtures/make_fat_save_bench.sh"), base}
                                             + makeArgs);
        if (rc != 0)
            return rc == 77 ? 0 : 1;
    }
    const auto fresh = [&](const QString &name) {
        const QString path = base + QLatin1Char('/') + name;
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    };

    ClearFoundModel();
    Drive *drive = SelectVolumeImage(image, FileSysFat, 2);
    EnsureFatReader();
    auto *page = new ScanResultPageWdgt;
    const double scanSeconds = ScanThroughPage(page, &page->Readers().m_FatThread);
    gApp.ResultViewMode = 1;
    page->MarkAllFoundChecked();
    page->StoreScanTotals();
    const quint32 marked = quint32(page->m_Selection[0].MarkedFiles);

    // Through the page: the GUI thread's own time during the run is the
    // page's side.
    gApp.WholeResultSelected = 0;
    QSavingFilesThread &run = page->SavingThread();
    bool ended = false;
    QObject::connect(&run, &QSavingFilesThread::ProcessFinish, page, [&ended](bool) { ended = true; });
    const QString pageDest = fresh(QStringLiteral("page"));
    const double cpuBefore = ThreadCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    run.SetSavingParams(pageDest, 0, 0, 0, ScopeIncludeDeleted, nullptr, gApp.FoundListHead, marked);
    Wait([&] { return ended && !run.isRunning(); });
    const double pageSeconds = timer.nsecsElapsed() / 1e9;
    const double guiSeconds = ThreadCpuSeconds() - cpuBefore;
    const quint64 bytes = run.SavedBytes();
    const quint32 saved = run.SavedCount();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != page && w->isVisible())
            w->close();

    // The engine alone, nobody connected but the answers.
    MarkEveryEntry();
    QSavingFilesThread alone;
    QObject answers;
    QObject::connect(&alone, &QSavingFilesThread::AbortSaving, &answers, [](const QString &, int *a) { *a = 0; },
                     Qt::BlockingQueuedConnection);
    const QString aloneDest = fresh(QStringLiteral("alone"));
    timer.restart();
    alone.SetSavingParams(aloneDest, 0, 0, 0, ScopeIncludeDeleted, nullptr, gApp.FoundListHead, marked);
    Wait([&] { return alone.isFinished(); });
    const double aloneSeconds = timer.nsecsElapsed() / 1e9;
    delete page;
    ClearFoundModel();
    ReleaseDrive(drive);

    const QString tskDest = fresh(QStringLiteral("tsk"));
    const double tskSeconds = TimeProgram(QStringLiteral("tsk_recover"), {QStringLiteral("-a"), image, tskDest});
    const double mib = bytes / 1048576.0;
    std::printf("FAT32 save (%s): %u files marked, scan through the page %.3f s\n", qPrintable(image), marked,
                scanSeconds);
    std::printf("saved through the page: %u files, %.1f MiB in %.3f s (%.1f MiB/s); GUI thread busy %.3f s, "
                "%.1f %% of the run (target < 5)\n",
                saved, mib, pageSeconds, mib / pageSeconds, guiSeconds, 100.0 * guiSeconds / pageSeconds);
    std::printf("saved by the engine alone: %u files in %.3f s (%.1f MiB/s)\n", alone.SavedCount(), aloneSeconds,
                alone.SavedBytes() / 1048576.0 / aloneSeconds);
    std::printf("tsk_recover -a: %.3f s (%.1f MiB/s); throughput ratio page/tsk_recover %.2f, engine/tsk_recover "
                "%.2f (target >= 0.8)\n",
                tskSeconds, mib / tskSeconds, tskSeconds / pageSeconds, tskSeconds / aloneSeconds);
    for (const QString &name : {QStringLiteral("page"), QStringLiteral("alone"), QStringLiteral("tsk")})
        QDir(base + QLatin1Char('/') + name).removeRecursively();
    return 0;
}

} // namespace roads
