// The main window's side of the Scan Disk page: the Start button with the
// page's test chosen, and the window given back when the surface scan has
// ended.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "core/GlobalApp.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/HoverButtons.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/mainwindow/PendingPages.h"
#include "drive_monitor/mainwindow/QGridView.h"
#include "drive_monitor/mainwindow/ScanDisk.h"
#include "drive_monitor/tasks/QScanDriveThread.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

const char kScanDiskSelected[] = "img_ScanDiskSel.png";

} // namespace

// The surface scan is started here directly, while a self-test is only prepared: it goes through
// DetailsforSelftest and OnCheckShortTest1, and starts when the support check has answered.
void MainWindow::OnScanStart()
{
    ScanDisk *page = m_pScanDisk;
    if (page->radioButton->isChecked()) {
        gMonitor.SurfaceScanSelected = true;
        gMonitor.SelfTestRunning = false;
        OnShowScanDisk();
    } else if (page->radioButton_2->isChecked() || page->radioButton_3->isChecked()) {
        // Must be set before the check is asked for: OnSelfTestChecked starts a test only while
        // this mark stands.
        gMonitor.SelfTestPending = true;
        page->ModelVal->clear();
        page->SerialNumVal->clear();
        page->frame_3->hide();
        page->ScanDiskLbl->hide();
        gMonitor.SelfTestRunning = false;
        // Has to come before the check, which reads the model, the serial number and the disk
        // number stored by this call.
        DetailsforSelftest();
        // The support check's answer starts the pending test.
        OnCheckShortTest1();
    }

    // Without a selected drive nothing is locked and no thread is started.
    if (gMonitor.SurfaceScanSelected && gApp.SelectedDrive) {
        page->frame_4->show();
        page->frame->show();

        // One disk task at a time: the window is locked until the scan ends.
        m_pSettingsAction->setEnabled(false);
        m_pAboutAction->setEnabled(false);
        gMonitor.DiskTaskStopRequested = false;
        for (QWidget *button : std::initializer_list<QWidget *>{ScanButton, m_pBackButton, StopTestButton})
            button->hide();
        StopButton->show();
        DriveCombobox->setEnabled(false);
        // The loop relies on the page numbers running without a gap from DiskStatusPage to
        // CloneDiskPage, and on each having a button. All are disabled, and only the Scan Disk
        // button stays pressed.
        for (int each = DiskStatusPage; each <= CloneDiskPage; ++each) {
            MyButton *button = NavigationButton(each);
            button->setEnabled(false);
            button->setDown(each == ScanDiskPage);
        }
        SetNavigationLook(m_pScanDiskButton, kScanDiskSelected, true);

        // Results and clocks of the previous scan are emptied before the thread starts, so old
        // figures do not mix with the new ones.
        gMonitor.BadSectors.Clear();
        page->RemTimeValLbl->clear();
        page->ElapsedValLbl->clear();
        gMonitor.ScanEstimateBlocks = 0;
        // The page is refreshed every 2000 ms, that is every two seconds.
        page->UpdateTimer->start(2000);
        page->RestartClock();
        page->TimeReLbl->setText(ScanDisk::tr("Time Remaining"));
        page->TimeElapsedLbl->setText(ScanDisk::tr("Time Elapsed"));
        page->ResetBlockMap();

        QScanDriveThread *thread = page->ScanThread;
        // Drive and sector range are handed over before StartScan, so the thread has them when it
        // begins.
        thread->SetScanDrive(gApp.SelectedDrive);
        thread->SetScanRange(page->ScanStartSector, page->ScanEndSector);
        ScanWorker = thread;
        thread->StartScan();

        gMonitor.SurfaceScanActive = true;
        page->BadBlkValLbl->setText(QStringLiteral("0"));
        page->ElapsedMs = 0;
        // The choice is used up by this start; the next click must set it again.
        gMonitor.SurfaceScanSelected = false;
    }
}

// Undoes the lock set by OnScanStart. The menu and help buttons are enabled too, although
// OnScanStart does not disable them itself. StopTestButton stays hidden, as it belongs to the
// self-tests.
void MainWindow::OnFinishScanDisk()
{
    m_pMenuButton->setEnabled(true);
    m_pSettingsAction->setEnabled(true);
    m_pAboutAction->setEnabled(true);
    m_pHelpButton->setEnabled(true);
    ScanButton->show();
    m_pBackButton->show();
    ScanButton->setEnabled(true);
    StopButton->hide();
    DriveCombobox->setEnabled(true);
    for (int each = DiskStatusPage; each <= CloneDiskPage; ++each)
        NavigationButton(each)->setEnabled(true);
    // Enabling the buttons does not choose a page, so the Scan Disk button is set pressed again
    // with its selected picture.
    m_pScanDiskButton->setDown(true);
    SetNavigationLook(m_pScanDiskButton, kScanDiskSelected, true);
}
