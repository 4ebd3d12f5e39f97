// The photo repair window's tool bar: a language chosen from either menu
// (the own and the sibling programs' INI files, the marks of both menus,
// the translators left installed, the texts and layouts of every window,
// a missing catalogue), More Tools and the flag buttons, the help page of
// each screen and language, the About boxes and the Update button.
#include "CatalogueFile.h"
#include "FakeDesktop.h"
#include "ManualPages.h"
#include "WindowDriving.h"
#include "core/StartupChoices.h"
#include "photo_repair/ui/BrowseRepairDlg.h"
#include "photo_repair/ui/MendolithStartup.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "photo_repair/ui/ToolBarFlags.h"
#include "ui/repair_kit/AboutDlg.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairTranslators.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "update/UpdateChecker.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// The program's own key file comes first and must stay there: missingProgramCatalogue and help
// reach it as kKeyFiles[0]. The paths are relative to m_config, where initTestCase sends the
// user's INI settings.
const char *const kKeyFiles[] = {"Salvorix/Zaro Roravuzo/Mendolith.ini",
                                 "Salvorix/Zaro Roravuzo/Salvorix for Windows.ini",
                                 "Salvorix/Zaro Roravuzo/Spindlewarde for Windows.ini",
                                 "Salvorix/Zaro Roravuzo/Kinoveld.ini"};

// The checked entries of a menu, by position.
QList<int> Marks(const QMenu *menu)
{
    // Positions come out in ascending order, so comparing with a one-entry list also proves that
    // no other entry is checked. A position is a language's index too, since Choose picks its
    // entry by that index.
    QList<int> marks;
    const QList<QAction *> entries = menu->actions();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i)->isChecked())
            marks << i;
    }
    return marks;
}

// Chooses a language from page `page`'s menu and lets the posted change
// events arrive.
void Choose(BrowseRepairDlg &window, int page, int language)
{
    // trigger() needs no open menu, so page 2's menu can be used although its button is disabled.
    // The test that chooses from page 2 calls CreateLanguageMenu2 first.
    window.LanguageMenu(page)->actions().at(language)->trigger();
    // Posted events wait for an event loop, and the tests run none here. Without this call the
    // checks after Choose could still read the old texts.
    QCoreApplication::processEvents();
}

} // namespace

// Drives a real main window against temporary folders. The tests share process-wide state:
// gRepairProgram, the translators, the window's static hooks and the key files. So init and
// cleanup reset it around each data row, and StartIn has to come before a window is built.
class TestMendolithLanguages : public QObject
{
    Q_OBJECT
private:
    // Stands in for the user's settings folder; init removes the key files from it, while the
    // folder lasts for the whole run.
    QTemporaryDir m_config;
    // Stands in for the program's folder: StartIn makes it AppDirPath, and it holds the catalogues
    // and the photo. The catalogues are written once, so a test that moves one has to put it back.
    QTemporaryDir m_program;
    fakes::RecordingLinkOpener m_links;
    // Declared after m_links so that it is destroyed first; it was given a pointer to that
    // recorder.
    std::unique_ptr<platform::ScopedLinks> m_useLinks;

    // QSettings cannot be copied, so this return by value relies on C++17 building the object in
    // place. A value set on the temporary is written out when the temporary dies at the end of the
    // statement.
    QSettings Key(const char *file) const { return QSettings(m_config.filePath(QLatin1String(file)), QSettings::IniFormat); }
    QString CatalogueOf(const char *code) const
    {
        // arg() fills both %1 markers with the same code: "DE" gives
        // PhotoTranslation/DE/LANG_DE.qm under the program folder.
        return m_program.filePath(QStringLiteral("PhotoTranslation/%1/LANG_%1.qm").arg(QLatin1String(code)));
    }
    void StartIn(int language, float scale = 1.0f);
    // Adds one photo to the window's list through its add dialog.
    void AddPhoto(BrowseRepairDlg &window);

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void switchFromEitherMenu_data();
    void switchFromEitherMenu();
    void translatorsLeft_data();
    void translatorsLeft();
    void everyWindowRetranslates();
    void missingProgramCatalogue();
    void sizeColumn_data();
    void sizeColumn();
    void toolBarMenus_data();
    void toolBarMenus();
    void help_data();
    void help();
    void aboutBoxes();
    void update();
};

void TestMendolithLanguages::initTestCase()
{
    QVERIFY(m_config.isValid() && m_program.isValid());
    // setPath does not affect QSettings objects that already exist, so it runs before any test
    // builds a window or reads a key.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
    m_useLinks = std::make_unique<platform::ScopedLinks>(&m_links);
    UsePhotoRepairFonts();
    // Just four entries on purpose: a text with no entry here keeps its English source form even
    // in German, which everyWindowRetranslates checks with the tooltips. The exit question is
    // listed under two contexts.
    QVERIFY(fakes::WriteCatalogue(CatalogueOf("DE"),
                                  {{"BrowseRepairDlg", "Repair", "Reparieren"},
                                   {"BrowseRepairDlg", "Are you sure you want to exit?", "Wirklich beenden?"},
                                   {"CloseApplicationDlg", "Are you sure you want to exit?", "Wirklich beenden?"},
                                   {"StopDlg", "Stop Repair", "Reparatur anhalten"}}));
    // German and Korean are the two languages given a program catalogue. Chinese, Dutch, Hindi and
    // the rest show source texts, and the expected values below count on that.
    QVERIFY(fakes::WriteCatalogue(CatalogueOf("KO"), {{"BrowseRepairDlg", "Repair", "복구"}}));
}

void TestMendolithLanguages::init()
{
    // Runs before each data row, so a language or help site stored by one row cannot reach the
    // next.
    for (const char *file : kKeyFiles)
        QFile::remove(m_config.filePath(QLatin1String(file)));
    m_links.opened.clear();
}

void TestMendolithLanguages::StartIn(int language, float scale)
{
    // Starts from default values so nothing set by an earlier row remains. The parameter is a menu
    // index, while SetLanguage takes the code that LanguageCode makes from it.
    gRepairProgram = RepairProgram();
    gRepairProgram.SettingsRegPath = MendolithKeyPath();
    gRepairProgram.AppDirPath = m_program.path();
    gRepairProgram.Scale = scale;
    gRepairProgram.SetLanguage(LanguageCode(language));
}

void TestMendolithLanguages::AddPhoto(BrowseRepairDlg &window)
{
    const QString photo = m_program.filePath(QStringLiteral("photo.jpg"));
    QFile file(photo);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("\xFF\xD8\xFF\xD9", 4) == 4);
    // Closing flushes the bytes to disk before the window is handed the file.
    file.close();
    // Replaces the file dialog, which would otherwise wait for a user. The hook is static, so it
    // is cleared again right after the add.
    BrowseRepairDlg::ChooseFiles = [photo](QWidget *, const QString &, const QString &, const QString &) {
        return QStringList{photo};
    };
    window.AddFilesProcess();
    BrowseRepairDlg::ChooseFiles = nullptr;
}

void TestMendolithLanguages::cleanup()
{
    // Runs after a failed row too, when any pair may still be installed. Removing a translator
    // that is not installed just returns false, so the loop need not know which were in use.
    for (int language = 0; language < kLanguageCount; ++language) {
        for (bool qt : {false, true}) {
            QCoreApplication::removeTranslator(RepairTranslator(language, qt));
            // load() discards the previous contents before it looks for a file, so the shared
            // translator object carries no texts into the next row.
            RepairTranslator(language, qt)->load(QString());
        }
    }
    BrowseRepairDlg::RunCompletionNotice = nullptr;
    // The factory that update() sets captures that function's locals by reference. It must not
    // outlive the test, even when a check fails halfway and returns early.
    BrowseRepairDlg::CreateUpdateChecker = nullptr;
    UpdateRequest::UpdateAskedByUser = false;
    gRepairProgram = RepairProgram();
}

void TestMendolithLanguages::switchFromEitherMenu_data()
{
    // Pages count from 0 here though the row names count from 1. The test starts in French, index
    // 2, which no row chooses, so each row is a real change.
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("language");
    QTest::newRow("German, page 1") << 0 << 1;
    QTest::newRow("Chinese, page 1") << 0 << 6;
    QTest::newRow("Korean, page 1") << 0 << 7;
    QTest::newRow("Portuguese Brazil, page 1") << 0 << 9;
    QTest::newRow("Hindi, page 1") << 0 << 10;
    QTest::newRow("Chinese, page 2") << 1 << 6;
    QTest::newRow("Portuguese Brazil, page 2") << 1 << 9;
    QTest::newRow("English again, page 1") << 0 << 0;
}

// The value goes into the own key and the three siblings' keys, Chinese
// like every other language; a menu marks only its own entries.
void TestMendolithLanguages::switchFromEitherMenu()
{
    QFETCH(int, page);
    QFETCH(int, language);
    // A freshly made page 2 menu carries no mark, even though the program already runs in French;
    // page 1's menu marks it.
    StartIn(LanguageFR);
    BrowseRepairDlg window;
    window.CreateLanguageMenu2();
    QCOMPARE(Marks(window.LanguageMenu(0)), QList<int>{LanguageFR});
    QCOMPARE(Marks(window.LanguageMenu(1)), QList<int>{});

    Choose(window, page, language);
    // All four files must hold the same index, for example 6 for Chinese, whichever page's menu
    // was used.
    for (const char *file : kKeyFiles)
        QCOMPARE(Key(file).value(QStringLiteral("LanguageType")).toInt(), language);
    QCOMPARE(gRepairProgram.LanguageIndex(), language);
    QCOMPARE(Marks(window.LanguageMenu(page)), QList<int>{language});
    // The other page's menu stays as it was.
    QCOMPARE(Marks(window.LanguageMenu(1 - page)), page == 0 ? QList<int>{} : QList<int>{LanguageFR});
    // Laid out for the language (the Save button's width differs by it).
    QCOMPARE(window.SaveRepairBtn->geometry(), MainWindowLayout(language).RectOf("SaveRepairBtn"));
}

void TestMendolithLanguages::translatorsLeft_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The two rows are not mirror images: Korean has a program catalogue here and Chinese has
    // none. Going from Korean to Chinese therefore shows whether the old program texts really go.
    QTest::addColumn<QString>("qtCancel"); // Qt's own catalogue of the language
    QTest::newRow("Chinese to Korean") << 6 << 7 << QStringLiteral("취소");
    QTest::newRow("Korean to Chinese") << 7 << 6 << QStringLiteral("取消");
}

void TestMendolithLanguages::translatorsLeft()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, qtCancel);
    StartIn(LanguageEN);
    BrowseRepairDlg window;
    Choose(window, 0, from);
    Choose(window, 0, to);
    // This text comes from Qt's own catalogue and the button text below from the program's, so the
    // two halves of a language's pair are checked separately.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtCancel);
    QCOMPARE(window.StartRepairFilesBtnN->text(), to == LanguageKO ? QStringLiteral("복구") : QStringLiteral("Repair"));
    // Neither of the previous language's pair is installed any more.
    QVERIFY(!QCoreApplication::removeTranslator(RepairTranslator(from, true)));
    // removeTranslator returns true when the translator was installed, so false proves that the
    // switch had already taken it out.
    QVERIFY(!QCoreApplication::removeTranslator(RepairTranslator(from, false)));
    // Choosing the language again lists its pair once.
    Choose(window, 0, to);
    QVERIFY(QCoreApplication::removeTranslator(RepairTranslator(to, true)));
    // With the current language's Qt translator removed, the source text must come back; a
    // translated word would mean that another Qt catalogue is still installed.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// Shown and hidden windows take the new texts; a shown preview goes.
void TestMendolithLanguages::everyWindowRetranslates()
{
    StartIn(LanguageEN);
    BrowseRepairDlg window;
    window.show();
    // Gives the preview something to lose, so that the empty text checked after the switch is a
    // result of the switch.
    window.Preview_Label->setText(QStringLiteral("preview"));
    Choose(window, 0, LanguageDE);
    QCOMPARE(window.StartRepairFilesBtnN->text(), QStringLiteral("Reparieren"));
    QCOMPARE(window.ExitQuestion()->label_2->text(), QStringLiteral("Wirklich beenden?"));
    // Confirms that the stop question is hidden, so the next check covers a window that takes its
    // new text without being shown.
    QVERIFY(!window.StopQuestion()->isVisible());
    QCOMPARE(window.StopQuestion()->label_8->text(), QStringLiteral("Reparatur anhalten"));
    QVERIFY(window.Preview_Label->text().isEmpty());
    // The German catalogue has no entry for this text or the next two, so they must read in
    // English after retranslation.
    QCOMPARE(window.MoreToolsBtn()->toolTip(), QStringLiteral("More Tools"));
    QCOMPARE(window.LanguageButton(0)->toolTip(), QStringLiteral("Language"));
    QCOMPARE(window.label->text(), QStringLiteral("Repair process completed."));

    Choose(window, 0, LanguageEN);
    QCOMPARE(window.StartRepairFilesBtnN->text(), QStringLiteral("Repair"));
    QCOMPARE(window.StopQuestion()->label_8->text(), QStringLiteral("Stop Repair"));
}

// Without the program's German catalogue (after one was loaded once) the
// program's texts stay in their source form, Qt's own turn German.
void TestMendolithLanguages::missingProgramCatalogue()
{
    StartIn(LanguageEN);
    BrowseRepairDlg window;
    // Loads the German catalogue once so its texts are in the translator object. The later
    // "Repair" then proves that a failed load does not leave the old ones in use.
    Choose(window, 0, LanguageDE);
    QCOMPARE(window.StartRepairFilesBtnN->text(), QStringLiteral("Reparieren"));
    Choose(window, 0, LanguageEN);
    const QString catalogue = CatalogueOf("DE");
    const QString aside = catalogue + QStringLiteral(".aside");
    QVERIFY(QFile::rename(catalogue, aside));
    Choose(window, 0, LanguageDE);
    // Put back before the checks: a failing check returns at once, and later tests would then run
    // without the German catalogue.
    QVERIFY(QFile::rename(aside, catalogue));
    QCOMPARE(window.StartRepairFilesBtnN->text(), QStringLiteral("Repair"));
    // Qt's half of the pair works without the program's half, and the next check shows that the
    // choice is stored all the same.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    QCOMPARE(Key(kKeyFiles[0]).value(QStringLiteral("LanguageType")).toInt(), int(LanguageDE));
}

void TestMendolithLanguages::sizeColumn_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("width");
    // Hindi has no catalogue at all here: nothing is installed, and the
    // window follows the change all the same.
    QTest::newRow("Hindi at 1.0") << 10 << 1.0f << 110;
    // The scaled width is cut to a whole pixel: 110 * 1.25 = 137.5 gives 137, and 110 * 1.75 =
    // 192.5 gives 192 in the Dutch row.
    QTest::newRow("Hindi at 1.25") << 10 << 1.25f << 137;
    // The unchanged rows scale a base of 70 instead of 110: 70 * 1.1 = 77 and 70 * 1.5 = 105.
    // Hindi is in both groups, so the scale matters as well as the language.
    QTest::newRow("Hindi at 1.1, unchanged") << 10 << 1.1f << 77;
    QTest::newRow("Dutch at 1.75") << 8 << 1.75f << 192;
    QTest::newRow("German at 1.0, unchanged") << 1 << 1.0f << 70;
    QTest::newRow("Korean at 1.5, unchanged") << 7 << 1.5f << 105;
}

void TestMendolithLanguages::sizeColumn()
{
    QFETCH(int, language);
    QFETCH(float, scale);
    QFETCH(int, width);
    StartIn(LanguageEN, scale);
    BrowseRepairDlg window;
    // The photo goes in before the switch, so the column is measured on a filled list that changes
    // language.
    AddPhoto(window);
    Choose(window, 0, language);
    QCOMPARE(window.PhotoList()->header()->sectionSize(2), width);
    QCOMPARE(window.PhotoList()->headerItem()->text(2), QStringLiteral(" Size (KB)"));
}

void TestMendolithLanguages::toolBarMenus_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder"); // empty: no pictures
    QTest::newRow("1.0") << 1.0f << ":/images/96-DPI/";
    QTest::newRow("1.25") << 1.25f << ":/images/120-DPI/";
    QTest::newRow("1.1, no pictures") << 1.1f << "";
    // Scale 1.75 takes its pictures from the 144-DPI folder, whereas 1.1 gets none at all; the
    // test then expects null icons and empty style sheets.
    QTest::newRow("1.75") << 1.75f << ":/images/144-DPI/";
}

void TestMendolithLanguages::toolBarMenus()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    StartIn(LanguageEN, scale);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // More Tools: three entries between two separators, right-aligned.
    QMenu *tools = window.MoreToolsBtn()->menu();
    QVERIFY(qobject_cast<PopupMenu *>(tools));
    QStringList entries;
    for (QAction *entry : tools->actions()) {
        entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
        if (!entry->isSeparator())
            QCOMPARE(entry->icon().isNull(), folder.isEmpty());
    }
    QCOMPARE(entries, QStringList({"Recover Data", "-", "Repair Video", "-", "Monitor Drive"}));
    const QString sheet = window.MoreToolsBtn()->styleSheet();
    QCOMPARE(sheet.isEmpty(), folder.isEmpty());
    if (!folder.isEmpty()) {
        QVERIFY(sheet.contains(folder + QStringLiteral("img_MenuIcon.png")));
        // An icon made from a file name is not null even when the file is missing, so the picture
        // itself is loaded to prove it exists.
        QVERIFY(!QPixmap(folder + QStringLiteral("Video-Repair.png")).isNull());
    }
    tools->popup(window.MoreToolsBtn()->mapToGlobal(QPoint(0, window.MoreToolsBtn()->height())));
    QTRY_VERIFY(tools->isVisible());
    const QRect frame = window.geometry();
    // The menu does not stay at the button's corner passed to popup(). Its right edge lies 18
    // scaled pixels inside the window's: with the window's right edge at 1100, a menu 150 wide and
    // scale 1.25, x is 1100 - (22.5 + 150) = 927.5, cut to 927.
    QCOMPARE(tools->x(), int(float(frame.x() + frame.width()) - (18.0f * scale + float(tools->sizeHint().width()))));
    tools->hide();

    // The flag buttons: page 1's enabled, page 2's disabled with a new menu
    // for each run.
    QStringList languages;
    for (QAction *entry : window.LanguageMenu(0)->actions())
        languages << entry->text();
    // This order is the language index used throughout: German is 1, Chinese 6, Hindi 10. Moving
    // an entry would change what Choose and the stored values mean.
    QCOMPARE(languages, QStringList({"English", "German", "French", "Italian", "Spanish", "Japanese", "Chinese",
                                     "Korean", "Dutch", "Portuguese Brazil", "Hindi"}));
    QCOMPARE(Marks(window.LanguageMenu(0)), QList<int>{LanguageEN});
    QVERIFY(window.LanguageButton(0)->isEnabled());
    QCOMPARE(window.LanguageButton(0)->size(), QSize(int(20.0f * scale), int(20.0f * scale)));
    const QString flagSheet = window.LanguageButton(0)->styleSheet();
    QCOMPARE(flagSheet.isEmpty(), folder.isEmpty());
    QVERIFY(flagSheet.isEmpty() || flagSheet.contains(folder));
    window.CreateLanguageMenu2();
    // A QPointer turns null if the first menu is deleted. A plain pointer could compare equal when
    // the new menu happens to reuse the old address.
    const QPointer<QMenu> first = window.LanguageMenu(1);
    window.CreateLanguageMenu2();
    QVERIFY(window.LanguageMenu(1) != first.data());
    QCOMPARE(window.LanguageButton(1)->menu(), window.LanguageMenu(1));
    QVERIFY(!window.LanguageButton(1)->isEnabled());
    QCOMPARE(window.LanguageMenu(1)->actions().size(), kLanguageCount);
    QCOMPARE(window.LanguageButton(1)->styleSheet(), flagSheet);
}

void TestMendolithLanguages::help_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("site");
    // Before Help: "add", "completion", "back", "none" (Help once, then no
    // screen flag), "stored German" (a sibling writes the own key).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("page");      // empty: nothing opens
    const QString site = QStringLiteral("https://help.example.org");
    // A page's address is this prefix, a language code, a topic and ".html". The codes are the
    // help site's own, such as "jp" for Japanese.
    const QString prefix = site + QStringLiteral("/help/mendolith-8-windows-standard-");
    QTest::newRow("Japanese start page") << 5 << site << QStringList() << prefix + "jp-about-mendolith.html";
    // The site ends in a slash here, and the expected address still has a single one before
    // "help".
    QTest::newRow("Dutch start page") << 8 << site + "/" << QStringList() << prefix + "nl-about-mendolith.html";
    QTest::newRow("Brazilian start page") << 9 << site << QStringList() << prefix + "pt-about-mendolith.html";
    QTest::newRow("German after the completion box")
        << 1 << site << QStringList{"add", "completion"} << prefix + "de-previewing-and-saving-files.html";
    QTest::newRow("English after Back")
        << 0 << site << QStringList{"add", "completion", "back"} << prefix + "en-adding-files-for-repair.html";
    QTest::newRow("no flag: the page before")
        << 10 << site << QStringList{"none"} << prefix + "hi-about-mendolith.html";
    QTest::newRow("a sibling's stored value changes nothing")
        << 5 << site << QStringList{"stored German"} << prefix + "jp-about-mendolith.html";
    // A stored site with a file scheme must be refused, just like a missing one: the user gets a
    // message and no link is opened.
    QTest::newRow("a local file is no help site") << 0 << "file:///etc" << QStringList() << QString();
    QTest::newRow("no help site") << 0 << QString() << QStringList() << QString();
}

void TestMendolithLanguages::help()
{
    QFETCH(int, language);
    QFETCH(QString, site);
    QFETCH(QStringList, steps);
    QFETCH(QString, page);
    StartIn(language);
    if (!site.isEmpty())
        Key(kKeyFiles[0]).setValue(QStringLiteral("HelpSite"), site);
    // Lets the "completion" step return at once instead of waiting for someone to close the finish
    // dialog.
    BrowseRepairDlg::RunCompletionNotice = [](repairFinishDialog &) {};
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const QString &step : steps) {
        if (step == QLatin1String("add")) {
            AddPhoto(window);
        } else if (step == QLatin1String("completion")) {
            window.OnCompletionMsgBox();
        } else if (step == QLatin1String("back")) {
            // Set up before the Back call, because that call blocks in the dialog's own event loop
            // until YesBtn is pressed. The same order applies wherever a dialog is answered.
            AnswerWhenShown<BackApplicationDlg>(&window, QStringLiteral("YesBtn"));
            window.OnClickedBackBtn();
        } else if (step == QLatin1String("none")) {
            window.HelpBtn->click();
            // Cleared after Help has opened the start page, so the next click has no topic and
            // must repeat the last page.
            HelpContextFlags::HelpStartPage = 0;
        } else {
            Key(kKeyFiles[0]).setValue(QStringLiteral("LanguageType"), int(LanguageDE));
        }
    }
    QStringList seen;
    if (page.isEmpty())
        AnswerWhenShown<repairFinishDialog>(&window, QStringLiteral("OkBtn"), &seen);
    window.HelpBtn->click();
    if (page.isEmpty()) {
        QVERIFY(m_links.opened.isEmpty());
        // seen holds the dialog's title at 0 and its message at 1. value(1) gives an empty string
        // when no dialog was answered, so the check fails instead of crashing.
        QCOMPARE(seen.value(1), QStringLiteral("The help manual is not installed on this system (%1).")
                                    .arg(QCoreApplication::applicationDirPath() + QStringLiteral("/manual")));
        return;
    }
    QCOMPARE(m_links.opened.last(), QUrl(page));
    QCOMPARE(gRepairProgram.LanguageIndex(), language);
    // The second page's button opens the same page.
    window.HelpBtn_2->click();
    QCOMPARE(m_links.opened.last(), QUrl(page));

    // The installed manual's section of the same topic comes before the
    // site (without a topic the page opened last opens again).
    if (!*HelpContextFlags::Topic())
        return;
    // The paths object is declared before the scope that points to it, so it is still alive when
    // the scope ends.
    fakes::FakePlatformPaths manualPaths = fakes::ManualPaths();
    platform::ScopedPaths pathScope(&manualPaths);
    window.HelpBtn->click();
    // Cut at hyphens, the address has its language code as part 4, so the topic starts at part 5.
    // From "...-standard-jp-about-mendolith.html" that leaves "about-mendolith.html", and chopping
    // 5 characters drops ".html".
    QCOMPARE(m_links.opened.last().fragment(), page.section(QLatin1Char('-'), 5).chopped(5));
    QVERIFY2(fakes::IsManualSection(m_links.opened.last(), QStringLiteral("mendolith")),
             qPrintable(m_links.opened.last().toString()));
}

void TestMendolithLanguages::aboutBoxes()
{
    StartIn(LanguageEN);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 3; ++i)
        window.AbutBtn->click();
    // Three clicks must leave three separate boxes open side by side: a click neither reuses an
    // earlier box nor blocks until it is closed.
    const QList<AboutDlg *> boxes = window.findChildren<AboutDlg *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(boxes.size(), 3);
    for (AboutDlg *box : boxes) {
        QVERIFY(box->isVisible());
        // Halving both centres absorbs some one-pixel rounding: 500 and 501 both give 250.
        QCOMPARE(box->geometry().center().x() / 2, window.geometry().center().x() / 2);
    }
}

void TestMendolithLanguages::update()
{
    StartIn(LanguageEN);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList seen;
    AnswerWhenShown<repairFinishDialog>(&window, QStringLiteral("OkBtn"), &seen);
    window.UpdateBtn->click();
    // No update checker is set at this point, as cleanup leaves the hook null, so the button
    // answers with this notice.
    QCOMPARE(seen.value(1), QStringLiteral("Updates are not available yet."));
    QVERIFY(!UpdateRequest::UpdateAskedByUser);

    QWidget *checker = nullptr;
    bool askedWhenBuilt = false;
    BrowseRepairDlg::CreateUpdateChecker = [&](QWidget *parent) {
        // The flag is noted while the factory runs, since a checker has to know at that moment
        // that the user asked.
        askedWhenBuilt = UpdateRequest::UpdateAskedByUser;
        checker = new QWidget(parent, Qt::Dialog);
        checker->show();
        return checker;
    };
    window.UpdateBtn_2->click();
    QVERIFY(askedWhenBuilt);
    QVERIFY(checker && checker->parent() == &window);
    // The factory showed the checker itself, so finding it hidden after the click means the window
    // hid it again.
    QVERIFY(!checker->isVisible());

    // The program's own checker: its values; a user's check that reaches no
    // server (no address is set) says so, and the request is over.
    InstallMendolithUpdateChecker();
    // Answers are appended to the list; without clearing it, value(1) would still be the message
    // of the first notice.
    seen.clear();
    AnswerWhenShown<repairFinishDialog>(&window, QStringLiteral("OkBtn"), &seen);
    window.UpdateBtn->click();
    const auto *real = window.findChild<update::QCheckUpdate *>();
    QVERIFY(real);
    QVERIFY(real->Host().program == update::UpdateProgram::Mendolith);
    QCOMPARE(real->Host().productKeyPath, gRepairProgram.SettingsRegPath);
    QVERIFY(real->Host().askedByUser);
    QVERIFY(!QImage(real->Host().looks.picture).isNull());
    // The check ends some time after the click, so its outcome is waited for before the message
    // and the flag are read.
    QTRY_VERIFY(real->Outcome() == update::CheckOutcome::Failed);
    QCOMPARE(seen.value(1), update::QCheckUpdate::UnreachableText());
    QVERIFY(!UpdateRequest::UpdateAskedByUser);
}

// Supplies a main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMendolithLanguages)
#include "tst_mendolith_languages.moc"
