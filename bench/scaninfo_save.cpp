// Bench: a FAT scan of ENTRIES found entries named as the files and folders
// of a real file list (FileListEntries.h: NAMES, default /usr, repeated under
// top folders of their own; the files filed in the File Type view) is kept
// in a scan-information file through the scan-information thread, the file
// copied with cp; then the model is emptied, the file loaded back through
// the thread into the model (its tree requests drained as the page drains
// them, their captions kept as the page's tree items keep them) and copied
// with cp again. Nothing is dropped from the page cache: cp and the thread
// read and write the same file in the same run, and the file is read once,
// untimed, before cp, so that cp copies it from the page cache (the save
// writes its records past the cache); cp runs twice and the faster copy
// counts. Prints:
//
//   names: the template's entries, folders and mean name length
//   model: entries, build time, resident bytes per entry of the built model
//   save: seconds, MiB/s; cp seconds, MiB/s; ratio (save speed / cp speed);
//     cp followed by `sync -d` of the copy, and that ratio (a save ends
//     with its file's data on the disk: QSaveFile syncs before it renames)
//   load: seconds, MiB/s; cp seconds, MiB/s; ratio (load speed / cp speed)
//   memory: the peak resident size (VmHWM, reset before the load) and the
//     resident bytes per entry the load added, beside the built model's
//   file type view: the loaded files the load filed again in the File Type
//     view (the view's folders are not stored), each under one of its folders
//   check: the loaded entries against the saved ones: count, every name and
//     size (in list order), and a sample of records field by field
//
// The goal: both ratios 0.5 or more, and the load's bytes per entry no more
// than the built model's. Exit status 1 when a check fails.
//
// Usage: scaninfo_save [--entries N] [--names FOLDER] [--dir FOLDER] [--keep FILE] [--loads K] [--saves K]
//   N: default 1,000,000; FOLDER for --dir: where the files go (default the
//   temporary folder); --keep copies the written file to FILE (to compare
//   the files two builds write); K: the load (and its cp) K times, default
//   once, then the median, best and worst of the loads (the speed of new
//   memory, and so of a load, moves from one run to the next on some
//   machines); --saves K the same for the save. Each line carries the
//   machine's load, the repeated ones the min/median/max of their ratios.
#include "BenchTiming.h"
#include "FileListEntries.h"
#include "ProcessStatus.h"
#include "tests/support/HandFatReader.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "model/FileTypeView.h"
#include "model/FoundEntry.h"
#include "model/FoundEntryRecord.h"
#include "model/FoundModel.h"
#include "saving/ScanInfoFormat.h"
#include "saving/ThreadForSavingScanInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Fail(const QString &message)
{
    std::fprintf(stderr, "scaninfo_save: %s\n", qPrintable(message));
    return 2;
}

double Seconds(const QElapsedTimer &t)
{
    return qMax(t.nsecsElapsed() / 1e9, 1e-9);
}

struct CopyTimes
{
    double cp = 0;     // cp SOURCE TARGET
    double synced = 0; // the same, then `sync -d TARGET` (its data on the disk, as a save's is)
};

// Reads the whole file once: its pages are then in the page cache.
bool ReadThrough(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    std::vector<char> buffer(size_t(8) << 20);
    qint64 n = 0;
    while ((n = file.read(buffer.data(), qint64(buffer.size()))) > 0) {
    }
    return n == 0;
}

// cp SOURCE TARGET (the source read once before, untimed), timed, and then
// the copy's data written to the disk; the copy removed afterwards. Twice,
// the faster kept: how fast a copy goes depends on whether memory freed
// just before (here the first copy's) is at hand for its pages.
CopyTimes TimedCopy(const QString &source, const QString &target, bool *ok)
{
    CopyTimes best;
    if (!ReadThrough(source)) {
        *ok = false;
        return best;
    }
    *ok = true;
    for (int round = 0; round < 2 && *ok; ++round) {
        CopyTimes t;
        QElapsedTimer timer;
        timer.start();
        *ok = QProcess::execute(QStringLiteral("cp"), {source, target}) == 0;
        t.cp = Seconds(timer);
        *ok = *ok && QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-d"), target}) == 0;
        t.synced = Seconds(timer);
        QFile::remove(target);
        if (round == 0 || t.cp < best.cp)
            best.cp = t.cp;
        if (round == 0 || t.synced < best.synced)
            best.synced = t.synced;
    }
    return best;
}

quint64 NameAndSizeHash(const char16_t *name, quint64 size)
{
    quint64 h = 1469598103934665603ull ^ size;
    for (const char16_t *p = name; p && *p; ++p)
        h = (h ^ quint64(*p)) * 1099511628211ull;
    return h;
}

// One saved record, kept whole for the field-by-field check.
struct Sample
{
    size_t index = 0; // among the stored entries after the root
    quint8 bytes[kFoundEntryBytes] = {};
    std::u16string name;
    bool extent = false;
    FoundEntryExtent extentBlock{};
};

// Offsets of the 128 stored bytes that belong to the views (marks, the File
// Type filing, the list states), which the model sets again on a load.
bool IsViewByte(int offset)
{
    return offset == 87 || (offset >= 88 && offset <= 96) || offset == 102 || offset == 103 || offset == 109;
}

// The stored entries of the model's list after the root, in list order.
template <typename Visit>
void ForEachStoredEntry(Visit visit)
{
    bool root = true;
    size_t index = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (!IsStoredScanInfoEntry(*e))
            continue;
        if (root) {
            root = false;
            continue;
        }
        visit(index++, *e);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quint32 total = 1000000;
    int loads = 1;
    int saves = 1;
    QString folder, names = QStringLiteral("/usr"), keep;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--entries") && i + 1 < args.size())
            total = args[++i].toUInt();
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            folder = args[++i];
        else if (args[i] == QLatin1String("--names") && i + 1 < args.size())
            names = args[++i];
        else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else if (args[i] == QLatin1String("--loads") && i + 1 < args.size())
            loads = args[++i].toInt();
        else if (args[i] == QLatin1String("--saves") && i + 1 < args.size())
            saves = args[++i].toInt();
        else
            return Fail(QStringLiteral("usage: scaninfo_save [--entries N] [--names FOLDER] [--dir FOLDER] "
                                       "[--keep FILE] [--loads K] [--saves K]"));
    }
    if (total < 2)
        return Fail(QStringLiteral("--entries needs 2 or more"));
    if (loads < 1 || loads > 99 || saves < 1 || saves > 99)
        return Fail(QStringLiteral("--loads and --saves need 1 to 99"));
    QTemporaryDir temporary(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/scaninfo_save-XXXXXX")
                                             : folder + QStringLiteral("/scaninfo_save-XXXXXX"));
    if (!temporary.isValid())
        return Fail(QStringLiteral("cannot make the work folder"));

    const std::vector<filelist::TemplateEntry> list = filelist::ReadFileList(names, std::min<quint32>(total, 2000000));
    if (list.empty())
        return Fail(QStringLiteral("no entries under %1").arg(names));
    size_t nameUnits = 0, templateFolders = 0;
    for (const filelist::TemplateEntry &t : list) {
        nameUnits += t.name.size();
        templateFolders += t.folder ? 1 : 0;
    }
    std::printf("names: %zu entries under %s (%zu folders), %.1f units on average\n", list.size(), qPrintable(names),
                templateFolders, double(nameUnits) / double(list.size()));
    std::fflush(stdout);

    // The scanned volume: a FAT volume image whose source file exists, so
    // that the load finds it again.
    const QString source = temporary.filePath(QStringLiteral("source.img"));
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(2048 * 512))
            return Fail(QStringLiteral("cannot make the source image"));
    }
    gApp.Product = ProductDataRecovery;
    gApp.ScanStopRequested = 0;
    gApp.ScanInfoLoadActive = 0;
    gApp.LocationScanActive = 0;
    HandFatReader(source);
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->Volume()->FileSysKind = FileSysFat;
    drive->Volume()->FsCode = 1;
    drive->Volume()->SectorUnits = 1;
    drive->Volume()->SectorCount = 2048;
    drive->SetImagePath(source);
    drive->SetDisplayName(QStringLiteral("Volume"));
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;

    // The model, as a scan leaves it.
    ClearFoundModel();
    malloc_trim(0);
    const qint64 residentBeforeModel = StatusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    ExtensionFolderList typeFolders;
    quint32 entries = 0;
    {
        FoundTreeFeed feed;
        entries = filelist::InsertCopies(feed, list, total, true, typeFolders, nullptr, RootKindFat);
    }
    const double buildSeconds = Seconds(timer);
    const qint64 modelKb = StatusKb("VmRSS:") - residentBeforeModel;
    quint32 files = 0, folders = 0;
    quint64 bytesFound = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->attributes & kAttrFile) {
            ++files;
            bytesFound += e->size;
        } else if (IsStoredScanInfoEntry(*e)) {
            ++folders;
        }
    }
    gApp.FoundEntryCount = entries;
    gApp.FoundFileCount = files;
    gApp.FoundFolderCount = folders;
    gApp.FoundTotalBytes = bytesFound;
    std::printf("model: %u entries (%u files, %u folders) built in %.3f s, %.0f resident bytes per entry\n", entries,
                files, folders, buildSeconds, double(modelKb) * 1024.0 / double(entries));
    std::fflush(stdout);

    // What the check compares: every name and size, and a sample of records.
    std::vector<quint64> savedHashes;
    savedHashes.reserve(entries);
    std::vector<Sample> samples;
    const size_t sampleStep = std::max<size_t>(1, entries / 2000);
    ForEachStoredEntry([&](size_t index, const FoundEntry &e) {
        savedHashes.push_back(NameAndSizeHash(e.name, e.size));
        if (index % sampleStep == 0) {
            Sample s;
            s.index = index;
            EncodeFoundEntry(e, s.bytes);
            s.name = e.name ? std::u16string(e.name) : std::u16string();
            s.extent = e.extent != nullptr;
            if (e.extent)
                s.extentBlock = *e.extent;
            samples.push_back(std::move(s));
        }
    });

    const QString path = temporary.filePath(QStringLiteral("scan.dat"));
    const QString copy = temporary.filePath(QStringLiteral("copy.dat"));
    // The save K times, each beside its cp (the peer's speed read in the same minute).
    std::vector<double> saveRatios, saveTimes;
    const QString saveLoadBefore = MachineLoad();
    qint64 bytes = 0;
    double mib = 0;
    for (int round = 0; round < saves; ++round) {
        timer.restart();
        {
            ThreadForSavingScanInfo thread;
            thread.SetSaveParams(reinterpret_cast<const char16_t *>(path.utf16()), 1, 1);
            thread.wait();
            if (!gApp.ScanInfoStored)
                return Fail(thread.LastError());
        }
        const double saveSeconds = Seconds(timer);
        bytes = QFileInfo(path).size();
        bool copied = false;
        const CopyTimes saveCopy = TimedCopy(path, copy, &copied);
        if (!copied)
            return Fail(QStringLiteral("cp failed"));
        mib = double(bytes) / (1024.0 * 1024.0);
        if (round == 0)
            std::printf("file: %lld bytes, %.1f per entry\n", static_cast<long long>(bytes), double(bytes) / entries);
        std::printf("save: %.3f s, %.1f MiB/s; cp %.3f s, %.1f MiB/s; ratio %.2f; cp + sync -d %.3f s, ratio %.2f "
                    "(load %s)\n",
                    saveSeconds, mib / saveSeconds, saveCopy.cp, mib / saveCopy.cp, saveCopy.cp / saveSeconds,
                    saveCopy.synced, saveCopy.synced / saveSeconds, qPrintable(MachineLoad()));
        std::fflush(stdout);
        saveTimes.push_back(saveSeconds);
        saveRatios.push_back(saveCopy.cp / saveSeconds);
    }
    if (saves > 1) {
        const Spread t = SpreadOf(saveTimes), r = SpreadOf(saveRatios);
        std::printf("saves: %d, %.3f/%.3f/%.3f s, ratio to its cp %.2f/%.2f/%.2f (min/median/max, load %s -> %s)\n",
                    saves, t.min, t.median, t.max, r.min, r.median, r.max, qPrintable(saveLoadBefore),
                    qPrintable(MachineLoad()));
    }
    if (!keep.isEmpty() && QProcess::execute(QStringLiteral("cp"), {path, keep}) != 0)
        return Fail(QStringLiteral("cannot keep the file as %1").arg(keep));
    bool copied = false;

    // Empty, then load back (K times: the last load is the one checked).
    std::vector<double> loadTimes, loadRatios;
    const QString loadLoadBefore = MachineLoad();
    for (int round = 0; round < loads; ++round) {
        ClearFoundModel();
        typeFolders.Clear();
        gApp.ScanInfoStored = 0;
        malloc_trim(0);
        const qint64 residentBeforeLoad = StatusKb("VmRSS:");
        const bool peakReset = ResetPeakResident();
        QStringList status;
        timer.restart();
        {
            FoundTreeFeed feed;
            ThreadForSavingScanInfo thread;
            thread.SetTreeFeed(&feed);
            QObject::connect(&thread, &ThreadForSavingScanInfo::ScanFileStatus, [&](const QString &s) { status << s; });
            thread.SetLoadParams(reinterpret_cast<const char16_t *>(path.utf16()), 0, QString(), 0, 0);
            // The page takes the tree requests as they come, and its items
            // keep their captions (the texts made on the loading thread are
            // not freed on this one while the load runs).
            std::vector<QString> captions;
            const auto take = [&]() {
                for (const TreeItemRequest &r : feed.TakeAll())
                    captions.push_back(r.caption);
            };
            while (!thread.wait(20))
                take();
            take();
            const double loadSeconds = Seconds(timer);
            loadTimes.push_back(loadSeconds);
            const qint64 peakKb = StatusKb("VmHWM:");
            const qint64 residentKb = StatusKb("VmRSS:");
            const CopyTimes loadCopy = TimedCopy(path, copy, &copied);
            if (!copied)
                return Fail(QStringLiteral("cp failed"));
            loadRatios.push_back(loadCopy.cp / loadSeconds);
            std::printf("load: %.3f s, %.1f MiB/s; cp %.3f s, %.1f MiB/s; ratio %.2f (load %s)%s\n", loadSeconds,
                        mib / loadSeconds, loadCopy.cp, mib / loadCopy.cp, loadCopy.cp / loadSeconds,
                        qPrintable(MachineLoad()),
                        status.isEmpty() ? "" : qPrintable(QStringLiteral(" (said: %1)").arg(status.join(QLatin1String("; ")))));
            std::printf("memory: peak resident %lld MB during the load (%s), %lld MB before it; the load added %.0f "
                        "resident bytes per entry at its peak, %.0f after it; the built model %.0f\n",
                        static_cast<long long>(peakKb / 1024), peakReset ? "reset before it" : "not reset: whole run",
                        static_cast<long long>(residentBeforeLoad / 1024),
                        double(peakKb - residentBeforeLoad) * 1024.0 / double(entries),
                        double(residentKb - residentBeforeLoad) * 1024.0 / double(entries),
                        double(modelKb) * 1024.0 / double(entries));
            if (round + 1 == loads && loads > 1) {
                std::vector<double> sorted = loadTimes;
                std::sort(sorted.begin(), sorted.end());
                const Spread r = SpreadOf(loadRatios);
                std::printf("loads: %d, median %.3f s (ratio %.2f to this cp), best %.3f s, worst %.3f s; each to its "
                            "cp %.2f/%.2f/%.2f (min/median/max, load %s -> %s)\n",
                            loads, sorted[sorted.size() / 2], loadCopy.cp / sorted[sorted.size() / 2], sorted.front(),
                            sorted.back(), r.min, r.median, r.max, qPrintable(loadLoadBefore), qPrintable(MachineLoad()));
            }
            std::fflush(stdout);
        }
    }

    // The check.
    size_t loaded = 0, nameOrSizeDiffers = 0, firstDiffers = 0;
    size_t sampleAt = 0, samplesDiffer = 0;
    QStringList sampleFaults;
    ForEachStoredEntry([&](size_t index, const FoundEntry &e) {
        ++loaded;
        if (index >= savedHashes.size() || savedHashes[index] != NameAndSizeHash(e.name, e.size)) {
            if (nameOrSizeDiffers++ == 0)
                firstDiffers = index;
        }
        if (sampleAt < samples.size() && samples[sampleAt].index == index) {
            const Sample &s = samples[sampleAt++];
            quint8 now[kFoundEntryBytes];
            EncodeFoundEntry(e, now);
            QStringList offsets;
            for (int k = 0; k < kFoundEntryBytes; ++k)
                if (!IsViewByte(k) && now[k] != s.bytes[k])
                    offsets << QString::number(k);
            const std::u16string name = e.name ? std::u16string(e.name) : std::u16string();
            // A FAT file's extent block is stored; an all-zero one comes back as none.
            const FoundEntryExtent none{};
            const FoundEntryExtent &was = s.extent ? s.extentBlock : none;
            const FoundEntryExtent &is = e.extent ? *e.extent : none;
            const bool extentDiffers = std::memcmp(&was, &is, sizeof was) != 0;
            if (!offsets.isEmpty() || name != s.name || extentDiffers) {
                ++samplesDiffer;
                if (sampleFaults.size() < 5)
                    sampleFaults << QStringLiteral("entry %1: bytes %2%3%4")
                                        .arg(index)
                                        .arg(offsets.join(QLatin1Char(',')))
                                        .arg(name != s.name ? QStringLiteral(", name") : QString())
                                        .arg(extentDiffers ? QStringLiteral(", extent") : QString());
            }
        }
    });
    // The File Type view filed every loaded file again, each under one of
    // the extension folders the load made.
    size_t filesLoaded = 0, filedUnderFolder = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (!(e->attributes & kAttrFile))
            continue;
        ++filesLoaded;
        if (e->typeState != kTypeLevelFile)
            continue;
        for (auto it = gApp.FoundIdIndex.constFind(e->typeParentId);
             it != gApp.FoundIdIndex.cend() && it.key() == e->typeParentId; ++it) {
            if ((*it)->typeState == kTypeLevelExtension) {
                ++filedUnderFolder;
                break;
            }
        }
    }
    const bool typesOk = filedUnderFolder == filesLoaded && gApp.TypeFiledFileCount == filesLoaded;
    std::printf("file type view: %zu of %zu loaded files under an extension folder, %u filed (%s)\n",
                filedUnderFolder, filesLoaded, gApp.TypeFiledFileCount, typesOk ? "all" : "NOT ALL");
    const bool countOk = loaded == savedHashes.size();
    const bool ok = countOk && typesOk && nameOrSizeDiffers == 0 && samplesDiffer == 0 && sampleAt == samples.size();
    std::printf("check: %zu entries saved after the root, %zu loaded (%s); names and sizes: %zu differ%s; "
                "%zu of %zu sampled records differ field by field%s%s\n",
                savedHashes.size(), loaded, countOk ? "equal" : "NOT EQUAL", nameOrSizeDiffers,
                nameOrSizeDiffers ? qPrintable(QStringLiteral(" (first at %1)").arg(firstDiffers)) : "",
                samplesDiffer, samples.size(), sampleFaults.isEmpty() ? "" : ": ",
                qPrintable(sampleFaults.join(QLatin1String("; "))));
    std::printf("verdict: %s\n", ok ? "loaded entries equal the saved ones" : "MISMATCH");

    ClearFoundModel();
    gApp.SelectedDrive = nullptr;
    FreeGlobalDriveList();
    DeleteFatReader();
    return ok ? 0 : 1;
}
