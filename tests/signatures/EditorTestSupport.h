// What the file-type editor's page tests share: a counter of the raises
// that reach a floating window, the state a test leaves going after it,
// and the FAT reader's signature scan of a volume image with each found
// entry handed to the test.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "model/FoundModel.h"
#include "tests/ui/main/MainTestSupport.h"
#include "tests/ui/main/ModalAnswer.h"

#include <QEvent>
#include <QObject>
#include <QString>

#include <functional>

// Counts the raises that reach a floating window.
class RaiseCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            ++count;
        return false;
    }
};

// What a test of the page leaves in the program-wide state goes after it:
// answers still waiting, the save's seam (`replace` the real one), a scan
// flag, floating windows, the language, the edition.
inline void ForgetEditorTestState(MainWindowEnvironment &env, bool (*replace)(const QString &, const QString &))
{
    CancelPendingAnswers();
    GlobalApp::ReplaceUserHeaderList = replace;
    gApp.ScanRunning = 0;
    gApp.TopWindowList.clear();
    SetLanguageFlags(LanguageEN);
    env.UseEdition(ProductDataRecovery, 0, false);
}

// Runs the FAT reader's signature scan of the volume image `image` as the
// scan of a disk image runs it, hands every found entry to `visit`, and
// empties the found model again.
inline void RunFatSignatureScan(const QString &image, const std::function<void(const FoundEntry &)> &visit)
{
    ClearFoundModel();
    gApp.ScanStopRequested = 0;
    gApp.ScanRunning = 1;
    Drive *drive = NewDrive(DriveKindDiskImage);
    drive->SetImagePath(image);
    drive->Disk()->SectorUnits = 1;
    drive->Disk()->DriveNumber = 255;
    gApp.SelectedDrive = drive;
    {
        CDosPartition reader;
        reader.InitScanState();
        if (reader.ConnectRawFileSysSignals(true)) {
            gApp.ImageFileMode = 1;
            gApp.ImageFilePath = image;
            reader.RawScan();
        }
    }
    gApp.ImageFileMode = 0;
    gApp.ImageFilePath.clear();
    gApp.ScanRunning = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        visit(*e);
    gApp.SelectedDrive = nullptr;
    FreeDrive(drive);
    ClearFoundModel();
}
