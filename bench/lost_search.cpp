// The lost-partition search run headless over a disk image file: one line
// per found volume (kind, label, first sector, sector count, file system,
// partition code) and the search's time. With --peers the same image is
// then read by `cat IMAGE > /dev/null` and searched by
// `testdisk /log /cmd IMAGE analyse,search` (in a scratch folder, for its
// log), and the search's speed is printed as a ratio of cat's (target 0.8;
// testdisk's quick search looks only at cylinder boundaries, its time is
// for reference). The search's peak resident size (VmHWM, reset before
// it) is printed beside its time. With --extensive the search is the extensive one, its
// peers are the standard search over the same image (the extensive one's
// rate is printed as a ratio of it, target 0.5) and testdisk's deeper
// search (`analyse,search,search`), timed beside it.
//
// --sector-size BYTES (512, 1024, 2048 or 4096; 512 unless given): the
// sector size of the disk the image was taken from.
//
// Usage: lost_search [--extensive] [--peers] [--sector-size BYTES] IMAGE
#include "ProcessStatus.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "imaging/engine/ThreadForSearchVolume.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Seconds a program takes with its output to `output` (empty: discarded);
// -1 when it fails or runs past `limitMs`.
double TimeProgram(const QString &program, const QStringList &args, const QString &folder, const QString &output,
                   int limitMs)
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    if (output.isEmpty())
        p.setStandardOutputFile(QProcess::nullDevice());
    else
        p.setStandardOutputFile(output);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    p.closeWriteChannel();
    if (!p.waitForFinished(limitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(-1);
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool extensive = args.removeAll(QStringLiteral("--extensive")) > 0;
    const bool peers = args.removeAll(QStringLiteral("--peers")) > 0;
    quint32 units = 1;
    const int sizeAt = args.indexOf(QStringLiteral("--sector-size"));
    if (sizeAt >= 0) {
        const QString value = args.value(sizeAt + 1);
        units = value.toUInt() / 512;
        if (value.toUInt() % 512 || (units != 1 && units != 2 && units != 4 && units != 8)) {
            std::fprintf(stderr, "--sector-size takes 512, 1024, 2048 or 4096, not \"%s\"\n", qPrintable(value));
            return 2;
        }
        args.erase(args.begin() + sizeAt, args.begin() + sizeAt + 2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: lost_search [--extensive] [--peers] [--sector-size BYTES] IMAGE\n");
        return 2;
    }
    const QString image = QFileInfo(args.at(0)).absoluteFilePath();
    const qint64 bytes = QFileInfo(image).size();
    gApp.Product = ProductDataRecovery;

    Drive *source = NewDrive(DriveKindDiskImage);
    source->Disk()->DriveNumber = 0x80;
    source->Disk()->SectorUnits = units;
    source->Disk()->SectorCount = bytes / (512 * qint64(units));
    source->SetImagePath(image);
    gApp.SelectedDrive = source;
    gApp.ImageFileMode = 1;
    gApp.ImageFilePath = image;

    // One search over the image; its seconds, -1 when it failed.
    auto timeSearch = [&app](quint8 mode, QString *failure) {
        ThreadForSearchVolume search;
        QObject::connect(&search, &ThreadForSearchVolume::SearchFailed, &search,
                         [failure](const QString &why) { *failure = why; }, Qt::DirectConnection);
        QObject::connect(&search, &QThread::finished, &app, &QCoreApplication::quit);
        QElapsedTimer timer;
        timer.start();
        search.StartVolumeSearch(mode, true);
        app.exec();
        search.wait();
        return failure->isEmpty() ? double(timer.nsecsElapsed()) / 1e9 : -1.0;
    };
    QString failure;
    ResetPeakResident();
    const double ours = timeSearch(extensive ? 1 : 0, &failure);
    const qint64 peakKb = StatusKb("VmHWM:");
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        const VolumeRecord *v = d->Volume();
        if (v)
            std::printf("kind %u  %-10s start %lld  sectors %lld  %s  code %u\n", d->Kind, qPrintable(v->GetLabel()),
                        v->StartSector, v->SectorCount, qPrintable(v->GetFsName()), v->FsCode);
    }
    const double mb = double(bytes) / 1e6;
    std::printf("lost_search %s %.1f GB: %.3f s (%.0f MB/s), peak resident %.1f MB\n",
                extensive ? "extensive" : "standard", mb / 1e3, ours, mb / ours, peakKb / 1024.0);
    FreeGlobalDriveList();
    gApp.SelectedDrive = source;
    double standard = 0;
    if (peers && extensive) {
        standard = timeSearch(0, &failure);
        FreeGlobalDriveList();
        gApp.SelectedDrive = source;
    }
    gApp.SelectedDrive = nullptr;
    FreeDrive(source);
    if (!peers)
        return 0;
    if (extensive) {
        if (standard <= 0) {
            std::fprintf(stderr, "the standard search failed: %s\n", qPrintable(failure));
            return 1;
        }
        QTemporaryDir scratch;
        const double deeper = TimeProgram(
            QStringLiteral("testdisk"),
            {QStringLiteral("/log"), QStringLiteral("/cmd"), image, QStringLiteral("analyse,search,search")},
            scratch.path(), scratch.filePath(QStringLiteral("screen.txt")), 3600000);
        std::printf("standard search %.3f s (%.0f MB/s)  testdisk analyse,search,search %s\n", standard,
                    mb / standard,
                    deeper < 0 ? "failed or not installed" : qPrintable(QStringLiteral("%1 s").arg(deeper, 0, 'f', 3)));
        std::printf("ratio extensive/standard=%.2f (target 0.50)\n", standard / ours);
        return 0;
    }

    const double cat = TimeProgram(QStringLiteral("cat"), {image}, QString(), QString(), 3600000);
    QTemporaryDir scratch;
    const double testdisk =
        TimeProgram(QStringLiteral("testdisk"), {QStringLiteral("/log"), QStringLiteral("/cmd"), image,
                                                 QStringLiteral("analyse,search")},
                    scratch.path(), scratch.filePath(QStringLiteral("screen.txt")), 3600000);
    if (cat <= 0) {
        std::fprintf(stderr, "cat failed\n");
        return 1;
    }
    std::printf("cat > /dev/null %.3f s (%.0f MB/s)  testdisk analyse,search %s\n", cat, mb / cat,
                testdisk < 0 ? "failed or not installed" : qPrintable(QStringLiteral("%1 s").arg(testdisk, 0, 'f', 3)));
    std::printf("ratio speed/cat=%.2f (target 0.80)\n", cat / ours);
    return 0;
}
