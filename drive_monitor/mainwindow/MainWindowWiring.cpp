// Every connection of the main window's buttons, menus, pages and question
// windows to its slots, by pointer to member (a slot that does not exist
// fails the build), and the slots of roads whose engines come later.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/HoverButtons.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/mainwindow/CloneDisk.h"
#include "drive_monitor/mainwindow/CloneWarning.h"
#include "drive_monitor/mainwindow/PendingPages.h"
#include "drive_monitor/mainwindow/SmartStatus.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

void MainWindow::ConnectSignals()
{
    using Slot = void (MainWindow::*)();
    struct Looks
    {
        MyButton *button;
        Slot enter, leave, press, release;
    };
    const auto looks = [this](const Looks &entry) {
        connect(entry.button, &MyButton::ChangePixmap, this, entry.enter);
        connect(entry.button, &MyButton::OnUpdatePixmap, this, entry.leave);
        connect(entry.button, &MyButton::OnPressPixmap, this, entry.press);
        connect(entry.button, &MyButton::OnReleasePixmap, this, entry.release);
    };
    looks({m_pDiskStatusButton, &MainWindow::OnShowHoverImage, &MainWindow::OnShowNormalImage,
           &MainWindow::OnShowPressImage, &MainWindow::OnShowReleaseImageImage});
    looks({m_pSmartStatusButton, &MainWindow::OnSmartHoverImage, &MainWindow::OnSmartNormalImage,
           &MainWindow::OnSmartPressImage, &MainWindow::OnSmartReleaseImageImage});
    connect(m_pSmartStatus->AttributeTree, &QTreeWidget::itemClicked, this, &MainWindow::GraphWithAttributes);
    looks({m_pDiskPartitionButton, &MainWindow::OnDiskPartitionHoverImage, &MainWindow::OnDiskPartitionNormalImage,
           &MainWindow::OnDiskPartitionPressImage, &MainWindow::OnDiskPartReleaseImageImage});
    looks({m_pScanDiskButton, &MainWindow::OnScanDiskHoverImage, &MainWindow::OnScanDiskNormalImage,
           &MainWindow::OnScanDiskPressImage, &MainWindow::OnScanDiskReleaseImageImage});
    connect(m_pScanDisk, &ScanDisk::OnScanFinished, this, &MainWindow::OnFinishScanDisk);
    connect(m_pBackButton, &MyButton1::ChangePixmap1, this, &MainWindow::OnBackTestHoverImage);
    connect(m_pBackButton, &MyButton1::OnPressPixmap1, this, &MainWindow::OnBackTestPressImage);
    connect(m_pBackButton, &MyButton1::OnReleasePixmap1, this, &MainWindow::OnBackTestReleaseImage);
    connect(m_pBackButton, &MyButton1::OnUpdatePixmap1, this, &MainWindow::OnBackTestNormalImage);
    looks({m_pCloneDiskButton, &MainWindow::OnCloneDiskHoverImage, &MainWindow::OnCloneDiskNormalImage,
           &MainWindow::OnCloneDiskPressImage, &MainWindow::OnCloneDiskReleaseImageImage});

    connect(m_pHelpButton, &QPushButton::clicked, this, &MainWindow::OnOpenHelp);
    connect(ReportSaveButton, &QPushButton::clicked, this, &MainWindow::SavePDFReport);
    connect(StopButton, &QPushButton::clicked, this, &MainWindow::OnStop);
    connect(ScanButton, &QPushButton::clicked, this, &MainWindow::OnScanStart);
    connect(CloneButton, &QPushButton::clicked, this, &MainWindow::OnCloneStart);
    connect(CloseButton, &QPushButton::clicked, this, &MainWindow::OnClose);
    connect(minimizeButton, &QPushButton::clicked, this, &MainWindow::OnMinimized);
    connect(ScreenshotButton, &QPushButton::clicked, this, &MainWindow::TakeScreenshot);
    connect(StopTestButton, &QPushButton::clicked, this, &MainWindow::OnClickStopTestButton);
    connect(m_pCloseWgt->YesButton, &QPushButton::clicked, this, &MainWindow::Onyes);
    connect(m_pCloseWgt->NoButton, &QPushButton::clicked, this, &MainWindow::OnNo);
    connect(DriveCombobox, QOverload<int>::of(&QComboBox::activated), this, &MainWindow::OnActivatedDriveCombo);
    connect(m_pCloneDisk->DestinationComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &MainWindow::OnTargetChangeIndex);
    connect(m_pSettings->OkButton, &QPushButton::clicked, this, &MainWindow::OnSetSmartSettings);
    connect(m_pSettings->CloseButton, &QPushButton::clicked, this, &MainWindow::OnSetSmartSettings);
    connect(m_pCloneWarning->CancelButton, &QPushButton::clicked, this, &MainWindow::OnCloningCancel);
    connect(m_pCloneWarning->StartButton, &QPushButton::clicked, this, &MainWindow::OnCloningStart);
    connect(m_pCloneDisk, &CloneDisk::CloningProcesFailed, this, &MainWindow::OnCloningProcesFailed);
    connect(m_pCloneDisk, &CloneDisk::DiskCloneFinished, this, &MainWindow::OnFinishDiskCloning);
    connect(m_pCloneDisk, &CloneDisk::OnCloneFinish, this, &MainWindow::OnCloningFinish);
    connect(m_pCloneDisk, &CloneDisk::ComboboxIndexChange, this, &MainWindow::OnComboboxIndexChange);
    connect(m_pStopConfirm->YesButton, &QPushButton::clicked, this, &MainWindow::OnStopConfirm);
    connect(m_pStopConfirm->NoButton, &QPushButton::clicked, this, &MainWindow::OnStopCancel);
    connect(m_pScanSwitch->YesButton, &QPushButton::clicked, this, &MainWindow::OnSwitchConfirm);
    connect(m_pScanSwitch->NoButton, &QPushButton::clicked, this, &MainWindow::OnSwitchCancel);
    connect(m_pRecoverDataAction, &QAction::triggered, this, &MainWindow::LaunchDataZozozudi);
    connect(m_pRepairVideoAction, &QAction::triggered, this, &MainWindow::LaunchVideoRepair);
    connect(m_pRepairPhotoAction, &QAction::triggered, this, &MainWindow::LaunchPhotoRepair);
    connect(m_pSettingsAction, &QAction::triggered, this, &MainWindow::OnShowSettings);
    connect(m_pAboutAction, &QAction::triggered, this, &MainWindow::OnShowAbout);
}

// ---------------------------------------------------------------------------

void MainWindow::OnComboboxIndexChange(int index)
{
    DriveCombobox->setCurrentIndex(index);
}

void MainWindow::OnShowSettings()
{
    if (DiskTaskBusy() || gMonitor.SelfTestRunning || gMonitor.SelfTestPanelShown)
        return;
    const QRect window = geometry();
    m_pSettings->move(window.x() + (window.width() - m_pSettings->width()) / 2,
                      window.y() + (window.height() - m_pSettings->height()) / 2);
    m_pSettings->show();
}

void MainWindow::OnSetSmartSettings()
{
    // The monitoring values are stored by the settings engine when it comes.
    m_pSettings->hide();
}
