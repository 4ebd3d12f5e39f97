// The drive monitor's main window: the page it opens on by its argument,
// sizes by language and scale, the refresh for the chosen disk with
// smartctl answered from a kept report, both SMART pages from end to end
// with the real smartctl replaying healthy and failing disks and with kept
// NVMe reports, the rights sentence once per disk, one fill per finished
// read, the minute's temperature refresh of the Disk Status tile (which leaves
// a sleeping disk asleep), the navigation's looks, page switches and deferred switches, the About box,
// the first start with the notifier started beside the program, and
// pictures of every page at three scales, the notifier checked and the log
// folder made with each read.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/AboutDlg.h"
#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/HoverButtons.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/app/SmallMessageDlg.h"
#include "drive_monitor/diskinfo/BootDisk.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "drive_monitor/mainwindow/DiskStatus.h"
#include "drive_monitor/mainwindow/NotifierStart.h"
#include "drive_monitor/mainwindow/PendingPages.h"
#include "drive_monitor/mainwindow/SmartStatus.h"
#include "drive_monitor/smart/AttributeHistory.h"
#include "drive_monitor/smart/SMARTThread.h"
#include "drive_monitor/smart/SmartctlJob.h"
#include "platform/FontSubstitutes.h"
#include "platform/Platform.h"
#include "platform/ProcessList.h"

#include "ButtonLooks.h"
#include "FakePlatform.h"
#include "MonitorSmartReplay.h"
#include "MonitorWindowMachine.h"
#include "SmartFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtCharts/QChartView>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

// The real smartctl for the disks given a debug report: it replays the
// report from its standard input ("-" in place of the disk's node). Every
// run goes through the machine's fake first, so the test still sees each
// run and may hold it.
class RealSmartctl final : public platform::ProcessRunner
{
public:
    // Has to be made after the machine and go before it: it holds a reference to the machine and
    // takes the machine's place as the process runner for as long as it lives.
    explicit RealSmartctl(Machine &machine) : m_machine(machine) {}
    // Every read of disk `n` from now on replays `debugReport`.
    bool Replay(int n, const QByteArray &debugReport)
    {
        const QString path = m_dir.filePath(QStringLiteral("disk%1.debug").arg(n));
        QFile file(path);
        // An empty report or a short write fails here, so a test stops at its setup rather than
        // replaying a cut report.
        if (debugReport.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(debugReport) != debugReport.size())
            return false;
        // Keyed by the disk's node, since that is the last argument of a smartctl call and all
        // that Run() has to recognise the disk by. A second call for the same disk replaces the
        // report.
        m_reports[m_machine.disks.nodes[n]] = path;
        return true;
    }
    // Passes the call to the machine's fake and, if the last argument is a node with a report,
    // runs smartctl on that report and returns its result instead. Calls for other nodes get the
    // fake's answer.
    platform::ProcessResult Run(const QString &program, const QStringList &arguments, int timeoutMs) override
    {
        // Comes first even when its result is dropped: this is where the call is counted and where
        // a hold makes it wait.
        const platform::ProcessResult kept = m_machine.runner.Run(program, arguments, timeoutMs);
        const QString report = arguments.isEmpty() ? QString() : m_reports.value(arguments.constLast());
        if (report.isEmpty())
            return kept;
        // Only the node is exchanged: "-a /dev/sda" turns into "-a -", with the options kept as
        // the program gave them.
        QStringList replayed = arguments;
        replayed.last() = QStringLiteral("-");
        return StdinFileRunner(report).Run(program, replayed, timeoutMs);
    }

private:
    Machine &m_machine;
    QTemporaryDir m_dir;
    QHash<QString, QString> m_reports; // node: its debug report
    // Declared last, so it installs this runner when the folder and the map are ready, and takes
    // it out again before they are destroyed.
    platform::ScopedProcesses m_scope{this};
};

// The lines of a kept report's table: those after the line that starts
// with `heading`, up to the first empty one.
int TableLines(const QByteArray &report, const QByteArray &heading)
{
    // Stays 0 when the heading isn't found, so callers that use the count as an expected value
    // check that it is above 0 or compare it with a filled table.
    int lines = 0;
    bool inTable = false;
    for (const QByteArray &line : report.split('\n')) {
        // Tested ahead of the counting branch, so the heading line itself isn't counted: a
        // heading, three rows and an empty line give 3.
        if (line.startsWith(heading))
            inTable = true;
        else if (inTable && line.trimmed().isEmpty())
            break;
        else if (inTable)
            ++lines;
    }
    return lines;
}

// Compares pixels, not file names. A label without a picture counts as different from any path.
bool SamePicture(const QLabel *label, const QString &path)
{
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    // QImage's comparison also looks at the pixel format, so the file's image is first brought to
    // the format of the shown one.
    return !shown.isNull() && shown.toImage() == QImage(path).convertToFormat(shown.toImage().format());
}

// The kept report with its temperature row (attribute 190) reading `raw`;
// without the row for a negative value.
QByteArray ReportWithTemperature(int raw)
{
    // Starts from the fixture each time, so one call's change doesn't carry over to the next.
    QList<QByteArray> lines = ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")).split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        if (!lines.at(n).startsWith("190 "))
            continue;
        if (raw < 0) {
            lines.removeAt(n);
        } else {
            // Cuts the row where its raw value begins and appends the new number: 52 gives a row
            // that ends in "52", without the Min/Max part. The fixture's row has to contain "31
            // (Min/Max" for this to hit the right place.
            const int at = lines.at(n).indexOf("31 (Min/Max");
            lines[n] = lines.at(n).left(at) + QByteArray::number(raw);
        }
        // One row is changed at most; stopping also means that the index isn't used again after a
        // row was removed.
        break;
    }
    return lines.join('\n');
}

// Every read of disk `n` from now on answers with `report`.
void AnswerDisk(Machine &machine, int n, const QByteArray &report)
{
    // Finds the disk's answers by their last argument, the node, and changes the output alone. The
    // exit code stays, so a test that needs another one sets it itself.
    for (auto &answer : machine.runner.answers) {
        if (answer.arguments.constLast() == machine.disks.nodes[n])
            answer.output = report;
    }
}

// The tile as a test leaves it, so a refresh shows by what it writes.
void BlankTemperatureTile(MainWindow &window)
{
    // Clears both the text and the picture, so that neither can pass a later check by being left
    // over from an earlier read.
    window.m_pDiskStatus->TemperatureValLbl->clear();
    window.m_pDiskStatus->tempratureLbl->clear();
}

void SetLanguage(const QString &code)
{
    gMonitor.SetLanguage(code);
}

} // namespace

// Each test builds a Machine with fake disks, settings and process runner, then a MainWindow on
// top, drives it by clicks or emitted signals and waits with ReadsSettled() before it looks at
// results of a read. Because reads run beside the window, tests that check a state in between hold
// the runner first. The window also works through the global gMonitor and gApp, so order and
// resets matter.
class TestMonitorMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, ahead of the first window: pictures, fonts and the settings path are in place
    // before any window is built.
    void initTestCase()
    {
        InitMonitorPictures();
        platform::InstallFontSubstitutes();
        gMonitor.SettingsRegPath = MonitorProductKeyPath();
    }
    // Runs before each data row too. gMonitor outlives every window, so a scale, launch argument,
    // language or scan flag set by one test would otherwise change how the next window is built or
    // how its navigation reacts.
    void init()
    {
        gMonitor.Scale = 1.0f;
        gMonitor.LaunchArgument.clear();
        SetLanguage(QStringLiteral("EN"));
        gMonitor.SurfaceScanActive = gMonitor.SelfTestStarted = false;
        gMonitor.SurfaceScanSelected = gMonitor.BackTestRequested = false;
    }
    void cleanupTestCase()
    {
        // A static of the class, so it outlasts the windows and is put back by hand.
        MainWindow::FitToScreen = nullptr;
        gMonitor.SetLanguage(QStringLiteral("EN"));
    }

    void startPage_data();
    void startPage();
    void geometry_data();
    void geometry();
    void pictureSets_data();
    void pictureSets();
    void refreshTexts_data();
    void refreshTexts();
    void partitionPageReadsNoSmart();
    void buttonsSayWhatTheyDo_data();
    void buttonsSayWhatTheyDo();
    void oneFillPerFinishedRead();
    void smartPagesFilled();
    void smartResult_data();
    void smartResult();
    void smartEndToEnd_data();
    void smartEndToEnd();
    void rightsToldOncePerDisk();
    void unitSwitchOnSmartStatus();
    void removableDiskLines();
    void temperatureRefresh_data();
    void temperatureRefresh();
    void temperatureRefreshSkipped();
    void temperatureTickDuringRead();
    void temperatureRefreshLeavesDiskAsleep();
    void navigation_data();
    void navigation();
    void hoverAndLeave();
    void scanDiskWithoutDisk();
    void pendingRoadsSaySo();
    void aboutTwice();
    void firstStart();
    void notifierProcesses();
    void notifierByTrayIcon_data();
    void notifierByTrayIcon();
    void logFolder_data();
    void logFolder();
    void pagePictures_data();
    void pagePictures();
};

// Each row gives a launch argument and the start it leads to: the button that is down, the visible
// page, the entry chosen in both lists and whether the minute timer runs.
void TestMonitorMainWindow::startPage_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("down");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("entry"); // of both lists
    QTest::addColumn<bool>("timer");

    // The plain start is the one row that opens the Disk Status page, and so the one with the
    // timer running.
    QTest::newRow("no argument") << "" << "disk" << "DiskStatus" << 0 << true;
    QTest::newRow("clone page") << "CloneDisk" << "clone" << "CloneDisk" << 0 << false;
    // The word before "####" is matched in any case, and the part after it names an entry with its
    // blanks taken out. Here that gives entry 1 in both lists.
    QTest::newRow("clone request for an entry") << "cLoNeDiSk####SamsungSSD860" << "clone" << "CloneDisk" << 1
                                                << false;
    // The entry part, unlike the word, has to match in case. A miss isn't an error: the clone page
    // opens on entry 0. The next row shows the same for a name that still has its blanks.
    QTest::newRow("entry in another case") << "CloneDisk####samsungssd860" << "clone" << "CloneDisk" << 0 << false;
    QTest::newRow("entry with its blanks") << "CloneDisk####Samsung SSD 860" << "clone" << "CloneDisk" << 0 << false;
    QTest::newRow("no entry part") << "CloneDisk####" << "clone" << "CloneDisk" << 0 << false;
}

// Checks the state straight after construction and then, with the reads finished, how many there
// were.
void TestMonitorMainWindow::startPage()
{
    QFETCH(QString, argument);
    QFETCH(QString, down);
    QFETCH(QString, page);
    QFETCH(int, entry);
    QFETCH(bool, timer);

    Machine machine;
    // Set ahead of the window, as the start page is chosen while the window is built.
    gMonitor.LaunchArgument = argument;
    MainWindow window;
    QCOMPARE(MainWindowInstance.data(), &window);
    QCOMPARE(DownButtons(window), down);
    QCOMPARE(VisiblePage(window), page);
    QCOMPARE(window.DriveCombobox->count(), 2);
    QCOMPARE(window.DriveCombobox->currentIndex(), entry);
    // The clone page's source list follows the same argument as the drive bar.
    QCOMPARE(window.m_pCloneDisk->SourceComboBox->currentIndex(), entry);
    QCOMPARE(window.TemperatureTimer->isActive(), timer);
    if (timer)
        QCOMPARE(window.TemperatureTimer->interval(), 60000);
    QCOMPARE(window.windowTitle(), QStringLiteral("Spindlewarde"));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(ReadsSettled(window, machine));
    // A start on the Disk Status page reads once; one on the clone page starts no smartctl at all.
    QCOMPARE(machine.SmartRuns(), timer ? 1 : 0);
}

// The expected sizes are base sizes times the scale with the fraction cut off. The window is 905
// by 600 at scale 1, so 1.25 gives 1131.25, cut to 1131, and 750; 1.5 gives 1357.5, cut to 1357,
// and 900.
void TestMonitorMainWindow::geometry_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("reportSave");
    QTest::addColumn<QSize>("screenshot");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("navigationWidth");
    QTest::addColumn<int>("navigationPoints");
    QTest::addColumn<int>("sideWidth");

    QTest::newRow("French at 1.5") << "FR" << 1.5f << QSize(228, 48) << QSize(270, 48) << QSize(1357, 900) << 258
                                   << 13 << 258;
    // Japanese has wider navigation buttons with a smaller font, 280 at 12 points against 172 at
    // 13, and is the language here whose side label is narrower than the buttons: 180.
    QTest::newRow("Japanese at 1") << "JA" << 1.0f << QSize(117, 32) << QSize(128, 32) << QSize(905, 600) << 280
                                   << 12 << 180;
    QTest::newRow("Japanese at 1.25") << "JA" << 1.25f << QSize(146, 40) << QSize(160, 40) << QSize(1131, 750)
                                      << 350 << 12 << 225;
    // The navigation width is 172 times 1.25, which is 215. The side label has the same width, as
    // it does in the other rows that aren't Japanese.
    QTest::newRow("English at 1.25") << "EN" << 1.25f << QSize(146, 40) << QSize(160, 40) << QSize(1131, 750) << 215
                                     << 13 << 215;
    QTest::newRow("German at 1") << "DE" << 1.0f << QSize(128, 32) << QSize(128, 32) << QSize(905, 600) << 172 << 13
                                 << 172;
}

// Language and scale are both set before the window is built, because the sizes are worked out
// then.
void TestMonitorMainWindow::geometry()
{
    QFETCH(QString, language);
    QFETCH(float, scale);
    QFETCH(QSize, reportSave);
    QFETCH(QSize, screenshot);
    QFETCH(QSize, window);
    QFETCH(int, navigationWidth);
    QFETCH(int, navigationPoints);
    QFETCH(int, sideWidth);

    Machine machine;
    SetLanguage(language);
    gMonitor.Scale = scale;
    MainWindow main;
    // Equal minimum and maximum sizes pin the button, so a layout can't stretch or squeeze it.
    QCOMPARE(main.ReportSaveButton->minimumSize(), reportSave);
    QCOMPARE(main.ReportSaveButton->maximumSize(), reportSave);
    QCOMPARE(main.ScreenshotButton->maximumSize(), screenshot);
    QCOMPARE(main.size(), window);
    QCOMPARE(main.maximumSize(), window);
    QCOMPARE(main.MainFrame->maximumSize(), window);
    for (const char *name : {"disk", "smart", "partition", "scan", "clone"}) {
        MyButton *button = Navigation(main, QLatin1String(name));
        QCOMPARE(button->maximumWidth(), navigationWidth);
        // The cast cuts, it doesn't round: 50 times 1.25 is 62.5 and gives 62.
        QCOMPARE(button->maximumHeight(), int(50.0f * scale));
        QCOMPARE(button->font().pointSize(), navigationPoints);
    }
    QCOMPARE(main.SideButtonLabel->maximumWidth(), sideWidth);
    // Cut in the same way: at 1.25 the list is 452 by 32, from 452.5 and 32.5.
    QCOMPARE(main.DriveCombobox->maximumSize(), QSize(int(362.0f * scale), int(26.0f * scale)));
    QVERIFY(ReadsSettled(main, machine));
}

// The title and the navigation buttons choose their folders separately. At 1.25 the title takes
// the 120-DPI set while the navigation already takes the 144-DPI one.
void TestMonitorMainWindow::pictureSets_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("title");      // the folder of the title and action buttons
    QTest::addColumn<QString>("navigation"); // the navigation's folder
    QTest::addColumn<QString>("animation");

    QTest::newRow("1") << 1.0f << ":/images/" << ":/images/" << ":/images/Resources/96-DPI/img_Scan.gif";
    QTest::newRow("1.25") << 1.25f << ":/images/Resources/120-DPI/" << ":/images/Resources/144-DPI/"
                          << ":/images/Resources/120-DPI/img_Scan.gif";
    QTest::newRow("1.5") << 1.5f << ":/images/Resources/144-DPI/" << ":/images/Resources/144-DPI/"
                         << ":/images/Resources/144-DPI/img_Scan.gif";
    // Above 1.5 there is no larger set to go to, so 1.75 stays with the 144-DPI pictures.
    QTest::newRow("1.75") << 1.75f << ":/images/Resources/144-DPI/" << ":/images/Resources/144-DPI/"
                          << ":/images/Resources/144-DPI/img_Scan.gif";
    // Between the steps: the lower step's set, never a sheet left over.
    QTest::newRow("1.1") << 1.1f << ":/images/" << ":/images/" << ":/images/Resources/96-DPI/img_Scan.gif";
    // 1.4 lies between the steps 1.25 and 1.5 and gets the same three values as 1.25.
    QTest::newRow("1.4") << 1.4f << ":/images/Resources/120-DPI/" << ":/images/Resources/144-DPI/"
                         << ":/images/Resources/120-DPI/img_Scan.gif";
}

// Reads the folders back out of the style sheets, whose first rule holds the normal picture.
void TestMonitorMainWindow::pictureSets()
{
    QFETCH(float, scale);
    QFETCH(QString, title);
    QFETCH(QString, navigation);
    QFETCH(QString, animation);

    Machine machine;
    gMonitor.Scale = scale;
    MainWindow window;
    // The minimize picture has another file name in the base folder than in the scaled ones, so
    // the expected name depends on the folder too.
    const bool base = title == QLatin1String(":/images/");
    QVERIFY2(window.minimizeButton->styleSheet().startsWith(
                 QStringLiteral("QPushButton{border-image: url(%1%2)}")
                     .arg(title, base ? QStringLiteral("img_Minimize.png") : QStringLiteral("img_TitleMinimize.png"))),
             qPrintable(window.minimizeButton->styleSheet()));
    QVERIFY(window.ScanButton->styleSheet().startsWith(
        QStringLiteral("QPushButton{border-image: url(%1img_ButtonNormal.png)}").arg(title)));
    // The white text colour is the sheet's last rule; both ends are checked so that a sheet with
    // only one of the parts fails.
    QVERIFY(window.ScanButton->styleSheet().endsWith(QStringLiteral("QPushButton {color : #ffffff;}")));
    // The self-test's stop button keeps the base pictures at every scale.
    QVERIFY(window.StopTestButton->styleSheet().startsWith(
        QStringLiteral("QPushButton{border-image: url(:/images/img_StopNor.png)}")));
    // The window starts on Disk Status, so that button has the selected picture and the marked
    // look, while Scan Disk has its released one.
    QCOMPARE(window.m_pDiskStatusButton->styleSheet(),
             NavigationSheet(navigation, QStringLiteral("img_DiskStatusSel.png"), true));
    QCOMPARE(window.m_pScanDiskButton->styleSheet(),
             NavigationSheet(navigation, QStringLiteral("img_ScanDiskNo.png"), false));
    QVERIFY(window.WaitMovie);
    QCOMPARE(window.WaitMovie->fileName(), animation);
    // A wrong path would still give a file name, so the animation is also asked whether it can be
    // played.
    QVERIFY(window.WaitMovie->isValid());
    QVERIFY(ReadsSettled(window, machine));
}

// The unit is kept as a variant so that the last row can pass an invalid one, which stands for a
// settings key without the value.
void TestMonitorMainWindow::refreshTexts_data()
{
    QTest::addColumn<QVariant>("unit");
    QTest::addColumn<QString>("temperature");

    QTest::newRow("Fahrenheit") << QVariant(QStringLiteral("F")) << QStringLiteral("0\u00b0F");
    QTest::newRow("Celsius") << QVariant(QStringLiteral("C")) << QStringLiteral("0\u00b0C");
    // A unit other than F or C isn't replaced by a default: the text stays empty, the same as with
    // no unit at all.
    QTest::newRow("unknown unit") << QVariant(QStringLiteral("K")) << QString();
    QTest::newRow("no unit") << QVariant() << QString();
}

// Holds the first read to look at the window while it waits, then lets it go and looks again.
void TestMonitorMainWindow::refreshTexts()
{
    QFETCH(QVariant, unit);
    QFETCH(QString, temperature);

    // The value goes in only when the row has one, so "no unit" tests an absent value and not an
    // empty one.
    QVariantMap key;
    if (unit.isValid())
        key.insert(QStringLiteral("TempValue"), unit);
    Machine machine(key);
    // Has to come before the window is built, as its construction starts the first read and the
    // waiting state might be over before the checks.
    machine.runner.Hold();
    // Texts as an earlier disk could have left them. The refresh has to clear the model and set
    // the percentage to 0% before any new data arrive.
    gMonitor.SmartModelText = QStringLiteral("left over");
    gMonitor.HealthPercentText = QStringLiteral("97%");
    MainWindow window;
    QVERIFY(machine.runner.WaitForHeldRuns(1));
    // Until the data arrive: the reset figures and the wait strip.
    QCOMPARE(window.m_pDiskStatus->TemperatureValLbl->text(), temperature);
    QCOMPARE(window.m_pDiskStatus->HealthValLbl->text(), QStringLiteral("0%"));
    QCOMPARE(window.m_pDiskStatus->PerformanceValLbl->text(), QStringLiteral("0%"));
    QCOMPARE(gMonitor.HealthPercentText, QStringLiteral("0%"));
    QCOMPARE(gMonitor.PerformancePercentText, QStringLiteral("0%"));
    QVERIFY(gMonitor.SmartModelText.isEmpty());
    QVERIFY(!window.GifFrame->isHidden());
    QCOMPARE(window.label->text(), QStringLiteral("Please wait. Getting SMART information..."));
    QCOMPARE(window.WaitMovie->state(), QMovie::Running);
    // isHidden() tells whether a widget was itself hidden, so it works here although the window
    // isn't shown.
    for (QLabel *summary : {window.SerialNumLabel, window.SerialNumValLabel, window.InterfaceTypeLabel,
                            window.CapacityValLabel, window.SmartStatusLabel, window.ResultLabel})
        QVERIFY(summary->isHidden());
    machine.runner.Release();
    QVERIFY(ReadsSettled(window, machine));
    QVERIFY(window.GifFrame->isHidden());
    QCOMPARE(window.WaitMovie->state(), QMovie::NotRunning);
    // The kept report was read for the shown disk.
    QVERIFY(window.LastSmart.SmartAvailable);
    // A serial number shows that the report was really parsed and stored, beyond the flag alone.
    QVERIFY(!window.LastSmart.SmartSerialNumber.isEmpty());
}

// On the partition page a newly chosen disk becomes current, but no SMART read starts and the wait
// strip stays hidden.
void TestMonitorMainWindow::partitionPageReadsNoSmart()
{
    Machine machine;
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    QCOMPARE(machine.SmartRuns(), 1);

    ClickNavigation(window, QStringLiteral("partition"));
    QCOMPARE(VisiblePage(window), QStringLiteral("DiskPartition"));
    window.DriveCombobox->setCurrentIndex(1);
    // setCurrentIndex() doesn't emit activated(), which Qt keeps for a user's choice, so the test
    // emits it to reach the window's slot.
    emit window.DriveCombobox->activated(1);
    QCOMPARE(gMonitor.SelectedDiskNumber, 1);
    // Entry 1 is the second node of the list, the one after its head.
    QCOMPARE(gApp.SelectedDrive, gApp.DriveList->Next);
    QVERIFY(window.GifFrame->isHidden());
    QVERIFY(ReadsSettled(window, machine));
    // Still the one run of the window's start.
    QCOMPARE(machine.SmartRuns(), 1);
}

// On every page, as drawn: each shown button has its words or its picture,
// one without words a tooltip, and the words of the enabled ones can be
// read on their face.
void TestMonitorMainWindow::buttonsSayWhatTheyDo_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("Disk Status") << 0;
    QTest::newRow("SMART Status") << 1;
    QTest::newRow("Disk Partition") << 2;
    QTest::newRow("Scan Disk") << 3;
    QTest::newRow("Clone Disk") << 4;
}

// Opens one page, lets it draw and hands the window to the shared button check, which returns the
// faults it found as text.
void TestMonitorMainWindow::buttonsSayWhatTheyDo()
{
    QFETCH(int, page);
    Machine machine;
    MainWindow window;
    // The check looks at buttons as drawn, so the window has to be on the screen first.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(ReadsSettled(window, machine));
    // In the order of the page numbers in the data rows, so that `page` serves as the index.
    MyButton *const pages[] = {window.m_pDiskStatusButton, window.m_pSmartStatusButton, window.m_pDiskPartitionButton,
                               window.m_pScanDiskButton, window.m_pCloneDiskButton};
    // Page 0 is open from the start and needs no click.
    if (page > 0) {
        QTest::mouseClick(pages[page], Qt::LeftButton);
        QVERIFY(ReadsSettled(window, machine));
    }
    // Lets queued paint and layout events run, so the check doesn't meet a half-finished page.
    QCoreApplication::processEvents();
    QStringList readings;
    const QStringList faults = buttonlooks::Faults(&window, &readings);
    // Without this an empty walk over the window would report no faults and pass.
    QVERIFY2(!readings.isEmpty(), "no button read");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Several choices made during a running read must not queue up a read each, and each finished read
// must fill the page once. SmartReadsShown counts the fills and SmartRuns() the program runs, and
// the two have to agree.
void TestMonitorMainWindow::oneFillPerFinishedRead()
{
    Machine machine;
    machine.runner.Hold();
    MainWindow window;
    QVERIFY(machine.runner.WaitForHeldRuns(1));
    // Three choices while the first read is held: disk 1, disk 0 and disk 1 again. Just the last
    // of them is read once the hold ends, which makes two runs in all, not four.
    for (int entry : {1, 0, 1}) {
        window.DriveCombobox->setCurrentIndex(entry);
        emit window.DriveCombobox->activated(entry);
    }
    machine.runner.Release();
    QVERIFY(ReadsSettled(window, machine));
    // Deliveries still queued would show here.
    QCoreApplication::processEvents();
    QCOMPARE(window.SmartReadsShown, machine.SmartRuns());
    // The held read, then the newest disk asked for meanwhile.
    QCOMPARE(machine.SmartRuns(), 2);
    // The node of the last call shows that the second run was for the newest choice.
    QCOMPARE(machine.runner.Calls().back().arguments.constLast(), machine.disks.nodes[1]);

    // Later selections each give one more read and one more fill.
    window.DriveCombobox->setCurrentIndex(0);
    emit window.DriveCombobox->activated(0);
    QVERIFY(ReadsSettled(window, machine));
    QCoreApplication::processEvents();
    // Two runs so far plus this one; with nothing running, a choice starts its read directly.
    QCOMPARE(machine.SmartRuns(), 3);
    QCOMPARE(window.SmartReadsShown, 3);
}

// Follows one healthy report from the first page to the SMART page, its history file and its
// graph.
void TestMonitorMainWindow::smartPagesFilled()
{
    // The oracle: the rows of the kept report's attribute table.
    const int attributes = TableLines(ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")), "ID# ATTRIBUTE_NAME");
    // Guards the later comparison: if the heading weren't found, 0 rows would match an empty
    // table.
    QVERIFY(attributes > 0);

    Machine machine;
    MainWindow window;
    // Points the history at the test's own folder, so the run writes no history elsewhere. Set
    // before the first read is waited for.
    window.SmartHistoryFolder = machine.dir.path();
    QVERIFY(ReadsSettled(window, machine));
    QCOMPARE(gMonitor.SmartSerialText, QStringLiteral("ZR123456"));
    QVERIFY(!window.ResultLabel->text().isEmpty());
    // The text on the tile has to come from the same figure that the page keeps, and the global
    // copy has to follow it.
    QCOMPARE(window.m_pDiskStatus->HealthValLbl->text(),
             QString::number(window.m_pDiskStatus->Figures.SmartHealthPercent) + QLatin1Char('%'));
    QCOMPARE(gMonitor.HealthPercentText, window.m_pDiskStatus->HealthValLbl->text());

    ClickNavigation(window, QStringLiteral("smart"));
    // Until the new read arrives the page shows the reset figures.
    QCOMPARE(window.m_pDiskStatus->HealthValLbl->text(), QStringLiteral("0%"));
    QVERIFY(ReadsSettled(window, machine));
    QCOMPARE(window.m_pSmartStatus->AttributeTree->topLevelItemCount(), attributes);
    // The disk's lines: no interface known, smartctl's serial, the drive's size.
    QCOMPARE(window.m_pSmartStatus->InterfaceValLbl->text(), QStringLiteral("ATA Disk"));
    QCOMPARE(window.InterfaceTypeLabel->text(), QStringLiteral("ATA Disk"));
    QCOMPARE(window.m_pSmartStatus->SerialNunValueLbl->text(), QStringLiteral("ZR123456"));
    QCOMPARE(window.m_pSmartStatus->CapcityValLbl->text(), QStringLiteral("465.76 GB"));
    // The day went into the disk's history beside the test's disks.
    QVERIFY(QFile::exists(machine.dir.filePath(QStringLiteral("ZR123456Date.txt"))));
    // A row's click draws its history and names it.
    QTreeWidgetItem *row = window.m_pSmartStatus->AttributeTree->topLevelItem(1);
    QVERIFY(row);
    // The page graphs a row by itself when it is filled, so the label is emptied to make sure that
    // the text comes from the click.
    window.m_pSmartStatus->GraphLabel->clear();
    emit window.m_pSmartStatus->AttributeTree->itemClicked(row, 0);
    QVERIFY2(window.m_pSmartStatus->GraphLabel->text().startsWith(QStringLiteral("Graph : ")),
             qPrintable(window.m_pSmartStatus->GraphLabel->text()));
}

// Each row pairs a report with smartctl's exit code, as the verdict has to hold for both. Green
// belongs to "Passed" alone, and the chart is shown for the two rows whose reports contain data.
void TestMonitorMainWindow::smartResult_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("result"); // on both pages
    QTest::addColumn<bool>("green");
    QTest::addColumn<bool>("chart");

    QTest::newRow("healthy") << ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")) << 0 << "Passed" << true << true;
    // It still reports its temperature: the verdict decides, not the data.
    QTest::newRow("failing") << ReadSmartFixture(QStringLiteral("ata_failed.txt")) << 8 << "Failed" << false << true;
    QTest::newRow("open refused")
        << QByteArray("smartctl 7.3 2022-02-28 r5338 [x86_64-linux-6.1.0-58-amd64] (local build)\n"
                      "Copyright (C) 2002-22, Bruce Allen, Christian Franke, www.smartmontools.org\n\n"
                      "Smartctl open device: /dev/sda failed: Permission denied\n")
        << 2 << "Administrator rights needed" << false << false;
    // A disk type that smartctl doesn't know gives "Not Supported", in red and without a chart,
    // which differs from the rights sentence of the row before.
    QTest::newRow("virtio") << ReadSmartFixture(QStringLiteral("virtio_unknown_type.txt")) << 1 << "Not Supported"
                            << false << false;
}

// Shows the same verdict and colour on both pages, each filled by a read of its own.
void TestMonitorMainWindow::smartResult()
{
    QFETCH(QByteArray, report);
    QFETCH(int, exitCode);
    QFETCH(QString, result);
    QFETCH(bool, green);
    QFETCH(bool, chart);
    QVERIFY(!report.isEmpty());

    Machine machine;
    // Changes the answers for all disks, so the result doesn't depend on which one is current.
    for (auto &answer : machine.runner.answers) {
        answer.output = report;
        answer.exitCode = exitCode;
    }
    MainWindow window;
    window.SmartHistoryFolder = machine.dir.path();
    // isVisible() is true only when the parents are shown as well, so the chart check at the end
    // needs the window on the screen.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(ReadsSettled(window, machine));
    const QString colour = green ? QStringLiteral("QLabel {color : #32CD32;}") : QStringLiteral("QLabel {color : #FF0000;}");
    QCOMPARE(window.ResultLabel->text(), result);
    QCOMPARE(window.ResultLabel->styleSheet(), colour);

    ClickNavigation(window, QStringLiteral("smart"));
    QVERIFY(ReadsSettled(window, machine));
    QCOMPARE(window.m_pSmartStatus->SmartResultLabel->text(), result);
    QCOMPARE(window.m_pSmartStatus->SmartResultLabel->styleSheet(), colour);
    // A global pointer to the chart; tested first because the next line goes through it.
    QVERIFY(TemperatureChartView);
    QCOMPARE(TemperatureChartView->isVisible(), chart);
}

// A row either has a debug report for the real smartctl or names a kept report that the fake
// answers with; the other column stays empty. Temperatures are expected in Celsius, as the test
// stores that unit.
void TestMonitorMainWindow::smartEndToEnd_data()
{
    QTest::addColumn<QByteArray>("replay"); // a debug report the real smartctl replays
    QTest::addColumn<QString>("kept");      // else a kept report of an emulated disk
    QTest::addColumn<int>("exitCode");      // smartctl's (given with a kept report)
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("health");    // empty: not checked

    const QString degree(QChar(0x00B0));
    const QString normal = QStringLiteral(":/images/img_temprature.png");
    const QString average = QStringLiteral(":/images/img_temAverage.png");
    // No edits, so the disk is healthy, and 31 degrees gets the normal picture. This is the one
    // row whose health figure is checked.
    QTest::newRow("healthy replay") << EditedReplay({}) << QString() << 0 << "Passed" << "31" + degree + "C" << normal
                                    << "100%";
    // The disk's SMART STATUS CHECK says failing: smartctl ends with 8 and
    // "FAILED!", with 71 reallocated and 80 pending sectors and 52 degrees.
    QTest::newRow("failing replay") << EditedReplay({{3, 5, 71}, {6, 190, 52}, {7, 197, 80}}, true) << QString() << 8
                                    << "Failed" << "52" + degree + "C" << average << "";
    // Critical warning 4 and 50 Celsius: the data are there, the disk fails.
    QTest::newRow("NVMe critical warning 4") << QByteArray() << "nvme_warning_a.txt" << 8 << "Failed"
                                             << "50" + degree + "C" << average << "";
    // Also 50 degrees, so the average picture doesn't stand for a failing disk: the verdict is
    // "Passed" here.
    QTest::newRow("healthy NVMe") << QByteArray() << "nvme_a.txt" << 0 << "Passed" << "50" + degree + "C" << average
                                  << "";
}

// Takes one disk through both pages and compares the table with smartctl's own JSON for a replayed
// disk, or with the line count of the kept report for NVMe.
void TestMonitorMainWindow::smartEndToEnd()
{
    QFETCH(QByteArray, replay);
    QFETCH(QString, kept);
    QFETCH(int, exitCode);
    QFETCH(QString, result);
    QFETCH(QString, temperature);
    QFETCH(QString, picture);
    QFETCH(QString, health);
    const bool nvme = kept.startsWith(QLatin1String("nvme"));

    // smartctl's own table of the replayed disk, asked before the machine's
    // services are in place.
    QJsonArray oracle;
    // A kept report needs no installed smartctl, so only the replay rows can be skipped.
    if (!replay.isEmpty()) {
        if (!HaveSmartctl())
            QSKIP("smartctl (smartmontools) is not installed");
        const QJsonObject json =
            QJsonDocument::fromJson(RunReplayed(replay, {QStringLiteral("-a"), QStringLiteral("-j")}).text).object();
        oracle = json[QLatin1String("ata_smart_attributes")].toObject()[QLatin1String("table")].toArray();
        // Without rows to compare, the loop over the table below would check nothing.
        QVERIFY(!oracle.isEmpty());
    }
    Machine machine({{QStringLiteral("TempValue"), QStringLiteral("C")}});
    // Made after the machine, so its runner sits on top of the machine's and is taken away first.
    RealSmartctl smartctl(machine);
    if (!replay.isEmpty()) {
        // No exit code is set for a replay: it comes from the real program, and the comparison
        // with `exitCode` below checks it.
        QVERIFY(smartctl.Replay(0, replay));
    } else {
        const QByteArray report = ReadSmartFixture(kept);
        QVERIFY(!report.isEmpty());
        AnswerDisk(machine, 0, report);
        for (auto &answer : machine.runner.answers)
            answer.exitCode = exitCode;
    }
    const QString colour = result == QLatin1String("Passed") ? QStringLiteral("QLabel {color : #32CD32;}")
                                                             : QStringLiteral("QLabel {color : #FF0000;}");

    MainWindow window;
    window.SmartHistoryFolder = machine.dir.path();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(ReadsSettled(window, machine));
    // The exit status passes through to the stored result; 8 is smartctl's bit for a disk that
    // reports itself as failing.
    QCOMPARE(window.LastSmart.exitStatus, exitCode);
    QCOMPARE(window.ResultLabel->text(), result);
    QCOMPARE(window.ResultLabel->styleSheet(), colour);
    QCOMPARE(window.m_pDiskStatus->TemperatureValLbl->text(), temperature);
    QVERIFY(SamePicture(window.m_pDiskStatus->tempratureLbl, picture));
    if (!health.isEmpty())
        QCOMPARE(window.m_pDiskStatus->HealthValLbl->text(), health);
    // The kept NVMe reports give no value for these three lines, which then say so instead of
    // showing 0.
    if (nvme) {
        for (QLabel *life : {window.m_pDiskStatus->DiskLifeValue, window.m_pDiskStatus->PowerOnTimeValue,
                             window.m_pDiskStatus->StartStopValue})
            QCOMPARE(life->text(), QStringLiteral("Not available"));
    }

    ClickNavigation(window, QStringLiteral("smart"));
    QVERIFY(ReadsSettled(window, machine));
    SmartStatus &page = *window.m_pSmartStatus;
    // The page switch started a new read, so this is a second result and not a copy of the first
    // page's label.
    QCOMPARE(page.SmartResultLabel->text(), result);
    QCOMPARE(page.SmartResultLabel->styleSheet(), colour);
    QVERIFY(TemperatureChartView && TemperatureChartView->isVisible());
    const QTreeWidget &tree = *page.AttributeTree;
    if (nvme) {
        // NVMe reports have no attribute table. The tree shows the lines of the health section
        // instead and has a header of its own.
        QCOMPARE(tree.headerItem()->text(2), QStringLiteral("Values"));
        QCOMPARE(tree.topLevelItemCount(), TableLines(ReadSmartFixture(kept), "SMART/Health Information"));
    } else {
        // The counts are compared first, so the loop can't ask the tree for a row it doesn't have.
        QCOMPARE(tree.topLevelItemCount(), oracle.size());
        for (int i = 0; i < oracle.size(); ++i) {
            const QJsonObject row = oracle[i].toObject();
            const QTreeWidgetItem *shown = tree.topLevelItem(i);
            QCOMPARE(shown->text(0), QString::number(row[QLatin1String("id")].toInt()));
            // The page shows names with blanks: "Temperature_Celsius" reads "Temperature Celsius".
            QCOMPARE(shown->text(7), row[QLatin1String("name")].toString().replace(QLatin1Char('_'), QLatin1Char(' ')));
            QCOMPARE(shown->text(3), QString::number(row[QLatin1String("value")].toInt()));
            // The raw value as smartctl prints it, without "(Min/Max ...)".
            const QString raw = row[QLatin1String("raw")].toObject()[QLatin1String("string")].toString();
            // Keeps what stands before the first blank, so "31 (Min/Max 20/40)" would give "31".
            QCOMPARE(shown->text(6), raw.section(QLatin1Char(' '), 0, 0));
        }
    }
    // The first row graphed, from a history of one day.
    QVERIFY(tree.topLevelItem(0));
    // No row was clicked here: filling the page graphs the first one by itself.
    QCOMPARE(page.GraphLabel->text(), QStringLiteral("Graph : ") + tree.topLevelItem(0)->text(1));
    QVERIFY(!TemperatureChartView->chart()->series().isEmpty());
    // The history files are found by the folder and the disk's serial number, so the serial of the
    // last read leads to this disk's files.
    const monitor::AttributeHistoryPaths paths =
        monitor::HistoryPathsOf(machine.dir.path(), window.LastSmart.SmartSerialNumber, {});
    // Two reads were made, one on each page, and they share one date: the history has one entry
    // per day.
    QCOMPARE(monitor::ReadHistoryDates(paths.dates).size(), 1);
}

// Both disks refuse to open. The message has to appear once for each disk, whichever page or
// refresh meets the refusal, while the page itself keeps saying it on every read.
void TestMonitorMainWindow::rightsToldOncePerDisk()
{
    Machine machine;
    // Both disks get the refusal, as the second half of the test moves to the other one.
    for (auto &answer : machine.runner.answers) {
        answer.output = "smartctl 7.3 2022-02-28 r5338 [x86_64-linux-6.1.0-58-amd64] (local build)\n"
                        "Copyright (C) 2002-22, Bruce Allen, Christian Franke, www.smartmontools.org\n\n"
                        "Smartctl open device: /dev/sda failed: Permission denied\n";
        answer.exitCode = 2;
    }
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    InfoDialogClass *info = window.SmartRightsInfo();
    QVERIFY(info);
    QVERIFY(info->isVisible());
    QCOMPARE(info->label->text(), QString::fromLatin1(monitor::kSmartNeedsRootText));
    // The second label names the disk, with the same text as its entry in the drive bar.
    QCOMPARE(info->label_2->text(), window.DriveCombobox->itemText(0));
    QCOMPARE(window.ResultLabel->text(), QStringLiteral("Administrator rights needed"));
    // Closed by its button, so a later isVisible() tells whether the message came up anew.
    QTest::mouseClick(info->OkButton, Qt::LeftButton);
    QVERIFY(!info->isVisible());

    // The same disk again, on both pages: no word.
    ClickNavigation(window, QStringLiteral("smart"));
    QVERIFY(ReadsSettled(window, machine));
    QCOMPARE(window.m_pSmartStatus->SmartResultLabel->text(), QStringLiteral("Administrator rights needed"));
    ClickNavigation(window, QStringLiteral("disk"));
    QVERIFY(ReadsSettled(window, machine));
    // One run at the start and one for each of the two page switches, so the silence isn't due to
    // a missing read.
    QCOMPARE(machine.SmartRuns(), 3);
    QVERIFY(!info->isVisible());
    // The disk's number is remembered in the window, not the fact that a message was shown; that
    // is why another disk can still be told.
    QCOMPARE(window.SmartRightsToldDisks, QSet<int>{0});

    // Another disk is told once too.
    window.DriveCombobox->setCurrentIndex(1);
    emit window.DriveCombobox->activated(1);
    QVERIFY(ReadsSettled(window, machine));
    QVERIFY(info->isVisible());
    QCOMPARE(info->label_2->text(), window.DriveCombobox->itemText(1));
    QCOMPARE(window.SmartRightsToldDisks, (QSet<int>{0, 1}));
    QTest::mouseClick(info->OkButton, Qt::LeftButton);

    // The minute's refresh of the tile says nothing either.
    window.GetSmartTemprature();
    QVERIFY(QTest::qWaitFor([&] { return !window.TemperatureJob->IsRunning(); }));
    QTRY_COMPARE(window.m_pDiskStatus->TemperatureValLbl->text(), QStringLiteral("Not Supported"));
    // The three runs from before, one for the second disk and one for the tile.
    QCOMPARE(machine.SmartRuns(), 5);
    QVERIFY(!info->isVisible());
}

// A removable disk's lines come from the system's record, where a fixed disk shows smartctl's
// serial. The interface shows as the record gives it, while smartPagesFilled() has "ATA Disk" for
// a disk without a known one.
void TestMonitorMainWindow::removableDiskLines()
{
    Machine machine;
    // The head of the list is disk 0. Its kind and interface are changed before the window exists,
    // so the first fill already sees them.
    gApp.DriveList->Kind = DriveKindRemovableDisk;
    monitor::DiskInfos()[0].InterfaceType = QStringLiteral("USB");
    MainWindow window;
    window.SmartHistoryFolder = machine.dir.path();
    QVERIFY(ReadsSettled(window, machine));
    ClickNavigation(window, QStringLiteral("smart"));
    QVERIFY(ReadsSettled(window, machine));
    QCOMPARE(window.m_pSmartStatus->InterfaceValLbl->text(), QStringLiteral("USB"));
    QCOMPARE(window.InterfaceTypeLabel->text(), QStringLiteral("USB"));
    // The model the system names it by, not smartctl's serial.
    QCOMPARE(window.m_pSmartStatus->SerialNunValueLbl->text(), QStringLiteral("WDC WD5000AAKX"));
}

// Changes the unit behind the window's back and checks that both pages read it anew, and that the
// history goes on holding Celsius.
void TestMonitorMainWindow::unitSwitchOnSmartStatus()
{
    Machine machine({{QStringLiteral("TempValue"), QStringLiteral("C")}});
    // This report has a row 194 as well as a row 190. The table's 194 reads 36 and the tile shows
    // 31, so the test can tell the two apart.
    AnswerDisk(machine, 0, ReadSmartFixture(QStringLiteral("ata_190_194.txt")));
    AnswerDisk(machine, 1, ReadSmartFixture(QStringLiteral("ata_190_194.txt")));
    MainWindow window;
    window.SmartHistoryFolder = machine.dir.path();
    QVERIFY(ReadsSettled(window, machine));
    ClickNavigation(window, QStringLiteral("smart"));
    QVERIFY(ReadsSettled(window, machine));
    // Gives the raw column of row 194, or an empty text unless there is exactly one such row, so a
    // missing or doubled row fails the comparison.
    const auto shownTemperature = [&] {
        const QList<QTreeWidgetItem *> rows =
            window.m_pSmartStatus->AttributeTree->findItems(QStringLiteral("194"), Qt::MatchExactly, 0);
        return rows.size() == 1 ? rows.first()->text(6) : QString();
    };
    QCOMPARE(shownTemperature(), QStringLiteral("36"));

    // The settings window stores the unit in the program's product key, by
    // a store of its own, and hands the slot a new read.
    {
        const std::unique_ptr<platform::SettingsStore> key =
            platform::Settings().Open(platform::SettingsLocationForRegistryPath(MonitorProductKeyPath()));
        key->SetValue(QStringLiteral("TempValue"), QStringLiteral("F"));
        // Writes the value out before the store is closed at the end of the block, so that the
        // window's next read of the key finds it.
        QVERIFY(key->Sync());
    }
    // Hands the result to the slot directly, without a click, so the page redraws with no read of
    // its own.
    window.OnInitializeSmart(monitor::RunSmartctl(0, {QStringLiteral("-a")}));
    // In whole numbers: 36 * 9 is 324, divided by 5 gives 64, plus 32 makes 96.
    QCOMPARE(shownTemperature(), QString::number(36 * 9 / 5 + 32));
    // The Disk Status tile's next refresh reads the same value.
    ClickNavigation(window, QStringLiteral("disk"));
    QVERIFY(ReadsSettled(window, machine));
    // Here 31 * 9 is 279, divided by 5 gives 55, plus 32 makes 87.
    QCOMPARE(window.m_pDiskStatus->TemperatureValLbl->text(), QString::number(31 * 9 / 5 + 32) + QChar(0x00B0) + "F");
    // The tile already shows this text, so it is emptied to prove that the refresh writes it
    // again.
    BlankTemperatureTile(window);
    window.GetSmartTemprature();
    QTRY_COMPARE(window.m_pDiskStatus->TemperatureValLbl->text(),
                 QString::number(31 * 9 / 5 + 32) + QChar(0x00B0) + "F");
    const monitor::AttributeHistoryPaths paths =
        monitor::HistoryPathsOf(machine.dir.path(), window.LastSmart.SmartSerialNumber, {});
    // Stored as 36 although the page showed 96 by then: the unit affects what is displayed, not
    // what is kept.
    QCOMPARE(monitor::ReadHistoryValue(paths.sections, monitor::HistoryDayName(QDate::currentDate()),
                                       QStringLiteral("Temperature Celsius")),
             qint64(36));
}

// The rows sit on both sides of each limit: up to 49 degrees the picture is the normal one, from
// 50 to 65 the average one and from 66 the high one.
void TestMonitorMainWindow::temperatureRefresh_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<float>("scale");

    const QString degree(QChar(0x00B0));
    QTest::newRow("normal") << "C" << 31 << "31" + degree + "C" << ":/images/img_temprature.png" << 1.0f;
    QTest::newRow("49 still normal") << "C" << 49 << "49" + degree + "C" << ":/images/img_temprature.png" << 1.0f;
    QTest::newRow("50 average") << "C" << 50 << "50" + degree + "C" << ":/images/img_temAverage.png" << 1.0f;
    // 65 * 9 / 5 + 32 is 149. The picture is still the average one, so it is chosen by the Celsius
    // value and not by the number shown.
    QTest::newRow("65 still average, in F") << "F" << 65 << "149" + degree + "F" << ":/images/img_temAverage.png"
                                            << 1.0f;
    QTest::newRow("66 high") << "C" << 66 << "66" + degree + "C" << ":/images/img_HighTemp96.png" << 1.0f;
    // At scale 1.5 the high picture comes from the 144-DPI folder under the same file name.
    QTest::newRow("high at 144 DPI")
        << "C" << 70 << "70" + degree + "C" << ":/images/Resources/144-DPI/img_HighTemp96.png" << 1.5f;
    // The value -1 makes ReportWithTemperature() take the row out. The tile then says "Not
    // Supported" and falls back to the normal picture.
    QTest::newRow("no row") << "C" << -1 << "Not Supported" << ":/images/img_temprature.png" << 1.0f;
}

// Lets the first read finish, changes the disk's answer and makes the timer fire, so what the tile
// shows next comes from the tick alone.
void TestMonitorMainWindow::temperatureRefresh()
{
    QFETCH(QString, unit);
    QFETCH(int, raw);
    QFETCH(QString, text);
    QFETCH(QString, picture);
    QFETCH(float, scale);

    // Set before the window is built, as in the other tests that use a scale.
    gMonitor.Scale = scale;
    Machine machine({{QStringLiteral("TempValue"), unit}});
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    QVERIFY(window.TemperatureTimer->isActive());
    QCOMPARE(window.TemperatureTimer->interval(), 60000);

    AnswerDisk(machine, 0, ReportWithTemperature(raw));
    BlankTemperatureTile(window);
    // timeout() is a private signal of QTimer; the empty braces fill in its hidden argument so
    // that the test can emit it without waiting a minute.
    emit window.TemperatureTimer->timeout({});
    QTRY_COMPARE(window.m_pDiskStatus->TemperatureValLbl->text(), text);
    QVERIFY(SamePicture(window.m_pDiskStatus->tempratureLbl, picture));
    // One run at the start and one for the tick.
    QCOMPARE(machine.SmartRuns(), 2);
    QCOMPARE(machine.runner.Calls().back().arguments.constLast(), machine.disks.nodes[0]);
}

// Two ways in which a refresh changes nothing: it isn't started on another page, or its result
// comes too late and is dropped.
void TestMonitorMainWindow::temperatureRefreshSkipped()
{
    Machine machine;
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));

    // Another page: no read.
    ClickNavigation(window, QStringLiteral("partition"));
    window.GetSmartTemprature();
    // The call returns without starting the job, so no waiting is needed before the run count is
    // checked.
    QVERIFY(!window.TemperatureJob->IsRunning());
    QCOMPARE(machine.SmartRuns(), 1);

    // A read that ends after the page changed leaves the tile alone.
    ClickNavigation(window, QStringLiteral("disk"));
    QVERIFY(ReadsSettled(window, machine));
    // The way back to Disk Status has made a read of its own, so the count is taken afresh.
    const int before = machine.SmartRuns();
    // Holds the refresh halfway, so the page change below is sure to come before its result.
    machine.runner.Hold();
    window.GetSmartTemprature();
    QVERIFY(machine.runner.WaitForHeldRuns(1));
    ClickNavigation(window, QStringLiteral("partition"));
    // Emptied after the page change and before the release, so any text found at the end could
    // only come from the late result.
    BlankTemperatureTile(window);
    machine.runner.Release();
    QVERIFY(QTest::qWaitFor([&] { return !window.TemperatureJob->IsRunning(); }));
    // The read did take place; it is its result that isn't shown.
    QCOMPARE(machine.SmartRuns(), before + 1);
    QVERIFY(window.m_pDiskStatus->TemperatureValLbl->text().isEmpty());
    QVERIFY(window.m_pDiskStatus->tempratureLbl->pixmap(Qt::ReturnByValue).isNull());
}

// The tile of a disk that sleeps keeps its last figure, marked, over ten
// ticks, none of which wakes it; awake again, it shows the new figure.
void TestMonitorMainWindow::temperatureRefreshLeavesDiskAsleep()
{
    Machine machine({{QStringLiteral("TempValue"), QStringLiteral("C")}});
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    const QString degree(QChar(0x00B0));
    QCOMPARE(window.m_pDiskStatus->TemperatureValLbl->text(), "31" + degree + "C");
    // The runs of the window's start don't ask about sleep, so the check of the arguments below
    // begins after them.
    const size_t before = machine.runner.Calls().size();
    // With "-n standby" smartctl gives up before it reads a disk that is in standby, so the
    // question itself doesn't spin the disk up.
    const QStringList asleep{QStringLiteral("-n"), QStringLiteral("standby"), QStringLiteral("-a"),
                             machine.disks.nodes[0]};
    for (int tick = 0; tick < 10; ++tick) {
        // One queued answer per tick, tied to exactly these arguments, with exit code 2 and the
        // report of a sleeping disk.
        machine.runner.QueueAnswer({asleep, ReadSmartFixture(QStringLiteral("ata_standby.txt")), 2});
        emit window.TemperatureTimer->timeout({});
        QVERIFY(QTest::qWaitFor([&] { return !window.TemperatureJob->IsRunning(); }));
        // The job may have ended while its result is still queued for the window; this delivers
        // it.
        QCoreApplication::processEvents();
        // The mark is set after the last figure and isn't added again: the tenth tick shows the
        // same text as the first.
        QCOMPARE(window.m_pDiskStatus->TemperatureValLbl->text(), "31" + degree + "C (asleep)");
    }
    const std::vector<fakes::FakeProcessRunner::Call> calls = machine.runner.Calls();
    // Ten ticks make ten runs, so no tick falls back on a second call that would read the disk
    // without the sleep option.
    QCOMPARE(calls.size(), before + 10);
    for (size_t n = before; n < calls.size(); ++n)
        QCOMPARE(calls[n].arguments, asleep);

    // From now on the disk answers with data again, and the new figure has to replace both the old
    // one and its mark.
    AnswerDisk(machine, 0, ReportWithTemperature(45));
    emit window.TemperatureTimer->timeout({});
    QTRY_COMPARE(window.m_pDiskStatus->TemperatureValLbl->text(), "45" + degree + "C");
}

// Shows that the refresh doesn't block the window and that ticks don't pile up while one is still
// being read.
void TestMonitorMainWindow::temperatureTickDuringRead()
{
    Machine machine;
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));

    AnswerDisk(machine, 0, ReportWithTemperature(52));
    BlankTemperatureTile(window);
    // Set after the first read has settled, so the held run is the tick's.
    machine.runner.Hold();
    emit window.TemperatureTimer->timeout({});
    QVERIFY(machine.runner.WaitForHeldRuns(1));
    // The window goes on while the read is held, and the next tick adds no
    // second read.
    int ticks = 0;
    // A second timer as a probe of the event loop: it can reach three ticks only if the loop keeps
    // running during the held read.
    QTimer other;
    connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(1);
    QVERIFY(QTest::qWaitFor([&] { return ticks >= 3; }));
    emit window.TemperatureTimer->timeout({});
    // The start's run and the held one; the second tick found the job busy and added none.
    QCOMPARE(machine.SmartRuns(), 2);
    QVERIFY(window.m_pDiskStatus->TemperatureValLbl->text().isEmpty());

    machine.runner.Release();
    QTRY_COMPARE(window.m_pDiskStatus->TemperatureValLbl->text(), QStringLiteral("52") + QChar(0x00B0) + "C");
    QVERIFY(SamePicture(window.m_pDiskStatus->tempratureLbl, QStringLiteral(":/images/img_temAverage.png")));
    // The skipped tick isn't made up for after the release either.
    QCOMPARE(machine.SmartRuns(), 2);
}

// Each row is a series of presses, with an optional surface scan or self-test in progress, and the
// state it leaves: the button that is down, the page, the buttons in the bottom bar, the page that
// is kept for later and whether the question is shown.
void TestMonitorMainWindow::navigation_data()
{
    QTest::addColumn<bool>("surfaceScan");
    QTest::addColumn<bool>("selfTest");
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QString>("down");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("bottomBar");
    QTest::addColumn<QString>("pending");
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("pressedSheet"); // the last pressed navigation button's picture

    const QString sel = QStringLiteral("img_DiskStatusSel.png");
    QTest::newRow("SMART Status") << false << false << QStringList{"smart"} << "smart" << "SmartStatus"
                                  << "ReportSaveButton,ScreenshotButton" << "" << false << sel;
    QTest::newRow("Disk Partition") << false << false << QStringList{"smart", "partition"} << "partition"
                                    << "DiskPartition" << "" << "" << false << sel;
    QTest::newRow("Scan Disk") << false << false << QStringList{"scan"} << "scan" << "ScanDisk" << "ScanButton" << ""
                               << false << sel;
    QTest::newRow("Clone Disk") << false << false << QStringList{"clone"} << "clone" << "CloneDisk" << "CloneButton"
                                << "" << false << sel;
    QTest::newRow("Clone Disk twice") << false << false << QStringList{"clone", "clone"} << "clone" << "CloneDisk"
                                      << "CloneButton" << "" << false << sel;
    QTest::newRow("Disk Status again") << false << false << QStringList{"smart", "disk", "disk"} << "disk"
                                       << "DiskStatus" << "" << "" << false << sel;
    // Back opens the Scan Disk page with its button, yet Disk Status remains the one that is down.
    QTest::newRow("Back") << false << false << QStringList{"back"} << "disk" << "ScanDisk" << "ScanButton" << ""
                          << false << sel;
    // A press during a scan changes no page: it is kept as pending, the question comes up, and no
    // navigation button is down.
    QTest::newRow("press during a surface scan")
        << true << false << QStringList{"smart"} << "" << "DiskStatus" << "" << "smart" << true << sel;
    // A second press replaces the first, so "partition" is what remains pending.
    QTest::newRow("presses during a self-test") << false << true << QStringList{"clone", "partition"} << ""
                                                << "DiskStatus" << "" << "partition" << true << sel;
    // During a surface scan Back empties what was pending. In the next row, during a self-test, it
    // leaves the earlier "scan" in place.
    QTest::newRow("Back during a surface scan")
        << true << false << QStringList{"smart", "back"} << "" << "DiskStatus" << "" << "" << true << sel;
    QTest::newRow("Back after Scan Disk during a self-test")
        << false << true << QStringList{"scan", "back"} << "" << "DiskStatus" << "" << "scan" << true << sel;
}

// Plays the presses and then checks everything the window shows, with the later checks depending
// on which presses the row has.
void TestMonitorMainWindow::navigation()
{
    QFETCH(bool, surfaceScan);
    QFETCH(bool, selfTest);
    QFETCH(QStringList, presses);
    QFETCH(QString, down);
    QFETCH(QString, page);
    QFETCH(QString, bottomBar);
    QFETCH(QString, pending);
    QFETCH(bool, question);
    QFETCH(QString, pressedSheet);

    Machine machine;
    MainWindow window;
    window.SmartHistoryFolder = machine.dir.path();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Set after the window is built and before the first press, since it is the press that looks
    // at these flags.
    gMonitor.SurfaceScanActive = surfaceScan;
    gMonitor.SelfTestStarted = selfTest;
    for (const QString &press : presses)
        ClickNavigation(window, press);

    QCOMPARE(DownButtons(window), down);
    QCOMPARE(VisiblePage(window), page);
    QCOMPARE(BottomBar(window), bottomBar);
    QCOMPARE(PendingText(window.Pending), pending);
    QCOMPARE(window.m_pScanSwitch->isVisible(), question);
    // Back raises this flag whether or not the switch is deferred.
    QCOMPARE(gMonitor.BackTestRequested, presses.contains(QStringLiteral("back")));
    if (question) {
        // The question isn't a child of the layout, so its place is worked out from the window's
        // geometry: the window's corner plus half of what is left over in each direction.
        const QRect main = window.geometry();
        QCOMPARE(window.m_pScanSwitch->pos(), QPoint(main.x() + (main.width() - window.m_pScanSwitch->width()) / 2,
                                                      main.y() + (main.height() - window.m_pScanSwitch->height()) / 2));
        // The flags stay until the question is answered.
        QCOMPARE(gMonitor.SurfaceScanActive, surfaceScan);
        QCOMPARE(gMonitor.SelfTestStarted, selfTest);
    }
    // The last press other than Back, since Back has no navigation sheet to compare. It stays
    // empty for the row with Back alone.
    QString last;
    for (const QString &press : presses) {
        if (press != QLatin1String("back"))
            last = press;
    }
    if (!last.isEmpty())
        QCOMPARE(Navigation(window, last)->styleSheet(), NavigationSheet(QStringLiteral(":/images/"), pressedSheet, true));
    // Left out for deferred presses and for Back, where no full switch between navigation buttons
    // took place.
    if (!question && !last.isEmpty() && !presses.contains(QStringLiteral("back"))) {
        // A switch gives the four others the released look.
        for (const char *name : {"disk", "smart", "partition", "scan", "clone"}) {
            if (QLatin1String(name) != last)
                QCOMPARE(Navigation(window, QLatin1String(name))->styleSheet(),
                         NavigationSheet(QStringLiteral(":/images/"), QStringLiteral("img_CloneDiskNormal.png"), false));
        }
    }
    // Holds for both ways onto the page, by its own button or by Back. The figures agree with each
    // other: 976773168 sectors of 512 bytes are 465.76 GB, counted in units of 1024.
    if (page == QLatin1String("ScanDisk")) {
        QVERIFY(window.m_pScanDisk->radioButton->isChecked());
        QVERIFY(!window.m_pScanDisk->frame_2->isHidden());
        QCOMPARE(window.m_pScanDisk->TotalBlkValLbl->text(), QStringLiteral("976773168"));
        QCOMPARE(window.m_pScanDisk->DiskSizeValLbl->text(), QStringLiteral("465.76 GB"));
        QVERIFY(window.ScanButton->isEnabled());
    }
    // When Back was carried out, the button hides itself and gets its own font and icon size.
    if (presses.contains(QStringLiteral("back")) && !question) {
        QVERIFY(window.m_pBackButton->isHidden());
        QCOMPARE(window.m_pBackButton->font().pointSize(), 11);
        QCOMPARE(window.m_pBackButton->iconSize(), QSize(32, 30));
    }
    QVERIFY(ReadsSettled(window, machine));
}

// Sends enter and leave events by hand and compares the sheets. What a leave restores depends on
// whether the button is down.
void TestMonitorMainWindow::hoverAndLeave()
{
    Machine machine;
    // At this scale the navigation takes its pictures from the 144-DPI folder, as pictureSets()
    // shows.
    gMonitor.Scale = 1.25f;
    MainWindow window;
    const QString folder = QStringLiteral(":/images/Resources/144-DPI/");
    // Sent straight to the button, so the result doesn't depend on where the real pointer is.
    auto send = [](QWidget *button, QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(button, &event);
    };
    // The current page's button keeps its bar and blue text.
    send(window.m_pDiskStatusButton, QEvent::Enter);
    QCOMPARE(window.m_pDiskStatusButton->styleSheet(), NavigationSheet(folder, "img_DiskStatusSel.png", true));
    send(window.m_pDiskStatusButton, QEvent::Leave);
    QCOMPARE(window.m_pDiskStatusButton->styleSheet(), NavigationSheet(folder, "img_DiskStatusSel.png", true));
    // Another one turns blue and back to black.
    send(window.m_pSmartStatusButton, QEvent::Enter);
    QCOMPARE(window.m_pSmartStatusButton->styleSheet(), NavigationSheet(folder, "img_DiskStatusHo.png", true));
    send(window.m_pSmartStatusButton, QEvent::Leave);
    QCOMPARE(window.m_pSmartStatusButton->styleSheet(), NavigationSheet(folder, "img_DiskStatusNor.png", false));
    // After a deferred press the release still marks it, and its leave
    // turns it back, as it is not down.
    gMonitor.SurfaceScanActive = true;
    ClickNavigation(window, QStringLiteral("smart"));
    QCOMPARE(window.m_pSmartStatusButton->styleSheet(), NavigationSheet(folder, "img_DiskStatusSel.png", true));
    send(window.m_pSmartStatusButton, QEvent::Leave);
    QCOMPARE(window.m_pSmartStatusButton->styleSheet(), NavigationSheet(folder, "img_DiskStatusNor.png", false));
    // Back: hover blue, leave black; its font and icon size never change.
    send(window.m_pBackButton, QEvent::Enter);
    QVERIFY(window.m_pBackButton->styleSheet().endsWith(QLatin1String(kBlue)));
    send(window.m_pBackButton, QEvent::Leave);
    QVERIFY(window.m_pBackButton->styleSheet().endsWith(QLatin1String(kBlack)));
    QCOMPARE(window.m_pBackButton->iconSize(), QSize(32, 30));
    QVERIFY(ReadsSettled(window, machine));
}

// First a disk without sectors, then no disk at all, both on the Scan Disk page. Either gives "0",
// but only the second empties the size and disables the scan button.
void TestMonitorMainWindow::scanDiskWithoutDisk()
{
    Machine machine;
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    // The second disk has no sectors: "0".
    window.DriveCombobox->setCurrentIndex(1);
    ClickNavigation(window, QStringLiteral("scan"));
    QCOMPARE(window.m_pScanDisk->TotalBlkValLbl->text(), QStringLiteral("0"));
    QCOMPARE(window.m_pScanDisk->DiskSizeValLbl->text(), QStringLiteral("232.89 GB"));
    // Remembered to see below that choosing no disk doesn't reset the block map once more.
    const int resets = window.m_pScanDisk->BlockMapResets;

    // An entry that leads to no disk: no size, no sectors, an empty map,
    // nothing to scan.
    window.DriveIdByEntry.clear();
    emit window.DriveCombobox->activated(1);
    QCOMPARE(gApp.SelectedDrive, static_cast<Drive *>(nullptr));
    QCOMPARE(window.m_pScanDisk->TotalBlkValLbl->text(), QStringLiteral("0"));
    QVERIFY(window.m_pScanDisk->DiskSizeValLbl->text().isEmpty());
    QCOMPARE(gMonitor.SelectedDiskSectors, qint64(0));
    QCOMPARE(window.m_pScanDisk->BlockMapResets, resets);
    QVERIFY(!window.ScanButton->isEnabled());
    // Pressing the page's button again runs its set-up a second time, which must not enable the
    // scan button while no disk is current.
    ClickNavigation(window, QStringLiteral("scan"));
    QVERIFY(!window.ScanButton->isEnabled());
}

// Goes through both self-test choices. Each must end in a message and leave the window as it was,
// ready for another try.
void TestMonitorMainWindow::pendingRoadsSaySo()
{
    Machine machine;
    MainWindow window;
    ClickNavigation(window, QStringLiteral("scan"));
    // A self-test chosen starts no scan: its support check runs smartctl,
    // which this machine lacks, and the page says so.
    for (QRadioButton *choice : {window.m_pScanDisk->radioButton_2, window.m_pScanDisk->radioButton_3}) {
        QTest::mouseClick(choice, Qt::LeftButton);
        QVERIFY(choice->isChecked());
        QTest::mouseClick(window.ScanButton, Qt::LeftButton);
        InfoDialogClass *message = window.m_pScanDisk->InfoDlg;
        // The support check ends after the click returns, so the message is waited for.
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->label->text(), QStringLiteral("smartctl is not installed."));
        QTest::mouseClick(message->OkButton, Qt::LeftButton);
        QVERIFY(!message->isVisible());
        // If either flag stayed set, the second round and later page switches would meet a
        // self-test that isn't there.
        QVERIFY(!gMonitor.SelfTestPending);
        QVERIFY(!gMonitor.SelfTestRunning);
        QVERIFY(window.ScanButton->isEnabled());
    }
    // Neither choice may have started a surface scan on the way.
    QVERIFY(!gMonitor.DiskTaskRunning);
    QVERIFY(!window.ScanWorker);
    QVERIFY(ReadsSettled(window, machine));
}

// Each call opens a new box and leaves the earlier one open, and each is centred on the window.
void TestMonitorMainWindow::aboutTwice()
{
    Machine machine;
    MainWindow window;
    // Moves the window off its first place, so that centring on it differs from standing at a
    // fixed spot.
    window.move(100, 80);
    window.OnShowAbout();
    // The window's member is overwritten by the next call, so the first box has to be remembered
    // here.
    QPointer<AboutDlg> first = window.m_pAboutDlg;
    window.OnShowAbout();
    QPointer<AboutDlg> second = window.m_pAboutDlg;
    QVERIFY(first && second && first != second);
    for (AboutDlg *about : {first.data(), second.data()}) {
        QVERIFY(about->isVisible());
        QVERIFY(!about->isModal());
        // Without a parent the box isn't deleted along with the window, which is why the test
        // deletes both itself.
        QVERIFY(!about->parentWidget());
        QCOMPARE(about->x(), window.x() + (window.width() - about->width()) / 2);
        QCOMPARE(about->y(), window.y() + (window.height() - about->height()) / 2);
    }
    delete first;
    delete second;
    QVERIFY(ReadsSettled(window, machine));
}

// Starts the window four times on one machine and counts the notifier launches: the first start, a
// later one without the tray icon, one with it while the notifier runs, and one with it while it
// doesn't.
void TestMonitorMainWindow::firstStart()
{
    Machine machine;
    gMonitor.SmartctlPath = QStringLiteral("/usr/sbin/smartctl");
    const QString notifier = machine.dir.filePath(QStringLiteral("Healthwisp"));
    // A copy of sleep under the notifier's name is a real program that can be run and found by its
    // path, and that does nothing.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), notifier));
    // A static function of the class, so it applies to all the windows built below. The path is
    // captured by value.
    MainWindow::NotifierProgram = [notifier] { return notifier; };
    {
        // The block ends the window before the store is examined and before the next start.
        MainWindow window;
        QVERIFY(ReadsSettled(window, machine));
    }
    machine.runner.calls.clear();
    QVariantMap store = machine.Store();
    // Written by the first start; this mark is what makes the next window a later start.
    QCOMPARE(store.value(QStringLiteral("FirstTimeLaunch")).toBool(), true);
    QCOMPARE(store.value(QStringLiteral("SmartctlFolderPath")).toString(), QStringLiteral("/usr/sbin/smartctl"));
    QCOMPARE(store.value(QStringLiteral("ResizeAppforDPI")).toBool(), true);
    QCOMPARE(int(machine.companions.launches.size()), 1);
    QCOMPARE(machine.companions.launches[0].program, notifier);
    // The working folder is the one that holds the notifier.
    QCOMPARE(machine.companions.launches[0].workingDir, machine.dir.path());

    // Later starts without the tray icon leave the notifier alone.
    {
        MainWindow window;
        QVERIFY(ReadsSettled(window, machine));
    }
    machine.runner.calls.clear();
    QCOMPARE(int(machine.companions.launches.size()), 1);

    // With the tray icon on, it starts when absent, not while it runs.
    machine.settings.stores[Machine::Key()].insert(QStringLiteral("ShowTrayIcon"), true);
    QProcess running;
    running.start(notifier, {QStringLiteral("60")});
    QVERIFY(running.waitForStarted());
    // A started process takes a moment to appear under its own program path, so the test waits
    // until the list finds it.
    QVERIFY(QTest::qWaitFor([&] { return platform::ProcessList::IsRunning(notifier); }));
    {
        MainWindow window;
        QVERIFY(ReadsSettled(window, machine));
    }
    machine.runner.calls.clear();
    QCOMPARE(int(machine.companions.launches.size()), 1);
    // The copy has to be gone before the last start, or that start would find it running as well.
    QVERIFY(platform::ProcessList::Terminate(notifier));
    QVERIFY(running.waitForFinished());
    {
        MainWindow window;
        QVERIFY(ReadsSettled(window, machine));
    }
    machine.runner.calls.clear();
    // The start and the first read each find it absent: the stand-in
    // launcher starts nothing.
    QCOMPARE(int(machine.companions.launches.size()), 3);
}

// Finding and ending the notifier go by the program's path and the current user. The test runs a
// copy as another user and expects both to pass it by.
void TestMonitorMainWindow::notifierProcesses()
{
    if (geteuid() != 0)
        QSKIP("Starting a process as another user needs root.");
    QTemporaryDir dir;
    // QTemporaryDir makes a folder for its owner alone; the other user needs to read and enter it
    // to run the copy inside.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString notifier = dir.filePath(QStringLiteral("Healthwisp"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), notifier));
    QProcess other;
    other.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                            QStringLiteral("--clear-groups"), notifier, QStringLiteral("60")});
    QVERIFY(other.waitForStarted());
    // The other user's copy is running, but not counted or touched.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(QStringLiteral("/proc/%1/exe").arg(other.processId())); }));
    // setpriv replaces itself with the copy, so at first the link still points at setpriv. The
    // checks below would prove nothing before it points at the notifier.
    QVERIFY(QTest::qWaitFor([&] {
        return QFileInfo(QStringLiteral("/proc/%1/exe").arg(other.processId())).symLinkTarget() == notifier;
    }));
    QVERIFY(!platform::ProcessList::IsRunning(notifier));
    // With none of the user's own to end, this counts as a success even with no time to wait.
    QVERIFY(platform::ProcessList::Terminate(notifier, 0));
    QCOMPARE(other.state(), QProcess::Running);

    fakes::FakeCompanionLauncher companions;
    platform::ScopedCompanions scope(&companions);
    // The other user's copy doesn't count as present, so a launch is made.
    QVERIFY(StartNotifierWhenAbsent(notifier));
    // A bare name without a folder is refused, so the launch count below stays at 1.
    QVERIFY(!StartNotifierWhenAbsent(QStringLiteral("Healthwisp")));
    QCOMPARE(int(companions.launches.size()), 1);
    other.kill();
    QVERIFY(other.waitForFinished());
}

// Each row combines the tray icon setting with a notifier that runs or doesn't, and gives the
// launches that one read adds and whether the copy runs at the end.
void TestMonitorMainWindow::notifierByTrayIcon_data()
{
    QTest::addColumn<bool>("showTrayIcon");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("starts");
    QTest::addColumn<bool>("runsAfter");

    // One launch is noted, but nothing runs afterwards because the fake launcher only writes
    // launches down.
    QTest::newRow("shown, absent: started") << true << false << 1 << false;
    QTest::newRow("shown, running: left") << true << true << 0 << true;
    // One the user started runs on: the monitor never ends it unasked.
    QTest::newRow("hidden, running: left") << false << true << 0 << true;
    QTest::newRow("hidden, absent") << false << false << 0 << false;
}

// Looks at the check that comes with a finished read, apart from the one made when the window is
// built.
void TestMonitorMainWindow::notifierByTrayIcon()
{
    QFETCH(bool, showTrayIcon);
    QFETCH(bool, running);
    QFETCH(int, starts);
    QFETCH(bool, runsAfter);

    QTemporaryDir programs;
    const QString notifier = programs.filePath(QStringLiteral("Healthwisp"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), notifier));
    QProcess copy;
    if (running) {
        copy.start(notifier, {QStringLiteral("60")});
        QVERIFY(copy.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return platform::ProcessList::IsRunning(notifier); }));
    }

    // With FirstTimeLaunch stored the window takes this for a later start, so the launch of a
    // first start doesn't mix into the count.
    Machine machine({{QStringLiteral("ShowTrayIcon"), showTrayIcon}, {QStringLiteral("FirstTimeLaunch"), true}});
    MainWindow::NotifierProgram = [notifier] { return notifier; };
    MainWindow window;
    // The start's own check has had its turn; what follows is the read's.
    const int before = int(machine.companions.launches.size());
    QVERIFY(ReadsSettled(window, machine));
    // The difference leaves out launches made during construction.
    QCOMPARE(int(machine.companions.launches.size()) - before, starts);
    if (starts)
        QCOMPARE(machine.companions.launches.back().program, notifier);
    if (running && !runsAfter)
        QVERIFY(copy.waitForFinished());
    // Asked twice, by the process object and by the process list, so that a failure tells a dead
    // copy from one that merely isn't found.
    QCOMPARE(copy.state() == QProcess::Running, runsAfter);
    QCOMPARE(platform::ProcessList::IsRunning(notifier), runsAfter);
    // In the rows without a copy neither call has anything to do.
    copy.kill();
    copy.waitForFinished();
}

// The paths differ in how much of their folder exists: two missing levels, none missing, no folder
// part and no path at all. Only the first gives the program something to make.
void TestMonitorMainWindow::logFolder_data()
{
    QTest::addColumn<QString>("logPath"); // %1: the test's folder
    QTest::addColumn<QString>("made");    // below it, empty for none

    QTest::newRow("nested missing folders") << "%1/logs/smart/log.txt" << "logs/smart";
    QTest::newRow("folder there") << "%1/log.txt" << "";
    QTest::newRow("bare name") << "log.txt" << "";
    QTest::newRow("empty") << "" << "";
}

// The folder is made with a read, so the checks wait until the first one has finished.
void TestMonitorMainWindow::logFolder()
{
    QFETCH(QString, logPath);
    QFETCH(QString, made);

    Machine machine;
    QTemporaryDir logs;
    const QDir root(logs.path());
    const QStringList before = root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // A bare file name would lead to the current folder, so that is watched as well as the test's
    // own.
    const QString cwdLog = QDir::current().filePath(QStringLiteral("log.txt"));
    // Rows without the marker are stored as they are, since arg() expects a place to fill.
    machine.settings.stores[Machine::Key()][QStringLiteral("LogSavePath")] =
        logPath.contains(QLatin1String("%1")) ? logPath.arg(logs.path()) : logPath;
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    // The whole listing is compared, so any stray file or folder fails the row, whatever its name.
    if (made.isEmpty()) {
        QCOMPARE(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    } else {
        QVERIFY(QFileInfo(root.filePath(made)).isDir());
        // The folder only, never the log file itself.
        QVERIFY(!QFile::exists(root.filePath(made + QStringLiteral("/log.txt"))));
    }
    QVERIFY(!QFile::exists(cwdLog));
}

// One row for each step at which the window has its own picture set.
void TestMonitorMainWindow::pagePictures_data()
{
    QTest::addColumn<float>("scale");
    QTest::newRow("1") << 1.0f;
    QTest::newRow("1.25") << 1.25f;
    QTest::newRow("1.5") << 1.5f;
}

// Makes a picture of each page for someone to look at. The only thing checked about them is their
// size and that they could be saved.
void TestMonitorMainWindow::pagePictures()
{
    QFETCH(float, scale);
    // Without this variable the test is skipped, so an ordinary run writes no pictures.
    const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (shots.isEmpty())
        QSKIP("No picture folder given.");
    QVERIFY(QDir().mkpath(shots));
    Machine machine;
    gMonitor.Scale = scale;
    MainWindow window;
    window.SmartHistoryFolder = machine.dir.path();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(ReadsSettled(window, machine));
    for (const char *name : {"disk", "smart", "partition", "scan", "clone"}) {
        ClickNavigation(window, QLatin1String(name));
        // Waits for the page's read, so the picture shows its data and not the wait strip.
        QVERIFY(ReadsSettled(window, machine));
        const QImage image = window.grab().toImage();
        QCOMPARE(image.size(), window.size());
        // The page and the scale make the name, such as main_window_disk_1.25.png, so the rows
        // don't overwrite each other's pictures. A later run with the same folder does.
        QVERIFY(image.save(shots + QStringLiteral("/main_window_%1_%2.png").arg(QLatin1String(name)).arg(double(scale))));
    }
}

QTEST_MAIN(TestMonitorMainWindow)
#include "tst_monitor_main_window.moc"
