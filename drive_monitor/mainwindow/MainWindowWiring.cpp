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
#include "drive_monitor/mainwindow/DiskStatus.h"
#include "drive_monitor/mainwindow/DiskStatusFill.h"
#include "drive_monitor/smart/SmartFigures.h"
#include "platform/AutostartEntry.h"
#include "platform/ProcessList.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QTreeWidget>

// The pages, buttons and question windows are dereferenced or named as senders here, so they must
// be built before this runs. It must run once per window: Qt does not merge repeated connections
// of this kind, and a second call would make one click run its slot twice.
void MainWindow::ConnectSignals()
{
    using Slot = void (MainWindow::*)();
    // One button with the slots for its four looks. The four pointers have the same type, so a
    // swapped pair still compiles; the order in the braces must stay enter, leave, press, release.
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
    // The back button is a MyButton1 with signal names of its own, so it cannot go through the
    // looks helper, which takes a MyButton.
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
    // QOverload picks the int form of activated. The signal comes from a choice by the user, not
    // from setCurrentIndex, so code can move the selection without starting OnActivatedDriveCombo.
    connect(DriveCombobox, QOverload<int>::of(&QComboBox::activated), this, &MainWindow::OnActivatedDriveCombo);
    connect(m_pCloneDisk->DestinationComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &MainWindow::OnTargetChangeIndex);
    // Both buttons share one slot, so leaving the window through CloseButton saves and applies the
    // page just as OkButton does.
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
    // A selection set from code does not emit activated, so following the clone page's index here
    // does not run OnActivatedDriveCombo.
    DriveCombobox->setCurrentIndex(index);
}

// Fills the settings window from the product's store, then centres and shows it. It does nothing
// while a disk task or a self-test is running or the self-test panel is up. The first opening uses
// presets, later ones the stored values.
void MainWindow::OnShowSettings()
{
    if (DiskTaskBusy() || gMonitor.SelfTestRunning || gMonitor.SelfTestPanelShown)
        return;
    Settings &page = *m_pSettings;
    {
        const std::unique_ptr<platform::SettingsStore> key = OpenProductKey();
        const bool firstTimeDone = key->Value(QStringLiteral("FirstTimeLaunch"), false).toBool();
        // Index 0 is Celsius. The first opening relies on this line for its unit, as that branch
        // does not set one.
        page.degreeComboBox->setCurrentIndex(0);
        if (!firstTimeDone) {
            // Just the flag is stored at this point. The ticked boxes and the limits 40 and 50
            // stay in the window until OnSetSmartSettings writes them.
            key->SetValue(QStringLiteral("FirstTimeLaunch"), true);
            key->Sync();
            page.TrayChkBox->setChecked(true);
            page.WarningTemp->setChecked(true);
            // Raised to the Celsius defaults by the boxes' minimums.
            page.WarningSpinBox->setValue(40);
            page.ShutDownSpinBox->setValue(50);
        } else {
            page.TrayChkBox->setChecked(key->Value(QStringLiteral("ShowTrayIcon"), false).toBool());
            page.TrayChkBox->setEnabled(true);
            const QString unit = key->Value(QStringLiteral("TempValue")).toString();
            // Any stored text but F, a missing one included, selects Celsius.
            page.degreeComboBox->setCurrentIndex(unit == QLatin1String("F") ? 1 : 0);
            page.degreeComboBox->setEnabled(true);
            // A missing entry counts as warnings off, and the two limit boxes are then shown
            // disabled but still filled.
            const bool warn = key->Value(QStringLiteral("ShowWarning"), false).toBool();
            page.WarningTemp->setEnabled(true);
            page.WarningTemp->setChecked(warn);
            page.WarningSpinBox->setEnabled(warn);
            page.ShutDownSpinBox->setEnabled(warn);
            // Clamped into the boxes' ranges by the boxes.
            page.WarningSpinBox->setValue(key->Value(QStringLiteral("WarningValue"), 0).toInt());
            page.ShutDownSpinBox->setValue(key->Value(QStringLiteral("ShutDownValue"), 0).toInt());
        }
    }
    // Centres the page over the main window with integer halves: a window 1000 wide at x 200 and a
    // page 400 wide give 200 + 600 / 2 = 500.
    const QRect window = geometry();
    m_pSettings->move(window.x() + (window.width() - m_pSettings->width()) / 2,
                      window.y() + (window.height() - m_pSettings->height()) / 2);
    m_pSettings->show();
}

// Saves the window's choices, redraws the temperature tile in the chosen unit, then brings the
// login start and the running notifier into line with the tray box. The first block syncs the
// store, so the new limits are written before the notifier is started or ended.
void MainWindow::OnSetSmartSettings()
{
    Settings &page = *m_pSettings;
    const int unit = page.degreeComboBox->currentIndex();
    const bool warn = page.WarningTemp->isChecked();
    {
        const std::unique_ptr<platform::SettingsStore> key = OpenProductKey();
        // An empty selection has index -1. The stored unit is then kept, while
        // SettingsTemperatureText gives an empty text for the tile.
        if (unit == 0 || unit == 1)
            key->SetValue(QStringLiteral("TempValue"), unit == 0 ? QStringLiteral("C") : QStringLiteral("F"));
        key->SetValue(QStringLiteral("ShowWarning"), warn);
        // DontShow is the exact opposite of ShowWarning. Both are written together here so that
        // the pair cannot disagree.
        key->SetValue(QStringLiteral("DontShow"), !warn);
        page.WarningSpinBox->setEnabled(warn);
        page.ShutDownSpinBox->setEnabled(warn);
        // The limits are stored even with warnings off, so they come back when the warnings are
        // switched on again.
        key->SetValue(QStringLiteral("WarningValue"), page.WarningSpinBox->value());
        key->SetValue(QStringLiteral("ShutDownValue"), page.ShutDownSpinBox->value());
        key->SetValue(QStringLiteral("LogSavePath"), page.PathlineEdit->text());
        key->Sync();
    }
    SetTileValue(m_pDiskStatus->TemperatureValLbl,
                 SettingsTemperatureText(monitor::ParseSmartTemperature(LastSmart), unit));
    // NotifierProgram may be unset. The path is then empty, which is not absolute, so known is
    // false: no autostart entry is written and no process is ended by path.
    const QString program = NotifierProgram ? NotifierProgram() : QString();
    const bool known = QFileInfo(program).isAbsolute();
    if (page.TrayChkBox->isChecked()) {
        // The login start runs the notifier by its absolute path, with the
        // argument that tells it how it was started.
        if (known)
            platform::AutostartEntry::Write(QStringLiteral("Healthwisp"), program, {QStringLiteral("Schedular")});
        EnsureNotifierRunning();
        const std::unique_ptr<platform::SettingsStore> key = OpenProductKey();
        key->SetValue(QStringLiteral("ShowTrayIcon"), true);
        key->Sync();
    } else {
        {
            const std::unique_ptr<platform::SettingsStore> key = OpenProductKey();
            key->SetValue(QStringLiteral("ShowTrayIcon"), false);
            key->Sync();
        }
        // The login entry is removed by its name and so needs no path; ending the process does.
        platform::AutostartEntry::Remove(QStringLiteral("Healthwisp"));
        // Only this user's notifier of this program is ended.
        if (known)
            platform::ProcessList::Terminate(program);
    }
    page.hide();
    if (m_pSmartStatusButton->isDown())
        RefreshSelectedDisk();
}

// Writes a Celsius reading in the unit of the settings box: 35 with index 0 gives 35, the degree
// sign and C. An index other than 0 and 1 gives a null string.
QString SettingsTemperatureText(int celsius, int unitIndex)
{
    if (unitIndex == 0)
        return QString::number(celsius) + QChar(0x00B0) + QLatin1Char('C');
    // A reading of 0 stays 0 in Fahrenheit instead of being converted, so the figure is the same
    // in both units.
    if (unitIndex == 1)
        return QString::number(celsius == 0 ? 0 : Settings::ToFahrenheit(celsius)) + QChar(0x00B0) + QLatin1Char('F');
    return QString();
}
