// The drive monitor's own application state, as far as its dialogs read it:
// the screen scale, the interface language flags, the program folder, the
// product key and the edition shown by the About box. The drive monitor's
// start-up fills it.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include <QTranslator>

#include "drive_monitor/tasks/BadSectorList.h"

struct MonitorState
{
    float Scale = 1.0f; // 1, 1.25, 1.5, ...: every pixel size is multiplied by it
    // At most one set, in the order DE, FR, IT, ES, JA, CN, KO, DU, BR, HI;
    // none set means English.
    std::array<quint8, 10> LanguageFlags{};
    QString AppDirPath;     // the program folder, forward slashes
    QString SettingsRegPath; // the product key ("XX/SupportName", "XX/SupportLink")
    quint8 EditionCode = 0; // 0 to 5

    // Chosen before the application object exists: the screen's scale after
    // the fit to its work area (1.0 with scaling off).
    float DpiScale = 1.0f;
    // The first command-line argument: the notifier asks for the clone page
    // through it.
    QString LaunchArgument;
    // "Schedular" when the notifier was started by its logon task.
    QString SchedularTaskName;
    QString UserName;
    QString SystemDir; // empty: tools are run by absolute path
    // Set by a left press that may start a window drag, cleared by every
    // release: only the window that took the press gets the moves after it.
    bool DialogDragActive = false;
    // The main window once it exists; menus place themselves against it.
    QPointer<QWidget> MainWindow;
    // Set once the splash has created the main window: it does so once a run.
    bool MainWindowCreated = false;
    // The splash (hidden after the start, alive for the whole run) and where
    // it stood when it closed; the main window and dialogs centre on it.
    QPointer<QWidget> SplashWindow;
    QRect SplashGeometry;
    // The smartctl the SMART reads run (set by the start-up load).
    QString SmartctlPath;
    // Each language's pair, Qt's texts then the program's, by UiLanguage.
    std::vector<std::unique_ptr<QTranslator>> Translators;

    // A surface scan or a clone runs (set and cleared by their threads,
    // cleared at once by a confirmed stop).
    std::atomic<bool> DiskTaskRunning{false};
    // A stop of the running scan or clone is asked for; the threads look at
    // it between their reads.
    std::atomic<bool> DiskTaskStopRequested{false};
    // The last surface scan's unreadable sectors, kept for the block map
    // until the next scan or until the user leaves the Scan Disk page.
    BadSectorList BadSectors;
    // Sectors per block of the running or last surface scan.
    std::atomic<qint64> ScanBlockSize{0};
    // 512-byte sectors of the disk the Scan Disk page shows.
    qint64 SelectedDiskSectors = 0;

    // The disk chosen in the drive bar: its entry's value minus 128.
    int SelectedDiskNumber = 0;
    // The size text of the disk the drive lists made current last.
    QString SelectedSizeText;
    // The clone page's prompt, first in its destination list.
    QString SelectDestinationText;
    // The partition page found no partition on the chosen disk: its ring
    // is grey.
    bool NoPartitionsFlag = false;

    // The identity of the last disk smartctl read; emptied before each
    // drive selection is shown.
    QString SmartModelText;
    QString SmartSerialText;
    QString SmartFirmwareText;
    // The selected disk's health and performance as "<n>%" (the report
    // reads them); "0%" until its SMART data arrive.
    QString HealthPercentText = QStringLiteral("0%");
    QString PerformancePercentText = QStringLiteral("0%");

    // The Scan Disk page holds a started surface scan or self-test: a page
    // switch asks first. Both stay set after the job ends.
    bool SurfaceScanActive = false;
    bool SelfTestStarted = false;
    // The surface scan is the chosen test: the page comes back to its
    // figures instead of the test choice.
    bool SurfaceScanSelected = false;
    // The self-test view is set up on the Scan Disk page.
    bool SelfTestPanelShown = false;
    // Back was pressed (never cleared): a confirmed leave goes back to the
    // test choice when no page is pending.
    bool BackTestRequested = false;
    // A SMART self-test runs on the selected disk (closing asks first).
    bool SelfTestRunning = false;
    // The extended self-test runs (it was chosen and the disk gave its
    // polling time): the Scan Disk page's self-test heading names it.
    bool ExtendedSelfTestChosen = false;
    // The last support check found "Self-test supported.".
    bool SelfTestSupported = false;
    // The disk accepted the abort; the next poll shows how the test ended.
    bool SelfTestAbortRequested = false;
    // The disk chosen for self-tests (its number, node and smartctl
    // identity), set by the main window's DetailsforSelftest.
    int SelfTestDisk = -1;
    QString SelfTestDevice;
    QString SelfTestModel;
    QString SelfTestSerial;
    // The newest self-test log entry, translated ("Short Self-test",
    // "Successfully Completed", ...); kept until the next log read.
    QString LastSelfTestKind;
    QString LastSelfTestResult;
    // The stop question was opened for a self-test: its "Yes" aborts the
    // self-test. Cleared by every answer, so a later stop of a scan or a
    // clone sends no abort to the disk.
    bool SelfTestStopPending = false;
    // The surface scan's figures for the remaining-time estimate; a
    // confirmed stop sets them to 0.
    qint64 ScanEstimateBlocks = 0;
    qint64 ScanTicks = 0;
    qint64 ScanEstimatedTotal = 0;
    // Sectors of the shown disk per block of the map (the disk's sectors /
    // 400; 0 for disks of 400 sectors or fewer, and once results are left).
    qint64 MapSectorsPerStep = 0;
    // A self-test is the chosen test of the Start button being handled.
    bool SelfTestPending = false;
    // An update check the user asked for is open: a second one waits.
    bool ManualUpdateCheck = false;

    // The code of the active language: "EN", "DE", "FR", "IT", "ES", "JA",
    // "CN", "KO", "DU", "BR", "HI".
    QString LanguageCode() const;
    // Sets the flag of a code (clears them all for "EN" or an unknown one).
    void SetLanguage(const QString &code);
};

// The drive monitor's one instance.
extern MonitorState gMonitor;
