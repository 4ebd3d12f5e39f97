// Bootwright's start before its window: the scale of the screen and its
// picture set, the environment Qt is given, the settings it reads (and never
// writes), the catalogues of its languages and the main program Cancel goes
// back to.
#include "bootable/BootableProgram.h"
#include "core/CompanionLaunch.h"

#include "BootableTestSupport.h"
#include "CatalogueFile.h"

#include <QTemporaryDir>
#include <QtTest>

// The steps before the window are called one by one: settings into choices, DPI and resize setting
// into a scale, the scale into a picture folder, then the catalogues. The stores are in memory,
// except in unreadableStoresGiveDefaults, which needs real files.
class TestBootableStartup : public QObject
{
    Q_OBJECT

private slots:
    void scaleAndPictureSet_data();
    void scaleAndPictureSet();
    void environmentForQt_data();
    void environmentForQt();
    void settingsRead_data();
    void settingsRead();
    void unreadableStoresGiveDefaults();
    void builtCataloguesLoad_data();
    void builtCataloguesLoad();
    void programCatalogueWins();
    void returnProgram_data();
    void returnProgram();
};

// The scale starts as dpi / 96. Rows between two picture sets go up to the next one: 110 / 96 =
// 1.146 gives 1.25, and 125 / 96 = 1.302 gives 1.5. Rows above 1.5 or below 1 keep their value:
// 168 / 96 = 1.75 uses the 144 pictures, and 72 / 96 = 0.75 has an empty folder.
void TestBootableStartup::scaleAndPictureSet_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QVariant>("resize"); // "ResizeAppforDPI"; invalid: missing
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder");

    const QVariant on(true);
    QTest::newRow("96") << 96.0 << on << 1.0f << ":/images/";
    QTest::newRow("110 snaps to 1.25") << 110.0 << on << 1.25f << ":/images/120-DPI/";
    QTest::newRow("120") << 120.0 << on << 1.25f << ":/images/120-DPI/";
    QTest::newRow("125 snaps to 1.5") << 125.0 << on << 1.5f << ":/images/144-DPI/";
    QTest::newRow("130 snaps to 1.5") << 130.0 << on << 1.5f << ":/images/144-DPI/";
    QTest::newRow("144") << 144.0 << on << 1.5f << ":/images/144-DPI/";
    QTest::newRow("168") << 168.0 << on << 1.75f << ":/images/144-DPI/";
    QTest::newRow("192") << 192.0 << on << 2.0f << ":/images/144-DPI/";
    QTest::newRow("72, no picture set") << 72.0 << on << 0.75f << "";
    QTest::newRow("144, scaling off") << 144.0 << QVariant(false) << 1.0f << ":/images/";
    QTest::newRow("144, scaling missing") << 144.0 << QVariant() << 1.0f << ":/images/";
    // The text "true" counts as on: an ini file hands its values back as strings.
    QTest::newRow("192, scaling as text") << 192.0 << QVariant(QStringLiteral("true")) << 2.0f << ":/images/144-DPI/";
}

void TestBootableStartup::scaleAndPictureSet()
{
    QFETCH(double, dpi);
    QFETCH(QVariant, resize);
    bootabletest::ScreenAndStores screen;
    // The DPI is set by hand because Use always writes the setting, which would rule out the
    // missing case. The order below matters too: PictureSetFolder takes no argument and answers
    // for the scale ComputeUiScale has just worked out.
    bootabletest::InjectedDpi() = dpi;
    if (resize.isValid())
        screen.provider.stores[bootabletest::UserStoreKey()].insert(QStringLiteral("ResizeAppforDPI"), resize);

    ComputeUiScale();
    QTEST(gBootable.UiScale, "scale");
    QTEST(PictureSetFolder(), "folder");
}

// With scaling off Qt is held to a factor of 1 and to 96 DPI fonts, so it does not enlarge by
// itself what the program draws at scale 1. With scaling on nothing is set.
void TestBootableStartup::environmentForQt_data()
{
    QTest::addColumn<bool>("resizeOn");
    QTest::addColumn<QStringList>("environment");
    QTest::newRow("scaling off")
        << false << QStringList{"QT_SCALE_FACTOR=1", "QT_AUTO_SCREEN_SCALE_FACTOR=0", "QT_FONT_DPI=96"};
    QTest::newRow("scaling on") << true << QStringList{};
}

void TestBootableStartup::environmentForQt()
{
    QFETCH(bool, resizeOn);
    QStringList environment;
    for (const auto &entry : BootableScaleEnvironment(resizeOn).environment)
        environment << QString::fromLatin1(entry.first + '=' + entry.second);
    QTEST(environment, "environment");
}

void TestBootableStartup::settingsRead_data()
{
    QTest::addColumn<QVariant>("languageType"); // invalid: missing
    QTest::addColumn<int>("language");
    QTest::newRow("missing") << QVariant() << int(LanguageEN);
    QTest::newRow("German") << QVariant(1) << int(LanguageDE);
    QTest::newRow("Chinese") << QVariant(6) << int(LanguageCN);
    QTest::newRow("Hindi") << QVariant(10) << int(LanguageHI);
    // 10 is the highest value the rows accept; 11, -1 and a text that is no number all fall back
    // to English.
    QTest::newRow("11") << QVariant(11) << int(LanguageEN);
    QTest::newRow("-1") << QVariant(-1) << int(LanguageEN);
    QTest::newRow("text") << QVariant(QStringLiteral("German")) << int(LanguageEN);
}

void TestBootableStartup::settingsRead()
{
    QFETCH(QVariant, languageType);
    fakes::MemorySettingsProvider provider;
    QVariantMap &productKey = provider.stores[bootabletest::ProductKeyKey()];
    if (languageType.isValid())
        productKey.insert(QStringLiteral("LanguageType"), languageType);
    // The boot manager's link is left out of the store and has to read as an empty string, while
    // the two links put in come through unchanged.
    productKey.insert(QStringLiteral("DownloadbootwimFile_Link"), QStringLiteral("http://example.test/boot.wim"));
    productKey.insert(QStringLiteral("InternetCheck_Link"), QStringLiteral("http://example.test/"));
    const auto before = provider.stores;

    const BootableChoices choices = ReadBootableChoices(provider);
    QTEST(choices.language, "language");
    QVERIFY(!choices.resizeOn);
    QCOMPARE(choices.bootImageLink, QStringLiteral("http://example.test/boot.wim"));
    QCOMPARE(choices.bootManagerLink, QString());
    QCOMPARE(choices.internetCheckLink, QStringLiteral("http://example.test/"));
    // Nothing written, not even the missing values' defaults.
    QCOMPARE(provider.stores, before);
}

// The real stores on disk: a store that is a folder and one of garbage.
void TestBootableStartup::unreadableStoresGiveDefaults()
{
    QTemporaryDir config;
    // XDG_CONFIG_HOME is the base folder of a user's settings on Linux. It is set before the
    // provider is built, so the stores are looked for in the temporary folder and not in the real
    // user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const platform::SettingsLocation productKey =
        platform::SettingsLocationForRegistryPath(ProductKeyPath(ProductDataRecovery));
    // A folder with the ini file's name: the path exists but cannot be opened as a file.
    QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("Vorlith/DiroRavoreroZuzi.ini"))));
    const QString productFile = config.filePath(productKey.organisation + QLatin1Char('/') + productKey.application
                                                + QStringLiteral(".ini"));
    QVERIFY(QDir().mkpath(QFileInfo(productFile).path()));
    QFile garbage(productFile);
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // The length is given because the first byte is zero and would end a C string at once. The 9
    // takes in the literal's eight bytes and its closing zero.
    garbage.write(QByteArray("\x00\xff[\x01=\n=\xfe", 9));
    garbage.close();
    const QByteArray written = QByteArray("\x00\xff[\x01=\n=\xfe", 9);

    platform::IniSettingsProvider provider;
    const BootableChoices choices = ReadBootableChoices(provider);
    QVERIFY(!choices.resizeOn);
    QCOMPARE(choices.language, int(LanguageEN));
    QVERIFY(choices.bootImageLink.isEmpty());
    QVERIFY(choices.bootManagerLink.isEmpty());
    QVERIFY(choices.internetCheckLink.isEmpty());
    QVERIFY(garbage.open(QIODevice::ReadOnly));
    QCOMPARE(garbage.readAll(), written);
}

void TestBootableStartup::builtCataloguesLoad_data()
{
    QTest::addColumn<int>("language");
    for (int language = 0; language < kLanguageCount; ++language)
        QTest::newRow(qPrintable(LanguageCode(language))) << language;
}

// The build writes a catalogue for every language below the program.
void TestBootableStartup::builtCataloguesLoad()
{
    QFETCH(int, language);
    const QString programDir = qEnvironmentVariable("SX_PROGRAM_DIR");
    // arg() applies to the literal only, so a percent sign in the program folder is left alone. It
    // fills both places, as in BootableTranslation/DE/LANG_DE.qm.
    QVERIFY(QFileInfo::exists(programDir + QStringLiteral("/BootableTranslation/%1/LANG_%1.qm")
                                               .arg(LanguageCode(language))));
    // At least 1 and not an exact count, as a catalogue of Qt's own adds to it where one is found.
    QVERIFY(InstallBootableTranslators(language, programDir, QString()) >= 1);
}

// The program's catalogue is installed after Qt's, so its texts win; a
// value outside the table reads English's folder.
void TestBootableStartup::programCatalogueWins()
{
    QTemporaryDir dir;
    const QString source = QStringLiteral("No USB drive found");
    QVERIFY(fakes::WriteCatalogue(dir.filePath(QStringLiteral("BootableTranslation/DE/LANG_DE.qm")),
                           QStringLiteral("QCreateBootable"), source, QStringLiteral("Kein USB-Laufwerk gefunden")));
    // Same context and source text as in the program's catalogue, so only the order of installing
    // decides: Qt asks the translator installed last first.
    QVERIFY(fakes::WriteCatalogue(dir.filePath(QStringLiteral("BootableTranslation/DE/qt_de.qm")),
                           QStringLiteral("QCreateBootable"), source, QStringLiteral("Qt's own")));
    QVERIFY(fakes::WriteCatalogue(dir.filePath(QStringLiteral("BootableTranslation/EN/LANG_EN.qm")),
                           QStringLiteral("QCreateBootable"), source, QStringLiteral("English catalogue")));

    QCOMPARE(InstallBootableTranslators(LanguageDE, dir.path(), QString()), 2);
    QCOMPARE(QCoreApplication::translate("QCreateBootable", "No USB drive found"),
             QStringLiteral("Kein USB-Laufwerk gefunden"));
    // The EN folder holds one catalogue here, so the count is 1. Its text differs from the source
    // text, so a string left untranslated would not pass the next check.
    QCOMPARE(InstallBootableTranslators(11, dir.path(), QString()), 1);
    QCOMPARE(QCoreApplication::translate("QCreateBootable", "No USB drive found"), QStringLiteral("English catalogue"));
}

// Started by a main program Bootwright goes back to it; from its menu entry
// to none. The name starts a program: nothing but the main programs.
void TestBootableStartup::returnProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("program");
    const QString self = QStringLiteral("/opt/vorlith/suite/Bootwright");
    QTest::newRow("from the menu entry") << QStringList{self} << "";
    QTest::newRow("by Salvorix") << (QStringList{self} << ReturnToArguments(QStringLiteral("Salvorix"))) << "Salvorix";
    QTest::newRow("by Lumarine") << (QStringList{self} << ReturnToArguments(QStringLiteral("Lumarine"))) << "Lumarine";
    QTest::newRow("by the forensic edition")
        << (QStringList{self} << ReturnToArguments(QStringLiteral("SalvorixForensic"))) << "SalvorixForensic";
    QTest::newRow("option without a name") << QStringList{self, "--return-to"} << "";
    QTest::newRow("another program") << QStringList{self, "--return-to", "sh"} << "";
    // The whole argument has to equal a known name; a path that ends in one is refused.
    QTest::newRow("a path") << QStringList{self, "--return-to", "../bin/Salvorix"} << "";
    // The first argument is the program's own name and is skipped, so an option standing there
    // does not count.
    QTest::newRow("the name as the program's own") << QStringList{"--return-to", "Salvorix"} << "";
}

void TestBootableStartup::returnProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, program);
    QCOMPARE(ReturnProgramOf(arguments), program);
}

// QCoreApplication is enough here: the DPI is injected, no widget is built, and translators work
// without a screen.
QTEST_GUILESS_MAIN(TestBootableStartup)
#include "tst_bootable_startup.moc"
