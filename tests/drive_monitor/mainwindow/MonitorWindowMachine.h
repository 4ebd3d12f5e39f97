// The drive monitor's main window on a made-up machine for the window's
// tests: two fixed disks on image files, known to the disk facts as
// smartctl named them, smartctl answered from a kept report, the settings
// in memory; and the navigation's state read back as text.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/HoverButtons.h"
#include "drive_monitor/diskinfo/BootDisk.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "drive_monitor/mainwindow/CloneDisk.h"
#include "drive_monitor/mainwindow/CloneWarning.h"
#include "drive_monitor/mainwindow/DiskStatus.h"
#include "drive_monitor/mainwindow/MainWindow.h"
#include "drive_monitor/mainwindow/PendingPages.h"
#include "drive_monitor/mainwindow/SmartStatus.h"
#include "drive_monitor/smart/SMARTThread.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"

#include "FakePlatform.h"
#include "SmartFixtures.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char kBlue[] = "QPushButton {color : rgb(31,110,212);}";
const char kBlack[] = "QPushButton {color : rgb(0,0,0);}";

// Builds the complete style sheet text, meant for comparison with a button's own, so each blank
// and brace counts. Folder and picture are joined without a separator: the folder has to end with
// its slash.
inline QString NavigationSheet(const QString &folder, const QString &picture, bool blue)
{
    return QStringLiteral("QPushButton{border-image: url(%1%2)}QPushButton{Text-align:left}").arg(folder, picture)
           + QLatin1String(blue ? kBlue : kBlack);
}

// Two fixed disks on image files, known to the disk facts as smartctl
// named them; disk 0 is the system disk.
struct Machine
{
    QTemporaryDir dir;
    fakes::MemorySettingsProvider settings;
    fakes::FakeDiskEnumerator disks;
    fakes::FakeProcessRunner runner;
    fakes::FakeCompanionLauncher companions;
    // The scopes are declared after the fakes they point to. Members are destroyed in reverse
    // order, so each scope ends while its fake still exists.
    platform::ScopedSettings settingsScope{&settings};
    platform::ScopedDisks diskScope{&disks};
    platform::ScopedProcesses processScope{&runner};
    platform::ScopedCompanions companionScope{&companions};

    explicit Machine(const QVariantMap &productKey = {})
    {
        // The drive list, the disk facts and the boot disk record are global, so whatever an
        // earlier machine or test left behind is cleared first.
        FreeGlobalDriveList();
        monitor::DiskInfos().clear();
        monitor::BootDisk() = {};
        // Marks the boot disk as already found, so that it is not searched for on the real
        // machine.
        monitor::BootDisk().BootDiskFound = true;
        const QByteArray report = ReadSmartFixture(QStringLiteral("ata_hdd_a.txt"));
        const char *models[] = {"WDC WD5000AAKX", "Samsung SSD 860"};
        for (int n = 0; n < 2; ++n) {
            const QString node = dir.filePath(QStringLiteral("disk%1.img").arg(n));
            QFile image(node);
            image.open(QIODevice::WriteOnly);
            // One mebibyte is enough as a file, since the size of the disk is given separately in
            // the record below.
            image.resize(1 << 20);
            disks.nodes[n] = node;
            disks.geometry[n].valid = true;
            // Each disk gets one prepared answer for each of the two command lines it can be asked
            // with.
            runner.answers.push_back({{QStringLiteral("-a"), node}, report, 0});
            // The tile's refresh leaves a sleeping disk asleep.
            runner.answers.push_back({{QStringLiteral("-n"), QStringLiteral("standby"), QStringLiteral("-a"), node}, report, 0});

            Drive *drive = NewDrive(DriveKindFixedDisk);
            // Drive, disk record and disk facts all carry the same number, 128 for the first disk
            // and 129 for the second, which is what ties them together.
            drive->Id = quint16(128 + n);
            DiskRecord *disk = drive->Disk();
            disk->DriveNumber = quint8(128 + n);
            disk->SectorCount = n == 0 ? 976773168 : 0;
            // Fits the sector count of the first disk: 976773168 sectors of 512 bytes are about
            // 465.76 times 2 to the power of 30 bytes.
            disk->SetSizeText(n == 0 ? QStringLiteral("465.76 GB") : QStringLiteral("232.89 GB"));
            // From here on the global list holds the drive; FreeGlobalDriveList in the destructor
            // clears it.
            AppendDrive(drive);
            monitor::DiskInfoRecord facts;
            facts.Index = n;
            facts.DiskNumber = 128 + n;
            facts.Model = QLatin1String(models[n]);
            facts.SerialNumber = QStringLiteral("SER%1").arg(n);
            facts.Status = QStringLiteral("OK");
            monitor::DiskInfos().push_back(facts);
        }
        settings.stores[Key()] = productKey;
        // These three are static members of the window class, shared by all windows, so each
        // machine sets them anew.
        MainWindow::FitToScreen = nullptr;
        MainWindow::SystemDiskNumber = [] { return QStringLiteral("0"); };
        MainWindow::NotifierProgram = [] { return QString(); };
    }
    ~Machine()
    {
        // Lets go of held runs first, so that a read still waiting inside the runner can come to
        // its end.
        runner.Release();
        FreeGlobalDriveList();
        monitor::DiskInfos().clear();
    }
    // Joins organisation and application with a bar, which is the key under which the memory
    // settings keep a store. It is derived from the monitor's registry path, so it follows that
    // path if it changes.
    static QString Key()
    {
        const platform::SettingsLocation location = platform::SettingsLocationForRegistryPath(gMonitor.SettingsRegPath);
        return location.organisation + QLatin1Char('|') + location.application;
    }
    QVariantMap Store() const { return settings.stores.value(Key()); }
    // Both prepared command lines contain -a, so the plain read and the standby read each count as
    // one.
    int SmartRuns()
    {
        int runs = 0;
        for (const auto &call : runner.Calls())
            runs += call.arguments.contains(QStringLiteral("-a"));
        return runs;
    }
};

// Waits until the SMART thread is idle and every read it made was shown.
inline bool ReadsSettled(MainWindow &window, Machine &machine)
{
    // All three conditions are needed: an idle thread alone does not mean that its last result has
    // reached the window. The wait keeps handling events, so results still queued can arrive, and
    // gives up after Qt's default time.
    const bool settled = QTest::qWaitFor([&] {
        return !window.SmartThread().isRunning() && machine.runner.RunsInside() == 0
               && window.SmartReadsShown == machine.SmartRuns();
    });
    if (!settled)
        qInfo("reads shown %d, smartctl runs %d, running %d", window.SmartReadsShown, machine.SmartRuns(),
              int(window.SmartThread().isRunning()));
    return settled;
}

// Any name not listed, and so also a mistyped one, leads to the clone button.
inline MyButton *Navigation(MainWindow &window, const QString &name)
{
    if (name == QLatin1String("disk"))
        return window.m_pDiskStatusButton;
    if (name == QLatin1String("smart"))
        return window.m_pSmartStatusButton;
    if (name == QLatin1String("partition"))
        return window.m_pDiskPartitionButton;
    if (name == QLatin1String("scan"))
        return window.m_pScanDiskButton;
    return window.m_pCloneDiskButton;
}

// Joins all buttons that are down, so a text such as "disk,smart" shows at once that two are
// pressed where one was expected.
inline QString DownButtons(MainWindow &window)
{
    QStringList down;
    for (const char *name : {"disk", "smart", "partition", "scan", "clone"}) {
        if (Navigation(window, QLatin1String(name))->isDown())
            down << QLatin1String(name);
    }
    return down.join(QLatin1Char(','));
}

// Asks isHidden and not isVisible: a page inside a window that has not been shown is not visible,
// yet it counts as hidden only if it was hidden itself.
inline QString VisiblePage(MainWindow &window)
{
    QStringList shown;
    for (QWidget *page : std::initializer_list<QWidget *>{window.m_pDiskStatus, window.m_pSmartStatus,
                                                           window.m_pDiskPartition, window.m_pScanDisk,
                                                           window.m_pCloneDisk}) {
        if (!page->isHidden())
            shown << QLatin1String(page->metaObject()->className());
    }
    return shown.join(QLatin1Char(','));
}

// The names follow the order of this list, not the buttons' places on the screen.
inline QString BottomBar(MainWindow &window)
{
    QStringList shown;
    for (QWidget *button : std::initializer_list<QWidget *>{window.ScanButton, window.CloneButton,
                                                             window.StopTestButton, window.ReportSaveButton,
                                                             window.ScreenshotButton, window.m_pBackButton}) {
        if (!button->isHidden())
            shown << button->objectName();
    }
    return shown.join(QLatin1Char(','));
}

// Several pages can be marked at once and are all listed; the text is empty when no switch is
// pending.
inline QString PendingText(const PageSwitchTarget &pending)
{
    QStringList names;
    if (pending.SwitchToDiskStatus)
        names << QStringLiteral("disk");
    if (pending.SwitchToSmartStatus)
        names << QStringLiteral("smart");
    if (pending.SwitchToDiskPartition)
        names << QStringLiteral("partition");
    if (pending.SwitchToScanDisk)
        names << QStringLiteral("scan");
    if (pending.SwitchToCloneDisk)
        names << QStringLiteral("clone");
    return names.join(QLatin1Char(','));
}

inline void ClickNavigation(MainWindow &window, const QString &name)
{
    // Handled before the lookup, because Navigation does not know "back" and would return the
    // clone button for it.
    if (name == QLatin1String("back")) {
        QTest::mousePress(window.m_pBackButton, Qt::LeftButton);
        QTest::mouseRelease(window.m_pBackButton, Qt::LeftButton);
        return;
    }
    MyButton *button = Navigation(window, name);
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
}

} // namespace
