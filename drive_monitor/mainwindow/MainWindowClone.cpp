// The main window's side of the disk clone: the confirmation, the checks
// before anything is written, the locked window while the copy runs and
// the window given back when it ends.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/HoverButtons.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/mainwindow/CloneDisk.h"
#include "drive_monitor/mainwindow/CloneWarning.h"
#include "drive_monitor/mainwindow/DriveLists.h"
#include "drive_monitor/mainwindow/PageLabels.h"
#include "drive_monitor/mainwindow/PendingPages.h"
#include "drive_monitor/tasks/CloneDiskChecks.h"
#include "drive_monitor/tasks/ThreadDriveClone.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

std::function<CloneSystemFacts()> MainWindow::CloneSystemFactsSource;

namespace {

// The title bar's entries that must wait while a copy starts and runs:
// Settings, About, and the settings window's Languages and Check for
// Updates.
void EnableTitleEntries(MainWindow &window, bool enabled)
{
    window.m_pSettingsAction->setEnabled(enabled);
    window.m_pAboutAction->setEnabled(enabled);
    window.m_pSettings->LanguageButton->setEnabled(enabled);
    window.m_pSettings->UpdateButton->setEnabled(enabled);
}

QString CheckText(const char *text)
{
    return QCoreApplication::translate("CheckCloneDisks", text);
}

} // namespace

void MainWindow::OnCloneStart()
{
    for (MyButton *button : {m_pScanDiskButton, m_pDiskStatusButton, m_pSmartStatusButton, m_pDiskPartitionButton})
        button->setDown(false);
    m_pCloneDiskButton->setDown(true);
    m_pCloneWarning->SourceNameLbl->setText(tr("Source disk:     ") + m_pCloneDisk->SourceComboBox->currentText());
    m_pCloneWarning->DestinationNameLbl->setText(tr("Destination disk:    ")
                                                 + m_pCloneDisk->DestinationComboBox->currentText());
    monitorpage::CenterWidgetOnRect(m_pCloneWarning, geometry());
    if (m_pCloneDisk->CloneTargetIndex != 0) {
        m_pCloneWarning->show();
        return;
    }
    m_pCloneWarning->hide();
    // One warning serves every press; it goes with the window.
    if (!m_pDestinitionWarning) {
        m_pDestinitionWarning = new DestinitionWarning(nullptr);
        connect(m_pDestinitionWarning->CloseButton, &QPushButton::clicked, this,
                &MainWindow::OnCloseDestinitionWarning);
        connect(this, &QObject::destroyed, m_pDestinitionWarning.data(), &QObject::deleteLater);
    }
    monitorpage::CenterWidgetOnRect(m_pDestinitionWarning, geometry());
    m_pDestinitionWarning->show();
}

void MainWindow::OnCloningCancel()
{
    m_pCloneWarning->hide();
}

void MainWindow::OnCloseDestinitionWarning()
{
    if (m_pDestinitionWarning)
        m_pDestinitionWarning->hide();
}

void MainWindow::OnCloningStart()
{
    CloneDisk *page = m_pCloneDisk;
    InfoDialogClass *info = page->InfoDlg;
    monitorpage::CenterWidgetOnRect(info, geometry());
    EnableTitleEntries(*this, false);
    m_pCloneWarning->hide();

    Drive *source = DiskDriveOfId(DriveIdByEntry.value(page->SourceComboBox->currentIndex(), 0));
    gApp.SelectedDrive = source;
    Drive *target = page->CloneTargetDrive();
    const DiskRecord *sourceDisk = source ? source->Disk() : nullptr;
    const DiskRecord *targetDisk = target ? target->Disk() : nullptr;
    const QString different = tr("Select different destination disk.");
    QString reason;
    QString advice;
    // The disks as the check finds them: the clone copies between these.
    CheckedCloneDisks checked;
    if (DiskTaskBusy()) {
        reason = tr("A scan or a clone is still running.");
    } else if (!sourceDisk) {
        reason = tr("The source disk is no longer connected.");
    } else if (!targetDisk) {
        reason = tr("The destination disk is no longer connected.");
    } else if (source->Id == target->Id) {
        reason = tr("Source and destination disks are same.");
        advice = different;
    } else if (targetDisk->SectorCount < sourceDisk->SectorCount) {
        reason = tr("Destination disk size is smaller than source disk.");
        advice = different;
    } else {
        // The devices themselves: one disk under two names, a destination
        // in use, holding the running system, or with other sectors.
        reason = CheckCloneDisks(source, target,
                                 CloneSystemFactsSource ? CloneSystemFactsSource() : CloneSystemFacts::Current(),
                                 &checked);
        if (reason == CheckText("Source and destination disks are same.")
            || reason == CheckText("Destination disk size is smaller than source disk."))
            advice = different;
    }
    if (!reason.isEmpty()) {
        info->HeaderLabel->setText(tr("Clone Disk"));
        info->label->setText(reason);
        info->label_2->setText(advice);
        EnableTitleEntries(*this, true);
        info->show();
        return;
    }

    gMonitor.DiskTaskStopRequested = false;
    for (QWidget *button : std::initializer_list<QWidget *>{ScanButton, m_pBackButton, StopTestButton, CloneButton})
        button->hide();
    StopButton->show();
    DriveCombobox->setEnabled(false);
    for (MyButton *button : {m_pDiskStatusButton, m_pSmartStatusButton, m_pDiskPartitionButton, m_pScanDiskButton,
                             m_pCloneDiskButton})
        button->setEnabled(false);
    m_pCloneDiskButton->setDown(true);
    page->ShowProgressView();
    ThreadDriveClone *worker = page->CloneThread();
    worker->SetCloneTarget(target, checked);
    CloneWorker = worker;
    worker->StartClone();
}

void MainWindow::OnTargetChangeIndex(int index)
{
    CloneDisk *page = m_pCloneDisk;
    const std::initializer_list<QWidget *> lines{page->TargetSLbl, page->TargetFrmLbl, page->TargetModelLbl,
                                                 page->TargetCpaLbl, page->TargetSectorLBl};
    if (index == 0) {
        for (QWidget *line : lines)
            line->hide();
        return;
    }
    for (QWidget *line : lines)
        line->show();
    for (QWidget *hidden : std::initializer_list<QWidget *>{page->TargetDiskNoLbl, page->TargetInterfaceLbl,
                                                             page->ExtraLbl})
        hidden->hide();
    CloneButton->setEnabled(true);
}

void MainWindow::OnCloningProcesFailed()
{
    DriveCombobox->setEnabled(true);
}

void MainWindow::OnCloningFinish()
{
    m_pMenuButton->setEnabled(true);
    m_pHelpButton->setEnabled(true);
    EnableTitleEntries(*this, true);
    m_pCloneDisk->TimeLabel2->hide();
    m_pCloneDisk->TimeLabel->clear();
    monitorpage::CenterWidgetOnRect(m_pCloneDisk->InfoDlg, geometry());
    StopButton->hide();
    CloneButton->setVisible(!m_pScanDiskButton->isDown());
    DriveCombobox->setEnabled(true);
    for (MyButton *button : {m_pDiskStatusButton, m_pSmartStatusButton, m_pDiskPartitionButton, m_pScanDiskButton,
                             m_pCloneDiskButton})
        button->setEnabled(true);
}

void MainWindow::OnFinishDiskCloning()
{
    StopButton->hide();
    for (MyButton *button : {m_pDiskStatusButton, m_pSmartStatusButton, m_pDiskPartitionButton})
        button->setEnabled(true);
    m_pScanDiskButton->setEnabled(!gMonitor.SelfTestRunning);
    DriveCombobox->setEnabled(!gMonitor.SelfTestRunning);
    m_pCloneDiskButton->setEnabled(true);
    m_pCloneDiskButton->setDown(true);
    CloneButton->setVisible(!m_pScanDiskButton->isDown());
}
