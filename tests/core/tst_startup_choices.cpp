// The choices start-up makes before any window: the screen scale and the
// font DPI, the splash's layout scale, the language flags, the theme with
// the desktop's choice stored back, and the settings the splash reads.
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"

#include "FakePlatform.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// A store that keeps nothing and cannot be written: every value reads as
// its default.
class UnwritableStore final : public platform::SettingsStore
{
public:
    // Handing back the caller's own default means that whatever a reader returns here is its
    // fallback. A reader that wrote its default first and then read it back would still get only
    // what it passes in.
    QVariant Value(const QString &, const QVariant &defaultValue) const override { return defaultValue; }
    void SetValue(const QString &, const QVariant &) override {}
    bool Contains(const QString &) const override { return false; }
    void Remove(const QString &) override {}
    bool Sync() override { return false; }
};

} // namespace

using Answer = std::optional<quint32>;
// QTest::addColumn and QFETCH carry values by their meta type, so the optional is declared before
// theme_data uses it. An empty Answer means the desktop gave none, which is not the same as
// Answer(0), a dark desktop.
Q_DECLARE_METATYPE(Answer)

class TestStartupChoices : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a test slot with the one of the same name ending in _data and runs the tests
    // in the order declared here. They share gApp, so a value set by one test is still there for
    // the next.
    void stepDown_data();
    void stepDown();
    void screenScale_data();
    void screenScale();
    void repairScale_data();
    void repairScale();
    void fontDpi_data();
    void fontDpi();
    void uiScale_data();
    void uiScale();
    void languageFlags_data();
    void languageFlags();
    void theme_data();
    void theme();
    void resizeSettingWrittenWhenMissing();
    void unwritableStoreGivesDefaults();
    void splashSettings_data();
    void splashSettings();
    void productKeys();
};

// The grid is quarters from 1.0 to 5.0 and the step goes strictly below the input: 1.25 gives 1.0,
// 1.3 gives 1.25. A result of 0.0 means there is no step to take; fed back in, 0.0 gives 1.0,
// which lets a loop of steps finish there.
void TestStartupChoices::stepDown_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<float>("expected");
    QTest::newRow("0 becomes 1.0") << 0.0f << 1.0f;
    QTest::newRow("1.0 itself: nothing below") << 1.0f << 0.0f;
    QTest::newRow("0.75") << 0.75f << 0.0f;
    QTest::newRow("negative") << -1.0f << 0.0f;
    QTest::newRow("just above 1.0") << 1.01f << 1.0f;
    QTest::newRow("1.25 is the top of its step") << 1.25f << 1.0f;
    QTest::newRow("1.3") << 1.3f << 1.25f;
    QTest::newRow("1.5") << 1.5f << 1.25f;
    QTest::newRow("1.75") << 1.75f << 1.5f;
    QTest::newRow("2.0") << 2.0f << 1.75f;
    QTest::newRow("3.1") << 3.1f << 3.0f;
    QTest::newRow("4.75") << 4.75f << 4.5f;
    QTest::newRow("5.0") << 5.0f << 4.75f;
    QTest::newRow("5.01 above the grid") << 5.01f << 0.0f;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0.0f;
}

void TestStartupChoices::stepDown()
{
    QFETCH(float, scale);
    QFETCH(float, expected);
    QCOMPARE(StepDownScaleFactor(scale), expected);
}

// The rows agree with a window of 1050 x 690 times the scale, plus 30 in width and 90 times the
// scale in height. On 1920 x 1040 that is 1605 x 1170 at 1.5, too high, and 1342.5 x 975 at 1.25,
// which fits.
void TestStartupChoices::screenScale_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QByteArray>("fontDpi");
    QTest::newRow("96 dpi: no fit test") << 96 << 100 << 100 << 1.0f << QByteArray("100");
    // 1.5 is too high (135 + 1035 > 1040); 1.25 fits (1312 + 30, 112.5 + 862).
    QTest::newRow("144 dpi on 1920 x 1040") << 144 << 1920 << 1040 << 1.25f << QByteArray("123");
    // 1.5 too wide, 1.25 too high (974.5 > 728), then 1.0 ends the loop.
    QTest::newRow("144 dpi on 1366 x 728") << 144 << 1366 << 728 << 1.0f << QByteArray("100");
    QTest::newRow("110 dpi that fits stays off the grid") << 110 << 1920 << 1080 << 110.0f / 96.0f
                                                           << QByteArray("113");
    // Too wide at 0.75 (787 + 30 > 800): 0.0, which fits, then 1.0.
    QTest::newRow("72 dpi on 800 x 600") << 72 << 800 << 600 << 1.0f << QByteArray("100");
    // 600 / 96 is 6.25, above the top of the grid, where StepDownScaleFactor gives 0.0 and not the
    // next quarter down. The scale then ends at 1.0.
    QTest::newRow("600 dpi does not fit") << 600 << 1920 << 1040 << 1.0f << QByteArray("100");
    QTest::newRow("192 dpi on a 4K screen") << 192 << 3840 << 2100 << 2.0f << QByteArray("194");
    // Nothing fits an empty area, so this row shows that the steps still come to an end at 1.0.
    QTest::newRow("empty work area") << 144 << 0 << 0 << 1.0f << QByteArray("100");
}

void TestStartupChoices::screenScale()
{
    QFETCH(int, dpi);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(float, scale);
    QFETCH(QByteArray, fontDpi);
    // The division has to be in float, since whole numbers would cut 110 / 96 to 1. The fitted
    // scale, not the raw one, goes on to FontDpiText.
    const float fitted = FitScaleToWorkArea(float(dpi) / 96.0f, width, height);
    QCOMPARE(fitted, scale);
    QCOMPARE(FontDpiText(fitted), fontDpi);
}

// The repair window measures 850 x 600 times the scale, as the 1700 x 1200 and 1275 x 900 rows
// show. QT_FONT_DPI is 96 times the chosen scale, so 1.25 gives 120 here, where FontDpiText gives
// 123.
void TestStartupChoices::repairScale_data()
{
    QTest::addColumn<bool>("resizeOn");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("environment");
    QTest::newRow("96 on a small area: no fit test") << true << 96 << 640 << 480 << 1.0f << "QT_FONT_DPI=96";
    // 1.5 is 900 high, 1.25 750: neither fits 728, the loop ends at 1.0.
    QTest::newRow("144 on 1366 x 728") << true << 144 << 1366 << 728 << 1.0f << "QT_FONT_DPI=96";
    QTest::newRow("144 on 1600 x 1000") << true << 144 << 1600 << 1000 << 1.5f << "QT_FONT_DPI=144";
    QTest::newRow("120 fits") << true << 120 << 1366 << 768 << 1.25f << "QT_FONT_DPI=120";
    // Off the grid the scale goes to the nearest quarter, where a set of
    // pictures is: 110 / 96 (1.146) is 1.25 where the window fits, 100 / 96
    // and 72 / 96 are 1.0.
    QTest::newRow("110 fits") << true << 110 << 1366 << 768 << 1.25f << "QT_FONT_DPI=120";
    QTest::newRow("110 on 900 x 650") << true << 110 << 900 << 650 << 1.0f << "QT_FONT_DPI=96";
    QTest::newRow("100 is 1.0") << true << 100 << 1600 << 1000 << 1.0f << "QT_FONT_DPI=96";
    // 134 / 96 is about 1.396, nearer to 1.5 than to 1.25.
    QTest::newRow("134 is 1.5") << true << 134 << 1600 << 1000 << 1.5f << "QT_FONT_DPI=144";
    QTest::newRow("192 on 3840 x 2100") << true << 192 << 3840 << 2100 << 2.0f << "QT_FONT_DPI=192";
    // 0.75 is itself a quarter, so rounding alone would leave it; the scale is held at 1.0 or
    // more.
    QTest::newRow("72 is 1.0") << true << 72 << 1024 << 768 << 1.0f << "QT_FONT_DPI=96";
    // 500 / 96 is about 5.2, above the 5.0 that 480 gives. Such a scale drops straight to 1.0 and
    // does not step down, although 1.75 (1487.5 x 1050) would fit this area.
    QTest::newRow("above 480, not fitting") << true << 500 << 1920 << 1080 << 1.0f << "QT_FONT_DPI=96";
    // 5.0 steps down to 4.75, 4.5, ... 2.0 (1700 x 1200 fits 1920 x 1200).
    QTest::newRow("480 steps down to what fits") << true << 480 << 1920 << 1200 << 2.0f << "QT_FONT_DPI=192";
    // Exactly the window's size fits: the test has no margin.
    QTest::newRow("1275 x 900 fits 1.5") << true << 144 << 1275 << 900 << 1.5f << "QT_FONT_DPI=144";
    QTest::newRow("no DPI known") << true << 0 << 1920 << 1080 << 1.0f << "QT_FONT_DPI=96";
    // With scaling off, the DPI and the area play no part, and the font DPI is a fixed 102 instead
    // of 96 times the scale.
    QTest::newRow("scaling off") << false << 192 << 3840 << 2100 << 1.0f
                                 << "QT_SCALE_FACTOR=1 QT_AUTO_SCREEN_SCALE_FACTOR=0 QT_FONT_DPI=102";
}

void TestStartupChoices::repairScale()
{
    QFETCH(bool, resizeOn);
    QFETCH(int, dpi);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(float, scale);
    QFETCH(QString, environment);
    const RepairScreenScale choice = ChooseRepairScreenScale(resizeOn, dpi, width, height);
    QCOMPARE(choice.scale, scale);
    QStringList entries;
    // Joining the pairs in the order given makes the comparison cover the order and the number of
    // variables too, so an extra one fails the row.
    for (const auto &entry : choice.environment)
        entries << QString::fromLatin1(entry.first + '=' + entry.second);
    QCOMPARE(entries.join(QLatin1Char(' ')), environment);
}

// The text is not simply 96 times the scale: it lies 4 above that at 1.0, 3 above at 1.25 and 2
// above from 1.5 on.
void TestStartupChoices::fontDpi_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("1.0") << 1.0f << QByteArray("100");
    QTest::newRow("1.25") << 1.25f << QByteArray("123");
    QTest::newRow("1.5") << 1.5f << QByteArray("146");
    QTest::newRow("1.75") << 1.75f << QByteArray("170");
    QTest::newRow("2.0") << 2.0f << QByteArray("194");
}

void TestStartupChoices::fontDpi()
{
    QFETCH(float, scale);
    QFETCH(QByteArray, text);
    QCOMPARE(FontDpiText(scale), text);
}

void TestStartupChoices::uiScale_data()
{
    QTest::addColumn<float>("dpiScale");
    QTest::addColumn<bool>("resizeOn");
    QTest::addColumn<float>("expected");
    QTest::newRow("1.0") << 1.0f << true << 1.0f;
    QTest::newRow("1.1 goes up to 1.25") << 1.1f << true << 1.25f;
    QTest::newRow("1.25 exactly") << 1.25f << true << 1.25f;
    QTest::newRow("1.3 goes up to 1.5") << 1.3f << true << 1.5f;
    QTest::newRow("1.5 exactly") << 1.5f << true << 1.5f;
    QTest::newRow("1.75 stays") << 1.75f << true << 1.75f;
    QTest::newRow("own scaling off") << 1.5f << false << 1.0f;
    QTest::newRow("no scale chosen") << 0.0f << true << 1.0f;
}

void TestStartupChoices::uiScale()
{
    QFETCH(float, dpiScale);
    QFETCH(bool, resizeOn);
    QFETCH(float, expected);
    QCOMPARE(UiScaleFor(dpiScale, resizeOn), expected);
}

// In the rows for 1, 6, 7 and 10 the flag's index is the language less one; 8 and 9 are the
// exception. Numbers out of range set no flag and have no code, while 0 sets none either but has
// the code EN.
void TestStartupChoices::languageFlags_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("flag"); // index in LanguageFlags, -1 none
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("qtCatalogue");
    QTest::newRow("EN") << 0 << -1 << "EN" << "";
    QTest::newRow("DE") << 1 << 0 << "DE" << "qt_de";
    QTest::newRow("CN") << 6 << 5 << "CN" << "qt_zh_CN";
    QTest::newRow("KO") << 7 << 6 << "KO" << "qt_ko";
    // The flags list BR before DU, the setting numbers DU first.
    QTest::newRow("DU") << 8 << 8 << "DU" << "qt_nl";
    QTest::newRow("BR") << 9 << 7 << "BR" << "qt_pt_BR";
    QTest::newRow("HI") << 10 << 9 << "HI" << "qt_hi";
    QTest::newRow("11 is English") << 11 << -1 << "" << "";
    QTest::newRow("-1 is English") << -1 << -1 << "" << "";
}

void TestStartupChoices::languageFlags()
{
    QFETCH(int, language);
    QFETCH(int, flag);
    QFETCH(QString, code);
    QFETCH(QString, qtCatalogue);
    // The flags all start set, so a row fails if SetLanguageFlags sets its own flag and leaves the
    // others as they were.
    gApp.LanguageFlags.fill(1);
    SetLanguageFlags(language);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(gApp.LanguageFlags[size_t(i)], quint8(i == flag ? 1 : 0));
    QCOMPARE(LanguageCode(language), code);
    QCOMPARE(QtCatalogueName(language), qtCatalogue);
}

// Stored and resolved numbers differ: Vibrant is stored as 1 and resolved as 3, Light is stored as
// 3 and resolved as 1, Dark is 2 in both. A missing setting or 0 asks the desktop, and the outcome
// is stored in the first numbering, so Answer(1) gives theme 1 and stores 3.
void TestStartupChoices::theme_data()
{
    QTest::addColumn<QVariant>("themeType"); // invalid: missing
    QTest::addColumn<Answer>("desktop");
    QTest::addColumn<int>("theme");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("desktopAsked");
    const QVariant missing;
    QTest::newRow("missing, no desktop answer: Dark") << missing << Answer() << 2 << QVariant(2) << true;
    QTest::newRow("missing, desktop dark") << missing << Answer(0) << 2 << QVariant(2) << true;
    QTest::newRow("missing, desktop light") << missing << Answer(1) << 1 << QVariant(3) << true;
    QTest::newRow("missing, other answer: Vibrant") << missing << Answer(5) << 3 << QVariant(1) << true;
    QTest::newRow("0 follows the desktop") << QVariant(0) << Answer(1) << 1 << QVariant(3) << true;
    QTest::newRow("1 Vibrant") << QVariant(1) << Answer(1) << 3 << QVariant(1) << false;
    QTest::newRow("2 Dark") << QVariant(2) << Answer(1) << 2 << QVariant(2) << false;
    QTest::newRow("3 Light") << QVariant(3) << Answer(0) << 1 << QVariant(3) << false;
    QTest::newRow("7 chooses none") << QVariant(7) << Answer(1) << 0 << QVariant(7) << false;
}

void TestStartupChoices::theme()
{
    QFETCH(QVariant, themeType);
    QFETCH(Answer, desktop);
    QFETCH(int, theme);
    QFETCH(QVariant, stored);
    QFETCH(bool, desktopAsked);
    fakes::MemorySettingsProvider settings;
    auto store = settings.Open({QStringLiteral("o"), QStringLiteral("a")});
    // Written only when the row has a value, so that a missing key stays a different case from a
    // stored 0.
    if (themeType.isValid())
        store->SetValue(QStringLiteral("ThemeType"), themeType);
    bool asked = false;
    // The lambda plays the desktop and notes in asked that it was called. A choice already stored
    // must be resolved without that call.
    QCOMPARE(int(ResolveTheme(*store, [&] {
                 asked = true;
                 return desktop;
             })),
             theme);
    QCOMPARE(asked, desktopAsked);
    // Both sides are compared as int, so the type the number was stored under does not matter. A
    // missing key would read as 0, which no row expects.
    QCOMPARE(store->Value(QStringLiteral("ThemeType")).toInt(), stored.toInt());
}

void TestStartupChoices::resizeSettingWrittenWhenMissing()
{
    fakes::MemorySettingsProvider settings;
    auto store = settings.Open({QStringLiteral("o"), QStringLiteral("a")});
    QVERIFY(ReadResizeAppForDpi(*store));
    QCOMPARE(store->Value(QStringLiteral("ResizeAppforDPI")), QVariant(true));
    // A stored false has to survive the next read: the default is for a missing value and must not
    // overwrite the user's choice.
    store->SetValue(QStringLiteral("ResizeAppforDPI"), false);
    QVERIFY(!ReadResizeAppForDpi(*store));
    QCOMPARE(store->Value(QStringLiteral("ResizeAppforDPI")), QVariant(false));
}

void TestStartupChoices::unwritableStoreGivesDefaults()
{
    UnwritableStore store;
    QVERIFY(ReadResizeAppForDpi(store));
    QCOMPARE(int(ResolveTheme(store, [] { return Answer(); })), int(ThemeDark));
    ReadSplashSettings(store);
    QCOMPARE(gApp.BadSectorLimit.load(), 2000u);
    QCOMPARE(gApp.LowMemoryThreshold.load(), 90u);
}

void TestStartupChoices::splashSettings_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("installPath");
    QTest::addColumn<int>("labService");
    QTest::addColumn<int>("companyLogo");
    QTest::addColumn<quint32>("badSectors");
    QTest::addColumn<int>("lowMemory");
    QTest::addColumn<quint32>("memoryThreshold");
    QTest::addColumn<int>("scanWorkers");
    QTest::newRow("all missing") << QVariantMap() << "" << 0 << 0 << 2000u << 0 << 90u << 0;
    // A stored 0 counts as unset for the two limits, and a negative number of workers becomes 0.
    QTest::newRow("zeros replaced") << QVariantMap{{"BadSectorCount", 0}, {"MMVal", 0}, {"ScanWorkers", -3}} << ""
                                    << 0 << 0 << 2000u << 0 << 90u << 0;
    QTest::newRow("all given")
        << QVariantMap{{"Path", "/opt/salvorix"}, {"LabService", true}, {"CompanyLogo", true},
                       {"BadSectorCount", 15}, {"LowMemoryWarning", true}, {"MMVal", 75}, {"ScanWorkers", 1}}
        << "/opt/salvorix" << 1 << 1 << 15u << 1 << 75u << 1;
}

void TestStartupChoices::splashSettings()
{
    QFETCH(QVariantMap, values);
    QFETCH(QString, installPath);
    QFETCH(int, labService);
    QFETCH(int, companyLogo);
    QFETCH(quint32, badSectors);
    QFETCH(int, lowMemory);
    QFETCH(quint32, memoryThreshold);
    QFETCH(int, scanWorkers);
    fakes::MemorySettingsProvider settings;
    auto store = settings.Open({QStringLiteral("o"), QStringLiteral("a")});
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        store->SetValue(it.key(), it.value());
    // Leftovers from an earlier read: a setting missing from the store must reset its field to the
    // default, not leave it alone.
    gApp.LabServiceEnabled = 7;
    gApp.InstallPath = QStringLiteral("stale");
    ReadSplashSettings(*store);
    QCOMPARE(gApp.InstallPath, installPath);
    QCOMPARE(int(gApp.LabServiceEnabled), labService);
    QCOMPARE(int(gApp.CompanyLogoEnabled), companyLogo);
    QCOMPARE(gApp.BadSectorLimit.load(), badSectors);
    QCOMPARE(int(gApp.LowMemoryWarningEnabled.load()), lowMemory);
    QCOMPARE(gApp.LowMemoryThreshold.load(), memoryThreshold);
    // No store is passed here, so this call has to follow ReadSplashSettings, which took the
    // number in.
    QCOMPARE(ScanWorkersSetting(), scanWorkers);
}

void TestStartupChoices::productKeys()
{
    // The two editions keep their settings and their lock apart.
    QCOMPARE(platform::SettingsLocationForRegistryPath(ProductKeyPath(ProductDataRecovery)),
             platform::SettingsLocationForRegistryPath(ProductKeyPathNoWow(ProductDataRecovery)));
    QVERIFY(!(platform::SettingsLocationForRegistryPath(ProductKeyPath(ProductDataRecovery))
              == platform::SettingsLocationForRegistryPath(ProductKeyPath(ProductPhotoRecovery))));
    QVERIFY(SingleInstanceKey(ProductDataRecovery) != SingleInstanceKey(ProductPhotoRecovery));
    QVERIFY(!ProductKeyPathNoWow(ProductDataRecovery).contains(QLatin1String("Wow6432Node")));
    // What start-up builds before it reads a setting.
    QCOMPARE(gApp.ScanPhase.load(), 2u);
    QCOMPARE(int(gApp.HomeOptionsEnabled), 1);
    // Still 0 although theme() has resolved several themes by now: ResolveTheme returns its choice
    // and does not put it into gApp.Theme.
    QCOMPARE(int(gApp.Theme), 0);
    QCOMPARE(gApp.ThemeStyleStrings[4],
             QStringLiteral("background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 #3A3A3A, stop:1 #3A3A3A);"));
}

QTEST_GUILESS_MAIN(TestStartupChoices)
#include "tst_startup_choices.moc"
