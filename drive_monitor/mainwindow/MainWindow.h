// The drive monitor's one main window: the title and tool rows, the drive
// bar with its list of disks and the wait strip, the navigation column on
// the left, the page area (Disk Status, SMART Status, Disk Partition, Scan
// Disk, Clone Disk) and the bottom bar. It refreshes the shown page for the
// chosen disk, switches pages by the navigation buttons and starts the
// notifier when the settings ask for it.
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

#include <functional>
#include <memory>

class AboutDlg;
class CloneDisk;
class CloneWarning;
class CloseWgt;
class ConfarmetionClass;
class DiskStatus;
class InfoDialogClass;
class MyButton;
class MyButton1;
class QComboBox;
class QFrame;
class QLabel;
class QMovie;
class QPushButton;
class QTimer;
class QTreeWidgetItem;
class ScanDisk;
class ScanSwitchClass;
class Settings;
class SmartStatus;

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
    // start-up update check (none until the update checker exists).
    static std::function<void(QWidget *)> FitToScreen;
    static std::function<QString()> SystemDiskNumber;
    static std::function<QString()> NotifierProgram;
    static std::function<void(QWidget *)> UpdateCheckerFactory;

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

protected:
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
    void ShowSwitchQuestion();
    void ShowOnlyPage(QWidget *page);
    void HideSummaryLabels();
    void ConnectSmartOnce();
    // Starts the notifier when the settings show its icon and it does not
    // run; ends it when they do not.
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

    std::unique_ptr<monitor::SMARTThread> m_smartThread;
    std::unique_ptr<InfoDialogClass> m_smartRightsInfo;
    WindowDrag m_drag{DragRule::ScaledTopBand};
    bool m_smartConnected = false;
    int m_reportSaveWidth = 117;
    int m_reportSaveHeight = 32;
    int m_screenshotWidth = 128;
    int m_screenshotHeight = 32;
};

// The one main window (null until its form is built).
extern QPointer<MainWindow> MainWindowInstance;
