// The drive monitor's Scan Disk page in the real main window with its real
// scan thread: scans started with clicks on a loop device whose chosen
// sectors fail (a FUSE file, tests/fixtures/make_faulty_disk.sh), on a clean
// loop device and on a node that is not there, against ddrescue's list of
// the same device; the stop question answered both ways while the scan is
// held inside a read; the leave question after a scan; the time texts with
// a clock of the test's own; the language change; the leave question's
// looks, language change and drag. The device rows need root and skip
// otherwise.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/HoverButtons.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "disk/DriveList.h"
#include "drive_monitor/mainwindow/DriveLists.h"
#include "drive_monitor/mainwindow/QGridView.h"
#include "drive_monitor/mainwindow/ScanDisk.h"
#include "drive_monitor/mainwindow/ScanSwitchClass.h"
#include "drive_monitor/tasks/QScanDriveThread.h"
#include "platform/FontSubstitutes.h"

#include "ContextTranslator.h"
#include "DdrescueList.h"
#include "FakePlatform.h"
#include "MonitorWindowMachine.h"
#include "ProgramOutput.h"
#include "TestPaths.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// A generous bound for a scan of a few tens of MiB on a loaded machine:
// the waits end as soon as the scan does.
constexpr int kScanWaitMs = 300000;

// The faulty disk of make_faulty_disk.sh: 64 MiB, its listed sectors fail;
// removed (loop device detached, server unmounted) however the test ends.
class FaultyLoop
{
public:
    // Runs the script with the temporary directory and the caller's options (sector numbers, or
    // --hold and a sector first). What the script prints, trimmed, is the device node; its error
    // output is kept for the skip or failure message.
    FaultyLoop(const QStringList &options)
    {
        m_script = FixtureScript(QStringLiteral("make_faulty_disk.sh"));
        // Starts as a failure, so a run that leaves the code unset counts as neither Ok nor Skip.
        int code = -1;
        m_node = RunProgram(QStringLiteral("bash"), QStringList{m_script, m_dir.path()} + options, &code, &m_error)
                     .trimmed();
        // Exit code 77 means the script cannot make such a disk here, and the caller skips. Any
        // other non-zero code, or an empty node with code 0, leaves both flags false and makes the
        // caller's QVERIFY2 fail.
        m_skip = code == 77;
        m_ok = code == 0 && !m_node.isEmpty();
    }
    // Runs whatever the constructor's outcome was. Members are destroyed after this body, so m_dir
    // still exists while the script works in it.
    ~FaultyLoop() { RunProgram(QStringLiteral("bash"), {m_script, QStringLiteral("--remove"), m_dir.path()}); }
    bool Ok() const { return m_ok; }
    bool Skip() const { return m_skip; }
    QString Error() const { return m_error; }
    QString Node() const { return m_node; }
    QString Dir() const { return m_dir.path(); }
    // 64 MiB as 1 KiB pieces of two sectors each: 64 * 1024 * 2 = 131072, so the last sector is
    // 131071.
    static constexpr qint64 Sectors = 64 * 1024 * 2;

private:
    QTemporaryDir m_dir;
    QString m_script, m_node, m_error;
    bool m_ok = false, m_skip = false;
};

// A loop device over a file of the test's own, every sector readable.
class CleanLoop
{
public:
    // Makes a file of the wanted length without writing data to it, then has losetup attach it and
    // print the node chosen. On any failure Node() stays empty, which is the one sign of failure
    // the caller checks.
    explicit CleanLoop(qint64 bytes)
    {
        QFile image(m_dir.filePath(QStringLiteral("clean.img")));
        if (!image.open(QIODevice::WriteOnly) || !image.resize(bytes))
            return;
        image.close();
        int code = -1;
        m_node = RunProgram(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"),
                                                         image.fileName()},
                            &code, &m_error)
                     .trimmed();
        // Output of a failed losetup must not pass for a node: the destructor would try to detach
        // it and the test would scan it.
        if (code != 0)
            m_node.clear();
    }
    ~CleanLoop()
    {
        // Nothing was attached, so there is nothing to detach.
        if (m_node.isEmpty())
            return;
        // This kernel keeps partitions it was told of after the detach.
        RunProgram(QStringLiteral("partx"), {QStringLiteral("-d"), m_node});
        RunProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), m_node});
    }
    QString Node() const { return m_node; }
    QString Error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QString m_node, m_error;
};

// Disk 0 of the machine becomes the device at `node` with `sectors`
// 512-byte sectors.
void PointDiskAt(Machine &machine, const QString &node, qint64 sectors)
{
    // The fake platform's node decides what is opened, the drive record decides how many sectors
    // the page believes in; both have to describe the same device. Drive id 128 stands for disk 0
    // and must be listed already. The tests call this once ReadsSettled holds and before they
    // click Start.
    machine.disks.nodes[0] = node;
    Drive *drive = DiskDriveOfId(128);
    drive->Disk()->SectorCount = sectors;
    drive->Disk()->SectorUnits = 1;
}

// Joins the header and the two lines with bars, so an empty second line leaves a closing bar, as
// in "Scan Completed|Scan Completed.|". A hidden dialog gives its own text, so comparing with an
// outcome also proves that the dialog is up.
QString InfoTexts(const InfoDialogClass *info)
{
    if (!info->isVisible())
        return QStringLiteral("(hidden)");
    return info->HeaderLabel->text() + QLatin1Char('|') + info->label->text() + QLatin1Char('|')
           + info->label_2->text();
}

// The controls a scan locks, as text: what is shown, enabled and down.
QString WindowLock(MainWindow &window)
{
    // Gathers everything in one string, so that a failed comparison shows the whole state at once
    // and not just the first control that differs.
    QStringList state;
    // isHidden() asks for the button's own flag; isVisible() would also depend on the page and
    // window around it.
    state << (window.StopButton->isHidden() ? "stop hidden" : "stop shown");
    state << (window.ScanButton->isHidden() ? "start hidden" : "start shown");
    state << (window.DriveCombobox->isEnabled() ? "drives enabled" : "drives disabled");
    int enabled = 0;
    for (const char *name : {"disk", "smart", "partition", "scan", "clone"})
        enabled += Navigation(window, QLatin1String(name))->isEnabled();
    // Counts the enabled buttons among the five pages: 0 while locked, 5 when free. A partly
    // locked navigation gives a number in between and matches neither constant.
    state << QStringLiteral("%1 navigation enabled").arg(enabled);
    state << QStringLiteral("down %1").arg(DownButtons(window));
    // One disabled action is enough for "menu disabled"; "menu enabled" needs both.
    state << (window.m_pSettingsAction->isEnabled() && window.m_pAboutAction->isEnabled() ? "menu enabled"
                                                                                         : "menu disabled");
    return state.join(QStringLiteral(", "));
}

// Must match WindowLock() word for word, order included. "down scan" stands in both texts, because
// the scan button stays the pressed one before and after the lock.
const QString kLocked = QStringLiteral(
    "stop shown, start hidden, drives disabled, 0 navigation enabled, down scan, menu disabled");
const QString kUnlocked = QStringLiteral(
    "stop hidden, start shown, drives enabled, 5 navigation enabled, down scan, menu enabled");

// Paints the map into an image of its own size and counts the pixels that have exactly this
// colour. Blended edge pixels do not count, so callers compare with zero and not with an expected
// area.
int PixelsOf(QGridView *map, const QColor &colour)
{
    QImage image(map->size(), QImage::Format_RGB32);
    map->render(&image);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    }
    return count;
}

// QVERIFY returns from the function it stands in. In a helper like this a failure is recorded and
// ends the helper, while the calling test goes on.
void ShowWindow(MainWindow &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// Opens the Scan Disk page and clicks Start with "Scan Disk" chosen.
void StartScanByClicks(MainWindow &window)
{
    ClickNavigation(window, QStringLiteral("scan"));
    QVERIFY(window.m_pScanDisk->isVisible());
    QVERIFY(window.m_pScanDisk->radioButton->isChecked());
    QVERIFY(window.ScanButton->isVisible() && window.ScanButton->isEnabled());
    // The click is delivered before mouseClick returns, so the callers can look at the window's
    // lock right after this helper without waiting.
    QTest::mouseClick(window.ScanButton, Qt::LeftButton);
}

// Sets the language first, since the widget's handler places its controls by it, then sends the
// event to this one widget. No translator is installed, so positions and sizes change while the
// texts stay English.
void ChangeLanguage(QWidget *widget, const char *code)
{
    gMonitor.SetLanguage(QLatin1String(code));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(widget, &change);
}

} // namespace

// The rows share the global gMonitor, which the pages and the scan thread also use. init()
// therefore puts its flags back before each row, and cleanup() undoes what a row that ended early
// may have left.
class TestMonitorScanDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InitMonitorPictures();
        platform::InstallFontSubstitutes();
        gMonitor.SettingsRegPath = MonitorProductKeyPath();
    }
    // Runs before each data row, not just once per test function. The scan estimate
    // (ScanEstimateBlocks, ScanEstimatedTotal) is not reset here; tests that depend on its start
    // value set it themselves.
    void init()
    {
        gMonitor.Scale = 1.0f;
        gMonitor.LaunchArgument.clear();
        gMonitor.SetLanguage(QStringLiteral("EN"));
        gMonitor.SurfaceScanActive = gMonitor.SelfTestStarted = gMonitor.SurfaceScanSelected = false;
        gMonitor.BackTestRequested = gMonitor.SelfTestRunning = gMonitor.SelfTestPending = false;
        gMonitor.DiskTaskRunning = gMonitor.DiskTaskStopRequested = false;
        gMonitor.BadSectors.Clear();
    }
    void cleanup()
    {
        // A failed check returns before a test's own last lines, so the flag several tests raise
        // by hand is lowered here as well.
        gMonitor.DiskTaskRunning = false;
        gMonitor.SetLanguage(QStringLiteral("EN"));
    }

    void scanThroughPage_data();
    void scanThroughPage();
    void stopQuestion_data();
    void stopQuestion();
    void startWithoutDisk();
    void outcomeTexts_data();
    void outcomeTexts();
    void timeTexts_data();
    void timeTexts();
    void languageChange_data();
    void languageChange();
    void leaveQuestionLooks_data();
    void leaveQuestionLooks();
    void leaveQuestionLanguage();
    void leaveQuestionDrag_data();
    void leaveQuestionDrag();
};

void TestMonitorScanDisk::scanThroughPage_data()
{
    QTest::addColumn<QString>("disk");
    QTest::addColumn<QString>("outcome"); // title|message|detail with the <node> and ddrescue's <count>
    // <count> is filled in from ddrescue's list of the same device and not from the number of
    // sectors the script was given.
    QTest::newRow("sectors that fail") << "faulty" << "Scan Failed|Scan Failed.|<count> bad sectors found.";
    QTest::newRow("every sector readable") << "clean" << "Scan Completed|Scan Completed.|";
    // No more sectors than map cells: the map stays empty, the counts run.
    QTest::newRow("400 sectors") << "tiny" << "Scan Completed|Scan Completed.|";
    QTest::newRow("node not there") << "missing" << "Scan Failed|Scan Failed.|The disk <node> is no longer connected.";
}

// Takes one disk from the Start click to the end of its scan: the lock and captions during it, the
// counts and the dialog after it, and for the faulty disk also the map's colours and the leave
// question. Rows whose device cannot be made are skipped before any window exists.
void TestMonitorScanDisk::scanThroughPage()
{
    QFETCH(QString, disk);
    QFETCH(QString, outcome);

    // These come before the machine and the window, so they are destroyed after them: the loop
    // device is detached once the window is gone.
    QTemporaryDir missingDir;
    std::unique_ptr<FaultyLoop> faulty;
    std::unique_ptr<CleanLoop> clean;
    QString node;
    qint64 sectors = 0;
    if (disk == QLatin1String("faulty")) {
        if (QStandardPaths::findExecutable(QStringLiteral("ddrescue")).isEmpty())
            QSKIP("ddrescue (gddrescue) is not installed");
        // With chunks of 16384 sectors, 13300 and 15000 fall into the first chunk, 40000 into the
        // third and 131071 is the disk's very last sector, so several errors in one chunk and one
        // at the end are both covered.
        faulty = std::make_unique<FaultyLoop>(QStringList{"13300", "15000", "40000", "131071"});
        if (faulty->Skip())
            QSKIP(qPrintable(QStringLiteral("no faulty disk here: ") + faulty->Error().trimmed()));
        QVERIFY2(faulty->Ok(), qPrintable(faulty->Error()));
        node = faulty->Node();
        sectors = FaultyLoop::Sectors;
    } else if (disk == QLatin1String("clean") || disk == QLatin1String("tiny")) {
        if (geteuid() != 0)
            QSKIP("needs root for losetup");
        // A MiB has 2048 sectors, hence the shift by 11: 40 << 11 = 81920 sectors, times 512 is 40
        // MiB. The tiny disk has 400 sectors, 204800 bytes.
        sectors = disk == QLatin1String("tiny") ? 400 : qint64(40) << 11;
        clean = std::make_unique<CleanLoop>(sectors * 512);
        if (clean->Node().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no loop device: ") + clean->Error().trimmed()));
        node = clean->Node();
    } else {
        // A name inside an existing directory that is never created, so opening it fails. The
        // sector count is still needed: the page shows it as the total even though nothing can be
        // read.
        node = missingDir.filePath(QStringLiteral("gone"));
        sectors = 100000;
    }

    Machine machine;
    MainWindow window;
    ShowWindow(window);
    QVERIFY(ReadsSettled(window, machine));
    PointDiskAt(machine, node, sectors);
    ScanDisk *page = window.m_pScanDisk;
    // Connected before the click, because the scan of a missing disk can end almost at once and
    // its signal must not be lost.
    QSignalSpy finished(page, &ScanDisk::OnScanFinished);

    StartScanByClicks(window);
    // Locked until the page's end of scan has been handled.
    QCOMPARE(WindowLock(window), kLocked);
    // Busy while the scan's thread runs; a missing disk's ends at once, and
    // the thread can read a 400-sector disk to its end before this line, so
    // there it may be ending already.
    if (disk == QLatin1String("missing") || disk == QLatin1String("tiny"))
        QVERIFY(window.DiskTaskBusy() || page->ScanThread->isFinished());
    else
        QVERIFY(window.DiskTaskBusy());
    // The window has to watch the page's own thread; DiskTaskBusy() would otherwise speak of
    // something else.
    QCOMPARE(window.ScanWorker.data(), static_cast<QThread *>(page->ScanThread));
    QVERIFY(gMonitor.SurfaceScanActive);
    QCOMPARE(page->TimeElapsedLbl->text(), QStringLiteral("Time Elapsed"));
    QCOMPARE(page->TimeReLbl->text(), QStringLiteral("Time Remaining"));
    QVERIFY(!page->frame->isHidden() && !page->frame_4->isHidden() && page->frame_2->isHidden());
    // Sectors per map cell, with 400 cells and the remainder dropped: 131072 / 400 = 327, 81920 /
    // 400 = 204, 100000 / 400 = 250. With exactly 400 sectors the expected value is 0 and not 1,
    // which leaves the map empty.
    QCOMPARE(gMonitor.MapSectorsPerStep, sectors > 400 ? sectors / 400 : 0);

    // The wait runs the event loop, which the thread's reports need in order to reach the page.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kScanWaitMs);
    // The page reports the end while the thread may still be on its last lines. Joining it here is
    // what lets the check that the window is no longer busy hold on a slow machine too.
    QVERIFY(page->ScanThread->wait(kScanWaitMs));
    QCOMPARE(WindowLock(window), kUnlocked);
    QVERIFY(!window.DiskTaskBusy());
    for (QLabel *time : {page->TimeElapsedLbl, page->TimeReLbl, page->ElapsedValLbl, page->RemTimeValLbl})
        QVERIFY2(time->text().isEmpty(), qPrintable(time->objectName()));
    QCOMPARE(page->TotalBlkValLbl->text(), QString::number(sectors));

    // Holds for each disk but the faulty one, the missing one included: there the failure is told
    // in the dialog and no sector is counted as bad.
    QString count = QStringLiteral("0");
    if (faulty) {
        QString error;
        // Run after the scan's thread has ended, so the two do not read the device at the same
        // time. An empty list counts as a failure here, since it would make the comparison below
        // meaningless.
        const QVector<qint64> listed = DdrescueBadSectors(node, 512, faulty->Dir(), &error);
        QVERIFY2(!listed.isEmpty(), qPrintable(error));
        count = QString::number(listed.size());
        const std::vector<qint64> found = gMonitor.BadSectors.Sectors();
        // Compares sector by sector and in order, so a sector found twice or out of order fails as
        // well.
        QCOMPARE(QVector<qint64>(found.begin(), found.end()), listed);
    }
    QCOMPARE(page->BadBlkValLbl->text(), count);
    // replace() changes the fetched copy of the text; rows without placeholders pass through
    // unchanged. With four sectors listed the faulty row becomes "Scan Failed|Scan Failed.|4 bad
    // sectors found."
    QCOMPARE(InfoTexts(page->InfoDlg), outcome.replace(QLatin1String("<node>"), node).replace(QLatin1String("<count>"), count));
    if (disk != QLatin1String("missing")) {
        QCOMPARE(page->ProcessedVal->text(), QString::number(sectors));
        // 40 or 64 MiB in 400 blocks: a size in KB, never "0 MB".
        QCOMPARE(page->BlockSizeValLbl->text(), SizeTextOfBytes(gMonitor.ScanBlockSize * 512));
        QVERIFY(page->BlockSizeValLbl->text().endsWith(QLatin1String(" KB")));
        window.repaint();
        // Two truth values are compared: the tiny disk must have no processed cell, the others at
        // least one.
        QCOMPARE(PixelsOf(page->GridView, QGridView::ProcessedColor()) == 0, disk == QLatin1String("tiny"));
    }

    if (faulty) {
        // The map shows the failed blocks in red until the results are left.
        window.repaint();
        QVERIFY(PixelsOf(page->GridView, QGridView::BadColor()) > 0);
        for (QLabel *legend : page->LegendLabels())
            QVERIFY(!legend->isHidden() && !legend->pixmap(Qt::ReturnByValue).isNull());
        const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
        if (!shots.isEmpty() && QDir().mkpath(shots)) {
            // The dialog's texts have been compared by now; once hidden, InfoTexts() would give
            // "(hidden)", so this cannot move further up.
            page->InfoDlg->hide();
            QVERIFY(window.grab().save(shots + QStringLiteral("/monitor_scan_disk_bad_sectors.png")));
        }
        // Leaving asks first: No stays, Yes frees the list and the map.
        ClickNavigation(window, QStringLiteral("disk"));
        QVERIFY(window.m_pScanSwitch->isVisible());
        QTest::mouseClick(window.m_pScanSwitch->NoButton, Qt::LeftButton);
        QVERIFY(!window.m_pScanSwitch->isVisible());
        QCOMPARE(VisiblePage(window), QStringLiteral("ScanDisk"));
        QCOMPARE(DownButtons(window), QStringLiteral("scan"));
        // After No the results must still be there in full, not just the page.
        QCOMPARE(qint64(gMonitor.BadSectors.Count()), count.toLongLong());
        // Asked a second time, since the first No must not count as an answer for later attempts.
        ClickNavigation(window, QStringLiteral("disk"));
        QVERIFY(window.m_pScanSwitch->isVisible());
        QTest::mouseClick(window.m_pScanSwitch->YesButton, Qt::LeftButton);
        QCOMPARE(VisiblePage(window), QStringLiteral("DiskStatus"));
        // Yes drops the shared results: the list, the cell size and the scan flag, and with them
        // the red cells on the page that is now hidden.
        QCOMPARE(gMonitor.BadSectors.Count(), qint64(0));
        QCOMPARE(gMonitor.MapSectorsPerStep, qint64(0));
        QVERIFY(!gMonitor.SurfaceScanActive);
        QCOMPARE(PixelsOf(page->GridView, QGridView::BadColor()), 0);
    }
    QVERIFY(ReadsSettled(window, machine));
}

void TestMonitorScanDisk::stopQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void TestMonitorScanDisk::stopQuestion()
{
    QFETCH(bool, yes);
    // The first read of sector 20000 (the second chunk) waits for the test.
    FaultyLoop faulty({QStringLiteral("--hold"), QStringLiteral("20000"), QStringLiteral("40000")});
    if (faulty.Skip())
        QSKIP(qPrintable(QStringLiteral("no faulty disk here: ") + faulty.Error().trimmed()));
    QVERIFY2(faulty.Ok(), qPrintable(faulty.Error()));
    // The held read goes on once a file of this name exists beside the disk image; its content
    // does not matter.
    const QString release = faulty.Dir() + QStringLiteral("/disk.img.release");
    // Creates the release file even when a failed check returns early. Declared after faulty, it
    // is destroyed before it, so the read is let go before the script is asked to remove the
    // device.
    struct Release
    {
        QString path;
        ~Release() { QFile(path).open(QIODevice::WriteOnly); }
    } releaseAtEnd{release};

    Machine machine;
    MainWindow window;
    ShowWindow(window);
    QVERIFY(ReadsSettled(window, machine));
    PointDiskAt(machine, faulty.Node(), FaultyLoop::Sectors);
    ScanDisk *page = window.m_pScanDisk;
    qint64 now = 0;
    // The page takes the time from this variable, so the figures below do not depend on how fast
    // the machine is. The value is the time since the scan's start, not a time of day.
    page->ClockMs = [&now] { return now; };
    QSignalSpy finished(page, &ScanDisk::OnScanFinished);

    now = 2000; // the first chunk's time
    StartScanByClicks(window);
    // The held file shows that the thread has reached sector 20000, so exactly one chunk is
    // complete.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(faulty.Dir() + QStringLiteral("/disk.img.held")), kScanWaitMs);
    // Waited for separately: the thread can be inside the held read before the page has handled
    // the first chunk's report.
    QTRY_VERIFY_WITH_TIMEOUT(gMonitor.ScanEstimateBlocks > 0, kScanWaitMs);
    // 8 chunks of 2 s each: 16 s in all.
    QCOMPARE(gMonitor.ScanEstimatedTotal, qint64(16000));
    // 16000 - 5000 leaves 11000 ms, less than a minute. The remaining time has no seconds, so it
    // reads "0 minutes".
    now = 5000;
    page->OnUpdateTime();
    QCOMPARE(page->ElapsedValLbl->text(), QStringLiteral("5 seconds"));
    QCOMPARE(page->RemTimeValLbl->text(), QStringLiteral("0 minutes"));
    // A language change in the middle of the scan keeps its captions and
    // figures and places the page for the language.
    ChangeLanguage(page, "DE");
    QCOMPARE(page->TimeElapsedLbl->text(), QStringLiteral("Time Elapsed"));
    QCOMPARE(page->ElapsedValLbl->text(), QStringLiteral("5 seconds"));
    QCOMPARE(page->BadBlkLbl->width(), 122);
    ChangeLanguage(page, "EN");
    QCOMPARE(page->BadBlkLbl->width(), 90);

    // The scan is still held in its read, so the question is sure to come up in the middle of a
    // scan and not after its end.
    QTest::mouseClick(window.StopButton, Qt::LeftButton);
    QVERIFY(window.m_pStopConfirm->isVisible());
    QTest::mouseClick(yes ? window.m_pStopConfirm->YesButton : window.m_pStopConfirm->NoButton, Qt::LeftButton);
    QVERIFY(!window.m_pStopConfirm->isVisible());
    QCOMPARE(bool(gMonitor.DiskTaskStopRequested), yes);
    if (yes) {
        // The time figures stop at once, before the held read has ended.
        now = 130000;
        page->OnUpdateTime();
        QCOMPARE(page->ElapsedValLbl->text(), QStringLiteral("5 seconds"));
        QCOMPARE(gMonitor.ScanEstimateBlocks, qint64(0));
        // The answer alone unlocks nothing: the thread is still inside the read, and the window
        // stays locked until the end of the scan is reported.
        QCOMPARE(WindowLock(window), kLocked);
    }
    // Opening for writing creates the file, which lets the read finish. After No the scan then
    // goes on to the last sector, after Yes it ends early.
    QFile(release).open(QIODevice::WriteOnly);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kScanWaitMs);
    QVERIFY(page->ScanThread->wait(kScanWaitMs));
    QCOMPARE(WindowLock(window), kUnlocked);
    if (yes) {
        QCOMPARE(InfoTexts(page->InfoDlg), QStringLiteral("Disk Scan|Disk scan aborted.|Disk scan aborted by user."));
        // At least the chunks from the third on were left unread, so the count has to stay below
        // the total.
        QVERIFY(page->ProcessedVal->text().toLongLong() < FaultyLoop::Sectors);
    } else {
        // The held sector 20000 reads well once released; 40000 is the one that fails.
        QCOMPARE(InfoTexts(page->InfoDlg), QStringLiteral("Scan Failed|Scan Failed.|1 bad sectors found."));
        QCOMPARE(page->ProcessedVal->text(), QString::number(FaultyLoop::Sectors));
        QCOMPARE(page->BadBlkValLbl->text(), QStringLiteral("1"));
    }
    QVERIFY(ReadsSettled(window, machine));
}

void TestMonitorScanDisk::startWithoutDisk()
{
    Machine machine;
    MainWindow window;
    ShowWindow(window);
    QVERIFY(ReadsSettled(window, machine));
    ClickNavigation(window, QStringLiteral("scan"));
    // An entry that leads to no disk.
    window.DriveIdByEntry.clear();
    // Sent by hand, as if the user had chosen entry 0. With the entry's id gone the selection
    // becomes null instead of keeping the drive chosen before.
    emit window.DriveCombobox->activated(0);
    QCOMPARE(gApp.SelectedDrive, static_cast<Drive *>(nullptr));
    // Called directly to reach the start without a disk. It must return before anything is
    // changed: no worker, no scan flag, no lock that nothing would lift.
    window.OnScanStart();
    QVERIFY(!window.ScanWorker);
    QVERIFY(!window.DiskTaskBusy());
    QVERIFY(!gMonitor.SurfaceScanActive);
    QVERIFY(window.StopButton->isHidden());
    QVERIFY(window.DriveCombobox->isEnabled());
    QVERIFY(ReadsSettled(window, machine));
}

void TestMonitorScanDisk::outcomeTexts_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("bad");
    QTest::addColumn<QString>("texts");
    // A stop outweighs the verdict: both stopped rows expect the same text, even with three bad
    // sectors in the list.
    QTest::newRow("stopped, Pass") << true << "Pass" << 0 << "Disk Scan|Disk scan aborted.|Disk scan aborted by user.";
    QTest::newRow("stopped, Failed") << true << "Failed" << 3
                                     << "Disk Scan|Disk scan aborted.|Disk scan aborted by user.";
    QTest::newRow("Pass") << false << "Pass" << 0 << "Scan Completed|Scan Completed.|";
    QTest::newRow("Failed with bad sectors") << false << "Failed" << 3 << "Scan Failed|Scan Failed.|3 bad sectors found.";
    // A failure with an empty list leaves the detail line empty instead of telling of 0 bad
    // sectors.
    QTest::newRow("Failed without a count") << false << "Failed" << 0 << "Scan Failed|Scan Failed.|";
}

void TestMonitorScanDisk::outcomeTexts()
{
    QFETCH(bool, stopped);
    QFETCH(QString, verdict);
    QFETCH(int, bad);
    QFETCH(QString, texts);
    // The page stands alone, without window or thread; OnScanFinish() is called with the verdict
    // the thread would report.
    ScanDisk page(nullptr);
    QSignalSpy finished(&page, &ScanDisk::OnScanFinished);
    // The number in the text comes from the length of the shared list, so 3 entries give "3 bad
    // sectors found."; which sectors they are plays no part.
    for (int sector = 0; sector < bad; ++sector)
        gMonitor.BadSectors.Append(sector);
    gMonitor.DiskTaskStopRequested = stopped;
    // Values other than zero, so that the zeros expected below can only come from OnScanFinish().
    gMonitor.ScanEstimateBlocks = 16384;
    gMonitor.ScanEstimatedTotal = 9000;
    page.RestartClock();
    page.TimeElapsedLbl->setText(QStringLiteral("Time Elapsed"));
    page.ElapsedValLbl->setText(QStringLiteral("4 seconds"));
    page.OnScanFinish(verdict);
    QCOMPARE(InfoTexts(page.InfoDlg), texts);
    QVERIFY(page.TimeElapsedLbl->text().isEmpty() && page.ElapsedValLbl->text().isEmpty());
    QCOMPARE(gMonitor.ScanEstimateBlocks, qint64(0));
    QCOMPARE(gMonitor.ScanEstimatedTotal, qint64(0));
    QCOMPARE(finished.count(), 1);
    // The thread lowers its running flag only after reporting its end: a
    // tick in between leaves the times empty.
    gMonitor.DiskTaskRunning = true;
    page.OnUpdateTime();
    QVERIFY(page.ElapsedValLbl->text().isEmpty());
    gMonitor.DiskTaskStopRequested = false;
}

void TestMonitorScanDisk::timeTexts_data()
{
    // The estimate is made from the first chunk: the whole range takes
    // `chunks` times its `firstChunkMs`. 0 first chunk ms: no estimate yet.
    QTest::addColumn<qint64>("firstChunkMs");
    QTest::addColumn<qint64>("chunks");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("elapsed");
    // The remaining time is firstChunkMs * chunks - elapsedMs, cut down to whole minutes or hours;
    // the elapsed time also knows seconds. Here no estimate exists yet, so the remaining time is
    // empty while the elapsed one already runs.
    QTest::newRow("before the first chunk") << qint64(0) << qint64(0) << qint64(59000) << true << "" << "59 seconds";
    QTest::newRow("remaining 0") << qint64(1000) << qint64(61) << qint64(61000) << true << "0 minutes" << "1 minutes";
    QTest::newRow("remaining 59,999") << qint64(1) << qint64(60000) << qint64(1) << true << "0 minutes"
                                      << "0 seconds";
    // 3600000 - 1 = 3599999 ms is one short of an hour and gives 59 minutes; the next row's
    // 3601000 - 1000 = 3600000 is the first value told in hours.
    QTest::newRow("remaining 3,599,999") << qint64(1) << qint64(3600000) << qint64(1) << true << "59 minutes"
                                         << "0 seconds";
    QTest::newRow("remaining 3,600,000") << qint64(1000) << qint64(3601) << qint64(1000) << true << "1 hours"
                                         << "1 seconds";
    // 2000 - 7200000 is negative; the text stops at "0 minutes" and shows no minus sign.
    QTest::newRow("estimate exceeded") << qint64(1000) << qint64(2) << qint64(7200000) << true << "0 minutes"
                                       << "2 hours";
    QTest::newRow("elapsed 61 minutes") << qint64(1000) << qint64(100000) << qint64(3660000) << true << "26 hours"
                                        << "1 hours";
    // Hours are not turned into days: 1000000000 - 90000000 = 910000000 ms is 252.8 hours, shown
    // as 252.
    QTest::newRow("elapsed 25 hours") << qint64(1000) << qint64(1000000) << qint64(90000000) << true << "252 hours"
                                      << "25 hours";
    QTest::newRow("no task running") << qint64(1000) << qint64(61) << qint64(61000) << false << "" << "";
}

void TestMonitorScanDisk::timeTexts()
{
    QFETCH(qint64, firstChunkMs);
    QFETCH(qint64, chunks);
    QFETCH(qint64, elapsedMs);
    QFETCH(bool, running);
    QFETCH(QString, remaining);
    QFETCH(QString, elapsed);
    ScanDisk page(nullptr);
    // The clock has to show the first chunk's duration when the estimate is made; the row's
    // elapsed time is set afterwards.
    qint64 now = firstChunkMs;
    page.ClockMs = [&now] { return now; };
    page.RestartClock();
    // init() leaves these two alone, so without this the row that has no estimate would see the
    // one of an earlier test.
    gMonitor.ScanEstimateBlocks = 0;
    gMonitor.ScanEstimatedTotal = 0;
    if (firstChunkMs > 0)
        page.OnSetRemainingTime(16384, 16384 * chunks);
    gMonitor.DiskTaskRunning = running;
    now = elapsedMs;
    page.OnUpdateTime();
    // Holds for the row without a running task too: the elapsed time is still taken over, but both
    // texts stay empty.
    QCOMPARE(page.ElapsedMs, elapsedMs);
    QCOMPARE(page.RemTimeValLbl->text(), remaining);
    QCOMPARE(page.ElapsedValLbl->text(), elapsed);
}

void TestMonitorScanDisk::languageChange_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("running");
    // The widths are design values at scale 1, for BadBlkLbl, radioButton_3 and TimeElapsedLbl in
    // this order; the test scales them.
    QTest::addColumn<int>("badWidth");
    QTest::addColumn<int>("radioWidth");
    QTest::addColumn<int>("timeWidth");
    QTest::newRow("German during a scan") << "DE" << true << 122 << 200 << 185;
    QTest::newRow("Spanish during a scan") << "ES" << true << 122 << 250 << 190;
    QTest::newRow("Portuguese during a scan") << "BR" << true << 130 << 200 << 190;
    QTest::newRow("Italian, no scan") << "IT" << false << 110 << 200 << 195;
    QTest::newRow("Japanese, no scan") << "JA" << false << 80 << 200 << 178;
    QTest::newRow("English during a scan") << "EN" << true << 90 << 200 << 178;
}

void TestMonitorScanDisk::languageChange()
{
    QFETCH(QString, language);
    QFETCH(bool, running);
    QFETCH(int, badWidth);
    QFETCH(int, radioWidth);
    QFETCH(int, timeWidth);
    // Set before the window is built, so that it is laid out at this scale from the start.
    gMonitor.Scale = 1.25f;
    Machine machine;
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    ClickNavigation(window, QStringLiteral("scan"));
    ScanDisk *page = window.m_pScanDisk;
    QCOMPARE(page->radioButton->text(), QStringLiteral("Scan Disk"));
    // A figure no scan has produced. It has to outlive the change, while the total cleared on the
    // next line has to be filled in again from the selected disk.
    page->BadBlkValLbl->setText(QStringLiteral("7"));
    page->TotalBlkValLbl->clear();
    // Raising the flag is enough for the page to take a scan as running; no thread is started.
    gMonitor.DiskTaskRunning = running;
    ChangeLanguage(page, qPrintable(language));
    // Cuts off fractions the way the page does: 122 * 1.25 = 152.5 gives 152. Rounding would be
    // off by a pixel in some rows.
    const auto scaled = [](int design) { return int(float(design) * 1.25f); };
    QCOMPARE(page->BadBlkLbl->width(), scaled(badWidth));
    QCOMPARE(page->radioButton_3->geometry(), QRect(scaled(10), scaled(215), scaled(radioWidth), scaled(25)));
    QCOMPARE(page->TimeElapsedLbl->width(), scaled(timeWidth));
    QCOMPARE(page->label_2->geometry(), QRect(scaled(50), scaled(150), scaled(600), scaled(60)));
    // The captions come back, the figures stay, the disk is shown again.
    QCOMPARE(page->TimeElapsedLbl->text(), running ? QStringLiteral("Time Elapsed") : QString());
    QCOMPARE(page->TimeReLbl->text(), running ? QStringLiteral("Time Remaining") : QString());
    QCOMPARE(page->radioButton->text(), QStringLiteral("Scan Disk"));
    QCOMPARE(page->BadBlkValLbl->text(), QStringLiteral("7"));
    QCOMPARE(page->TotalBlkValLbl->text(), QStringLiteral("976773168"));
    // 976773168 sectors of 512 bytes are 500107862016 bytes, divided by 1024 three times 465.76.
    QCOMPARE(page->DiskSizeValLbl->text(), QStringLiteral("465.76 GB"));
    gMonitor.DiskTaskRunning = false;
}

void TestMonitorScanDisk::leaveQuestionLooks_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("question"); // side of the question picture
    QTest::newRow("1") << 1.0f << "" << 67;
    QTest::newRow("1.25") << 1.25f << "Resources/120-DPI/" << 83;
    QTest::newRow("1.5") << 1.5f << "Resources/144-DPI/" << 100;
    // The pictures come in fixed sizes, and 1.75 uses those of the 144-DPI folder: the picture
    // stays 100 wide while its label grows to int(67 * 1.75) = 117.
    QTest::newRow("1.75") << 1.75f << "Resources/144-DPI/" << 100;
}

void TestMonitorScanDisk::leaveQuestionLooks()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    QFETCH(int, question);
    gMonitor.Scale = scale;
    ScanSwitchClass ask;
    const auto s = [scale](int design) { return int(float(design) * scale); };
    // Scales position and size each on its own, cutting off fractions, so the right edge is not
    // the scaled right edge: width 398 at 1.25 is 497.
    const auto rect = [&s](int x, int y, int w, int h) { return QRect(s(x), s(y), s(w), s(h)); };
    QCOMPARE(ask.size(), QSize(s(400), s(140)));
    // Equal limits mean that the user cannot resize the question.
    QCOMPARE(ask.minimumSize(), ask.maximumSize());
    QVERIFY(ask.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(ask.windowModality(), Qt::ApplicationModal);
    QVERIFY(!ask.parentWidget());
    QCOMPARE(ask.HeaderLabel->text(), QStringLiteral("Scan Disk"));
    QCOMPARE(ask.InfoLbl->text(), QStringLiteral("Scan results will be lost if you move away from this screen. "));
    QCOMPARE(ask.label->text(), QStringLiteral("Do you want to move away from this screen?"));
    QCOMPARE(ask.YesButton->text(), QStringLiteral("Yes"));
    QCOMPARE(ask.NoButton->text(), QStringLiteral("No"));
    // Given in points, so it is the same 8 at each scale.
    QCOMPARE(ask.label->font().pointSize(), 8);
    QVERIFY(ask.InfoLbl->font().bold());
    QCOMPARE(ask.HeaderLabel->geometry(), rect(1, 1, 398, 26));
    QCOMPARE(ask.label_2->geometry(), rect(8, 34, 67, 67));
    QCOMPARE(ask.InfoLbl->geometry(), rect(86, 36, 311, 40));
    QCOMPARE(ask.label->geometry(), rect(86, 77, 311, 20));
    QCOMPARE(ask.YesButton->geometry(), rect(218, 102, 80, 26));
    QCOMPARE(ask.NoButton->geometry(), rect(306, 102, 80, 26));
    QCOMPARE(ask.label_2->pixmap(Qt::ReturnByValue).size(), QSize(question, question));
    const QString images = QStringLiteral(":/images/") + folder;
    // arg() replaces each %1 in the text, so one folder serves the four pictures. At scale 1 the
    // folder is empty and the path ends in ":/images/".
    QCOMPARE(ask.YesButton->styleSheet(),
             QStringLiteral("QPushButton{border-image: url(%1img_BigButton.png)}"
                            "QPushButton:hover { border-image: url(%1img_BigButtonActive.png)}"
                            "QPushButton:disabled { border-image: url(%1img_BigButton.png)}"
                            "QPushButton:pressed { border-image: url(%1img_BigButton.png)}"
                            "QPushButton {color : #000000;}")
                 .arg(images));
    QCOMPARE(ask.NoButton->styleSheet(), ask.YesButton->styleSheet());
    const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!shots.isEmpty() && QDir().mkpath(shots) && scale <= 1.5f)
        QVERIFY(ask.grab().save(shots + QStringLiteral("/monitor_scan_switch_%1.png").arg(double(scale))));
}

void TestMonitorScanDisk::leaveQuestionLanguage()
{
    gMonitor.Scale = 1.25f;
    ScanSwitchClass ask;
    ask.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ask));
    // A translation installed while it is shown reaches it at once.
    ContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Delivers the queued language changes now, without running the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(ask.HeaderLabel->text(), QStringLiteral("ScanSwitchClass|Scan Disk"));
    QCOMPARE(ask.label->text(), QStringLiteral("ScanSwitchClass|Do you want to move away from this screen?"));
    // The two buttons are translated in another context than the labels. A translation file needs
    // both contexts, or the buttons stay English.
    QCOMPARE(ask.YesButton->text(), QStringLiteral("ScanSwitchWgt|Yes"));
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(ask.HeaderLabel->text(), QStringLiteral("Scan Disk"));
    // Hindi: its own rectangles and a larger question line.
    ChangeLanguage(&ask, "HI");
    // Not the scaled English rectangles but a layout of its own, set by the language and not by a
    // translator.
    QCOMPARE(ask.InfoLbl->geometry(), QRect(112, 52, 377, 56));
    QCOMPARE(ask.label->geometry(), QRect(112, 96, 388, 27));
    QCOMPARE(ask.label->font().pointSize(), 9);
    ChangeLanguage(&ask, "EN");
    // Back to the common layout: rect(86, 36, 311, 40) at 1.25 is 107, 45, 388, 50.
    QCOMPARE(ask.InfoLbl->geometry(), QRect(107, 45, 388, 50));
    QCOMPARE(ask.label->font().pointSize(), 8);
}

void TestMonitorScanDisk::leaveQuestionDrag_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("follows");
    // The strip that can be dragged ends at design row 26. At 1.25 this is int(32.5) = 32, so 32
    // still moves the window and 33 does not.
    QTest::newRow("1, y 26") << 1.0f << 26 << true;
    QTest::newRow("1, y 27") << 1.0f << 27 << false;
    QTest::newRow("1.25, y 32") << 1.25f << 32 << true;
    QTest::newRow("1.25, y 33") << 1.25f << 33 << false;
}

void TestMonitorScanDisk::leaveQuestionDrag()
{
    QFETCH(float, scale);
    QFETCH(int, pressY);
    QFETCH(bool, follows);
    gMonitor.Scale = scale;
    ScanSwitchClass ask;
    ask.move(100, 100);
    ask.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ask));
    // Read after the window is shown, because a window manager may put it elsewhere than asked.
    const QPoint before = ask.frameGeometry().topLeft();
    QWidget *target = ask.childAt(QPoint(150, pressY));
    QVERIFY(target); // pressed on a child of the form: the press reaches the window
    const QPoint press(150, pressY);
    // The press goes to the child in the child's own coordinates and travels up to the window when
    // the child ignores it. Sent straight to the window it would not show whether a label swallows
    // it.
    QMouseEvent down(QEvent::MouseButtonPress, target->mapFrom(&ask, press), ask.mapToGlobal(press), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    const QPoint to = press + QPoint(40, 30);
    // A move has no button of its own, just the left one held down. It goes to the window itself,
    // in the window's coordinates.
    QMouseEvent move(QEvent::MouseMove, to, ask.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&ask, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, to, ask.mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&ask, &up);
    // Checks whether the window moved, not how far, so the result does not hang on the window
    // manager's exact placing.
    QCOMPARE(ask.frameGeometry().topLeft() != before, follows);
    // The release must end the drag, and a press below the strip must not have begun one; a flag
    // left up would reach the next dialog through gMonitor.
    QVERIFY(!gMonitor.DialogDragActive);
}

// Makes the application object and runs the private slots as tests. The class is declared in this
// source file, so its moc output has to be included after it, or the link fails.
QTEST_MAIN(TestMonitorScanDisk)
#include "tst_monitor_scan_disk.moc"
