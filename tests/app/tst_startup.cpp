// The steps of the program's start before the splash: Qt's scaling
// environment, the embedded fonts, the data paths, the translators, the
// update checker's leftovers and the checker the General page starts, and
// the one-instance lock against a running program.
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "app/Startup.h"
#include "platform/ScreenMetrics.h"
#include "platform/SingleInstanceLock.h"
#include "ui/main/GeneralWdgt.h"
#include "update/UpdateChecker.h"

#include "FakePlatform.h"
#include "RunningCopy.h"

#include <QFontDatabase>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Serves twice in translators(): as the source of the French catalogue copied in, and as the
// folder handed to LoadTranslators.
const QString kQtTranslations = QLibraryInfo::location(QLibraryInfo::TranslationsPath);

// Every translator removed and emptied again.
void ResetTranslators()
{
    // Removing a translator that is not installed does no harm. Loading an empty name discards the
    // old contents, so a later isEmpty() check shows what LoadTranslators did and not what an
    // earlier row left.
    for (QTranslator &t : gApp.Translators) {
        QCoreApplication::removeTranslator(&t);
        t.load(QString());
    }
}

// Asks the application, so the answer comes from whichever installed translator knows the text.
// With none installed the source text "&Yes" comes back.
QString Yes()
{
    return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

} // namespace

// The slots run in the order declared here and share one process, so gApp, the environment
// variables and the installed translators carry over from one to the next. Each test therefore
// sets the state it reads before it checks anything.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    // Holds the cache folder of the leftover test and the runtime and cache folders of the running
    // copy. It is deleted with the test object.
    QTemporaryDir m_dir;

private slots:
    void initTestCase();
    void screenScaleEnvironment_data();
    void screenScaleEnvironment();
    void fontsEmbedded();
    void programPaths();
    void languageThemeAndOffers();
    void translators_data();
    void translators();
    void leftoverUpdateFolderRemoved();
    void updateCheckerOfTheGeneralPage_data();
    void updateCheckerOfTheGeneralPage();
    void oneInstancePerEdition();
};

void TestStartup::initTestCase()
{
    // A failure in initTestCase stops the run, so no later test works with an invalid folder.
    QVERIFY(m_dir.isValid());
    InitStartupResources();
}

void TestStartup::screenScaleEnvironment_data()
{
    QTest::addColumn<bool>("resizeOn");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<float>("dpiScale");
    QTest::addColumn<QByteArray>("fontDpi");
    QTest::addColumn<QByteArray>("scaleFactor");
    // The row sets the dpi alone; the screen size in its name is what ScreenMetrics starts with.
    // 144 / 96 would be 1.5, but the expected scale on this screen is 1.25.
    QTest::newRow("144 dpi on 1920 x 1040") << true << 144 << 1.25f << QByteArray("123") << QByteArray();
    QTest::newRow("96 dpi") << true << 96 << 1.0f << QByteArray("100") << QByteArray();
    // With resizing off the scale stays 0 and Qt's own scaling is pinned: factor "1", automatic
    // scaling "0".
    QTest::newRow("own scaling off") << false << 144 << 0.0f << QByteArray("102") << QByteArray("1");
}

void TestStartup::screenScaleEnvironment()
{
    QFETCH(bool, resizeOn);
    QFETCH(int, dpi);
    QFETCH(float, dpiScale);
    QFETCH(QByteArray, fontDpi);
    QFETCH(QByteArray, scaleFactor);
    // Rows share the environment, and the first two expect both variables to be absent. Without
    // this, a value from the user's session or another row would show through. QT_FONT_DPI needs
    // no clearing, as each row expects it to be written.
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    platform::ScreenMetrics screen;
    screen.dpi = dpi;
    ApplyScreenScale(resizeOn, screen);
    QCOMPARE(DpiScale, dpiScale);
    QCOMPARE(qgetenv("QT_FONT_DPI"), fontDpi);
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), scaleFactor);
    // An unset variable reads as an empty array, so an empty expected factor demands that neither
    // variable was set.
    QCOMPARE(qgetenv("QT_AUTO_SCREEN_SCALE_FACTOR"), scaleFactor.isEmpty() ? QByteArray() : QByteArray("0"));
}

void TestStartup::fontsEmbedded()
{
    QCOMPARE(RegisterEmbeddedFonts(), 9);
    const QStringList families = QFontDatabase().families();
    QVERIFY(families.contains(QStringLiteral("Roboto")));
    QVERIFY(QFontDatabase().styles(QStringLiteral("Roboto")).contains(QStringLiteral("Thin")));
    // The splash's pictures and animation are embedded beside them.
    for (const char *picture : {":/images/Res/Light/img_DataZozozudiSplash.png",
                                ":/images/Res/Rainbow/img_PhotoZozozudiSplash.png",
                                ":/images/Resources/img_InitProgress.gif"})
        QVERIFY2(!QImage(QLatin1String(picture)).isNull(), picture);
}

void TestStartup::programPaths()
{
    // The test creates no such folder; the joined path strings are what is compared.
    FillProgramPaths(QStringLiteral("/opt/salvorix"));
    QCOMPARE(gApp.HeaderFilePath, QStringLiteral("/opt/salvorix/HeaderFile64.cfg"));
    // The user's list is the user's, never in the program folder.
    QCOMPARE(gApp.UserHeaderFilePath, UserHeaderListPath(gApp.Product));
    QVERIFY(!gApp.UserHeaderFilePath.startsWith(QLatin1String("/opt/")));
    QCOMPARE(gApp.HashHtmlHeaderEndPath, QStringLiteral("/opt/salvorix/HashHeaderEndHTM"));
    QCOMPARE(gApp.AppDirPath, QStringLiteral("/opt/salvorix"));
    // The two sibling programs are compared by bare name, so the check does not depend on where
    // they are looked for.
    QCOMPARE(platform::SiblingProgramName(gApp.DriveMonitorExe), QStringLiteral("Spindlewarde"));
    QCOMPARE(platform::SiblingProgramName(gApp.BootableCreatorExe), QStringLiteral("Bootwright"));
}

void TestStartup::languageThemeAndOffers()
{
    fakes::MemorySettingsProvider settings;
    auto store = settings.Open({QStringLiteral("o"), QStringLiteral("a")});
    // Language 4 is expected to set LanguageFlags[3]: the flag's index is one below the language
    // number.
    store->SetValue(QStringLiteral("LanguageType"), 4);
    store->SetValue(QStringLiteral("ThemeType"), 7);
    // Known starting values: the light theme must survive the call, and the ones expected in
    // FeatureFlags must come from it.
    gApp.Theme = ThemeLight;
    gApp.FeatureFlags.fill(0);
    // The callback yields no value, so the 4 that comes back is the stored one.
    QCOMPARE(ApplyLanguageAndTheme(*store, [] { return std::optional<quint32>(); }), 4);
    QCOMPARE(int(gApp.Theme), int(ThemeLight)); // "ThemeType" 7 leaves the theme as it was
    QCOMPARE(int(gApp.LanguageFlags[3]), 1);
    for (quint8 offered : gApp.FeatureFlags)
        QCOMPARE(int(offered), 1);
    QCOMPARE(int(gApp.LanguageChoiceShown), 1);
}

void TestStartup::translators_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("ownCatalogue"); // the program's DE catalogue translates "&Yes" as French does
    QTest::addColumn<QString>("yes");
    QTest::newRow("English installs nothing of Qt's") << 0 << false << "&Yes";
    QTest::newRow("German: Qt's catalogue from Qt's folder") << 1 << false << "&Ja";
    QTest::newRow("German: the program's catalogue wins") << 1 << true << "&Oui";
    // The program's DE catalogue is present here, so "&Yes" also shows that it is not used for a
    // number without a language.
    QTest::newRow("unknown language is English") << 12 << true << "&Yes";
}

void TestStartup::translators()
{
    QFETCH(int, language);
    QFETCH(bool, ownCatalogue);
    QFETCH(QString, yes);
    QTemporaryDir translations;
    // QFile::copy does not create folders, so DE has to exist first.
    QVERIFY(QDir().mkpath(translations.filePath(QStringLiteral("DE"))));
    // French text under the German name tells the two sources apart: "&Oui" can come from this
    // copy, while Qt's German catalogue answers "&Ja".
    if (ownCatalogue)
        QVERIFY(QFile::copy(kQtTranslations + QStringLiteral("/qtbase_fr.qm"),
                            translations.filePath(QStringLiteral("DE/LANG_DE.qm"))));
    ResetTranslators();
    LoadTranslators(language, translations.path(), kQtTranslations);
    QCOMPARE(Yes(), yes);
    // The languages not chosen wait loaded: Qt's French and Japanese.
    QVERIFY(!gApp.Translators[4].isEmpty());
    // Asks the translator object itself and not the application, so this holds for a catalogue
    // that is loaded but not installed.
    QCOMPARE(gApp.Translators[4].translate("QPlatformTheme", "&Yes"), QStringLiteral("&Oui"));
    QVERIFY(!gApp.Translators[10].isEmpty());
    // No translator is kept in slot 0 at start-up.
    QVERIFY(gApp.Translators[0].isEmpty());
    // Later tests compare English texts, so no German translator may stay installed. If a check
    // above fails this line is skipped, and the next row's reset makes up for it.
    ResetTranslators();
}

void TestStartup::leftoverUpdateFolderRemoved()
{
    // QStandardPaths reads this variable on each call, so it must be set before the location is
    // asked for. It keeps the test out of the user's real cache.
    qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // A file inside a nested folder makes the removal recursive: a plain rmdir would fail on it.
    QVERIFY(QDir().mkpath(cache + QStringLiteral("/update/part")));
    QFile file(cache + QStringLiteral("/update/part/installer.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    RemoveLeftoverUpdateFolder();
    QVERIFY(!QFileInfo::exists(cache + QStringLiteral("/update")));
    QVERIFY(QFileInfo::exists(cache));
    RemoveLeftoverUpdateFolder(); // nothing left: nothing happens
}

void TestStartup::updateCheckerOfTheGeneralPage_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("program");
    QTest::newRow("Salvorix") << int(ProductDataRecovery) << int(update::UpdateProgram::Salvorix);
    QTest::newRow("Lumarine") << int(ProductPhotoRecovery) << int(update::UpdateProgram::Lumarine);
}

void TestStartup::updateCheckerOfTheGeneralPage()
{
    QFETCH(int, product);
    QFETCH(int, program);
    // Declared before the scoped override that points to it, so it is destroyed after the override
    // has ended.
    fakes::MemorySettingsProvider settings;
    platform::ScopedSettings scoped(&settings);
    SetProductKeyPaths(quint8(product));
    gApp.Theme = ThemeDark;
    gApp.UiScale = 1.0f;
    SetLanguageFlags(LanguageDE);
    const platform::SettingsLocation user = UserStoreLocation(quint8(product));
    // The fake provider keys its stores as organisation|application. The switch must be in place
    // before StartAutoUpdateCheck() is called.
    settings.stores[user.organisation + QLatin1Char('|') + user.application].insert(QStringLiteral("CheckForAutoUpdate"), true);
    InstallUpdateChecker();
    // Stands in for the network test, so the outcome does not depend on the machine's connection.
    GeneralWdgt::SetNetworkProbe([] { return true; });
    {
        // The page lives in its own block, so it and its checker are gone before the factory and
        // the probe are taken away below.
        GeneralWdgt page;
        page.StartAutoUpdateCheck();
        // No events are processed between the start and these checks, so the checker exists and
        // its outcome is settled when StartAutoUpdateCheck() returns.
        const auto *checker = page.findChild<update::QCheckUpdate *>();
        QVERIFY(checker && checker->isHidden());
        QCOMPARE(int(checker->Host().program), program);
        QCOMPARE(checker->Host().productKeyPath, gApp.SettingsRegPath);
        QCOMPARE(checker->Host().languageCode, QStringLiteral("DE"));
        QVERIFY(!checker->Host().askedByUser);
        QVERIFY(!QImage(checker->Host().looks.picture).isNull());
        // No update address in the product key: the main program says nothing.
        QVERIFY(checker->Outcome() == update::CheckOutcome::Failed);
    }
    GeneralWdgt::SetUpdateCheckerFactory(nullptr);
    GeneralWdgt::SetNetworkProbe(nullptr);
    SetLanguageFlags(LanguageEN);
}

void TestStartup::oneInstancePerEdition()
{
    // With the variable unset this becomes "/Salvorix", which normally does not exist, and the
    // test is skipped.
    const QString program = qEnvironmentVariable("SX_PROGRAM_DIR") + QStringLiteral("/Salvorix");
    if (!QFileInfo(program).isExecutable())
        QSKIP("the Salvorix program is not built");
    // Comes before any lock object, since this process and the started program must arrive at the
    // same lock file.
    QVERIFY(UseOwnRuntimeFolder(m_dir.path()));

    // The running program, with settings of its own.
    QProcess running;
    QProcessEnvironment env = RunningCopyEnvironment(m_dir.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    running.setProcessEnvironment(env);
    running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    running.start(program, QStringList());
    QVERIFY(running.waitForStarted());
    // Used for its file path alone; it is not asked to hold the lock.
    platform::SingleInstanceLock probe(SingleInstanceKey(ProductDataRecovery));
    // A started process has not yet taken its lock, so the file is polled for up to 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(probe.FilePath()), 15000);

    // A second start of the same edition says so and goes.
    SetProductKeyPaths(ProductDataRecovery);
    // Must exist before HoldSingleInstance, whose refusal shows a message box; the closer records
    // the box's text.
    auto *closer = new BoxCloser(this);
    platform::SingleInstanceLock second(SingleInstanceKey(ProductDataRecovery));
    QVERIFY(!HoldSingleInstance(second));
    QCOMPARE(closer->text, QStringLiteral("Salvorix is already running."));
    delete closer;

    // The photo edition runs beside it.
    SetProductKeyPaths(ProductPhotoRecovery);
    {
        platform::SingleInstanceLock photo(SingleInstanceKey(ProductPhotoRecovery));
        QVERIFY(HoldSingleInstance(photo));
        // ... and refuses its own second start.
        closer = new BoxCloser(this);
        // The holder is in this same process, so the lock must also refuse a second object of its
        // own program.
        platform::SingleInstanceLock photoAgain(SingleInstanceKey(ProductPhotoRecovery));
        QVERIFY(!HoldSingleInstance(photoAgain));
        QCOMPARE(closer->text, QStringLiteral("Lumarine is already running."));
        delete closer;
    }

    // A program that died without cleaning up leaves its lock file; the
    // next start takes it over.
    ::kill(pid_t(running.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the program had no chance to clean up. Waiting also reaps the
    // process, so its id no longer exists when the next lock is tried.
    QVERIFY(running.waitForFinished(10000));
    // Without the stale file the takeover below would prove nothing.
    QVERIFY(QFileInfo::exists(probe.FilePath()));
    SetProductKeyPaths(ProductDataRecovery);
    platform::SingleInstanceLock next(SingleInstanceKey(ProductDataRecovery));
    QVERIFY(HoldSingleInstance(next));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
