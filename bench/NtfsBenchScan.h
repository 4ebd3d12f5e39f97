// Runs the NTFS reader's scan of a volume image through its scan thread,
// headless, for the benchmarks: the questions answered "continue", the
// time of each phase noted, the model and the reader released after.
#pragma once

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/QNTFSThread.h"
#include "model/FoundModel.h"
#include "platform/RawDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QMap>
#include <QString>

#include <cstdio>
#include <functional>

// The image `imageName` in `folder` (empty: $TMPDIR or /tmp, then
// `defaultName`), built with tests/fixtures/`script` and `scriptArgs` after
// the folder when missing (the source tree from SX_SOURCE_DIR or next to the
// build folder). Empty when it could not be built; *exitCode is the
// program's exit code then (0 when the builder cannot run here).
inline QString BenchImage(QString folder, const QString &defaultName, const QString &script,
                          const QStringList &scriptArgs, int *exitCode,
                          const QString &imageName = QStringLiteral("ntfs.img"))
{
    if (folder.isEmpty())
        folder = QDir(qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"))).filePath(defaultName);
    QDir().mkpath(folder);
    const QString image = folder + QLatin1Char('/') + imageName;
    if (QFile::exists(image))
        return image;
    QString source = qEnvironmentVariable("SX_SOURCE_DIR");
    if (source.isEmpty())
        source = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
    std::printf("building %s (%s) ...\n", qPrintable(image), qPrintable(scriptArgs.join(QLatin1Char(' '))));
    std::fflush(stdout);
    const int rc = QProcess::execute(QStringLiteral("bash"),
                                     QStringList{source + QStringLiteral("/tests/fixtures/") + script, folder} + scriptArgs);
    if (rc == 0)
        return image;
    std::fprintf(stderr, "cannot build the image (exit %d)\n", rc);
    *exitCode = rc == 77 ? 0 : 1;
    return QString();
}

// Seconds from the start of each phase to the start of the next (or the
// end of the scan), by the phase text.
using PhaseTimes = QMap<QString, double>;

// The scan's seconds. `afterScan` runs before the model is released.
inline double RunNtfsScan(QCoreApplication &app, const QString &image, bool deep, PhaseTimes *phases,
                          const std::function<void()> &afterScan = {})
{
    const platform::RawDevice dev = platform::RawDevice::Open(image);
    quint8 boot[512] = {};
    dev.ReadAt(0, boot, sizeof boot);
    const quint32 sectorSize = qMax<quint32>(ReadLittleEndian16(boot + 11), 512);
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->SetImagePath(image);
    drive->SetDisplayName(QFileInfo(image).fileName());
    VolumeRecord *volume = drive->Volume();
    volume->StartSector = 0;
    volume->SectorCount = dev.Size() / sectorSize;
    volume->EndSector = volume->SectorCount - 1;
    volume->SectorUnits = sectorSize / 512;
    volume->FsCode = 7;
    volume->FileSysKind = FileSysNtfs;
    volume->DriveNumber = 255;
    gApp.SelectedDrive = drive;

    NTFileSys *reader = EnsureNtfsReader();
    QNTFSThread thread;
    QElapsedTimer phaseTimer;
    QString phase;
    auto endPhase = [&] {
        if (phases && !phase.isEmpty())
            (*phases)[phase] += phaseTimer.nsecsElapsed() / 1e9;
    };
    // In the scan thread, at each phase's start.
    QObject::connect(reader, &NTFileSys::ResetProgress, reader, [&] {
        if (gApp.PhaseText == phase)
            return;
        endPhase();
        phase = gApp.PhaseText;
        phaseTimer.start();
    }, Qt::DirectConnection);
    QObject answers;
    auto carryOn = [](int *answer) { *answer = 2; };
    QObject::connect(&thread, &QNTFSThread::OnBadSectorAlert, &answers, carryOn, Qt::BlockingQueuedConnection);
    QObject::connect(&thread, &QNTFSThread::OnLowMemoryWarningAlert, &answers, carryOn,
                     Qt::BlockingQueuedConnection);
    QObject::connect(&thread, &QNTFSThread::finished, &app, &QCoreApplication::quit);
    QElapsedTimer timer;
    timer.start();
    thread.StartScan(deep);
    app.exec();
    thread.wait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    endPhase();
    if (afterScan)
        afterScan();
    ClearFoundModel();
    DeleteNtfsReader();
    FreeDrive(drive);
    gApp.SelectedDrive = nullptr;
    return seconds;
}
