// The drive monitor's start before its first window: the scale it fits to
// the screen and the environment Qt is given, the language and scheduled
// start read from its product key, which catalogue wins, and the one-copy
// lock against the running program: a second start raises it.
#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "platform/ScreenMetrics.h"
#include "platform/SingleInstanceLock.h"

#include "CatalogueFile.h"
#include "FakePlatform.h"
#include "RunningCopy.h"

#include <QLibraryInfo>
#include <QLocalServer>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Checks the steps of the monitor's start one by one, from plain values up to a real second
// process. The scale test passes made-up screen metrics to MonitorScaleFor, and the language test
// reads from a settings store in memory. The catalogue test writes small translation files that
// all share this one source text, so the text shown tells which file won. The last test starts the
// built program and competes with it for the lock. The temporary folder and gMonitor are shared by
// the tests, so each sets what it relies on.
const char kSample[] = "This page is not available yet.";

} // namespace

class TestMonitorStartup : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object: the first catalogue row writes its files here for the
    // later rows, and the lock test uses the folder as its runtime folder.
    QTemporaryDir m_dir;

private slots:
    void scaleAndFontDpi_data();
    void scaleAndFontDpi();
    void languageAndScheduledStart_data();
    void languageAndScheduledStart();
    void programCatalogueWinsOverQts_data();
    void programCatalogueWinsOverQts();
    void secondCopyRefusedUntilFirstDies();
};

// The scale starts as dpi / 96, so 120 gives 1.25 and 528 gives 5.5. It is stepped down until the
// window, 905 x 600 times the scale, fits the work area. The font dpi follows the scale that is
// left: 1.25 * 96 = 120.
void TestMonitorStartup::scaleAndFontDpi_data()
{
    QTest::addColumn<bool>("resizeOn");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("workWidth");
    QTest::addColumn<int>("workHeight");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QByteArray>("fontDpi");
    QTest::addColumn<QByteArray>("scaleFactor");
    QTest::addColumn<QByteArray>("autoScreenFactor");

    // 1131 pixels do not fit 1024.
    QTest::newRow("120 dpi, too narrow") << true << 120 << 1024 << 738 << 1.0f << QByteArray("96") << QByteArray() << QByteArray();
    // 1131 x 750 fits to the pixel.
    QTest::newRow("120 dpi, fits exactly") << true << 120 << 1131 << 750 << 1.25f << QByteArray("120") << QByteArray() << QByteArray();
    QTest::newRow("120 dpi, one row short") << true << 120 << 1131 << 749 << 1.0f << QByteArray("96") << QByteArray() << QByteArray();
    // 900 and then 750 rows do not fit 728.
    QTest::newRow("144 dpi, too low twice") << true << 144 << 1366 << 728 << 1.0f << QByteArray("96") << QByteArray() << QByteArray();
    QTest::newRow("144 dpi, fits") << true << 144 << 1920 << 1040 << 1.5f << QByteArray("144") << QByteArray() << QByteArray();
    // 168 dpi gives 1.75, or 1583 x 1050. That is too large for 1366 x 768, and so is 1357 x 900
    // at 1.5; 1131 x 750 at 1.25 fits.
    QTest::newRow("168 dpi, one step down") << true << 168 << 1366 << 768 << 1.25f << QByteArray("120") << QByteArray() << QByteArray();
    QTest::newRow("72 dpi stays below 1") << true << 72 << 1024 << 738 << 0.75f << QByteArray("72") << QByteArray() << QByteArray();
    // 5.5 has no lower step: it becomes 0 and then 1.0.
    QTest::newRow("above 5, not fitting") << true << 528 << 1920 << 1040 << 1.0f << QByteArray("96") << QByteArray() << QByteArray();
    QTest::newRow("no dpi") << true << 0 << 1920 << 1040 << 1.0f << QByteArray("96") << QByteArray() << QByteArray();
    // With scaling off the 144 dpi are ignored, and only in this row are values expected for Qt's
    // two scale settings.
    QTest::newRow("scaling off") << false << 144 << 1920 << 1040 << 1.0f << QByteArray("102") << QByteArray("1") << QByteArray("0");
}

void TestMonitorStartup::scaleAndFontDpi()
{
    QFETCH(bool, resizeOn);
    QFETCH(int, dpi);
    QFETCH(int, workWidth);
    QFETCH(int, workHeight);
    platform::ScreenMetrics screen;
    screen.dpi = dpi;
    screen.workWidth = workWidth;
    screen.workHeight = workHeight;

    const MonitorScaleEnvironment environment = MonitorScaleFor(resizeOn, screen);
    QTEST(environment.dpiScale, "scale");
    QTEST(environment.fontDpi, "fontDpi");
    QTEST(environment.scaleFactor, "scaleFactor");
    QTEST(environment.autoScreenFactor, "autoScreenFactor");
}

void TestMonitorStartup::languageAndScheduledStart_data()
{
    QTest::addColumn<QVariant>("languageType");
    QTest::addColumn<QVariant>("taskName");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("schedular");

    QTest::newRow("nothing stored") << QVariant() << QVariant() << "EN" << "";
    QTest::newRow("German, logon task") << QVariant(1) << QVariant("Schedular") << "DE" << "Schedular";
    QTest::newRow("Hindi, last language") << QVariant(10) << QVariant("Manual") << "HI" << "";
    // 10 is the last known language, so 11 falls back to EN just like -1 or a missing value. The
    // task name must match "Schedular" exactly; another case or a trailing blank counts as no
    // scheduled start.
    QTest::newRow("unknown language, other case") << QVariant(11) << QVariant("schedular") << "EN" << "";
    QTest::newRow("negative language, trailing blank") << QVariant(-1) << QVariant("Schedular ") << "EN" << "";
}

void TestMonitorStartup::languageAndScheduledStart()
{
    QFETCH(QVariant, languageType);
    QFETCH(QVariant, taskName);
    QFETCH(QString, code);
    QFETCH(QString, schedular);

    fakes::MemorySettingsProvider settings;
    const auto store = settings.Open(platform::SettingsLocationForRegistryPath(MonitorProductKeyPath()));
    // An invalid QVariant stands for a value that was never stored, so nothing is written and the
    // reader meets a missing key.
    if (languageType.isValid())
        store->SetValue(QStringLiteral("LanguageType"), languageType);
    if (taskName.isValid())
        store->SetValue(QStringLiteral("TaskName"), taskName);
    gMonitor.SetLanguage(QStringLiteral("FR")); // a flag left from before
    // Set beforehand so that the rows expecting no task prove that the reader clears an old value
    // and doesn't just leave it.
    gMonitor.SchedularTaskName = QStringLiteral("Schedular");

    ReadMonitorLanguageAndTask(*store);
    QCOMPARE(gMonitor.LanguageCode(), code);
    QCOMPARE(gMonitor.SchedularTaskName, schedular);
}

void TestMonitorStartup::programCatalogueWinsOverQts_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("shown");

    QTest::newRow("German") << 1 << "Programmtext";
    QTest::newRow("French, no files") << 2 << kSample;
    QTest::newRow("English") << 0 << kSample;
    QTest::newRow("out of range") << 42 << kSample;
}

void TestMonitorStartup::programCatalogueWinsOverQts()
{
    QFETCH(int, language);
    const QString root = m_dir.filePath(QStringLiteral("XVJTranslation"));
    // The files are written by whichever row runs first and reused by the others.
    if (!QFileInfo::exists(root + QStringLiteral("/DE/LANG_DE.qm"))) {
        QVERIFY(fakes::WriteCatalogue(root + QStringLiteral("/DE/qt_de.qm"), QStringLiteral("main"), kSample, QStringLiteral("Qt-Text")));
        QVERIFY(fakes::WriteCatalogue(root + QStringLiteral("/DE/LANG_DE.qm"), QStringLiteral("main"), kSample, QStringLiteral("Programmtext")));
        // Loaded for a later switch, never installed at start.
        QVERIFY(fakes::WriteCatalogue(root + QStringLiteral("/IT/LANG_IT.qm"), QStringLiteral("main"), kSample, QStringLiteral("Testo")));
    }

    LoadMonitorTranslators(language, root, QString());
    QFETCH(QString, shown);
    // Qt asks the translator installed last first. Both German files translate this text, so
    // "Programmtext" appears only if the program's catalogue was installed after Qt's. Where no
    // installed catalogue has the text, translate() returns the source text itself.
    QCOMPARE(QCoreApplication::translate("main", kSample), shown);
    // Two slots for each of the 11 languages 0 to 10: Qt's catalogue at 2 * language, the
    // program's right after it. Italian is 3, so its slots are 6 and 7. Slot 6 holds an empty
    // translator, as no Qt file was written for it.
    QCOMPARE(gMonitor.Translators.size(), size_t(22));
    // Italian's program catalogue waits in its slot, Qt's first.
    QVERIFY(gMonitor.Translators[2 * 3]->isEmpty());
    QVERIFY(!gMonitor.Translators[2 * 3 + 1]->isEmpty());

    // Without the release the German translators would stay installed and the next row would still
    // see "Programmtext".
    ReleaseMonitorTranslators();
    QVERIFY(gMonitor.Translators.empty());
    QCOMPARE(QCoreApplication::translate("main", kSample), QString::fromLatin1(kSample));
}

void TestMonitorStartup::secondCopyRefusedUntilFirstDies()
{
    const QString program = qEnvironmentVariable("SX_PROGRAM_DIR") + QStringLiteral("/Spindlewarde");
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    // Test and program must use the same runtime folder to meet at the same lock. A folder of its
    // own also keeps the test away from a copy the user may be running.
    QVERIFY(UseOwnRuntimeFolder(m_dir.path()));

    QProcess running;
    running.setProcessEnvironment(RunningCopyEnvironment(m_dir.path()));
    running.setProcessChannelMode(QProcess::MergedChannels);
    running.start(program, QStringList());
    QVERIFY(running.waitForStarted());
    // Used only for its two paths; it never tries to take the lock.
    platform::SingleInstanceLock probe(MonitorSingleInstanceKey());
    // A started process need not hold the lock yet. Going on before both the lock file and the
    // socket exist could let the second start win.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(probe.FilePath()) && QFileInfo::exists(probe.RaisePath()), 15000);

    // A second start brings the running copy to the front and ends
    // without a word of its own.
    auto *closer = new BoxCloser(this);
    platform::SingleInstanceLock second(MonitorSingleInstanceKey());
    QVERIFY(!HoldMonitorInstance(second));
    QCOMPARE(closer->text, QString());
    QByteArray output;
    // Each readAll() empties the buffer, so the pieces are added up in case the sentence arrives
    // in parts.
    QTRY_VERIFY_WITH_TIMEOUT((output += running.readAll()).contains("brought to the front by a second start"), 10000);
    QCOMPARE(running.state(), QProcess::Running);

    // Killed without cleaning up, the first copy leaves its lock file and
    // its socket; the next start takes both over.
    ::kill(pid_t(running.processId()), SIGKILL);
    // Waits until the killed process is really gone, so that the next start finds a lock file
    // whose owner no longer exists.
    QVERIFY(running.waitForFinished(10000));
    QVERIFY(QFileInfo::exists(probe.FilePath()));
    platform::SingleInstanceLock next(MonitorSingleInstanceKey());
    // From here on the test process itself holds the lock, until next goes out of scope at the end
    // of the test.
    QVERIFY(HoldMonitorInstance(next));

    // A copy that holds the lock but does not answer: the later start says
    // why it ends.
    QLocalServer::removeServer(next.RaisePath());
    // With the socket removed the holder can't be reached, so this start is refused like the
    // second one but has to show its message, which the closer records.
    platform::SingleInstanceLock third(MonitorSingleInstanceKey());
    QVERIFY(!HoldMonitorInstance(third));
    QCOMPARE(closer->text, QStringLiteral("Spindlewarde already running. Cannot start more than one instance "
                                          "of the application."));
    delete closer;
}

QTEST_MAIN(TestMonitorStartup)
#include "tst_monitor_startup.moc"
