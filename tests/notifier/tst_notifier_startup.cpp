// Healthwisp's start: the variables Qt is given by the main program's
// display choice, what the start writes into the drive monitor's key
// (TaskName, HealthDontShow) and what it leaves alone, the language, and the
// catalogues of the built program.
#include "notifier/NotifierStartup.h"

#include "notifier/NotifierState.h"
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// The folder of the built program comes from the environment. If the variable is unset this is an
// empty string, and the catalogue check in initTestCase ends the run.
QString ProgramDir()
{
    return QString::fromLocal8Bit(qgetenv("SX_PROGRAM_DIR"));
}

// The drive monitor's key as the INI file the store keeps it in.
QString MonitorKeyFile(const QString &config)
{
    // The tests open this path with QSettings themselves, so what RecordNotifierStart stores is
    // checked by file and key name, not through the store that wrote it.
    return config + QStringLiteral("/Salvorix/Zaro Roravuzo/Spindlewarde for Windows.ini");
}

} // namespace

class TestNotifierStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void scaleEnvironment_data();
    void scaleEnvironment();
    void recordedStart_data();
    void recordedStart();
    void languageAndCatalogues_data();
    void languageAndCatalogues();

private:
    QTemporaryDir m_config;
};

// A failed check here stops the whole run, so the tests below can count on a usable config folder
// and built catalogues.
void TestNotifierStartup::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Must come before any settings are opened: QSettings works out its user folder once, and a
    // later change could leave the tests writing to the real one.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QVERIFY(QFileInfo::exists(ProgramDir() + QStringLiteral("/TranslationQJ/KO/LANG_KO.qm")));
}

// Runs before every data row, not just every test. Without it the "missing" rows could find a
// value that an earlier row stored.
void TestNotifierStartup::init()
{
    QDir(m_config.path()).removeRecursively();
    QDir().mkpath(m_config.path());
}

// A missing value must act like false: Qt's own scaling is fixed at factor 1 and 96 dpi. Only a
// stored true leaves the variables alone.
void TestNotifierStartup::scaleEnvironment_data()
{
    QTest::addColumn<QVariant>("resize"); // invalid: the value is missing
    QTest::addColumn<bool>("variablesSet");
    QTest::newRow("missing") << QVariant() << true;
    QTest::newRow("false") << QVariant(false) << true;
    QTest::newRow("true") << QVariant(true) << false;
}

void TestNotifierStartup::scaleEnvironment()
{
    QFETCH(QVariant, resize);
    QFETCH(bool, variablesSet);
    // The invalid variant is not written at all, so the "missing" row really runs without the
    // value.
    if (resize.isValid()) {
        auto store = platform::Settings().Open(UserStoreLocation(ProductDataRecovery));
        store->SetValue(QStringLiteral("ResizeAppforDPI"), resize);
        QVERIFY(store->Sync());
    }
    const char *names[] = {"QT_SCALE_FACTOR", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI"};
    // The desktop session may have set these for the test process. Left in place, they would look
    // like the work of PrepareNotifierScaling.
    for (const char *name : names)
        qunsetenv(name);
    PrepareNotifierScaling();
    const QList<QByteArray> expected = variablesSet ? QList<QByteArray>{"1", "0", "96"}
                                                    : QList<QByteArray>{QByteArray(), QByteArray(), QByteArray()};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(qgetenv(names[i]), expected[i]);
    // The environment belongs to the whole process, so the variables are removed again for the
    // tests that follow.
    for (const char *name : names)
        qunsetenv(name);
    // A missing value is read, never written back.
    auto store = platform::Settings().Open(UserStoreLocation(ProductDataRecovery));
    QCOMPARE(store->Contains(QStringLiteral("ResizeAppforDPI")), resize.isValid());
}

// Only the exact word in the first argument becomes the task name. Another letter case or a
// trailing blank is kept in LaunchArgument but stores an empty TaskName, and further arguments
// such as "x" are not used.
void TestNotifierStartup::recordedStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("launchArgument");
    QTest::addColumn<QString>("taskName");

    QTest::newRow("logon entry") << QStringList{"Healthwisp", "Schedular"} << "Schedular" << "Schedular";
    QTest::newRow("other letter case") << QStringList{"Healthwisp", "schedular"} << "schedular" << "";
    QTest::newRow("no argument") << QStringList{"Healthwisp"} << QString() << "";
    QTest::newRow("clone word") << QStringList{"Healthwisp", "Schedular ", "x"} << "Schedular " << "";
}

void TestNotifierStartup::recordedStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, launchArgument);
    QFETCH(QString, taskName);
    {
        // The block closes this QSettings before the start is recorded; its destructor writes the
        // values to the file.
        QSettings key(MonitorKeyFile(m_config.path()), QSettings::IniFormat);
        key.setValue(QStringLiteral("HealthDontShow"), true);
        key.setValue(QStringLiteral("DontShow"), true);
        key.setValue(QStringLiteral("ShutDownDontShow"), true);
        // An old name must not survive: the rows without the exact word expect it to be replaced
        // by an empty one.
        key.setValue(QStringLiteral("TaskName"), QStringLiteral("stale"));
    }
    RecordNotifierStart(arguments, ProgramDir(), QString());
    QCOMPARE(gNotifier.LaunchArgument, launchArgument);
    // QCOMPARE treats a null and an empty QString as equal, so this line is what proves that a
    // start without an argument leaves the string null.
    QCOMPARE(gNotifier.LaunchArgument.isNull(), launchArgument.isNull());
    // The path kept in gNotifier has the registry form, although the values themselves are in the
    // INI file.
    QCOMPARE(gNotifier.SettingsRegPath, QStringLiteral(R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\Spindlewarde for Windows)"));

    QSettings key(MonitorKeyFile(m_config.path()), QSettings::IniFormat);
    QCOMPARE(key.value(QStringLiteral("TaskName")).toString(), taskName);
    // The health warning is re-armed at every start; the other two flags
    // are the user's and stay.
    QCOMPARE(key.value(QStringLiteral("HealthDontShow")).toBool(), false);
    QCOMPARE(key.value(QStringLiteral("DontShow")).toBool(), true);
    QCOMPARE(key.value(QStringLiteral("ShutDownDontShow")).toBool(), true);
    // The notifier reads the language, it never writes it.
    QVERIFY(!key.contains(QStringLiteral("LanguageType")));
}

// Numbers outside the known languages, here 11 and -1, fall back to 0 and English, as a missing
// value does; 10 is still accepted. German is the one row that expects a catalogue of Qt's own.
void TestNotifierStartup::languageAndCatalogues_data()
{
    QTest::addColumn<QVariant>("languageType");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("qtEmpty");

    QTest::newRow("missing") << QVariant() << 0 << "EN" << true;
    QTest::newRow("German") << QVariant(1) << 1 << "DE" << false;
    QTest::newRow("Korean") << QVariant(7) << 7 << "KO" << true;
    QTest::newRow("Hindi") << QVariant(10) << 10 << "HI" << true;
    QTest::newRow("eleven") << QVariant(11) << 0 << "EN" << true;
    QTest::newRow("negative") << QVariant(-1) << 0 << "EN" << true;
}

void TestNotifierStartup::languageAndCatalogues()
{
    QFETCH(QVariant, languageType);
    QFETCH(int, language);
    QFETCH(QString, code);
    QFETCH(bool, qtEmpty);
    // The settings object ends with this block, so the language is in the file before
    // RecordNotifierStart reads it.
    if (languageType.isValid()) {
        QSettings key(MonitorKeyFile(m_config.path()), QSettings::IniFormat);
        key.setValue(QStringLiteral("LanguageType"), languageType);
    }
    // Qt's own catalogues as the system installs them.
    const QString qtDir = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    RecordNotifierStart({QStringLiteral("Healthwisp")}, ProgramDir(), qtDir);
    QCOMPARE(gNotifier.UiLanguage, language);
    QCOMPARE(NotifierLanguageCode(language), code);
    // filePath names the file a translator has loaded, so this shows that the catalogue was really
    // opened and not only that its name was built correctly.
    QCOMPARE(NotifierProgramTranslator().filePath(),
             ProgramDir() + QStringLiteral("/TranslationQJ/") + code + QStringLiteral("/LANG_") + code
                 + QStringLiteral(".qm"));
    // For Korean there is not even a catalogue name to look for, so the empty translator below
    // does not depend on what the system has installed.
    if (code == QLatin1String("KO"))
        QCOMPARE(NotifierQtCatalogueName(language), QString());
    // The German file is compared only where the system has qt_de.qm. Where it is absent, the row
    // ends with the program's own catalogue checked.
    if (qtEmpty || !QFileInfo::exists(qtDir + QStringLiteral("/qt_de.qm"))) {
        if (qtEmpty)
            QVERIFY(NotifierQtTranslator().filePath().isEmpty());
    } else {
        QCOMPARE(NotifierQtTranslator().filePath(), qtDir + QStringLiteral("/qt_de.qm"));
    }
}

QTEST_MAIN(TestNotifierStartup)
#include "tst_notifier_startup.moc"
