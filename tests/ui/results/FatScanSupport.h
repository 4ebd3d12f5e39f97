// A result page that scans a FAT volume image with the real reader, for the
// page's tests; the message boxes of the scan's end are closed as they open.
#pragma once

#include "FatTestVolume.h"

#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "model/FoundModel.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

// The page's quick scan of the FAT (FileSysFat) or exFAT (FileSysExFat)
// volume image at `image` with that reader.
inline void ScanVolumeImage(ScanResultPageWdgt &page, const QString &image, quint8 fileSys)
{
    const bool exfat = fileSys == FileSysExFat;
    if (exfat)
        EnsureExFatReader();
    else
        EnsureFatReader()->ResetScanData();
    Drive *drive = SelectFatVolumeImage(image, 1, 0);
    drive->Volume()->FileSysKind = fileSys;
    drive->Volume()->FsCode = exfat ? 3 : 2;
    ClearFoundModel();
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    page.InitScanView();
    QThread *reader = exfat ? static_cast<QThread *>(&page.Readers().m_ExFatThread) : static_cast<QThread *>(&page.Readers().m_FatThread);
    QSignalSpy finished(reader, &QThread::finished);
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<ExtendedSmallMessageDlg *>(top) && top->isVisible())
                top->close();
        }
    });
    closer.start(20);
    page.StartQuickScan();
    (void)QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000);
    QTest::qWait(200);
}

// The page scans the FAT volume image at `image` with the FAT reader.
inline void ScanFatImage(ScanResultPageWdgt &page, const QString &image)
{
    ScanVolumeImage(page, image, FileSysFat);
}

// The tools of the FAT fixture scripts and the readers of the checks.
inline bool HasFatTools()
{
    return !QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
           && !QStandardPaths::findExecutable("mcopy").isEmpty() && !QStandardPaths::findExecutable("fls").isEmpty();
}
