// The drive monitor's one main window: the title and tool rows, the drive
// bar with its list of disks and the wait strip, the navigation column on
// the left, the page area (Disk Status, SMART Status, Disk Partition, Scan
// Disk, Clone Disk) and the bottom bar. It refreshes the shown page for the
// chosen disk, switches pages by the navigation buttons and starts the
// notifier when the settings ask for it. It asks before a running scan,
// clone or self-test is stopped or its page left, and before the program
// ends; it never ends while a scan or clone runs.
#pragma once

#include "drive_monitor/app/WindowDrag.h"
#include "drive_monitor/mainwindow/DiskPartition.h"
#include "drive_monitor/mainwindow/SmartAttributeTable.h"
#include "drive_monitor/smart/SmartData.h"
#include "drive_monitor/smart/SmartctlRun.h"

#include <QCoreApplication>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>

class AboutDlg;
class CloneDisk;
class CloneWarning;
class CloseWgt;
class ConfarmetionClass;
class DestinitionWarning;
class DiskStatus;
class InfoDialogClass;
class MyButton;
class MyButton1;
class PopupMenu;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMovie;
class QPushButton;
class QThread;
class QTimer;
class QTreeWidgetItem;
class ScanDisk;
class ScanSwitchClass;
class SelfTestNotSupported;
class Settings;

// The temperature text of the apply: Celsius with unit entry 0, Fahrenheit
// (×9/5 truncated + 32, but 0 stays 0) with entry 1, empty without one.
QString SettingsTemperatureText(int celsius, int unitIndex);
class SmartStatus;
struct CloneSystemFacts;

namespace monitor {
class SMARTThread;
class SmartctlJob;
}
namespace platform {
class SettingsStore;
}

class Ui_m_pMainWindow
{
    Q_DECLARE_TR_FUNCTIONS(m_pMainWindow)

public:
    QWidget *centralwidget;
    QComboBox *DriveCombobox;
    QFrame *WidgetFrame;
    QFrame *MainFrame;
    QPushButton *CloneButton;
    QPushButton *StopButton;
    QLabel *line;
    QLabel *line_2;
    QLabel *line_3;
    QPushButton *ScanButton;
    QFrame *GifFrame;
    QLabel *Giflabel;
    QLabel *label;
    QPushButton *minimizeButton;
    QLabel *BottamLabel;
    QLabel *HeaderLabel;
    QLabel *ButtonLabel;
    QPushButton *ReportSaveButton;
    QLabel *SideButtonLabel;
    QPushButton *CloseButton;
    QLabel *ResultLabel;
    QLabel *SmartStatusLabel;
    QLabel *CapacityValLabel;
    QLabel *PixmapLabel;
    QPushButton *ScreenshotButton;
    QPushButton *BackTestButton;
    QPushButton *StopTestButton;
    QLabel *SerialNumLabel;
    QLabel *SerialNumValLabel;
    QLabel *InterfaceTypeLabel;

    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);
};

namespace Ui {
class m_pMainWindow : public Ui_m_pMainWindow
{
};
} // namespace Ui

// Which picture set a scale takes: its text form (six significant digits)
// exactly 1, exactly 1.25, or 1.5 and more; a scale between the steps takes
// the next lower step's set, one below 1 none.
enum class MonitorPictureSet { None, Base, Dpi120, Dpi144 };
MonitorPictureSet MonitorPictureSetOf(float scale);
// The folder of a set below ":/images/" (empty for none); the navigation
// has no 120-DPI set and takes the 144-DPI one there.
QString MonitorPictureFolder(MonitorPictureSet set);
QString NavigationPictureFolder(MonitorPictureSet set);

// Makes the folder of the SMART log file `logPath` (with every missing
// parent) when the path names one. True when the folder is there.
bool MakeLogFolder(const QString &logPath);

// The pending page switch: the page a deferred press asked for.
struct PageSwitchTarget
{
    bool SwitchToDiskStatus = false;
    bool SwitchToSmartStatus = false;
    bool SwitchToDiskPartition = false;
    bool SwitchToScanDisk = false;
    bool SwitchToCloneDisk = false;
};

class MainWindow : public QMainWindow, public Ui::m_pMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    // Stops the SMART thread; the windows made without parent stay.
    ~MainWindow() override;

    void CreatePages();
    void SetDpiGeometry();
    void ArrangeMainLayout();
    void SelectBootDisk();
    void RefreshSelectedDisk();
    void LoadMonitorSettings();
    void EnsureNotifierRunning();
    void ConnectSignals();

    // The list and page operations of the drive bar's disk.
    void FillDriveLists();
    QStringList LookupSelectedDrive();
    void FillPartitionList(const QStringList &names);
    void FillDiskStatus();
    void FillSmartAttributeTable();

    // Installable steps (tests put their own in place): the fit to the
    // screen, the system disk's number, the notifier's program and the
    // start-up update check (Settings::InstallUpdateChecker puts it in place).
    static std::function<void(QWidget *)> FitToScreen;
    static std::function<QString()> SystemDiskNumber;
    static std::function<QString()> NotifierProgram;
    static std::function<void(QWidget *)> UpdateCheckerFactory;
    // Withdraws the request that keeps the computer awake (the splash's,
    // by default), and ends the event loop (QCoreApplication::quit).
    static std::function<void()> ReleaseKeepAwake;
    static std::function<void()> QuitProgram;
    // The save-file question of the report and the picture: parent,
    // caption, proposed name and filter; the chosen name, empty when the
    // user cancelled. None installed: QFileDialog's own.
    using SaveFileQuestion =
        std::function<QString(QWidget *parent, const QString &caption, const QString &name, const QString &filter)>;
    static SaveFileQuestion AskSaveFileName;
    // The report file waiting for the self-test log to answer (empty: none).
    QString PendingReportPath;

    // The scan and clone workers while they exist (their pages set them).
    // DiskTaskRunning goes false at a confirmed stop, before the worker has
    // ended: closing, a launch and a leave also ask the worker itself.
    QPointer<QThread> ScanWorker;
    QPointer<QThread> CloneWorker;
    // The destination warning shown last (none until the first).
    QPointer<DestinitionWarning> m_pDestinitionWarning;
    // What the clone's start checks read of the running system (tests name
    // their own disk under "/"); none installed: the system's own.
    static std::function<CloneSystemFacts()> CloneSystemFactsSource;
    // A scan or clone runs: DiskTaskRunning, or a worker has not ended.
    bool DiskTaskBusy() const;
    // The help topic of the shown page (the navigation's down button
    // first, then the settings window).
    QString HelpTopic() const;
    // Self-test aborts sent by StopConfirm.
    int SelfTestAbortsSent = 0;

    // Every self-test command of smartctl is given this long.
    static constexpr int kSelfTestRunMs = 15000;
    // Ticks a poll may stay unanswered before it is dropped (one a second).
    static constexpr int kSelfTestPollDropTicks = 15;
    // The running self-test's figures: minutes as smartctl recommends them,
    // the minutes shown as left, the expected seconds and the ticks
    // counted since the start (never beyond them) and since the minutes
    // were last lowered.
    struct SelfTestFigures
    {
        int ShortTestMinutes = 0;
        int ExtendedTestMinutes = 0;
        int ShortTestMinutesLeft = 0;
        int ExtendedTestMinutesLeft = 0;
        int ShortTestSeconds = 0;
        int ExtendedTestSeconds = 0;
        quint64 SelfTestElapsedSeconds = 0;
        int SelfTestMinuteTicks = 0;
        QTime SelfTestElapsedTime;
        // Ticks skipped while the running poll had not answered.
        int HeldTicks = 0;
    } SelfTest;
    // Polls dropped for want of an answer.
    int SelfTestPollsDropped = 0;
    // The polling timer (none before the first start) and the dialog of
    // the last support check that found no self-test.
    QTimer *SelfTestTimer = nullptr;
    SelfTestNotSupported *SelfTestDialog() const { return m_selfTestDialog.get(); }
    // smartctl runs of the self-tests, one each: the support check, the
    // start, the abort, the polls and the log read.
    monitor::SmartctlJob *SelfTestCheckJob = nullptr;
    monitor::SmartctlJob *SelfTestStartJob = nullptr;
    monitor::SmartctlJob *SelfTestAbortJob = nullptr;
    monitor::SmartctlJob *SelfTestPollJob = nullptr;
    monitor::SmartctlJob *SelfTestLogJob = nullptr;

    // The tool row, left to right, and its two menus.
    QPushButton *m_pMenuButton = nullptr;
    QLabel *m_pToolSeparator = nullptr;
    QPushButton *m_pHelpButton = nullptr;
    QPushButton *m_pMoreToolsButton = nullptr;
    QLabel *m_pToolSeparator2 = nullptr;
    QLabel *m_pLogoLabel = nullptr;
    QMenu *m_pMainMenu = nullptr;
    QAction *m_pSettingsAction = nullptr;
    QAction *m_pAboutAction = nullptr;
    PopupMenu *m_pMoreToolsMenu = nullptr;
    QAction *m_pRecoverDataAction = nullptr;
    QAction *m_pRepairVideoAction = nullptr;
    QAction *m_pRepairPhotoAction = nullptr;

    // The navigation buttons, top to bottom, and Back.
    MyButton *m_pDiskStatusButton = nullptr;
    MyButton *m_pSmartStatusButton = nullptr;
    MyButton *m_pDiskPartitionButton = nullptr;
    MyButton *m_pScanDiskButton = nullptr;
    MyButton *m_pCloneDiskButton = nullptr;
    MyButton1 *m_pBackButton = nullptr;

    DiskStatus *m_pDiskStatus = nullptr;
    SmartStatus *m_pSmartStatus = nullptr;
    DiskPartition *m_pDiskPartition = nullptr;
    ScanDisk *m_pScanDisk = nullptr;
    CloneDisk *m_pCloneDisk = nullptr;
    Settings *m_pSettings = nullptr;
    CloseWgt *m_pCloseWgt = nullptr;
    CloneWarning *m_pCloneWarning = nullptr;
    ConfarmetionClass *m_pStopConfirm = nullptr;
    ScanSwitchClass *m_pScanSwitch = nullptr;
    QPointer<AboutDlg> m_pAboutDlg;
    QMovie *WaitMovie = nullptr;
    QHash<int, int> DriveIdByEntry;
    // Ticks every minute; each tick rereads the temperature while Disk
    // Status is shown, in the background, one read at a time.
    QTimer *TemperatureTimer = nullptr;
    monitor::SmartctlJob *TemperatureJob = nullptr;
    PageSwitchTarget Pending;
    PartitionListState PartitionRows;

    monitor::SMARTThread &SmartThread() { return *m_smartThread; }
    // The SMART data of the last finished read, and how many reads the
    // window has shown.
    monitor::SmartData LastSmart;
    int SmartReadsShown = 0;
    // Where the attribute history is kept (empty: the user's own folder).
    QString SmartHistoryFolder;
    // The disks (0-based numbers) whose refused read the information window
    // has told of; each is told once, not at every refresh.
    QSet<int> SmartRightsToldDisks;
    InfoDialogClass *SmartRightsInfo() const { return m_smartRightsInfo.get(); }

public slots:
    void OnActivatedDriveCombo(int nIndex);
    void OnInitializeSmart(const monitor::SmartctlResult &result);
    void GraphWithAttributes(QTreeWidgetItem *item, int column);
    void GetSmartTemprature();
    void OnSmartTempratureRead(const monitor::SmartctlResult &result);

    // Self-tests. The disk of the drive bar chosen for them (the drive,
    // the Disk Status identity, the model, serial and node).
    void DetailsforSelftest();
    // "-c": support and polling times; the panel, or the dialog for a disk
    // without self-tests. Its answer starts the test when one is pending.
    void OnCheckShortTest1();
    // "-t short" or "-t long"; once the disk has begun, the first poll and
    // the timer.
    void OnStartShortSelfTest();
    // One tick of the polling: a "-c" run, skipped while the last one has
    // not answered, dropped when it stays unanswered too long.
    void CheckShortTestStatus1();
    // The newest entry of the self-test log into LastSelfTestKind and
    // LastSelfTestResult; PreviousTestResultRead() follows the answer.
    void OnCheckPreviousTestResult();
    void OnCloseSelfTestNotSupported();

    void OnShowHoverImage();
    void OnShowNormalImage();
    void OnShowPressImage();
    void OnShowReleaseImageImage();
    void OnSmartHoverImage();
    void OnSmartNormalImage();
    void OnSmartPressImage();
    void OnSmartReleaseImageImage();
    void OnDiskPartitionHoverImage();
    void OnDiskPartitionNormalImage();
    void OnDiskPartitionPressImage();
    void OnDiskPartReleaseImageImage();
    void OnScanDiskHoverImage();
    void OnScanDiskNormalImage();
    void OnScanDiskPressImage();
    void OnScanDiskReleaseImageImage();
    void OnCloneDiskHoverImage();
    void OnCloneDiskNormalImage();
    void OnCloneDiskPressImage();
    void OnCloneDiskReleaseImageImage();
    void OnBackTestHoverImage();
    void OnBackTestNormalImage();
    void OnBackTestPressImage();
    void OnBackTestReleaseImage();

    void OnShowDiskStatus();
    void OnShowSmartStatus();
    void OnShowDiskPartition();
    void OnShowScanDisk();
    void OnShowCloneDisk();
    void OnShowAbout();

    // Roads whose engines are not built yet: each says so.
    void OnNotAvailableYet();

    // The bottom bar's Stop: the stop question with the clone's texts when
    // Clone Disk is down, the scan's when Scan Disk is, centred, modeless.
    void OnStop();
    // "No": the stop request is withdrawn (as is a self-test's), the job
    // goes on.
    void OnStopCancel();
    // "Yes": the scan's time figures zeroed, the stop request set and
    // DiskTaskRunning cleared at once (the worker ends at its next test;
    // nothing waits here); on the visible clone page Clone Disk selected
    // and down, otherwise a question about a self-test aborts it
    // (StopConfirm). The self-test request is cleared either way.
    void OnStopConfirm();
    // The leave question's "No": Scan Disk keeps its selected look.
    void OnSwitchCancel();
    // The leave question's "Yes": a scan worker still running is stopped
    // and waited for, the bad-sector list freed, the time labels emptied,
    // then the pending page (or Back's start view) is shown.
    void OnSwitchConfirm();
    // Sends "-X" to the self-test's disk; a refused abort says so and the
    // polling goes on.
    void StopConfirm();

    // Closing: the close button asks ("Exit") unless a scan, clone or
    // self-test runs, which it names on the Scan and Clone pages; "Yes"
    // ends the program only while no scan or clone runs.
    void OnClose();
    void Onyes();
    void OnNo();
    void OnMinimized();

    // The tool row's help: the shown page's topic in the shown language.
    void OnOpenHelp();
    // More Tools: the sibling started from the program folder, then the
    // monitor ends; refused while a scan or clone runs, and a failed start
    // keeps the monitor open with "Could not start <program>.".
    void LaunchDataZozozudi();
    void LaunchVideoRepair();
    void LaunchPhotoRepair();

    // "Save Report": the file asked for under "Vorlith Smart Report
    // <model>", then (ATA) the self-test log read, and when it has answered
    // the report written and opened. "Save Graph": the SMART Status page's
    // picture under the attribute last drawn. Without SMART data neither
    // does anything (a failing disk's data count: SmartReportAvailable); a
    // file that cannot be written is told in a sentence.
    void SavePDFReport();
    void TakeScreenshot();
    // The stop question for the running self-test.
    void OnClickStopTestButton();
    void OnComboboxIndexChange(int index);

    // The clone flow. Clone: the confirmation with both disks named, or,
    // without a destination, the destination warning. Start: the checks
    // (the same disk, a smaller destination, then CheckCloneDisks), told in
    // the clone page's message window, or the window locked (title-bar
    // entries, drive list, navigation with Clone Disk down) and the page's
    // worker started as CloneWorker.
    void OnCloneStart();
    void OnCloningStart();
    void OnCloningCancel();
    void OnCloseDestinitionWarning();
    void OnTargetChangeIndex(int index);
    // Start on the Scan Disk page: with "Scan Disk" chosen the window is
    // locked (Stop shown, navigation and drive list disabled, Scan Disk
    // down) and the page's scan of the selected disk starts, nothing
    // without one; a self-test chosen starts the support check, whose
    // answer starts the test.
    void OnScanStart();
    // The scan has ended (the page's OnScanFinished): the window unlocked.
    void OnFinishScanDisk();
    // A failed copy gives the drive list back at once.
    void OnCloningProcesFailed();
    // The copy has ended: the window unlocked, the outcome centred on it.
    void OnCloningFinish();
    // The outcome or a refusal confirmed: the navigation back, Scan Disk
    // and the drive list held while a self-test runs.
    void OnFinishDiskCloning();
    // The settings window, centred; nothing while a disk task or a
    // self-test runs or its view is open.
    void OnShowSettings();
    void OnSetSmartSettings();

signals:
    // A self-test log read has answered (its texts may be unchanged).
    void PreviousTestResultRead();

protected:
    // Every close request is refused (only "Yes" of the exit question ends
    // the program) and withdraws the keep-awake request.
    void closeEvent(QCloseEvent *event) override;
    // A language change re-translates the window and, with the tray icon
    // on, restarts the notifier in the new language.
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum Page { DiskStatusPage, SmartStatusPage, DiskPartitionPage, ScanDiskPage, CloneDiskPage };
    std::unique_ptr<platform::SettingsStore> OpenProductKey() const;
    SmartTableInputs SmartInputs() const;
    MyButton *NavigationButton(int page) const;
    void SetNavigationLook(MyButton *button, const char *picture, bool blue);
    void SetBackLook(const char *icon, bool blue);
    void NavigationHover(int page);
    void NavigationLeave(int page);
    void NavigationPress(int page);
    void NavigationRelease(int page);
    // The page switch of a navigation button (its OnShow... slot).
    void ShowNavigationPage(int page);
    void ShowSwitchQuestion();
    void ShowOnlyPage(QWidget *page);
    void HideSummaryLabels();
    void ConnectSmartOnce();
    // Starts the notifier when the settings show its icon and it does not
    // run; a running one is never ended here.
    void CheckNotifier(bool showTrayIcon);
    // The SMART Status page's disk lines: interface, serial and capacity.
    void FillSmartIdentity();
    // Tells in the information window, once per disk, that reading the
    // disk's SMART data needs administrator rights.
    void TellSmartRightsOnce(int disk);
    void StartSmartRead();
    void RefreshScanDisk();
    void RefreshCloneDisk();
    void RefreshDiskPartition();
    void SelectDriveOfCurrentEntry();
    void CreateToolRow();
    void RetranslateWindow();
    void RestartNotifier();
    // The busy rows of the closing rules; `onYes` takes the exit answer's
    // texts. False when nothing was shown (another page is current).
    bool ShowBusyMessage(bool onYes);
    void LaunchSibling(const QString &program);
    monitor::SmartctlJob *SelfTestJob(monitor::SmartctlJob *&job,
                                      void (MainWindow::*answer)(const monitor::SmartctlResult &));
    void OnSelfTestChecked(const monitor::SmartctlResult &result);
    void OnSelfTestStarted(const monitor::SmartctlResult &result);
    void OnSelfTestPolled(const monitor::SmartctlResult &result);
    void OnSelfTestAbortAnswered(const monitor::SmartctlResult &result);
    void OnSelfTestLogRead(const monitor::SmartctlResult &result);
    void OpenSelfTestPanel();
    // Every end of a test: the timer stopped, the navigation, Start and
    // Back given back, `text` in StatusVal in the colour of `sheet`.
    void EndSelfTest(const QString &text, const char *sheet, bool passed);
    void CountSelfTestSecond();
    void TellOnScanPage(const QString &text);
    // The report of the last SMART read into `path`, opened when written.
    void WriteReportFile(const QString &path);
    void OnReportSelfTestRead();
    void TellReportProblem(const QString &text);

    std::unique_ptr<monitor::SMARTThread> m_smartThread;
    std::unique_ptr<InfoDialogClass> m_smartRightsInfo;
    std::unique_ptr<SelfTestNotSupported> m_selfTestDialog;
    WindowDrag m_drag{DragRule::ScaledTopBand};
    bool m_smartConnected = false;
    int m_reportSaveWidth = 117;
    int m_reportSaveHeight = 32;
    int m_screenshotWidth = 128;
    int m_screenshotHeight = 32;
};

// The one main window (null until its form is built).
extern QPointer<MainWindow> MainWindowInstance;
