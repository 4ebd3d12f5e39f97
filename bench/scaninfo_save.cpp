// Bench: keeps a scan of ENTRIES found entries (default 1,000,000: a root
// folder, folders of 1,000 files each) in a scan-information file through
// the scan-information thread, parses the file back, and copies the file
// with cp on the same disk as the peer. Prints one line:
//
//   entries=N bytes=N save_seconds=S save_MiB/s=R parse_seconds=S cp_seconds=S cp_MiB/s=R ratio=R
//
// ratio: the save's MiB/s over cp's (the goal is 0.5 or more).
//
// Usage: scaninfo_save [--entries N] [--dir FOLDER]   (FOLDER: a temporary folder)
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "model/FoundEntry.h"
#include "saving/ScanInfoFormat.h"
#include "saving/ThreadForSavingScanInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int Fail(const char *message)
{
    std::fprintf(stderr, "scaninfo_save: %s\n", message);
    return 2;
}

double Seconds(const QElapsedTimer &t)
{
    return qMax(t.nsecsElapsed() / 1e9, 1e-9);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quint32 count = 1000000;
    QString folder;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--entries") && i + 1 < args.size())
            count = args[++i].toUInt();
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            folder = args[++i];
        else
            return Fail("usage: scaninfo_save [--entries N] [--dir FOLDER]");
    }
    if (count < 1)
        return Fail("--entries needs a positive number");
    QTemporaryDir temporary(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/scaninfo_save-XXXXXX")
                                             : folder + QStringLiteral("/scaninfo_save-XXXXXX"));
    if (!temporary.isValid())
        return Fail("cannot make the work folder");

    // The scan: a FAT volume image, a root, then folders of 1,000 files.
    gApp.Product = ProductDataRecovery;
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->Volume()->FileSysKind = FileSysFat;
    drive->Volume()->SectorUnits = 1;
    drive->Volume()->SectorCount = 1 << 22;
    drive->SetImagePath(QStringLiteral("/images/bench.img"));
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
    EnsureFatReader()->SetSourcePathText(QStringLiteral("/images/bench.img"));

    std::vector<FoundEntry> entries(count);
    std::vector<std::u16string> names(count);
    quint32 folderId = 2;
    for (quint32 i = 0; i < count; ++i) {
        FoundEntry &e = entries[i];
        e = FoundEntry{};
        e.id = i + 2;
        e.fsKind = FsFat;
        e.location = i;
        if (i == 0 || i % 1001 == 1) {
            e.attributes = kAttrFolder;
            e.parentId = i == 0 ? 0 : 2;
            names[i] = i == 0 ? std::u16string() : QStringLiteral("Folder %1").arg(i).toStdU16String();
            folderId = e.id;
        } else {
            e.attributes = kAttrFile;
            e.parentId = folderId;
            e.size = quint64(i) * 37;
            e.entryFlags = i % 7 == 0 ? kEntryDeleted : 0;
            names[i] = QStringLiteral("document number %1.docx").arg(i).toStdU16String();
        }
        e.name = names[i].data();
        e.next = i + 1 < count ? &entries[i + 1] : nullptr;
    }
    gApp.FoundListHead = &entries.front();
    gApp.FoundListTail = &entries.back();
    gApp.FoundEntryCount = count;

    const QString path = temporary.filePath(QStringLiteral("scan.dat"));
    QElapsedTimer timer;
    timer.start();
    {
        ThreadForSavingScanInfo thread;
        thread.SetSaveParams(reinterpret_cast<const char16_t *>(path.utf16()), 1, 1);
        thread.wait();
        if (!gApp.ScanInfoStored)
            return Fail(qPrintable(thread.LastError()));
    }
    const double save = Seconds(timer);
    const qint64 bytes = QFileInfo(path).size();

    timer.restart();
    ScanInfoImage image;
    QString error;
    if (!ReadScanInfoFile(path, image, &error))
        return Fail(qPrintable(error));
    const double parse = Seconds(timer);
    if (image.damaged || image.entries.size() != count)
        return Fail("the file did not parse back whole");

    timer.restart();
    const int cp = QProcess::execute(QStringLiteral("cp"), {path, temporary.filePath(QStringLiteral("copy.dat"))});
    const double copy = Seconds(timer);
    if (cp != 0)
        return Fail("cp failed");

    const double mib = double(bytes) / (1024.0 * 1024.0);
    std::printf("entries=%u bytes=%lld save_seconds=%.3f save_MiB/s=%.1f parse_seconds=%.3f cp_seconds=%.3f "
                "cp_MiB/s=%.1f ratio=%.2f\n",
                count, static_cast<long long>(bytes), save, mib / save, parse, copy, mib / copy,
                (mib / save) / (mib / copy));

    gApp.FoundListHead = gApp.FoundListTail = nullptr;
    gApp.SelectedDrive = nullptr;
    FreeGlobalDriveList();
    DeleteFatReader();
    return 0;
}
