// The monitoring settings: the first start's defaults by the boot disk and
// the stored unit (a later start leaves the store file as it was), the
// window filled from the store and clamped, the unit conversions, the apply
// into the store, the temperature text, the busy guard, and the notifier's
// control by the tray box: the login entry, one start for two applies, the
// end of this user's copy only.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/diskinfo/BootDisk.h"
#include "drive_monitor/mainwindow/DiskStatus.h"
#include "drive_monitor/mainwindow/Settings.h"
#include "platform/AutostartEntry.h"
#include "platform/CompanionLauncher.h"
#include "platform/Platform.h"
#include "platform/ProcessList.h"
#include "platform/SettingsStore.h"

#include "MonitorWindowMachine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// A file that can't be opened gives the same empty array as an empty file, so a missing login
// entry fails the contains() check in notifierControl without a test of its own.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The cases share one process, one settings folder and the globals gMonitor and BootDisk(). init()
// and cleanup() undo what a row leaves in the store file, the login entry, the busy flags and the
// boot disk, also after a QVERIFY that returned early. firstStart works on a real ini file; the
// other cases that open a MainWindow look into the stores held by their Machine.
class TestMonitorSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, init() and cleanup() around each data row, and the cases
    // in the order declared here. A slot ending in _data fills the table of the case it is named
    // after.
    void initTestCase();
    void init();
    void cleanup();
    void firstStart_data();
    void firstStart();
    void conversions_data();
    void conversions();
    void shownFromStore_data();
    void shownFromStore();
    void apply_data();
    void apply();
    void temperatureText_data();
    void temperatureText();
    void busyGuard_data();
    void busyGuard();
    void notifierControl();
    void toolPictures_data();
    void toolPictures();
    void languageLayout_data();
    void languageLayout();

private:
    // Uses the same lookup from key path to location as firstStart does for its provider, so both
    // meet in one file: config folder, organisation, then application with ".ini". It needs
    // gMonitor.SettingsRegPath and m_config, so it may be called only once initTestCase() has run.
    QString StoreFile() const
    {
        const platform::SettingsLocation own = platform::SettingsLocationForRegistryPath(gMonitor.SettingsRegPath);
        return m_config->filePath(own.organisation + QLatin1Char('/') + own.application + QStringLiteral(".ini"));
    }
    // Null until initTestCase(). The test object owns it, and its end deletes the folder with all
    // that was written there.
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestMonitorSettings::initTestCase()
{
    gMonitor.SettingsRegPath = MonitorProductKeyPath();
    // QSettings takes the user's folder once a process: one for all cases.
    m_config = std::make_unique<QTemporaryDir>();
    // Has to come before the first QSettings of the process. Set later, it would leave QSettings
    // on the real folder of whoever runs the test, while StoreFile() looked into the temporary
    // one.
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
}

void TestMonitorSettings::init()
{
    QFile::remove(StoreFile());
    QFile::remove(platform::AutostartEntry::EntryPath(QStringLiteral("Healthwisp")));
    // busyGuard turns one of these on per row, and a failed check there returns before its own
    // reset. A flag left on would keep the settings page from opening in the cases that follow.
    gMonitor.DiskTaskRunning = false;
    gMonitor.SelfTestRunning = false;
    gMonitor.SelfTestPanelShown = false;
}

void TestMonitorSettings::cleanup()
{
    QFile::remove(StoreFile());
    monitor::BootDisk() = {};
}

void TestMonitorSettings::firstStart_data()
{
    QTest::addColumn<bool>("hdd");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("shutdown");

    QTest::newRow("hard disk") << true << QString() << 50 << 60;
    QTest::newRow("SSD") << false << QString() << 65 << 75;
    // The F thresholds are the Celsius defaults converted: 50 * 9 / 5 + 32 = 122 and 60 * 9 / 5 +
    // 32 = 140 for a hard disk, 149 and 167 from 65 and 75 for an SSD.
    QTest::newRow("hard disk, F stored") << true << QStringLiteral("F") << 122 << 140;
    QTest::newRow("SSD, F stored") << false << QStringLiteral("F") << 149 << 167;
    QTest::newRow("SSD, C stored") << false << QStringLiteral("C") << 65 << 75;
    // A unit other than C and F gets the Celsius thresholds, and the letter stays in the store as
    // it was. The first start writes no unit itself: where none was stored, TempValue reads back
    // empty.
    QTest::newRow("hard disk, unknown unit") << true << QStringLiteral("K") << 50 << 60;
}

// Two starts run against one file. The first finds no FirstTimeLaunch, writes the defaults and
// sets the mark; the second finds the mark and may not change a byte.
void TestMonitorSettings::firstStart()
{
    QFETCH(bool, hdd);
    QFETCH(QString, unit);
    QFETCH(int, warning);
    QFETCH(int, shutdown);

    Machine machine;
    monitor::BootDisk().BootDiskIsHdd = hdd;
    platform::IniSettingsProvider ini;
    // Real ini files take the place of the machine's own settings here, because the case compares
    // bytes on disk. The scope is declared before both windows, so it outlives them.
    platform::ScopedSettings iniScope(&ini);
    if (!unit.isEmpty())
        ini.Open(platform::SettingsLocationForRegistryPath(gMonitor.SettingsRegPath))
            ->SetValue(QStringLiteral("TempValue"), unit);
    {
        MainWindow window;
        QVERIFY(ReadsSettled(window, machine));
        QVERIFY(window.m_pSettings->TrayChkBox->isChecked());
        QVERIFY(window.m_pSettings->WarningTemp->isChecked());
    }
    machine.runner.calls.clear();
    QSettings store(StoreFile(), QSettings::IniFormat);
    QCOMPARE(store.value(QStringLiteral("WarningValue")).toInt(), warning);
    QCOMPARE(store.value(QStringLiteral("ShutDownValue")).toInt(), shutdown);
    QCOMPARE(store.value(QStringLiteral("TempValue")).toString(), unit);
    QVERIFY(store.value(QStringLiteral("FirstTimeLaunch")).toBool());

    // The user's thresholds survive the next start untouched.
    QSettings(StoreFile(), QSettings::IniFormat).setValue(QStringLiteral("WarningValue"), 55);
    // The temporary QSettings above writes its file when it is destroyed at the end of its
    // statement, so these bytes hold the 55. In the F rows 55 lies under the minimum of 122 or
    // 149, and still the second start must leave it alone: limits are applied to what the page
    // shows, not to the file.
    const QByteArray before = ReadAll(StoreFile());
    {
        MainWindow window;
        QVERIFY(ReadsSettled(window, machine));
    }
    QCOMPARE(ReadAll(StoreFile()), before);
}

void TestMonitorSettings::conversions_data()
{
    QTest::addColumn<bool>("hdd");
    QTest::addColumn<int>("warningC");
    QTest::addColumn<int>("shutdownC");
    QTest::addColumn<int>("warningF");
    QTest::addColumn<int>("shutdownF");

    QTest::newRow("hard disk defaults") << true << 50 << 60 << 122 << 140;
    QTest::newRow("SSD defaults") << false << 65 << 75 << 149 << 167;
    // Whole-number arithmetic: 51 * 9 = 459, divided by 5 is 91, plus 32 is 123. In the same way
    // 61 gives 109 + 32 = 141.
    QTest::newRow("51 drops the fraction") << true << 51 << 61 << 123 << 141;
    // 200 °C would be 392 °F. The boxes end at 200 in both units, so they hold 200.
    QTest::newRow("200 °C is over the top") << true << 200 << 200 << 200 << 200;
}

void TestMonitorSettings::conversions()
{
    QFETCH(bool, hdd);
    QFETCH(int, warningC);
    QFETCH(int, shutdownC);
    QFETCH(int, warningF);
    QFETCH(int, shutdownF);

    // Set before the page is built, since the page takes its first values and minimums from the
    // kind of boot disk.
    monitor::BootDisk().BootDiskIsHdd = hdd;
    Settings page;
    const QPair<int, int> celsius = Settings::DefaultThresholds(hdd, false);
    QCOMPARE(page.WarningSpinBox->value(), celsius.first);
    QCOMPARE(page.WarningSpinBox->minimum(), celsius.first);
    QCOMPARE(page.ShutDownSpinBox->minimum(), celsius.second);
    page.WarningSpinBox->setValue(warningC);
    page.ShutDownSpinBox->setValue(shutdownC);
    // The switch to F converts the values in the boxes and moves their minimums to the F defaults
    // in one step. For the row with 51 the warning becomes 123, just above its new minimum of 122.
    page.degreeComboBox->setCurrentIndex(1);
    QCOMPARE(page.WarningSpinBox->value(), warningF);
    QCOMPARE(page.ShutDownSpinBox->value(), shutdownF);
    const QPair<int, int> fahrenheit = Settings::DefaultThresholds(hdd, true);
    QCOMPARE(page.WarningSpinBox->minimum(), fahrenheit.first);
    QCOMPARE(page.ShutDownSpinBox->minimum(), fahrenheit.second);
    QCOMPARE(page.WarningSpinBox->maximum(), 200);
    // Back to °C: the defaults, not a conversion.
    page.degreeComboBox->setCurrentIndex(0);
    QCOMPARE(page.WarningSpinBox->value(), celsius.first);
    QCOMPARE(page.ShutDownSpinBox->value(), celsius.second);
    QCOMPARE(page.WarningSpinBox->minimum(), celsius.first);

    // The alarm box switches both thresholds.
    page.WarningTemp->setChecked(true);
    // On first, then off: setChecked() with the state a box already has emits nothing, so a lone
    // uncheck would prove nothing if the box started unchecked.
    page.WarningTemp->setChecked(false);
    QVERIFY(!page.WarningSpinBox->isEnabled() && !page.ShutDownSpinBox->isEnabled());
    page.WarningTemp->setChecked(true);
    QVERIFY(page.WarningSpinBox->isEnabled() && page.ShutDownSpinBox->isEnabled());
}

void TestMonitorSettings::shownFromStore_data()
{
    QTest::addColumn<QVariantMap>("store");
    QTest::addColumn<int>("unitIndex");
    QTest::addColumn<bool>("warn");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("shutdown");

    // Marks a store as past its first start. Without the mark the showing itself fills in the
    // defaults, which is what the "first showing" row expects.
    const auto done = [](QVariantMap values) {
        values.insert(QStringLiteral("FirstTimeLaunch"), true);
        return values;
    };
    QTest::newRow("stored values") << done({{QStringLiteral("TempValue"), QStringLiteral("C")},
                                            {QStringLiteral("ShowWarning"), true},
                                            {QStringLiteral("ShowTrayIcon"), true},
                                            {QStringLiteral("WarningValue"), 55},
                                            {QStringLiteral("ShutDownValue"), 70}})
                                   << 0 << true << true << 55 << 70;
    // The stored numbers are taken as being in the stored unit and are not converted. 50 is under
    // the F minimum of 122 and 60 under 140, so the boxes end at their minimums.
    QTest::newRow("F with Celsius values shows the minimums")
        << done({{QStringLiteral("TempValue"), QStringLiteral("F")},
                 {QStringLiteral("WarningValue"), 50},
                 {QStringLiteral("ShutDownValue"), 60}})
        << 1 << false << false << 122 << 140;
    QTest::newRow("over the top") << done({{QStringLiteral("WarningValue"), 900}, {QStringLiteral("ShutDownValue"), 201}})
                                  << 0 << false << false << 200 << 200;
    // Missing ShowWarning and ShowTrayIcon read as off once the mark is there. Compare the "first
    // showing" row, where the same empty store without the mark turns both on.
    QTest::newRow("nothing stored but the first start")
        << done({}) << 0 << false << false << 50 << 60;
    QTest::newRow("unknown unit shows C")
        << done({{QStringLiteral("TempValue"), QStringLiteral("X")}}) << 0 << false << false << 50 << 60;
    QTest::newRow("first showing") << QVariantMap() << 0 << true << true << 50 << 60;
}

void TestMonitorSettings::shownFromStore()
{
    QFETCH(QVariantMap, store);
    QFETCH(int, unitIndex);
    QFETCH(bool, warn);
    QFETCH(bool, tray);
    QFETCH(int, warning);
    QFETCH(int, shutdown);

    Machine machine({{QStringLiteral("FirstTimeLaunch"), true}});
    monitor::BootDisk().BootDiskIsHdd = true;
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    // Replaced only after the window has started, so the page must read the store afresh when it
    // is shown and can't rely on what the constructor saw.
    machine.settings.stores[Machine::Key()] = store;
    // At x = 0 the centring check below would also pass if the window's own position were left out
    // of the sum.
    window.move(200, 100);
    window.OnShowSettings();
    Settings &page = *window.m_pSettings;
    QVERIFY(page.isVisible());
    QCOMPARE(page.x(), window.x() + (window.width() - page.width()) / 2);
    QCOMPARE(page.degreeComboBox->currentIndex(), unitIndex);
    QCOMPARE(page.WarningTemp->isChecked(), warn);
    QCOMPARE(page.WarningSpinBox->isEnabled(), warn);
    QCOMPARE(page.TrayChkBox->isChecked(), tray);
    QCOMPARE(page.WarningSpinBox->value(), warning);
    QCOMPARE(page.ShutDownSpinBox->value(), shutdown);
    QVERIFY(machine.Store().value(QStringLiteral("FirstTimeLaunch")).toBool());
    page.hide();
}

void TestMonitorSettings::apply_data()
{
    QTest::addColumn<int>("unitIndex");
    QTest::addColumn<bool>("warn");
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("shutdown");

    // The thresholds of these rows fit either kind of disk: 66 and 77 are above the SSD minimums
    // of 65 and 75, 150 and 190 above 149 and 167. No box clamps them, so the store must hold
    // exactly these numbers.
    QTest::newRow("C with alarm") << 0 << true << 68 << 81;
    QTest::newRow("F with alarm") << 1 << true << 150 << 190;
    QTest::newRow("alarm off keeps the thresholds") << 0 << false << 66 << 77;
}

void TestMonitorSettings::apply()
{
    QFETCH(int, unitIndex);
    QFETCH(bool, warn);
    QFETCH(int, warning);
    QFETCH(int, shutdown);

    Machine machine({{QStringLiteral("FirstTimeLaunch"), true}});
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    window.OnShowSettings();
    Settings &page = *window.m_pSettings;
    // The unit goes first, because changing it rewrites both boxes and their minimums. Set after
    // the thresholds, it would replace the values under test.
    page.degreeComboBox->setCurrentIndex(unitIndex);
    page.WarningTemp->setChecked(warn);
    page.WarningSpinBox->setValue(warning);
    page.ShutDownSpinBox->setValue(shutdown);
    page.TrayChkBox->setChecked(false);
    QTest::mouseClick(page.OkButton, Qt::LeftButton);
    QVERIFY(!page.isVisible());
    const QVariantMap store = machine.Store();
    QCOMPARE(store.value(QStringLiteral("TempValue")).toString(),
             unitIndex == 0 ? QStringLiteral("C") : QStringLiteral("F"));
    QCOMPARE(store.value(QStringLiteral("ShowWarning")).toBool(), warn);
    // DontShow is the opposite of ShowWarning, so an apply has to write the two keys together.
    // ShutDownDontShow must not appear at all.
    QCOMPARE(store.value(QStringLiteral("DontShow")).toBool(), !warn);
    QVERIFY(!store.contains(QStringLiteral("ShutDownDontShow")));
    QCOMPARE(store.value(QStringLiteral("WarningValue")).toInt(), warning);
    QCOMPARE(store.value(QStringLiteral("ShutDownValue")).toInt(), shutdown);
    QCOMPARE(store.value(QStringLiteral("ShowTrayIcon")).toBool(), false);
    QVERIFY(store.value(QStringLiteral("LogSavePath")).toString().endsWith(QStringLiteral("/LogFile.txt")));
    QCOMPARE(page.WarningSpinBox->isEnabled(), warn);
    // The apply also renews the temperature on the status page, so its last letter follows the new
    // unit at once, without a further read of the disk.
    QVERIFY(window.m_pDiskStatus->TemperatureValLbl->text().endsWith(unitIndex == 0 ? QLatin1Char('C')
                                                                                  : QLatin1Char('F')));
    QVERIFY(ReadsSettled(window, machine));
}

void TestMonitorSettings::temperatureText_data()
{
    QTest::addColumn<int>("celsius");
    QTest::addColumn<int>("unitIndex");
    QTest::addColumn<QString>("text");

    QTest::newRow("45 C") << 45 << 0 << QStringLiteral("45\u00B0C");
    QTest::newRow("45 C in F") << 45 << 1 << QStringLiteral("113\u00B0F");
    // 0 stands for an unknown temperature and is not converted, as 0 * 9 / 5 + 32 would show a
    // believable 32 °F. With no unit chosen, index -1, the text is empty.
    QTest::newRow("unknown in F stays 0") << 0 << 1 << QStringLiteral("0\u00B0F");
    QTest::newRow("no unit") << 45 << -1 << QString();
}

void TestMonitorSettings::temperatureText()
{
    QFETCH(int, celsius);
    QFETCH(int, unitIndex);
    QFETCH(QString, text);
    QCOMPARE(SettingsTemperatureText(celsius, unitIndex), text);
}

void TestMonitorSettings::busyGuard_data()
{
    QTest::addColumn<QString>("busy");
    QTest::newRow("scan or clone") << QStringLiteral("disk task");
    QTest::newRow("self-test") << QStringLiteral("self-test");
    QTest::newRow("self-test view") << QStringLiteral("view");
}

void TestMonitorSettings::busyGuard()
{
    QFETCH(QString, busy);
    Machine machine({{QStringLiteral("FirstTimeLaunch"), true}});
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    // One flag is on per row and the other two are off, so each is shown to block the page by
    // itself.
    gMonitor.DiskTaskRunning = busy == QLatin1String("disk task");
    gMonitor.SelfTestRunning = busy == QLatin1String("self-test");
    gMonitor.SelfTestPanelShown = busy == QLatin1String("view");
    window.OnShowSettings();
    QVERIFY(!window.m_pSettings->isVisible());
    gMonitor.DiskTaskRunning = gMonitor.SelfTestRunning = gMonitor.SelfTestPanelShown = false;
}

void TestMonitorSettings::notifierControl()
{
    QTemporaryDir programs;
    // The space in the folder name is deliberate: the Exec line of the login entry works only if
    // the path is quoted, which is checked below.
    const QString folder = programs.filePath(QStringLiteral("Zaro Roravuzo"));
    QVERIFY(QDir().mkpath(folder));
    const QString notifier = folder + QStringLiteral("/Healthwisp");
    QVERIFY(QFile::copy(QStringLiteral(SX_NOTIFIER_STANDIN), notifier));
    // QTemporaryDir opens its folder to the owner alone. Without these rights the user nobody
    // could neither enter the folders nor run the copy.
    for (const QString &path : {programs.path(), folder})
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther));

    // Another user's copy of the same program is never counted or ended.
    QProcess other;
    // Only root may start a process as another user. For anyone else this part is left out and the
    // rest of the case runs the same.
    if (geteuid() == 0) {
        other.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                                QStringLiteral("--clear-groups"), notifier});
        QVERIFY(other.waitForStarted());
        // setpriv replaces itself with the notifier under the same process id. Until that has
        // happened the exe link still names setpriv, and the check that IsRunning() ignores this
        // process would pass for the wrong reason.
        QVERIFY(QTest::qWaitFor([&] {
            return QFileInfo(QStringLiteral("/proc/%1/exe").arg(other.processId())).symLinkTarget() == notifier;
        }));
    }

    Machine machine({{QStringLiteral("FirstTimeLaunch"), true}});
    platform::LinuxCompanionLauncher launcher;
    platform::ScopedCompanions realStarts(&launcher);
    // The hook is static and lives longer than this function, so it captures the path by value.
    MainWindow::NotifierProgram = [notifier] { return notifier; };
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    QVERIFY(!platform::ProcessList::IsRunning(notifier));

    const QString entry = platform::AutostartEntry::EntryPath(QStringLiteral("Healthwisp"));
    for (int apply = 0; apply < 2; ++apply) {
        window.OnShowSettings();
        window.m_pSettings->TrayChkBox->setChecked(true);
        QTest::mouseClick(window.m_pSettings->OkButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return platform::ProcessList::IsRunning(notifier); }));
        // The second round applies the checked box while the notifier is already running, and the
        // count must stay at one. The other user's copy has the same path and is not counted.
        QCOMPARE(platform::ProcessList::ProcessesOf(notifier).size(), 1);
        QVERIFY(machine.Store().value(QStringLiteral("ShowTrayIcon")).toBool());
        QVERIFY(ReadAll(entry).contains("\nExec=\"" + notifier.toUtf8() + "\" Schedular\n"));
    }
    // Hidden files are listed too, so a second entry or a leftover temporary file from the two
    // applies would raise the count.
    QCOMPARE(QDir(QFileInfo(entry).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    window.OnShowSettings();
    window.m_pSettings->TrayChkBox->setChecked(false);
    QTest::mouseClick(window.m_pSettings->OkButton, Qt::LeftButton);
    // No waiting here, unlike after the start: the process has to be gone by the time the click
    // returns.
    QVERIFY(!platform::ProcessList::IsRunning(notifier));
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!machine.Store().value(QStringLiteral("ShowTrayIcon")).toBool());
    // Unchecking again with nothing running is no error.
    window.OnShowSettings();
    QTest::mouseClick(window.m_pSettings->OkButton, Qt::LeftButton);
    QVERIFY(!QFile::exists(entry));
    QVERIFY(ReadsSettled(window, machine));

    if (geteuid() == 0) {
        // Still running after two rounds of unchecking, so ending the notifier went by owner as
        // well as by path.
        QCOMPARE(other.state(), QProcess::Running);
        other.kill();
        QVERIFY(other.waitForFinished());
    }
}

void TestMonitorSettings::toolPictures_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder");
    QTest::newRow("1") << 1.0f << QStringLiteral(":/images/Preferences/96-DPI/");
    QTest::newRow("1.25") << 1.25f << QStringLiteral(":/images/Preferences/120-DPI/");
    QTest::newRow("1.5") << 1.5f << QStringLiteral(":/images/Preferences/144-DPI/");
    // Scale 2 has no folder of its own and shares that of 1.5, while 1.1 gets none: an in-between
    // scale is not rounded to a neighbour.
    QTest::newRow("2") << 2.0f << QStringLiteral(":/images/Preferences/144-DPI/");
    QTest::newRow("1.1 has none") << 1.1f << QString();
}

void TestMonitorSettings::toolPictures()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    QCOMPARE(Settings::ToolPictureFolder(scale), folder);
    const float kept = gMonitor.Scale;
    // The page reads the scale while it is built. The inner block destroys the page before the old
    // scale is put back.
    gMonitor.Scale = scale;
    {
        Settings page;
        QCOMPARE(page.HelpButton->styleSheet().isEmpty(), folder.isEmpty());
        if (!folder.isEmpty()) {
            QVERIFY(page.HelpButton->styleSheet().contains(folder + QStringLiteral("img_HelpSelected.png")));
            for (const char *picture : {"img_SettingSelected.png", "img_Language.png", "img_LanguageSelected.png",
                                        "img_LanguageDisable.png", "img_Update.png", "img_UpdateSelected.png",
                                        "img_Help.png", "img_HelpSelected.png"})
                QVERIFY2(QFile::exists(folder + QLatin1String(picture)), picture);
        }
        // The fraction is cut before the offset is added: at 1.25, 195 * 1.25 = 243.75 gives 243 +
        // 5 = 248, and the button is 63 wide from 63.75.
        QCOMPARE(page.WarningSpinBox->x(), int(195 * scale) + 5);
        QCOMPARE(page.OkButton->width(), int(51 * scale));
    }
    gMonitor.Scale = kept;
}

void TestMonitorSettings::languageLayout_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("alarmWidth");
    QTest::newRow("English") << QStringLiteral("EN") << 201;
    QTest::newRow("German") << QStringLiteral("DE") << 295;
    QTest::newRow("Chinese") << QStringLiteral("CN") << 201;
    QTest::newRow("Portuguese Brazil") << QStringLiteral("BR") << 295;
}

void TestMonitorSettings::languageLayout()
{
    QFETCH(QString, code);
    QFETCH(int, alarmWidth);
    Settings page;
    QCOMPARE(page.WarningTemp->width(), 201);
    gMonitor.SetLanguage(code);
    // sendEvent() handles the event before it returns, so it may live on the stack and the new
    // width can be read right away.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&page, &change);
    // Put back before the first comparison of the result, since a failing QCOMPARE returns at once
    // and would leave the language to later rows.
    gMonitor.SetLanguage(QStringLiteral("EN"));
    QCOMPARE(page.WarningTemp->width(), alarmWidth);
    QCOMPARE(page.HeaderLabel->text(), QStringLiteral("  Settings"));
    QCOMPARE(page.size(), QSize(350, 330));
}

QTEST_MAIN(TestMonitorSettings)
#include "tst_monitor_settings.moc"
