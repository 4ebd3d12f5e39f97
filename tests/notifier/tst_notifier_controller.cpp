// The notifier's controller with a stand-in smartctl first on PATH
// (tests/e2e/notifier_smartctl.sh, printing reports of tests/fixtures/smart)
// over a made-up machine: the icon by DPI and display choice, its text and
// tooltip, the menu after many ticks, the temperature warnings at their
// thresholds, the health warning of a worn or failing boot disk, disks that
// sleep and wake between ticks (left asleep, never woken), a smartctl that
// never ends, and Exit.
#include "notifier/QWaitClass.h"

#include "drive_monitor/smart/SmartctlRun.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "notifier/NotifierDisks.h"
#include "notifier/NotifierPictures.h"
#include "notifier/NotifierState.h"
#include "notifier/WarningDialogs.h"
#include "platform/Platform.h"
#include "FakePlatform.h"
#include "FakeSysfs.h"
#include "SmartFixtures.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// TestDpi takes no arguments, so a row passes its DPI through this variable. It must be set before
// the controller is built; init() puts it back to 96 for the next row.
double gDpi = 96.0;
double TestDpi()
{
    return gDpi;
}

const QChar kDegree(0x00B0);

// The wear figure is swapped in by exact text match, blanks included. If the fixture's line
// changes its spacing, replace() finds nothing and the report comes back at 0 % wear without any
// error. The argument carries its own percent sign, as in "61%".
QByteArray NvmeWithWear(const QByteArray &wear)
{
    QByteArray report = ReadSmartFixture(QStringLiteral("nvme_a.txt"));
    return report.replace("Percentage Used:                    0%", "Percentage Used:                    " + wear);
}

// Only the figure before the brackets changes and Min/Max stays 31/31, so a test at 60 C also
// shows that the reading is not taken from the bracketed pair. As with the wear, a fixture whose
// text no longer matches is returned unchanged, at 31 C.
QByteArray AtaWithTemperature(int celsius)
{
    QByteArray report = ReadSmartFixture(QStringLiteral("ata_hdd_a.txt"));
    return report.replace("-       31 (Min/Max 31/31)", "-       " + QByteArray::number(celsius) + " (Min/Max 31/31)");
}

// Separators become "-" so that a whole menu can be compared as one list, with positions that
// match menu->actions(). An entry that opens a submenu gives that submenu's title.
QStringList MenuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, and the _data slot fills the rows of the
// test it is named after. Building a QWaitClass already does the first temperature tick and the
// first health check, so a test prepares the machine, the reports and the store before it creates
// the controller.
class TestNotifierController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void iconByScale_data();
    void iconByScale();
    void iconTextAndTooltip_data();
    void iconTextAndTooltip();
    void temperatureWarnings_data();
    void temperatureWarnings();
    void menuAfterManyTicks();
    void healthWarning_data();
    void healthWarning();
    void failingDisks_data();
    void failingDisks();
    void sleepingBootDisk_data();
    void sleepingBootDisk();
    void tenTicksLeaveDisksAsleep();
    void hangingSmartctl();
    void exitWritesTheStore();

private:
    // Disk n is /dev/sdzq<n>; the boot disk holds "/" on its partition.
    void MakeMachine(int disks, int bootDisk);
    void SetReport(int disk, const QByteArray &report, int exitCode = 0);
    // The disk sleeps until a run without "-n standby" wakes it.
    void SetAsleep(int disk, bool asleep);
    // The arguments of every smartctl run so far.
    QStringList Calls() const;
    void SetStore(const QVariantMap &values);
    QVariant StoreValue(const QString &name);

    QTemporaryDir m_dir;
    QString m_reports;
    // SystemFiles() points into this directory after MakeMachine(), so it has to outlive the
    // controller of the test.
    std::unique_ptr<QTemporaryDir> m_machine;
    // Registered by address with platform::SetDisks(), so it has to be taken out again before this
    // object dies.
    fakes::FakeDiskEnumerator m_disks;
    QByteArray m_path;
};

void TestNotifierController::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before a test opens a store, so that settings are written below the temporary directory
    // and not into the user's own configuration.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
    // The stand-in answers as "smartctl", first on PATH.
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    // SX_SOURCE_DIR must be set in the environment. A symbolic link is made even when its target
    // does not exist, so success here does not prove that the script was found.
    QVERIFY(QFile::link(qEnvironmentVariable("SX_SOURCE_DIR") + QStringLiteral("/tests/e2e/notifier_smartctl.sh"),
                        bin + QStringLiteral("/smartctl")));
    m_path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ':' + m_path);
    // A failure in initTestCase() skips all the tests, so none of them runs against a smartctl
    // installed on the machine.
    QCOMPARE(platform::SmartctlRunner::ProgramPath(), bin + QStringLiteral("/smartctl"));
    m_reports = m_dir.filePath(QStringLiteral("reports"));
    qputenv("SX_NOTIFIER_REPORTS", m_reports.toLocal8Bit());
    InitNotifierPictures();
    SetNotifierDpiSource(TestDpi);
    platform::SetDisks(&m_disks);
}

void TestNotifierController::init()
{
    // Removing the whole directory clears the reports, the sleep and hang markers and the call log
    // together. A marker left behind would change what the next row sees, and an old log would
    // spoil the count of runs.
    QDir(m_reports).removeRecursively();
    QVERIFY(QDir().mkpath(m_reports));
    // Each row begins with an empty store. The "warnings off" row of healthWarning relies on this:
    // it stores nothing and expects no warning.
    QDir(m_dir.filePath(QStringLiteral("config"))).removeRecursively();
    gDpi = 96.0;
    // The notifier's state is global and outlives a controller. The path and the timeout are set
    // after this line because the assignment wipes them.
    gNotifier = NotifierState();
    gNotifier.SettingsRegPath = NotifierSettingsRegPath();
    gNotifier.SmartctlTimeoutMs = 30000;
    // Rows reuse the same device names. "asleep from the start" expects "--" although the row
    // before it read 60 C from the same /dev/sdzq0, so no earlier reading may carry over.
    ForgetAwakeReports();
    m_disks.nodes.clear();
    m_disks.geometry.clear();
}

void TestNotifierController::cleanup()
{
    // Runs after a failed row as well, so the paths into the made-up machine do not stay behind
    // for the next one.
    SystemFiles() = NotifierSystemFiles();
}

void TestNotifierController::cleanupTestCase()
{
    // Both hooks refer to things owned by this test, so they are taken back while those still
    // exist.
    platform::SetDisks(nullptr);
    SetNotifierDpiSource(nullptr);
    qputenv("PATH", m_path);
}

// Disks are numbered from 0, and bootDisk has to be one of them or "/" lies on a partition that
// was not made. A QVERIFY that fails in this helper, or in the other Set helpers, leaves only the
// helper: the row is marked failed but the calling test goes on.
void TestNotifierController::MakeMachine(int disks, int bootDisk)
{
    // Assigning a new directory deletes the one of the row before, with its files.
    m_machine = std::make_unique<QTemporaryDir>();
    fakes::FakeSysfs sysfs(m_machine->path());
    for (int i = 0; i < disks; ++i) {
        const QString name = QStringLiteral("sdzq%1").arg(i);
        fakes::FakeDisk disk(name, false, false);
        // Padded with blanks to eight characters, the width of the SCSI vendor field.
        disk.vendor = QStringLiteral("ATA     ");
        // The menu falls back to this name when a report gives no model, which lets a test tell
        // the two sources apart.
        disk.model = QStringLiteral("Kernel Model %1").arg(i);
        const QString dir = sysfs.AddDisk(disk);
        // The minor number equals the disk number, and the mountinfo line below depends on that.
        // MakeMachine(2, 1) makes the partitions 259:0 and 259:1 and mounts "/" from 259:1,
        // /dev/sdzq11, so disk 1 is the boot disk.
        sysfs.AddPartition(dir, name + QStringLiteral("1"), 259, i);
        m_disks.nodes[i] = QStringLiteral("/dev/") + name;
        m_disks.geometry[i].valid = true;
    }
    const QString mountInfo = m_machine->filePath(QStringLiteral("mountinfo"));
    QFile file(mountInfo);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("22 1 259:" + QByteArray::number(bootDisk) + " / / rw,relatime shared:1 - ext4 /dev/sdzq"
               + QByteArray::number(bootDisk) + "1 rw\n");
    SystemFiles().mountInfo = mountInfo;
    SystemFiles().sysRoot = m_machine->path();
}

// Writes the text to print and, beside it, the exit code to return. Both files are truncated on
// opening, so a second call replaces the report between two ticks. They are closed when the helper
// returns, before a controller can start a run.
void TestNotifierController::SetReport(int disk, const QByteArray &report, int exitCode)
{
    const QString base = m_reports + QStringLiteral("/sdzq%1").arg(disk);
    QFile text(base + QStringLiteral(".txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write(report);
    QFile rc(base + QStringLiteral(".rc"));
    QVERIFY(rc.open(QIODevice::WriteOnly));
    rc.write(QByteArray::number(exitCode));
}

// The marker's presence means asleep and its content is the text for a sleeping disk. The report
// of SetReport() stays in place underneath and counts again once the marker is gone. Waking a disk
// that was not asleep does nothing.
void TestNotifierController::SetAsleep(int disk, bool asleep)
{
    const QString name = m_reports + QStringLiteral("/sdzq%1.standby").arg(disk);
    if (!asleep) {
        QFile::remove(name);
        return;
    }
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ReadSmartFixture(QStringLiteral("ata_standby.txt")));
}

// One entry per logged run. Without a log the list is empty and a loop over it checks nothing, so
// a test that needs runs to have happened compares the count first, as tenTicksLeaveDisksAsleep()
// does.
QStringList TestNotifierController::Calls() const
{
    QFile log(m_reports + QStringLiteral("/calls.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Sets the given keys and leaves the others alone. The Sync() writes them out before the
// controller opens the store for itself.
void TestNotifierController::SetStore(const QVariantMap &values)
{
    auto key = OpenNotifierSettings();
    for (auto it = values.begin(); it != values.end(); ++it)
        key->SetValue(it.key(), it.value());
    QVERIFY(key->Sync());
}

// Opens the store afresh, so the answer comes from what was saved and not from values a controller
// holds.
QVariant TestNotifierController::StoreValue(const QString &name)
{
    return OpenNotifierSettings()->Value(name);
}

// The base size is 29 x 24 at 96 DPI and fractions are cut off: at 120 the factor 1.25 gives
// 36.25, so 36 x 30, and at 144 the factor 1.5 gives 43.5, so 43 x 36. A DPI of 110 is drawn at
// the size for 120.
void TestNotifierController::iconByScale_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<bool>("resize");
    QTest::addColumn<QSize>("size");
    QTest::newRow("96") << 96.0 << true << QSize(29, 24);
    QTest::newRow("120") << 120.0 << true << QSize(36, 30);
    QTest::newRow("110 raised") << 110.0 << true << QSize(36, 30);
    QTest::newRow("144") << 144.0 << true << QSize(43, 36);
    QTest::newRow("144, choice off") << 144.0 << false << QSize(29, 24);
}

void TestNotifierController::iconByScale()
{
    QFETCH(double, dpi);
    QFETCH(bool, resize);
    QFETCH(QSize, size);
    gDpi = dpi;
    // The display choice is read from the product's user store, not from the notifier's own
    // settings, so SetStore() cannot be used here.
    auto user = platform::Settings().Open(UserStoreLocation(ProductDataRecovery));
    user->SetValue(QStringLiteral("ResizeAppforDPI"), resize);
    QVERIFY(user->Sync());
    MakeMachine(1, 0);
    SetReport(0, ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")));
    QWaitClass controller;
    const QImage picture = controller.TrayPixmap().toImage();
    QCOMPARE(picture.size(), size);
    // The corner lies outside the digits and so shows the plain background.
    QCOMPARE(QColor(picture.pixel(0, 0)), QColor(33, 140, 254));
    // White digits in the middle.
    bool white = false;
    // The background colour has a lightness of about 143, halfway between its channels 33 and 254,
    // so a pixel above 200 on the middle row can only belong to a digit.
    for (int x = 0; x < picture.width(); ++x)
        white = white || QColor(picture.pixel(x, picture.height() / 2)).lightness() > 200;
    QVERIFY(white);
    // The timers count in milliseconds: 30 seconds between ticks and 90 minutes between health
    // checks.
    QCOMPARE(controller.TemperatureTimer()->interval(), 30000);
    QCOMPARE(controller.HealthTimer()->interval(), 5400000);
}

// A row with an empty problem expects a reading; a row with a problem expects "--" without a
// degree sign. 45 C in F is 45 * 9 / 5 + 32 = 113.
void TestNotifierController::iconTextAndTooltip_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");

    QTest::newRow("ATA 31 C") << ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")) << "C" << "31" + QString(kDegree)
                              << "";
    QTest::newRow("45 C in F") << AtaWithTemperature(45) << "F" << "113" + QString(kDegree) << "";
    QTest::newRow("NVMe 50 C, unit missing") << ReadSmartFixture(QStringLiteral("nvme_a.txt")) << "" << "50" + QString(kDegree)
                                             << "";
    QTest::newRow("no rights") << QByteArray("smartctl 7.3\n\nSmartctl open device: /dev/sdzq0 failed: Permission denied\n")
                               << "F" << "--" << QString::fromLatin1(kNotifierNeedsRootText);
    QTest::newRow("no SMART") << ReadSmartFixture(QStringLiteral("virtio_unknown_type.txt")) << "C" << "--"
                              << "This disk does not support SMART.";
    QTest::newRow("no temperature line") << QByteArray("smartctl 7.3\nSMART overall-health self-assessment test result: PASSED\n")
                                         << "C" << "--" << "The disk reports no temperature.";
}

void TestNotifierController::iconTextAndTooltip()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, unit);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    MakeMachine(1, 0);
    // The exit code follows from the expected text: the row that asks for root gets 2, as from a
    // device that could not be opened, and the others get 0.
    SetReport(0, report, problem.contains(QLatin1String("root")) ? 2 : 0);
    // Thresholds that any reading reaches: without a reading no warning.
    SetStore({{"TempValue", unit}, {"ShowWarning", true}, {"WarningValue", 0}, {"ShutDownValue", 0}});
    QWaitClass controller;
    QCOMPARE(gNotifier.TrayTemperatureText, text);
    QString tip = QStringLiteral("Spindlewarde\n") + text;
    // The problem is a third line of the tooltip, present only when there is one.
    if (!problem.isEmpty())
        tip += QLatin1Char('\n') + problem;
    QCOMPARE(controller.TrayToolTip(), tip);
    // With thresholds of 0 both dialogs come up for any reading here. In the rows without one they
    // stay hidden, which shows that "--" is not treated as 0 degrees.
    QCOMPARE(controller.SmartWarningDialog()->isVisible(), problem.isEmpty());
    QCOMPARE(controller.ShutDownWarningDialog()->isVisible(), problem.isEmpty());
}

// The fixture reads 31 C and a warning starts at the threshold itself: 31 warns, 32 does not. In
// Fahrenheit 31 C is 87.8, cut to 87, so a threshold of 87 is reached and one of 88 is not.
void TestNotifierController::temperatureWarnings_data()
{
    QTest::addColumn<QVariantMap>("store");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("shutDown");

    const QVariantMap at{{"ShowWarning", true}, {"WarningValue", 31}, {"ShutDownValue", 31}};
    QTest::newRow("both at the threshold") << at << false << true << true;
    QVariantMap above = at;
    above["WarningValue"] = 32;
    QTest::newRow("warning one above") << above << false << false << true;
    // Muting silences the temperature warning alone; the shutdown warning still comes up.
    QTest::newRow("muted") << at << true << false << true;
    QVariantMap dont = at;
    // Each dialog has its own flag, so both are set to keep both away.
    dont["DontShow"] = true;
    dont["ShutDownDontShow"] = true;
    QTest::newRow("do-not-show flags") << dont << false << false << false;
    QVariantMap off = at;
    // This one switch turns off both dialogs, although the thresholds are still reached.
    off["ShowWarning"] = false;
    QTest::newRow("warnings off") << off << false << false << false;
    // 31 C is 87 F; the thresholds are kept in F.
    QTest::newRow("F thresholds") << QVariantMap{{"ShowWarning", true}, {"TempValue", "F"}, {"WarningValue", 87},
                                                 {"ShutDownValue", 88}}
                                  << false << true << false;
}

void TestNotifierController::temperatureWarnings()
{
    QFETCH(QVariantMap, store);
    QFETCH(bool, muted);
    QFETCH(bool, warning);
    QFETCH(bool, shutDown);
    // The boot disk is the second one on purpose. Disk 0 reads 50 C, so a controller that took the
    // first disk would fail "warning one above", where 32 is the threshold.
    MakeMachine(2, 1);
    SetReport(0, ReadSmartFixture(QStringLiteral("nvme_a.txt")));
    SetReport(1, ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")));
    SetStore(store);
    // Set after init() has reset the state and before the constructor runs its first tick.
    gNotifier.TemperatureWarningMuted = muted;
    QWaitClass controller;
    QCOMPARE(controller.SmartWarningDialog()->isVisible(), warning);
    QCOMPARE(controller.ShutDownWarningDialog()->isVisible(), shutDown);
    // The boot disk (1) is named, by the model its report gives.
    QCOMPARE(gNotifier.BootDiskModel, QStringLiteral("VZR-HDD-1000 "));
    if (warning)
        QCOMPARE(controller.SmartWarningDialog()->MediaNameLabel->text(), QStringLiteral("Disk: VZR-HDD-1000 "));
    // Dismissed, it comes back at the next tick while the condition holds.
    controller.SmartWarningDialog()->hide();
    // Called directly in place of waiting for the timer. Since the dialog was hidden just before,
    // a visible one was raised by this tick.
    controller.GetSmartTemprature();
    QCOMPARE(controller.SmartWarningDialog()->isVisible(), warning);
}

void TestNotifierController::menuAfterManyTicks()
{
    // The four disks cover a healthy one, a failing one, one without SMART and one more healthy
    // one, so one bad answer must not drop the disks after it.
    MakeMachine(4, 0);
    SetReport(0, ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")));
    SetReport(1, ReadSmartFixture(QStringLiteral("nvme_failed.txt")), 8);
    SetReport(2, ReadSmartFixture(QStringLiteral("virtio_unknown_type.txt")), 1);
    SetReport(3, ReadSmartFixture(QStringLiteral("nvme_a.txt")));
    SetStore({{"TempValue", "F"}});
    QWaitClass controller;
    // The guarded pointer turns null when the menu is deleted, which is how the test sees that the
    // first menu was freed.
    QPointer<QMenu> first = controller.TrayMenu();
    for (int tick = 0; tick < 20; ++tick)
        controller.GetSmartTemprature();
    QVERIFY(!first); // each rebuild frees the menu before
    // Fetched anew because a tick replaces the menu; a plain pointer taken before the loop would
    // dangle.
    QMenu *menu = controller.TrayMenu();
    // Every disk is listed: the one without SMART says why.
    QCOMPARE(MenuTexts(menu), (QStringList{"VZR-HDD-1000 ", "-", "QEMU NVMe Ctrl ", "-", "Kernel Model 2 ", "-",
                                           "QEMU NVMe Ctrl ", "-", "-", "Go to Spindlewarde", "-", "-", "Exit"}));
    // A separator follows each disk, so disk n is action 2 * n: actions[4] is disk 2.
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(MenuTexts(actions[4]->menu()),
             (QStringList{"No SMART figures: This disk does not support SMART.", "-", "Partition: "}));
    // The reason is there to be read, not clicked.
    QVERIFY(!actions[4]->menu()->actions().first()->isEnabled());
    QCOMPARE(MenuTexts(actions[0]->menu()),
             (QStringList{"-", "Temperature: 87" + QString(kDegree) + "F", "-", "Health: 100 %", "-",
                          "Performance: 100 %", "-", "Partition: "}));
    // The failing disk stays, at health 0 with the bad picture.
    const QMenu *failing = actions[2]->menu();
    // The submenu starts with a separator, so the temperature is at 1 and the health at 3.
    QCOMPARE(MenuTexts(failing).at(3), QStringLiteral("Health: 0 %"));
    // QIcon has no comparison, so both icons are rendered at the same size and compared by pixels.
    QCOMPARE(failing->actions().at(3)->icon().pixmap(16).toImage(),
             QIcon(QStringLiteral(":/images/96/BadHealth.png")).pixmap(16).toImage());
    QCOMPARE(failing->actions().at(1)->icon().pixmap(16).toImage(),
             QIcon(QStringLiteral(":/images/96/AverageTemp.png")).pixmap(16).toImage()); // 50 C
    QVERIFY(!actions[0]->menu()->icon().isNull());
    // One set of entries and nothing left of the earlier menus.
    QCOMPARE(controller.findChildren<QAction *>().size(), 0);
    // The search goes through all levels, so 4 means one submenu per disk and none left over from
    // the twenty rebuilds.
    QCOMPARE(menu->findChildren<QMenu *>().size(), 4);
}

// Health is 100 minus the wear, and the warning starts below 40: 61 % used leaves 39 and warns, 60
// % leaves 40 and does not.
void TestNotifierController::healthWarning_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QVariantMap>("store");
    QTest::addColumn<bool>("shown");

    const QVariantMap on{{"ShowWarning", true}};
    QTest::newRow("healthy") << ReadSmartFixture(QStringLiteral("nvme_a.txt")) << 0 << on << false;
    QTest::newRow("worn to 39") << NvmeWithWear("61%") << 0 << on << true;
    QTest::newRow("worn to 40") << NvmeWithWear("60%") << 0 << on << false;
    QTest::newRow("failing disk") << ReadSmartFixture(QStringLiteral("ata_failed.txt")) << 8 << on << true;
    QTest::newRow("do not show") << NvmeWithWear("61%") << 0
                                 << QVariantMap{{"ShowWarning", true}, {"HealthDontShow", true}} << false;
    // An empty store counts as warnings switched off.
    QTest::newRow("warnings off") << NvmeWithWear("61%") << 0 << QVariantMap{} << false;
    QTest::newRow("no SMART data") << ReadSmartFixture(QStringLiteral("virtio_unknown_type.txt")) << 1 << on << false;
}

void TestNotifierController::healthWarning()
{
    QFETCH(QByteArray, report);
    QFETCH(int, exitCode);
    QFETCH(QVariantMap, store);
    QFETCH(bool, shown);
    MakeMachine(1, 0);
    SetReport(0, report, exitCode);
    SetStore(store);
    QWaitClass controller;
    // The dialog belongs to the controller and is used again for later warnings, so this pointer
    // serves both checks.
    HealthWarning *warning = controller.HealthWarningDialog();
    QCOMPARE(warning->isVisible(), shown);
    if (shown) {
        QCOMPARE(warning->m_DiskName, gNotifier.BootDiskModel);
        QVERIFY(!warning->m_DiskName.isEmpty());
        QCOMPARE(warning->MediaNameLabel->text(), QStringLiteral("Disk: ") + gNotifier.BootDiskModel);
    }
    // The 90-minute check shows it again once dismissed.
    warning->hide();
    controller.GetHealthAndPerformanceWarning();
    QCOMPARE(warning->isVisible(), shown);
}

// The column holds the file name without its ending, because the test reads both the .txt and the
// .json of the same disk.
void TestNotifierController::failingDisks_data()
{
    QTest::addColumn<QString>("report"); // smartctl 7.3's -a output; the .json beside it is -a -j of the disk
    QTest::addColumn<int>("exitCode");
    QTest::newRow("SATA, FAILED!") << "ata_failed" << 8;
    QTest::newRow("NVMe, critical warning 0x04") << "nvme_warning_a" << 8;
}

// Disks smartctl calls failing (their JSON: "passed" false): the tray entry
// gives health 0 with the bad picture, and the health warning comes up,
// whatever the wear or the attributes would say.
void TestNotifierController::failingDisks()
{
    QFETCH(QString, report);
    QFETCH(int, exitCode);
    const QJsonObject status =
        QJsonDocument::fromJson(ReadSmartFixture(report + QStringLiteral(".json"))).object()["smart_status"].toObject();
    // Checks the fixture itself first. A missing "passed" would also convert to false, so its
    // presence is tested separately.
    QVERIFY(status.contains("passed") && !status["passed"].toBool());
    MakeMachine(1, 0);
    SetReport(0, ReadSmartFixture(report + QStringLiteral(".txt")), exitCode);
    SetStore({{"ShowWarning", true}});
    QWaitClass controller;
    controller.GetSmartTemprature();
    const QMenu *disk = controller.TrayMenu()->actions().first()->menu();
    QVERIFY(disk);
    QCOMPARE(MenuTexts(disk).at(3), QStringLiteral("Health: 0 %"));
    QCOMPARE(disk->actions().at(3)->icon().pixmap(16).toImage(),
             QIcon(QStringLiteral(":/images/96/BadHealth.png")).pixmap(16).toImage());
    QVERIFY(controller.HealthWarningDialog()->isVisible());
}

// In "HSSH" the disk reads 60 C and warns, sleeps for two ticks showing 60 with no new warning,
// then warns again when it is awake and still hot. In "HSA" it wakes at 31 C, below the threshold
// of 50, so the warning stays away.
void TestNotifierController::sleepingBootDisk_data()
{
    // One letter a tick (the first is the start): A awake at 31 C, H awake
    // at 60 C, S asleep. What each shows: the tray text, "z" when the
    // tooltip says the figure is the last one, "W" when the warning is up.
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("shown");
    QTest::newRow("awake, asleep, awake") << "ASA" << "31 31z 31";
    QTest::newRow("hot, asleep: no new warning") << "HSSH" << "60W 60z 60z 60W";
    QTest::newRow("asleep from the start") << "SSA" << "-- -- 31";
    QTest::newRow("cooled while asleep") << "HSA" << "60W 60z 31";
}

void TestNotifierController::sleepingBootDisk()
{
    QFETCH(QString, ticks);
    QFETCH(QString, shown);
    MakeMachine(1, 0);
    // The warning threshold lies between the two readings, 31 and 60, while 90 is out of reach, so
    // only the temperature warning can appear.
    SetStore({{"TempValue", "C"}, {"ShowWarning", true}, {"WarningValue", 50}, {"ShutDownValue", 90}});
    std::unique_ptr<QWaitClass> controller;
    QStringList seen;
    for (const QChar tick : ticks) {
        // An asleep tick also puts 31 C in the report. After a hot tick a run that read the
        // sleeping disk would show 31 and not the remembered 60.
        SetReport(0, AtaWithTemperature(tick == QLatin1Char('H') ? 60 : 31));
        SetAsleep(0, tick == QLatin1Char('S'));
        // The constructor does the first tick itself, so the first letter must not call
        // GetSmartTemprature() as well.
        if (!controller) {
            controller = std::make_unique<QWaitClass>();
        } else {
            // Hidden before each later tick, so that "W" means raised by this tick and not left
            // over from the one before.
            controller->SmartWarningDialog()->hide();
            controller->GetSmartTemprature();
        }
        // Asleep with a known reading, the tooltip says that the figure is the last one; asleep
        // without a reading, it has to say that the disk sleeps.
        const QString tip = controller->TrayToolTip();
        QString text = gNotifier.TrayTemperatureText;
        text.remove(kDegree);
        if (tip.endsWith(QStringLiteral("The disk is asleep: its last reading is shown.")))
            text += QLatin1Char('z');
        else if (tick == QLatin1Char('S'))
            QVERIFY2(tip.endsWith(QString::fromLatin1(monitor::kSmartAsleepText)), qPrintable(tip));
        if (controller->SmartWarningDialog()->isVisible())
            text += QLatin1Char('W');
        seen << text;
        // The menu marks the old figure.
        const QMenu *disk = controller->TrayMenu()->actions().first()->menu();
        // With figures, entry 1 is the temperature and carries the mark. Without them entry 1 is a
        // separator and the text is "--", so both sides of the comparison are false.
        if (disk)
            QCOMPARE(MenuTexts(disk).at(1).endsWith(QStringLiteral(" (asleep)")), text.endsWith(QLatin1Char('z')));
        else
            QVERIFY(text == QLatin1String("--"));
    }
    QCOMPARE(seen.join(QLatin1Char(' ')), shown);
    // The boot disk keeps its model while it sleeps.
    QCOMPARE(gNotifier.BootDiskModel, QStringLiteral("VZR-HDD-1000 "));
    for (const QString &call : Calls())
        QVERIFY2(call.startsWith(QStringLiteral("-n standby -a ")), qPrintable(call));
}

void TestNotifierController::tenTicksLeaveDisksAsleep()
{
    MakeMachine(3, 1);
    for (int disk = 0; disk < 3; ++disk) {
        SetReport(disk, ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")));
        SetAsleep(disk, true);
    }
    // Any reading at all would reach these thresholds, so hidden dialogs prove that none was made
    // up for the sleeping disks.
    SetStore({{"ShowWarning", true}, {"WarningValue", 0}, {"ShutDownValue", 0}});
    QWaitClass controller;
    for (int tick = 0; tick < 10; ++tick)
        controller.GetSmartTemprature();
    controller.GetHealthAndPerformanceWarning();
    // Taken after the last check, so the count covers the start as well: 5 + 40 + 1 = 46 runs.
    const QStringList calls = Calls();
    // The start (boot disk, three disks, health), ten ticks of four and one
    // more health check; not one without "-n standby".
    QCOMPARE(calls.size(), 5 + 10 * 4 + 1);
    for (const QString &call : calls)
        QVERIFY2(call.startsWith(QStringLiteral("-n standby -a /dev/sdzq")), qPrintable(call));
    // The marker disappears when a run wakes the disk, so its presence is a second proof besides
    // the arguments.
    for (int disk = 0; disk < 3; ++disk)
        QVERIFY(QFile::exists(m_reports + QStringLiteral("/sdzq%1.standby").arg(disk)));
    // Nothing known: no warning; each disk listed, saying it sleeps.
    QCOMPARE(gNotifier.TrayTemperatureText, QStringLiteral("--"));
    QVERIFY(!controller.SmartWarningDialog()->isVisible());
    QVERIFY(!controller.ShutDownWarningDialog()->isVisible());
    // The reports could not be read, so the disks appear under their kernel names.
    QCOMPARE(MenuTexts(controller.TrayMenu()).mid(0, 6),
             (QStringList{"Kernel Model 0 ", "-", "Kernel Model 1 ", "-", "Kernel Model 2 ", "-"}));
    QCOMPARE(MenuTexts(controller.TrayMenu()->actions().first()->menu()).first(),
             QStringLiteral("No SMART figures: The disk is asleep; it is read again once it is awake."));
}

void TestNotifierController::hangingSmartctl()
{
    MakeMachine(2, 0);
    // The file's presence is the signal, so it stays empty.
    QFile hang(m_reports + QStringLiteral("/sdzq0.hang"));
    QVERIFY(hang.open(QIODevice::WriteOnly));
    hang.close();
    SetReport(1, ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")));
    SetStore({{"ShowWarning", true}, {"WarningValue", 0}, {"ShutDownValue", 0}});
    // Lowered from the 30 seconds of init() to keep the test short. It has to be set before the
    // constructor, which already waits for the hanging runs.
    gNotifier.SmartctlTimeoutMs = 1000;
    QWaitClass controller;
    // The boot disk's run was stopped; the tick went on to the other disk.
    QCOMPARE(gNotifier.TrayTemperatureText, QStringLiteral("--"));
    QCOMPARE(controller.TrayToolTip(), QStringLiteral("Spindlewarde\n--\nThe disk did not answer."));
    QVERIFY(!controller.SmartWarningDialog()->isVisible());
    // The hanging disk is listed under its kernel name while the next one has the model from its
    // report, so the timeout cost only the disk that hung.
    QCOMPARE(MenuTexts(controller.TrayMenu()).mid(0, 4), (QStringList{"Kernel Model 0 ", "-", "VZR-HDD-1000 ", "-"}));
    QCOMPARE(MenuTexts(controller.TrayMenu()->actions().first()->menu()).first(),
             QStringLiteral("No SMART figures: The disk did not answer."));
}

void TestNotifierController::exitWritesTheStore()
{
    MakeMachine(1, 0);
    SetReport(0, ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")));
    // Both values are the opposite of what Exit leaves, so the checks below cannot pass on what
    // was stored here.
    SetStore({{"ShowTrayIcon", true}, {"FirstTimeLaunch", false}});
    QWaitClass controller;
    const QList<QAction *> actions = controller.TrayMenu()->actions();
    QCOMPARE(actions.last()->text(), QStringLiteral("Exit"));
    // trigger() runs the handler before it returns, so the store must be written by the time it is
    // read back.
    actions.last()->trigger();
    QCOMPARE(StoreValue(QStringLiteral("ShowTrayIcon")).toBool(), false);
    QCOMPARE(StoreValue(QStringLiteral("FirstTimeLaunch")).toBool(), true);
}

// Q_OBJECT in a .cpp file needs the generated .moc included at its end, after the class is
// complete.
QTEST_MAIN(TestNotifierController)
#include "tst_notifier_controller.moc"
