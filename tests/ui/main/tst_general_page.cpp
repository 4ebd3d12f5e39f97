// The general settings page on real INI stores under a private
// configuration folder, read back with QSettings after each action: the
// defaults of an empty store, the size entries and the small-partition
// limit across languages, what every save writes, the restart notice, the
// language switch into the own and the sibling keys with the translators'
// order, the theme switch, the start-up update check, the per-language and
// photo layouts and the themed sheets; pictures for a person to look at.
#include "MainTestSupport.h"
#include "ModalAnswer.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/GeneralWdgt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QDirIterator>
#include <QSettings>
#include <QTemporaryDir>

// Drives the general settings page through real widgets and checks the result in three places: the
// INI files, the global gApp state and the page's own controls. Most tests prepare the stores,
// call Build, act through Activate, Switch or a mouse click, then read back through fresh
// QSettings objects. The order matters, because the page reads and corrects its stores while it is
// built, so stored values, product, theme and scale have to be set first. gApp, the translators
// and the configuration folder are shared by all tests; init sets the starting state and cleanup
// undoes what a test leaves behind.
class TestGeneralPage : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run. It is emptied after each test rather than replaced, because
    // the QSettings path set in initTestCase points at it.
    QTemporaryDir m_config;
    // Owned by this class: Build fills it and cleanup deletes it. A test may call Build once at
    // most, since a second call would overwrite the pointer and leak the first page. Tests that
    // make their own page or a MainWindow leave it null.
    GeneralWdgt *m_page = nullptr;

    // The page is shown as well as built, so that isVisible gives meaningful answers and mouse
    // clicks reach laid-out controls.
    GeneralWdgt *Build()
    {
        m_page = new GeneralWdgt;
        m_page->resize(1050, 553);
        m_page->show();
        return m_page;
    }
    // Each call opens a new QSettings on the per-user store. A write such as User().setValue(...)
    // is flushed when the temporary dies at the end of the statement. QSettings cannot be copied,
    // so returning it by value relies on guaranteed copy elision.
    QSettings User() const
    {
        const platform::SettingsLocation where = UserStoreLocation(gApp.Product);
        return QSettings(QSettings::IniFormat, QSettings::UserScope, where.organisation, where.application);
    }
    // The second store, found from the registry path of the current product. Changing
    // gApp.SettingsRegPath through SetProductKeyPaths therefore changes which file the next call
    // opens. LanguageType, ThemeType and ResizeAppforDPI are checked here, the other settings in
    // User().
    QSettings ProductKey() const
    {
        const platform::SettingsLocation where = platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath);
        return QSettings(QSettings::IniFormat, QSettings::UserScope, where.organisation, where.application);
    }
    // The INI files below the configuration folder that hold "LanguageType".
    QStringList FilesWithLanguage() const
    {
        // Looks at every INI file on disk instead of a list of expected ones, so a language
        // written into a wrong key shows up as an extra entry.
        QStringList files;
        QDirIterator it(m_config.path(), {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (QSettings(file, QSettings::IniFormat).contains(QStringLiteral("LanguageType")))
                files << QDir(m_config.path()).relativeFilePath(file);
        }
        // A directory iterator gives no fixed order. Sorting makes the result comparable, and the
        // expected lists have to be written in the same sorted order.
        files.sort();
        return files;
    }
    // Chooses an entry as a user would. setCurrentIndex alone does not emit activated, which Qt
    // keeps for user actions, so the signal is sent by hand. Language change events that Qt has
    // queued for the widgets are then delivered at once, so the caller can check the retranslated
    // page straight away.
    static void Activate(QComboBox *combo, int row)
    {
        combo->setCurrentIndex(row);
        emit combo->activated(row);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }
    // The same delivery of queued events as in Activate, for a switch made by a direct call
    // instead of the combo.
    static void Switch(GeneralWdgt *page, int language)
    {
        page->SwitchLanguage(language);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

private slots:
    // Qt Test calls initTestCase once, and init and cleanup around each test function, for a
    // data-driven test around each row. A slot ending in _data fills the table for the test of the
    // same name and is not run as a test itself.
    void initTestCase();
    void init();
    void cleanup();
    void emptyStores();
    void languageTypeOutOfRange_data();
    void languageTypeOutOfRange();
    void sizeEntryAcrossLanguages();
    void hidingOff();
    void sizeTextIsCaseSensitive();
    void everySave();
    void restartNotice();
    void languageIntoTheSiblingKeys_data();
    void languageIntoTheSiblingKeys();
    void programTranslationWins();
    void themeSwitch_data();
    void themeSwitch();
    void themeClosesMoreTools();
    void labelsWithoutFrames_data();
    void labelsWithoutFrames();
    void dropDownsByMouseAndKeyboard_data();
    void dropDownsByMouseAndKeyboard();
    void updateCheck();
    void layouts_data();
    void layouts();
    void photoProduct();
    void scaledSheets();
    void pictures();
};

void TestGeneralPage::initTestCase()
{
    QuietMainWindowWarnings();
    // Both redirections come before any settings object is made: QSettings::setPath does not
    // affect objects that already exist, and the environment variable covers code that finds the
    // configuration folder through it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
    InitStartupResources();
    RegisterEmbeddedFonts();
}

// Puts back everything the tests change in gApp: the photo tests switch the product, scaledSheets
// the scale, others the theme and language. Without this, results would depend on the order of the
// tests.
void TestGeneralPage::init()
{
    SetProductKeyPaths(ProductDataRecovery);
    ApplyEdition(ProductDataRecovery, 0, false);
    gApp.UiScale = 1.0f;
    gApp.Theme = ThemeDark;
    SetLanguageFlags(LanguageEN);
}

void TestGeneralPage::cleanup()
{
    CancelPendingAnswers();
    // The page goes before its store is emptied, so nothing it might still write lands in the next
    // test's folder. Deleting a null pointer does nothing, which covers tests without Build.
    delete m_page;
    m_page = nullptr;
    // removeRecursively deletes the folder itself too, so the next line has to create it again
    // under the same path.
    QDir(m_config.path()).removeRecursively();
    QDir().mkpath(m_config.path());
    // The hooks are static and outlive the page. Those set by updateCheck capture its local
    // variables by reference, so they have to be gone before another test can call them.
    GeneralWdgt::SetUpdateCheckerFactory(nullptr);
    GeneralWdgt::SetNetworkProbe(nullptr);
    // Removing a translator that is not installed merely returns false, so no record is needed of
    // what a test installed. Entry 0 is left alone.
    for (size_t i = 1; i < gApp.Translators.size(); ++i)
        QCoreApplication::removeTranslator(&gApp.Translators[i]);
}

// Defaults arrive in two steps. Building the page writes the first group, and ShowThumbPreview is
// still absent then; LoadSettings adds the second group. The inner block closes its QSettings
// objects before the second step.
void TestGeneralPage::emptyStores()
{
    GeneralWdgt *page = Build();
    {
        QSettings user = User();
        QCOMPARE(user.value("HideSmallDisk").toBool(), true);
        QCOMPARE(user.value("SmallDiskSize").toString(), QStringLiteral("512 MB"));
        QCOMPARE(user.value("SkipBadSectorsInImaging").toBool(), false);
        QCOMPARE(user.value("CheckForAutoUpdate").toBool(), true);
        QVERIFY(!user.contains("ShowThumbPreview"));
        QSettings product = ProductKey();
        QCOMPARE(product.value("ResizeAppforDPI").toBool(), true);
        QCOMPARE(product.value("LanguageType").toInt(), 0);
    }
    // Hiding up to 512 MB holds from the start, before the first show.
    QCOMPARE(gApp.SmallDiskThreshold, qint64(1048576));
    page->LoadSettings();
    QSettings user = User();
    QCOMPARE(user.value("ShowThumbPreview").toBool(), true);
    QCOMPARE(user.value("CovertThumbPreview").toBool(), true);
    QCOMPARE(user.value("FullDonotAskAgain").toBool(), false);
    // The large file default is 100 × 1048576 = 104857600, a hundred times the duplicate file
    // default on the next line.
    QCOMPARE(user.value("LargeFileSizeValue").toLongLong(), 104857600LL);
    QCOMPARE(user.value("DuplicateFileSizeValue").toLongLong(), 1048576LL);
    QCOMPARE(user.value("ShowPreviewDuringScanning").toBool(), false);
    // The box is the inverse of its key: FullDonotAskAgain is false in the store, so the box is
    // checked.
    QVERIFY(page->FullVersionCheckBox->isChecked());
    QCOMPARE(page->PartitionHideComboBox->currentText(), QStringLiteral("512 MB"));
    QCOMPARE(page->LanguagesComboBox->currentText(), QStringLiteral("English"));
}

// One value beyond each end of the range, as an unchecked upper end and an unchecked negative
// number are separate mistakes.
void TestGeneralPage::languageTypeOutOfRange_data()
{
    QTest::addColumn<int>("stored");
    QTest::newRow("11") << 11;
    QTest::newRow("-1") << -1;
}

void TestGeneralPage::languageTypeOutOfRange()
{
    QFETCH(int, stored);
    // Stored before Build, because the correction to 0 is expected from building the page, without
    // a call to LoadSettings.
    ProductKey().setValue("LanguageType", stored);
    GeneralWdgt *page = Build();
    QCOMPARE(ProductKey().value("LanguageType").toInt(), 0);
    QCOMPARE(page->LanguagesComboBox->currentIndex(), 0);
}

// German with "1 GB": the entry is stored untranslated, the limit follows,
// and another language shows the same entry again.
void TestGeneralPage::sizeEntryAcrossLanguages()
{
    // The active language and the stored one are set to the same language, so the page starts out
    // German in both respects.
    SetLanguageFlags(LanguageDE);
    ProductKey().setValue("LanguageType", 1);
    GeneralWdgt *page = Build();
    page->LoadSettings();
    Activate(page->PartitionHideComboBox, 3);
    QCOMPARE(User().value("SmallDiskSize").toString(), QStringLiteral("1 GB"));
    // The limit counts units of 512 bytes: 1 GB is 1073741824 bytes, and divided by 512 that gives
    // 2097152. The default of 512 MB gives half of it, 1048576.
    QCOMPARE(gApp.SmallDiskThreshold, qint64(2097152));
    Switch(page, LanguageFR);
    // The row is compared instead of the text, because the text shown may differ between languages
    // while the position of an entry does not.
    QCOMPARE(page->PartitionHideComboBox->currentIndex(), 3);
    QCOMPARE(gApp.SmallDiskThreshold, qint64(2097152));
}

// With hiding off the limit is 0 but the chosen size stays in the store. A language switch then
// resets it to 512 MB, row 2, whereas sizeEntryAcrossLanguages shows that the choice survives the
// switch while hiding is on.
void TestGeneralPage::hidingOff()
{
    GeneralWdgt *page = Build();
    page->LoadSettings();
    Activate(page->PartitionHideComboBox, 3);
    // The check boxes are far wider than their text, so a click in the centre could miss. Point
    // (5, 10) lies on the indicator at the left edge, at half the height of a 20 pixel box.
    QTest::mouseClick(page->HidePartitionCheckBox, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    QVERIFY(!page->HidePartitionCheckBox->isChecked());
    QVERIFY(!page->PartitionHideComboBox->isEnabled());
    QCOMPARE(gApp.SmallDiskThreshold, qint64(0));
    QCOMPARE(User().value("HideSmallDisk").toBool(), false);
    QCOMPARE(User().value("SmallDiskSize").toString(), QStringLiteral("1 GB"));
    Switch(page, LanguageIT);
    QCOMPARE(User().value("SmallDiskSize").toString(), QStringLiteral("512 MB"));
    QCOMPARE(page->PartitionHideComboBox->currentIndex(), 2);
}

// A stored text that matches no entry exactly falls back to row 0 and a limit of 0, even though
// hiding is switched on. It does not fall back to the 512 MB default.
void TestGeneralPage::sizeTextIsCaseSensitive()
{
    User().setValue("HideSmallDisk", true);
    User().setValue("SmallDiskSize", "1 gb");
    GeneralWdgt *page = Build();
    page->LoadSettings();
    QCOMPARE(gApp.SmallDiskThreshold, qint64(0));
    QCOMPARE(page->PartitionHideComboBox->currentIndex(), 0);
}

void TestGeneralPage::everySave()
{
    GeneralWdgt *page = Build();
    page->LoadSettings();
    // Changes the store behind the page's back. The page still holds the old value false, so the
    // next save of any setting has to write false over this true; that shows a save writes all
    // settings and not just the one clicked.
    User().setValue("ShowPreviewDuringScanning", true);
    QTest::mouseClick(page->FullVersionCheckBox, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    QSettings user = User();
    // The click unchecked the box, and the key holds the inverse, so true is stored.
    QCOMPARE(user.value("FullDonotAskAgain").toBool(), true);
    QCOMPARE(user.value("ShowPreviewDuringScanning").toBool(), false);
    QTest::mouseClick(page->SkipBadSectorsCheckBox, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    QCOMPARE(User().value("SkipBadSectorsInImaging").toBool(), true);
    // Loading the controls saves nothing.
    User().setValue("ShowPreviewDuringScanning", true);
    page->LoadSettings();
    QCOMPARE(User().value("ShowPreviewDuringScanning").toBool(), true);
}

// Two clicks: two notices, the value back where it started.
void TestGeneralPage::restartNotice()
{
    GeneralWdgt *page = Build();
    page->LoadSettings();
    const bool before = ProductKey().value("ResizeAppforDPI").toBool();
    int notices = 0;
    for (int click = 0; click < 2; ++click) {
        // Set up before each click, because it answers one dialog and has to be in place when the
        // click opens it. The counter shows that a dialog really came up each time.
        AnswerNextModal([&](QWidget *dialog) {
            ++notices;
            dialog->close();
        });
        QTest::mouseClick(page->DPICheckBox, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
        // The first click stores the opposite of the starting value and the second brings it back,
        // each already written when the click returns.
        QCOMPARE(ProductKey().value("ResizeAppforDPI").toBool(), click == 0 ? !before : before);
    }
    QCOMPARE(notices, 2);
}

// The lists are complete: a missing file and an extra one both fail the test. Entries stand in the
// sorted order that FilesWithLanguage returns.
void TestGeneralPage::languageIntoTheSiblingKeys_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("data") << int(ProductDataRecovery)
                          << QStringList{"Salvorix/Zaro Roravuzo/Kinoveld.ini",
                                         "Salvorix/Zaro Roravuzo/Mendolith.ini",
                                         "Salvorix/Zaro Roravuzo/Salvorix for Windows.ini",
                                         "Salvorix/Zaro Roravuzo/Spindlewarde for Windows.ini"};
    QTest::newRow("photo") << int(ProductPhotoRecovery)
                           << QStringList{"Salvorix/Photo Zozozudi/Kinoveld.ini",
                                          "Salvorix/Photo Zozozudi/Lumarine for Windows.ini",
                                          "Salvorix/Photo Zozozudi/Mendolith.ini"};
}

void TestGeneralPage::languageIntoTheSiblingKeys()
{
    QFETCH(int, product);
    QFETCH(QStringList, files);
    // init has already chosen the data recovery product, so the paths and edition are set again
    // here, before Build reads them.
    SetProductKeyPaths(quint8(product));
    ApplyEdition(quint8(product), 0, false);
    GeneralWdgt *page = Build();
    // A language's number is also its row in the combo and its stored value, so LanguageKO serves
    // as the row and 7 is expected in each file.
    Activate(page->LanguagesComboBox, LanguageKO);
    QCOMPARE(FilesWithLanguage(), files);
    for (const QString &file : files)
        QCOMPARE(QSettings(m_config.filePath(file), QSettings::IniFormat).value("LanguageType").toInt(), 7);
    QCOMPARE(ActiveLanguage(), int(LanguageKO));
}

// The program's catalogue is installed after Qt's, so its texts win.
void TestGeneralPage::programTranslationWins()
{
    // The variable has to name a folder with the two test catalogues. If it is not set, the load
    // checks below fail.
    const QString folder = qEnvironmentVariable("SX_GENERAL_TRANSLATIONS");
    // Each language has a pair of neighbouring slots: Qt's catalogue stands directly before the
    // program's.
    QTranslator &qt = gApp.Translators[size_t(ProgramTranslatorIndex(LanguageDE) - 1)];
    QTranslator &own = gApp.Translators[size_t(ProgramTranslatorIndex(LanguageDE))];
    QVERIFY(qt.load(folder + QStringLiteral("/general_qt_de.qm")));
    QVERIFY(own.load(folder + QStringLiteral("/general_own_de.qm")));
    GeneralWdgt *page = Build();
    page->SwitchLanguage(LanguageDE);
    // Qt asks the translator installed last first. "Close" is in both catalogues, so this shows
    // which one is on top; "Only Qt" is missing from the program's, so the search has to go on to
    // Qt's.
    QCOMPARE(QCoreApplication::translate("GeneralTest", "Close"), QStringLiteral("Schliessen (Programm)"));
    QCOMPARE(QCoreApplication::translate("GeneralTest", "Only Qt"), QStringLiteral("Nur Qt"));
    // Choosing it again does not stack the catalogues.
    page->SwitchLanguage(LanguageDE);
    // With the program's catalogue taken out, the text from Qt's has to appear, which shows that
    // the second switch left Qt's installed beneath it.
    QVERIFY(QCoreApplication::removeTranslator(&own));
    QCOMPARE(QCoreApplication::translate("GeneralTest", "Close"), QStringLiteral("Schliessen (Qt)"));
    // Loading drops a translator's old contents first, even when no new file is found. These
    // objects live in gApp, and cleanup uninstalls them without emptying them, so the test texts
    // would otherwise stay for later tests.
    qt.load(QString());
    own.load(QString());
}

// The stored number is the row plus one, while the theme numbers run the other way. For Vibrant,
// row 0 stores 1 and sets theme 3; for Light, row 2 stores 3 and sets theme 1.
void TestGeneralPage::themeSwitch_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("themeType");
    QTest::addColumn<int>("theme");
    QTest::newRow("Vibrant") << 0 << 1 << 3;
    QTest::newRow("Dark") << 1 << 2 << 2;
    QTest::newRow("Light") << 2 << 3 << 1;
}

void TestGeneralPage::themeSwitch()
{
    QFETCH(int, row);
    QFETCH(int, themeType);
    QFETCH(int, theme);
    GeneralWdgt *page = Build();
    Activate(page->ProductThemeComboBox, row);
    QCOMPARE(ProductKey().value("ThemeType").toInt(), themeType);
    QCOMPARE(int(gApp.Theme), theme);
    // Only the Light theme gives the drop-down list this border, so for the other two the text has
    // to be absent.
    QCOMPARE(page->ProductThemeComboBox->view()->styleSheet().contains(QStringLiteral("1px solid #444444")),
             theme == ThemeLight);
}

// A click on the combo's text opens its list and a click on an entry
// chooses it; Tab reaches the combo and the arrow keys choose without the
// mouse. Each choice lands in the store the page reads back.
void TestGeneralPage::dropDownsByMouseAndKeyboard_data()
{
    // Stored values are compared as text, so one column can hold both "3" and "1 GB". The theme
    // check in the test takes row 2 for Light and any other row for Vibrant, so a Dark row would
    // need that check extended.
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::newRow("theme Light") << "ProductThemeComboBox" << 2 << "ThemeType" << "3";
    QTest::newRow("theme Vibrant") << "ProductThemeComboBox" << 0 << "ThemeType" << "1";
    QTest::newRow("language German") << "LanguagesComboBox" << 1 << "LanguageType" << "1";
    QTest::newRow("size 1 GB") << "PartitionHideComboBox" << 3 << "SmallDiskSize" << "1 GB";
}

void TestGeneralPage::dropDownsByMouseAndKeyboard()
{
    QFETCH(QString, combo);
    QFETCH(int, row);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    GeneralWdgt *page = Build();
    page->LoadSettings();
    // Popups and keyboard focus need a window that is really on the screen, so the test waits for
    // it before the first click.
    QVERIFY(QTest::qWaitForWindowExposed(page));
    auto *box = page->findChild<QComboBox *>(combo);
    QVERIFY(box);
    // SmallDiskSize is kept in the user store, the other keys of the table in the product key. The
    // store is opened anew on each call, so the value is current.
    const auto storedValue = [&] {
        return key == QLatin1String("SmallDiskSize") ? User().value(key).toString() : ProductKey().value(key).toString();
    };

    // The click goes to the line edit inside the combo, which covers its text; a click there has
    // to open the list just as one on the arrow does.
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton, Qt::NoModifier, box->lineEdit()->rect().center());
    QTRY_VERIFY(box->view()->isVisible());
    const QModelIndex entry = box->model()->index(row, 0);
    // An entry scrolled out of sight has a rectangle outside the viewport, and the click below
    // would miss it.
    box->view()->scrollTo(entry);
    QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, Qt::NoModifier, box->view()->visualRect(entry).center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentIndex(), row);
    QCOMPARE(storedValue(), stored);
    // The choice takes effect at once: the theme or the language changes.
    if (combo == QLatin1String("ProductThemeComboBox"))
        QCOMPARE(int(gApp.Theme), row == 2 ? int(ThemeLight) : int(ThemeVibrant));
    else if (combo == QLatin1String("LanguagesComboBox"))
        QCOMPARE(ActiveLanguage(), int(LanguageDE));

    // Keyboard: the combo stands in the Tab chain; one step away and back.
    QVERIFY(box->focusPolicy() & Qt::TabFocus);
    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->hasFocus());
    // Steps towards a row that surely exists: from row 2 up to 1, from row 0 down to 1. The second
    // key press goes the opposite way and has to restore both the row and the stored value.
    const int step = row > 0 ? -1 : 1;
    // Sent to whichever widget holds the focus, as a real key press would be, and not to the combo
    // directly.
    QTest::keyClick(QApplication::focusWidget(), row > 0 ? Qt::Key_Up : Qt::Key_Down);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(box->currentIndex(), row + step);
    // Moving the selection is not enough; the arrow key has to save the new choice as well.
    QVERIFY(storedValue() != stored);
    QTest::keyClick(QApplication::focusWidget(), row > 0 ? Qt::Key_Down : Qt::Key_Up);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(box->currentIndex(), row);
    QCOMPARE(storedValue(), stored);
}

void TestGeneralPage::themeClosesMoreTools()
{
    platform::ScopedSettings real(nullptr);
    auto *window = new MainWindow;
    window->show();
    window->MoreToolsPanel->show();
    QVERIFY(window->MoreToolsPanel->isVisible());
    Activate(window->GeneralPage->ProductThemeComboBox, 2);
    // The panel slides shut, asked before the theme changed.
    QVERIFY(window->MoreToolsPanel->IsClosing());
    // The panel stays visible while it slides, so its disappearance is waited for, up to two
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!window->MoreToolsPanel->isVisible(), 2000);
    QCOMPARE(int(gApp.Theme), int(ThemeLight));
    // The main window's theme pass dressed the floating bar and this page.
    QVERIFY(window->ScanBar->PauseButton->styleSheet().contains(QLatin1String(":/images/Res/Light/")));
    QVERIFY(window->GeneralPage->ProductThemeComboBox->view()->styleSheet().contains(
        QLatin1String("1px solid #444444")));
    MainWindowEnvironment::Forget(window);
}

void TestGeneralPage::labelsWithoutFrames_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("Light") << int(ThemeLight);
    QTest::newRow("Dark") << int(ThemeDark);
    QTest::newRow("Vibrant") << int(ThemeVibrant);
}

// Inside the main window (whose frame sheet has no selector) the page's
// title, captions and descriptions stand on the page without a frame (each
// looks the same as with its border taken off by hand) and without the
// frame's gradient painted inside them.
void TestGeneralPage::labelsWithoutFrames()
{
    QFETCH(int, theme);
    platform::ScopedSettings real(nullptr);
    // Set before the window is built, so that the window is dressed in this theme from the start.
    gApp.Theme = quint8(theme);
    auto *window = new MainWindow;
    window->show();
    window->OptionMenu->OnGeneralClicked();
    GeneralWdgt *page = window->GeneralPage;
    // The page slides in. Pictures taken before it rests at (0, 0) and the transition has ended
    // would differ because of the movement alone.
    QTRY_VERIFY(page->isVisible() && page->pos() == QPoint(0, 0) && !gApp.PageTransitionBusy);
    for (QLabel *label : {page->TitleLabel, page->DPILabel, page->LanguagesLabel, page->ProductThemeLabel}) {
        const QImage shown = label->grab().toImage();
        // The border is removed by hand for the second picture. If the frame's sheet had reached
        // the label, this would change its look and the two pictures would differ. The next step
        // clears the sheet again for the later checks.
        label->setStyleSheet(QStringLiteral("border: 0px;"));
        const QImage bare = label->grab().toImage();
        label->setStyleSheet(QString());
        QVERIFY2(shown == bare, qPrintable(label->objectName()));
    }

    // Nor with a background: the window drawn with the labels (title,
    // captions, descriptions, separators) is, outside their text, the
    // window drawn with them hidden.
    page->LoadSettings();
    QList<QLabel *> labels = {page->TitleLabel,      page->LanguagesLabel,    page->ProductThemeLabel,
                              page->DPILabel,        page->ThumbPreviewLabel, page->ThumbConvertLabel,
                              page->HidePartitionLabel};
    // Copied before the separators are added, so texts keeps just the seven text labels and can
    // tell the two kinds apart below.
    QList<QLabel *> texts = labels;
    labels << page->Line1 << page->Line2 << page->Line3 << page->Line4 << page->Line5 << page->Line6;
    // Both pictures get the same format without transparency, so their pixels can be compared
    // channel by channel.
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<QRect> places;
    for (QLabel *label : labels) {
        // Positions are noted in window coordinates while the label is still shown. All labels are
        // hidden before the second picture is taken.
        places << QRect(label->mapTo(window, QPoint(0, 0)), label->size());
        label->setVisible(false);
    }
    const QImage bare = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QLabel *label : labels)
        label->setVisible(true);
    QCOMPARE(shown.size(), bare.size());
    // Small differences from drawing are tolerated: 8 in each channel adds up to 24 and passes, 9
    // in each gives 27 and counts.
    const auto differs = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 24;
    };
    for (int i = 0; i < labels.size(); ++i) {
        // Cut to the picture, because reading a pixel outside it is invalid. An empty rest means
        // that the label lies outside the window, which fails the test.
        const QRect place = places[i] & shown.rect();
        QVERIFY2(!place.isEmpty(), qPrintable(labels[i]->objectName()));
        const QString name = labels[i]->objectName();
        if (texts.contains(labels[i])) {
            // A background covers the whole label, its border too, where
            // the text seldom reaches.
            int differing = 0, looked = 0;
            for (int y = place.top(); y <= place.bottom(); ++y) {
                for (int x = place.left(); x <= place.right(); ++x) {
                    // Skips the inside, where the text itself makes the pictures differ, and keeps
                    // the outer ring of pixels.
                    if (y != place.top() && y != place.bottom() && x != place.left() && x != place.right())
                        continue;
                    ++looked;
                    differing += differs(shown.pixel(x, y), bare.pixel(x, y));
                }
            }
            // Up to a tenth of the ring may differ, for letters that touch the edge. A label of
            // 100 by 20 has 236 ring pixels, so 23 may differ; a painted background would change
            // nearly all of them.
            QVERIFY2(differing <= looked / 10,
                     qPrintable(QStringLiteral("%1: %2 of %3 pixels differ").arg(name).arg(differing).arg(looked)));
        } else {
            // A separator is a faint line: nowhere much darker than the page.
            int worst = 0;
            // Only darkening counts: the value is positive where the page without the line is
            // lighter than with it. The largest single difference decides, so one dark spot is
            // enough to fail.
            for (int y = place.top(); y <= place.bottom(); ++y)
                for (int x = place.left(); x <= place.right(); ++x)
                    worst = qMax(worst, qGray(bare.pixel(x, y)) - qGray(shown.pixel(x, y)));
            QVERIFY2(worst < 60, qPrintable(QStringLiteral("%1 darkens the page by %2").arg(name).arg(worst)));
        }
    }
    MainWindowEnvironment::Forget(window);
}

void TestGeneralPage::updateCheck()
{
    int made = 0;
    bool asked = false;
    // Records that it was asked, so the test can tell a check that stopped at the setting from one
    // that stopped at the network.
    GeneralWdgt::SetNetworkProbe([&] {
        asked = true;
        return true;
    });
    GeneralWdgt::SetUpdateCheckerFactory([&](QWidget *parent) -> QObject * {
        ++made;
        // The checker is a child of the page, which lets findChildren find it below and deletes it
        // together with the page.
        auto *checker = new QWidget(parent);
        checker->setObjectName(QStringLiteral("UpdateChecker"));
        // Shown on purpose: the isHidden check further down then proves that the page itself hid
        // the checker.
        checker->show();
        return checker;
    });
    GeneralWdgt *page = Build();
    User().setValue("CheckForAutoUpdate", false);
    page->StartAutoUpdateCheck();
    QCOMPARE(made, 0);
    // With the setting off, the network is not even asked. The order is setting, then network,
    // then factory.
    QVERIFY(!asked);
    User().setValue("CheckForAutoUpdate", true);
    page->StartAutoUpdateCheck();
    QCOMPARE(made, 1);
    const QList<QWidget *> checkers = page->findChildren<QWidget *>(QStringLiteral("UpdateChecker"));
    QCOMPARE(checkers.size(), 1);
    QVERIFY(checkers[0]->isHidden());
    // Offline: no checker.
    GeneralWdgt::SetNetworkProbe([] { return false; });
    page->StartAutoUpdateCheck();
    QCOMPARE(made, 1);
}

// Positions at scale 1, relative to the parent widget. Texts of different length need different
// places: the German description is 40 high, and its check box starts at 52 where the English one
// starts at 64. The Dutch-coded row 8 widens the hide box to 370, exactly where its combo begins.
void TestGeneralPage::layouts_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("EN preview") << 0 << "ThumbPreviewCheckBox" << QRect(0, 64, 711, 20);
    QTest::newRow("DE preview") << 1 << "ThumbPreviewCheckBox" << QRect(0, 52, 711, 20);
    QTest::newRow("DE description") << 1 << "ThumbPreviewLabel" << QRect(23, 70, 720, 40);
    QTest::newRow("DU hide box") << 8 << "HidePartitionCheckBox" << QRect(0, 230, 370, 20);
    QTest::newRow("DU size combo") << 8 << "PartitionHideComboBox" << QRect(370, 230, 100, 20);
    QTest::newRow("FR skip") << 2 << "SkipBadSectorsCheckBox" << QRect(0, 290, 721, 20);
    QTest::newRow("CN hide box") << 6 << "HidePartitionCheckBox" << QRect(0, 230, 240, 20);
    QTest::newRow("EN theme combo") << 0 << "ProductThemeComboBox" << QRect(150, 454, 100, 20);
}

void TestGeneralPage::layouts()
{
    QFETCH(int, language);
    QFETCH(QString, widget);
    QFETCH(QRect, rect);
    GeneralWdgt *page = Build();
    // The page is built in English and switched afterwards, so the test covers moving the controls
    // of a living page as well.
    Switch(page, language);
    auto *found = page->frame->findChild<QWidget *>(widget);
    QVERIFY(found);
    QCOMPARE(found->geometry(), rect);
}

void TestGeneralPage::photoProduct()
{
    SetProductKeyPaths(ProductPhotoRecovery);
    ApplyEdition(ProductPhotoRecovery, 0, false);
    GeneralWdgt *page = Build();
    page->LoadSettings();
    // isVisible is also false for a child of a hidden parent, so these checks mean something only
    // because Build shows the page.
    QVERIFY(!page->HidePartitionCheckBox->isVisible());
    QVERIFY(!page->PartitionHideComboBox->isVisible());
    QVERIFY(!page->HidePartitionLabel->isVisible());
    // Without the partition controls the later ones move up: this box stands at 232, about where
    // the hide box is at 230 in the other product.
    QCOMPARE(page->SkipBadSectorsCheckBox->y(), 232);
    QCOMPARE(page->Line5->y(), 464);
}

void TestGeneralPage::scaledSheets()
{
    // Set before Build, since the sizes and sheets checked here come from building the page,
    // without a later call to refresh them.
    gApp.UiScale = 1.25f;
    GeneralWdgt *page = Build();
    QCOMPARE(page->frame->minimumSize(), QSize(913, 651));
    QVERIFY(page->LanguagesComboBox->styleSheet().contains(QStringLiteral("width: 30px; height: 25px;")));
    QVERIFY(page->DPICheckBox->styleSheet().contains(QStringLiteral("width: 20px; height: 20px;")));
    // The English geometry (0, 64, 711, 20) times 1.25. 64 becomes 80 and 20 becomes 25; 711 gives
    // 888.75, which is cut to 888 and not rounded up.
    QCOMPARE(page->ThumbPreviewCheckBox->geometry(), QRect(0, 80, 888, 25));
}

void TestGeneralPage::pictures()
{
    // The page is translucent: it is drawn over the main window's
    // background, here a plain stand-in of the theme's colour.
    const struct
    {
        quint8 theme;
        const char *name;
        const char *background;
    } themes[] = {{ThemeLight, "light", "#F6F7F9"}, {ThemeDark, "dark", "#393939"}, {ThemeVibrant, "vibrant", "#4D859B"}};
    for (const auto &theme : themes) {
        for (int language : {LanguageEN, LanguageDE, LanguageJA}) {
            // Theme and language are set before the page of this round is built. The page lives on
            // the stack and is gone before the next round changes them.
            gApp.Theme = theme.theme;
            SetLanguageFlags(language);
            GeneralWdgt page;
            page.resize(1050, 620);
            page.show();
            page.LoadSettings();
            QVERIFY(TextFits(page.LanguagesLabel));
            // A null pixmap means that the separator's image was not found for this theme, which a
            // person could easily overlook in the picture.
            for (QLabel *line : {page.Line1, page.Line2, page.Line3, page.Line4, page.Line5, page.Line6})
                QVERIFY2(!line->pixmap(Qt::ReturnByValue).isNull(), qPrintable(line->objectName()));
            QImage picture(page.size(), QImage::Format_ARGB32);
            picture.fill(QColor(QLatin1String(theme.background)));
            QPainter painter(&picture);
            // Only the children are drawn. The page's own background is left out, so the colour
            // filled in before stays behind them.
            page.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            // The painter has to let go of the picture before it is passed on for saving.
            painter.end();
            KeepPicture(picture, QStringLiteral("general_%1_%2").arg(QLatin1String(theme.name), LanguageCode(language)));
        }
    }
}

// Supplies a main function with a QApplication. The moc file is included afterwards because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestGeneralPage)
#include "tst_general_page.moc"
