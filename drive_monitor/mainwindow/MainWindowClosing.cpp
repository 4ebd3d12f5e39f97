// The main window's tool row and menus, the stop and leave questions'
// answers, the closing rules, the re-translation on a language change, the
// help and the start of the sibling programs.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/HoverButtons.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/app/SmallMessageDlg.h"
#include "drive_monitor/mainwindow/LanguageSwitch.h"
#include "drive_monitor/mainwindow/CloneDisk.h"
#include "drive_monitor/mainwindow/CloneWarning.h"
#include "drive_monitor/mainwindow/PendingPages.h"
#include "drive_monitor/splash/QWaitClass.h"
#include "platform/CompanionLauncher.h"
#include "platform/Platform.h"
#include "platform/ProcessList.h"
#include "platform/SettingsStore.h"
#include "platform/SleepInhibitor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QThread>

std::function<void()> MainWindow::ReleaseKeepAwake = [] {
    if (auto *splash = qobject_cast<QWaitClass *>(gMonitor.SplashWindow.data()))
        splash->Inhibitor().Release();
};
std::function<void()> MainWindow::QuitProgram = [] { QCoreApplication::quit(); };

namespace {

int Scaled(int design)
{
    return int(float(design) * gMonitor.Scale);
}

void CentreOnWindow(QWidget *widget, const QRect &window)
{
    widget->move(window.x() + (window.width() - widget->width()) / 2,
                 window.y() + (window.height() - widget->height()) / 2);
}

// The navigation buttons' own pictures of the stop and leave answers.
struct NavigationFiles
{
    const char *normal;
    const char *selected;
};
const NavigationFiles kNavigationFiles[] = {
    {"img_DiskStatusNor.png", "img_DiskStatusSel.png"},
    {"img_SmartStatusNor.png", "img_SmartStatusSel.png"},
    {"img_DiskPartitionNor.png", "img_DiskPartitionSel.png"},
    {"img_ScanDiskNo.png", "img_ScanDiskSel.png"},
    {"img_CloneDiskNormal.png", "img_CLoneDiskSel.png"},
};

bool JapaneseShown()
{
    return gMonitor.LanguageFlags[4] != 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The tool row

void MainWindow::CreateToolRow()
{
    const MonitorPictureSet set = MonitorPictureSetOf(gMonitor.Scale);
    const char *dpi = set == MonitorPictureSet::Dpi144   ? "144-DPI"
                      : set == MonitorPictureSet::Dpi120 ? "120-DPI"
                                                         : "96-DPI";
    const bool pictures = set != MonitorPictureSet::None;
    const QString folder = QStringLiteral(":/images/Resources/%1/").arg(QLatin1String(dpi));
    const QString others = QStringLiteral(":/images/Resources/Others/%1/").arg(QLatin1String(dpi));
    const auto sheet = [](const QString &in, const char *normal, const char *hover, const char *disabled,
                          const char *pressed, bool hideArrow) {
        QString rules = QStringLiteral("QPushButton{border-image: url(%1%2)}QPushButton:hover { border-image: "
                                       "url(%1%3)}QPushButton:disabled { border-image: url(%1%4)}"
                                       "QPushButton:pressed { border-image: url(%1%5)}")
                            .arg(in, QLatin1String(normal), QLatin1String(hover), QLatin1String(disabled),
                                 QLatin1String(pressed));
        if (hideArrow)
            rules += QLatin1String("QPushButton:menu-indicator{ image:none}");
        return rules;
    };
    const auto button = [this](const char *name, int size) {
        auto *made = new QPushButton(ButtonLabel);
        made->setObjectName(QLatin1String(name));
        made->setFixedSize(Scaled(size), Scaled(size));
        made->setFlat(true);
        made->setFocusPolicy(Qt::NoFocus);
        return made;
    };
    const auto picture = [this](const char *name, int width, int height, const QString &path, bool shown) {
        auto *made = new QLabel(ButtonLabel);
        made->setObjectName(QLatin1String(name));
        made->setFixedSize(Scaled(width), Scaled(height));
        if (shown)
            made->setPixmap(QPixmap(path));
        return made;
    };

    m_pMenuButton = button("m_pMenuButton", 20);
    m_pHelpButton = button("m_pHelpButton", 20);
    m_pHelpButton->setToolTip(tr("View Spindlewarde help document"));
    m_pMoreToolsButton = button("m_pMoreToolsButton", 20);
    m_pMoreToolsButton->setToolTip(tr("More Tools"));
    if (pictures) {
        m_pMenuButton->setStyleSheet(sheet(folder, "img_MenuButton.png", "img_MenuButtonP.png", "img_MenuButtonD.png",
                                           set == MonitorPictureSet::Base ? "img_MenuButtonP.png" : "img_MenuButton.png",
                                           true));
        m_pHelpButton->setStyleSheet(
            sheet(folder, "img_Help.png", "img_HelpHover.png", "img_HelpDisable.png", "img_Help.png", false));
        m_pMoreToolsButton->setStyleSheet(sheet(others, "img_MenuIcon.png", "img_MenuIconHover.png",
                                                "img_MenuIconDisable.png", "img_MenuIcon.png", true));
    }
    const QString separator = set == MonitorPictureSet::Base ? QStringLiteral(":/images/img_Seprator.png")
                                                             : folder + QStringLiteral("img_MenuSeperator.png");
    m_pToolSeparator = picture("m_pToolSeparator", 3, 25, separator, pictures);
    m_pToolSeparator2 = picture("m_pToolSeparator2", 3, 25, separator, pictures);
    m_pLogoLabel = picture("m_pLogoLabel", 75, 25, folder + QStringLiteral("img_CompanyLogo.png"), pictures);

    const QFont entryFont(QStringLiteral("Segoe UI"), 9);
    const auto entry = [&](QMenu *menu, const QString &text, const QString &icon) {
        QAction *action = menu->addAction(text);
        action->setFont(entryFont);
        if (pictures)
            action->setIcon(QIcon(icon));
        return action;
    };
    m_pMainMenu = new QMenu(this);
    m_pMainMenu->setFont(entryFont);
    m_pSettingsAction = entry(m_pMainMenu, tr("Settings"), folder + QStringLiteral("img_MainSettings.png"));
    m_pMainMenu->addSeparator();
    m_pAboutAction = entry(m_pMainMenu, tr("About"),
                           folder + QLatin1String(set == MonitorPictureSet::Dpi120 ? "img_AboutHover.png"
                                                                                   : "img_About.png"));
    m_pMenuButton->setMenu(m_pMainMenu);

    m_pMoreToolsMenu = new PopupMenu(this);
    m_pMoreToolsMenu->setFont(entryFont);
    m_pRecoverDataAction = entry(m_pMoreToolsMenu, tr("Recover Data"), others + QStringLiteral("Recover-drive.png"));
    m_pMoreToolsMenu->addSeparator();
    m_pRepairVideoAction = entry(m_pMoreToolsMenu, tr("Repair Video"), others + QStringLiteral("Video-Repair.png"));
    m_pMoreToolsMenu->addSeparator();
    m_pRepairPhotoAction = entry(m_pMoreToolsMenu, tr("Repair Photo"), others + QStringLiteral("Photo-Repair.png"));
    m_pMoreToolsButton->setMenu(m_pMoreToolsMenu);
}

// ---------------------------------------------------------------------------
// Stopping and leaving

void MainWindow::OnStop()
{
    if (m_pCloneDiskButton->isDown()) {
        m_pStopConfirm->HeaderLabel->setText(tr("Stop Clone"));
        m_pStopConfirm->InfoLbl->setText(tr("Cloning can not be resumed from the current stage."));
        m_pStopConfirm->label->setText(tr("Do you wish to abort the cloning?"));
    } else if (m_pScanDiskButton->isDown()) {
        m_pStopConfirm->HeaderLabel->setText(tr("Stop Scan"));
        m_pStopConfirm->InfoLbl->setText(tr("Scan can not be resumed from the current stage."));
        m_pStopConfirm->label->setText(tr("Do you wish to abort the scan?"));
    }
    CentreOnWindow(m_pStopConfirm, geometry());
    m_pStopConfirm->show();
}

void MainWindow::OnStopCancel()
{
    gMonitor.DiskTaskStopRequested = false;
    gMonitor.SelfTestStopPending = false;
    m_pStopConfirm->hide();
}

void MainWindow::OnStopConfirm()
{
    gMonitor.ScanEstimateBlocks = 0;
    gMonitor.ScanTicks = 0;
    gMonitor.ScanEstimatedTotal = 0;
    // The worker sees the request at its next read or chunk; nothing waits.
    gMonitor.DiskTaskStopRequested = true;
    gMonitor.DiskTaskRunning = false;
    if (m_pCloneDisk->isVisible()) {
        SetNavigationLook(m_pCloneDiskButton, kNavigationFiles[CloneDiskPage].selected, true);
        m_pCloneDiskButton->setDown(true);
    } else if (gMonitor.SelfTestStopPending) {
        StopConfirm();
    }
    // Answered once: a later stop of a scan or clone aborts no self-test.
    gMonitor.SelfTestStopPending = false;
    CentreOnWindow(m_pScanDisk->InfoDlg, geometry());
    m_pStopConfirm->hide();
}

void MainWindow::OnSwitchCancel()
{
    if (!NavigationPictureFolder(MonitorPictureSetOf(gMonitor.Scale)).isEmpty()) {
        for (int page = DiskStatusPage; page <= CloneDiskPage; ++page)
            SetNavigationLook(NavigationButton(page),
                              page == ScanDiskPage ? kNavigationFiles[page].selected : kNavigationFiles[page].normal,
                              page == ScanDiskPage);
    }
    // The deferred press's release has set the other buttons not down,
    // Scan Disk included: it is held down again, as the page still shown.
    m_pScanDiskButton->setDown(true);
    m_pScanSwitch->hide();
}

void MainWindow::OnSwitchConfirm()
{
    // The scan's results go with the page: a scan still running would keep
    // adding to the list being freed, so it is stopped first.
    if (ScanWorker && ScanWorker->isRunning()) {
        gMonitor.DiskTaskStopRequested = true;
        ScanWorker->wait();
    }
    gMonitor.BadSectors.Clear();
    gMonitor.MapSectorsPerStep = 0;
    m_pScanDisk->RemTimeValLbl->clear();
    m_pScanDisk->ElapsedValLbl->clear();
    m_pScanDisk->TimeReLbl->setText(QString());
    m_pScanDisk->TimeElapsedLbl->setText(QString());
    gMonitor.ScanBlockSize = 0;
    m_pScanSwitch->hide();

    const bool *targets[] = {&Pending.SwitchToDiskStatus, &Pending.SwitchToSmartStatus,
                             &Pending.SwitchToDiskPartition, &Pending.SwitchToScanDisk, &Pending.SwitchToCloneDisk};
    int target = -1;
    for (int page = DiskStatusPage; page <= CloneDiskPage && target < 0; ++page) {
        if (*targets[page])
            target = page;
    }
    const bool looks = !NavigationPictureFolder(MonitorPictureSetOf(gMonitor.Scale)).isEmpty();
    if (target >= 0) {
        gMonitor.SurfaceScanActive = false;
        gMonitor.SelfTestStarted = false;
        gMonitor.SelfTestPanelShown = false;
        DriveCombobox->setEnabled(true);
        for (int page = DiskStatusPage; page <= CloneDiskPage; ++page) {
            if (looks)
                SetNavigationLook(NavigationButton(page),
                                  page == target ? kNavigationFiles[page].selected : kNavigationFiles[page].normal,
                                  page == target);
            if (page != target)
                NavigationButton(page)->setDown(false);
        }
        // Scan Disk too: the deferred press's release has set it not down.
        NavigationButton(target)->setDown(true);
        if (target <= DiskPartitionPage) {
            for (QWidget *button : std::initializer_list<QWidget *>{ScanButton, m_pBackButton, StopTestButton,
                                                                     CloneButton})
                button->hide();
        }
        ShowNavigationPage(target);
        return;
    }
    if (gMonitor.BackTestRequested) {
        for (int page : {DiskStatusPage, SmartStatusPage, DiskPartitionPage, CloneDiskPage})
            NavigationButton(page)->setDown(false);
        SetBackLook("img_BackButton3.png", false);
        OnShowScanDisk();
    }
}

// ---------------------------------------------------------------------------
// Closing

bool MainWindow::DiskTaskBusy() const
{
    return gMonitor.DiskTaskRunning || (ScanWorker && ScanWorker->isRunning())
           || (CloneWorker && CloneWorker->isRunning());
}

bool MainWindow::ShowBusyMessage(bool onYes)
{
    InfoDialogClass *message = m_pCloneDisk->InfoDlg;
    if (m_pCloneDiskButton->isDown()) {
        message->HeaderLabel->setText(tr("Clone Disk"));
        message->label->setText(onYes ? tr("Clone Running.") : tr("Cloning process running."));
        message->label_2->setText(tr("Please halt the clone process to exit."));
    } else if (m_pScanDiskButton->isDown()) {
        message->HeaderLabel->setText(tr("Scan Disk"));
        message->label->setText(onYes ? tr("Scan Running.") : tr("Disk scan running."));
        message->label_2->setText(tr("Please halt the scan process to exit."));
    } else {
        return false;
    }
    CentreOnWindow(message, geometry());
    message->show();
    return true;
}

void MainWindow::OnClose()
{
    if (DiskTaskBusy() || gMonitor.SelfTestRunning) {
        ShowBusyMessage(false);
        return;
    }
    CentreOnWindow(m_pCloseWgt, geometry());
    m_pCloseWgt->show();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window manager's close (or Alt+F4) asks as the window's own close
    // button does, the question centred on the window.
    event->ignore();
    if (ReleaseKeepAwake)
        ReleaseKeepAwake();
    OnClose();
}

void MainWindow::Onyes()
{
    // A running self-test does not hold the program; a scan or clone
    // whose worker still writes does.
    if (DiskTaskBusy()) {
        ShowBusyMessage(true);
        return;
    }
    if (QuitProgram)
        QuitProgram();
}

void MainWindow::OnNo()
{
    m_pCloseWgt->hide();
}

void MainWindow::OnMinimized()
{
    showMinimized();
}

// ---------------------------------------------------------------------------
// Language change

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateWindow();
    QMainWindow::changeEvent(event);
}

void MainWindow::RetranslateWindow()
{
    // Not before the window is built: the form's own set-up sends none.
    if (!m_pMenuButton)
        return;
    retranslateUi(this);
    setWindowTitle(tr("Spindlewarde"));
    HeaderLabel->setText(tr("Spindlewarde"));
    const struct
    {
        MyButton *button;
        const char *text;
        const char *tooltip;
    } navigation[] = {
        {m_pDiskStatusButton, QT_TR_NOOP("   Disk Status"), QT_TR_NOOP("View the health status of your hard disk")},
        {m_pSmartStatusButton, QT_TR_NOOP("   SMART Status"), QT_TR_NOOP("Detailed SMART status of the hard disk")},
        {m_pDiskPartitionButton, QT_TR_NOOP("   Disk Partition"),
         QT_TR_NOOP("View description of partitions in your hard disk")},
        {m_pScanDiskButton, QT_TR_NOOP("   Scan Disk"), QT_TR_NOOP("Scan your hard disk for bad sectors")},
        {m_pCloneDiskButton, QT_TR_NOOP("   Clone Disk"), QT_TR_NOOP("Clone hard disk to avoid impending disk issues")},
    };
    const bool japanese = JapaneseShown();
    const bool pictures = MonitorPictureSetOf(gMonitor.Scale) != MonitorPictureSet::None;
    for (const auto &entry : navigation) {
        entry.button->setText(tr(entry.text));
        entry.button->setFont(QFont(QStringLiteral("Segoe UI"), japanese ? 12 : 13));
        entry.button->setToolTip(tr(entry.tooltip));
        if (pictures)
            entry.button->setFixedSize(Scaled(japanese ? 280 : 172), Scaled(50));
    }
    m_pHelpButton->setToolTip(tr("View Spindlewarde help document"));
    m_pMoreToolsButton->setToolTip(tr("More Tools"));
    m_pRecoverDataAction->setText(tr("Recover Data"));
    m_pRepairPhotoAction->setText(tr("Repair Photo"));
    m_pRepairVideoAction->setText(tr("Repair Video"));
    m_pSettingsAction->setText(tr("Settings"));
    m_pAboutAction->setText(tr("About"));
    ScreenshotButton->setText(tr("Save Graph"));
    ReportSaveButton->setText(tr("Save Report"));
    StopTestButton->setText(tr("Stop"));
    m_pBackButton->setText(tr("Back"));
    const QString heading = gMonitor.ExtendedSelfTestChosen ? tr("Extended Self-test") : tr("Short Self-test");
    m_pScanDisk->TestHeadingLabel->setText(heading);
    m_pScanDisk->setWindowIconText(heading);
    SetDpiGeometry();
    if (pictures && japanese)
        SideButtonLabel->setFixedWidth(Scaled(180));
    else if (pictures)
        SideButtonLabel->setFixedWidth(Scaled(172));
    RestartNotifier();
}

void MainWindow::RestartNotifier()
{
    if (!OpenProductKey()->Value(QStringLiteral("ShowTrayIcon"), false).toBool() || !NotifierProgram)
        return;
    const QFileInfo program(NotifierProgram());
    if (!program.isAbsolute())
        return;
    // Ended (SIGTERM, SIGKILL after the grace time), then started again in
    // the new language.
    platform::ProcessList::Terminate(program.absoluteFilePath());
    platform::Companions().StartDetached(program.absoluteFilePath(), program.absolutePath());
}

// ---------------------------------------------------------------------------
// Help and the sibling programs

QString MainWindow::HelpTopic() const
{
    if (m_pDiskStatusButton->isDown())
        return QStringLiteral("about-spindlewarde");
    if (m_pSmartStatusButton->isDown())
        return QStringLiteral("about-smart-status");
    if (m_pDiskPartitionButton->isDown())
        return QStringLiteral("about-disk-partition");
    if (m_pScanDiskButton->isDown())
        return QStringLiteral("performing-scan-disk");
    if (m_pCloneDiskButton->isDown())
        return QStringLiteral("performing-clone-disk");
    if (m_pSettings->isVisible())
        return QStringLiteral("getting-familiar-with-settings");
    return QStringLiteral("getting-familiar-with-user-interface");
}

void MainWindow::OnOpenHelp()
{
    OpenMonitorHelp(HelpTopic());
}

void MainWindow::LaunchSibling(const QString &program)
{
    // The monitor would end under a running scan or clone: refused.
    if (DiskTaskBusy()) {
        if (!ShowBusyMessage(false))
            ShowSmallMessageDlg(tr("A disk scan or clone is running. Please halt it first."), 1);
        return;
    }
    const QString folder = gMonitor.AppDirPath;
    if (!platform::Companions().StartDetached(folder + QLatin1Char('/') + program, folder)) {
        ShowSmallMessageDlg(tr("Could not start %1.").arg(program), 1);
        return;
    }
    if (ReleaseKeepAwake)
        ReleaseKeepAwake();
    if (QuitProgram)
        QuitProgram();
}

void MainWindow::LaunchDataZozozudi()
{
    LaunchSibling(QStringLiteral("Salvorix"));
}

void MainWindow::LaunchVideoRepair()
{
    LaunchSibling(QStringLiteral("Kinoveld"));
}

void MainWindow::LaunchPhotoRepair()
{
    LaunchSibling(QStringLiteral("Mendolith"));
}
