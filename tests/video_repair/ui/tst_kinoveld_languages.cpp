// The video repair window's language menus on real INI files and catalogues
// made by lrelease: both menus' entries and marks, the stored language at
// creation, the switch from either menu (the own and the siblings' keys,
// only the new pair installed, the layout of the new language), the repair
// page's menu rebuilt with its button disabled, and the flag pictures.
#include "CatalogueFile.h"
#include "core/StartupChoices.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairTranslators.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoLayouts.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/ui/VideoRepairWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// The first entry is the key that Store writes, the other three are the siblings a switch has to
// reach as well. The paths are relative to m_config, so init can remove them and the tests can
// read them back with one loop.
const char *const kKeyFiles[] = {"Salvorix/Zaro Roravuzo/Kinoveld.ini",
                                 "Salvorix/Zaro Roravuzo/Salvorix for Windows.ini",
                                 "Salvorix/Zaro Roravuzo/Spindlewarde for Windows.ini",
                                 "Salvorix/Zaro Roravuzo/Mendolith.ini"};

// Gives the positions of the checked entries as a list, so that no mark or two marks fail a
// comparison as plainly as a wrong one: Korean alone gives {7}, no mark gives {}.
QList<int> Marks(const QMenu *menu)
{
    QList<int> marks;
    const QList<QAction *> entries = menu->actions();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i)->isChecked())
            marks << i;
    }
    return marks;
}

// Keeps the menu's own order, so a comparison with a fixed list checks the order of the entries
// along with their names.
QStringList Texts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *entry : menu->actions())
        texts << entry->text();
    return texts;
}

// An entry's position in the menu is its language number, so the number serves as the index. Qt
// posts a language change to the top-level windows instead of delivering it at once; without
// processing the events here a test could read the old texts and geometry.
void Choose(QMenu *menu, int language)
{
    menu->actions().at(language)->trigger();
    QCoreApplication::processEvents();
}

} // namespace

class TestKinoveldLanguages : public QObject
{
    Q_OBJECT
private:
    // The root of the INI files, which init empties of the four keys before each test. The folder
    // of the program below it holds the catalogues, which are written once and serve all tests.
    QTemporaryDir m_config;
    QTemporaryDir m_program;

    // Opens the file anew for each question. QSettings cannot be copied, so the return relies on
    // the object being built directly in the caller's place.
    QSettings Key(const char *file) const
    {
        return QSettings(m_config.filePath(QLatin1String(file)), QSettings::IniFormat);
    }
    // The code fills both places in the path: "DE" gives VideoTranslation/DE/LANG_DE.qm under the
    // program folder.
    QString CatalogueOf(const char *code) const
    {
        return m_program.filePath(QStringLiteral("VideoTranslation/%1/LANG_%1.qm").arg(QLatin1String(code)));
    }
    // Writes the own key alone, so a sibling that holds the language later got it from the switch.
    // The local QSettings writes its file when it goes out of scope, before the caller goes on to
    // make a window.
    void Store(int language)
    {
        QSettings key = Key(kKeyFiles[0]);
        key.setValue(QStringLiteral("LanguageType"), language);
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void storedLanguage_data();
    void storedLanguage();
    void switchFromEitherMenu_data();
    void switchFromEitherMenu();
    void onlyTheNewPair();
    void repairPageMenu();
    void flagPictures_data();
    void flagPictures();
    void languagePass();
};

void TestKinoveldLanguages::initTestCase()
{
    QVERIFY(m_config.isValid() && m_program.isValid());
    // Has no effect on QSettings objects that already exist, so it has to run before the first
    // window or key of this program is made.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
    UseRepairProgramFonts();
    // "Korean" is the one language name translated here, which is enough to tell a menu built in
    // German from one built in English. "Queued", "Processing" and "Failed" have German texts too,
    // so where languagePass expects them in English, the reason cannot be a missing translation.
    // The blank before "Status" belongs to the text that is looked up.
    QVERIFY(fakes::WriteCatalogue(CatalogueOf("DE"), {{"VideoRepairWindow", "Korean", "Koreanisch"},
                                                      {"VideoRepairWindow", "Add File", "Datei hinzufügen"},
                                                      {"VideoRepairWindow", "Completed", "Abgeschlossen"},
                                                      {"VideoRepairWindow", "Awaiting Action", "Aktion offen"},
                                                      {"VideoRepairWindow", "Aborted", "Abgebrochen"},
                                                      {"VideoRepairWindow", "Queued", "Wartet"},
                                                      {"VideoRepairWindow", "Processing", "In Arbeit"},
                                                      {"VideoRepairWindow", "Failed", "Fehlgeschlagen"},
                                                      {"VideoRepairWindow", "Preview", "Vorschau"},
                                                      {"VideoRepairWindow", "Advance Repair", "Tiefe Reparatur"},
                                                      {"VideoRepairWindow", "Save Repaired Files", "Speichern"},
                                                      {"VideoRepairWindow", " Status", " Zustand"},
                                                      {"VideoRepairWindow", "Help", "Hilfe"}}));
    // One text is enough to recognise Japanese; the others fall back to their English source. No
    // catalogue is written for Korean, and onlyTheNewPair depends on that.
    QVERIFY(fakes::WriteCatalogue(CatalogueOf("JA"), {{"VideoRepairWindow", "Add File", "ファイルを追加"}}));
}

void TestKinoveldLanguages::init()
{
    // A file that is not there makes the removal return false, which is of no interest here.
    for (const char *file : kKeyFiles)
        QFile::remove(m_config.filePath(QLatin1String(file)));
    // These globals outlive a window, so each test starts them from their defaults and then names
    // the product, the key and the folder with the catalogues. A scale set by flagPictures would
    // otherwise carry over to the next window.
    gRepairProgram = RepairProgram();
    gRepairProgram.Product = RepairProduct::Kinoveld;
    gRepairProgram.SettingsRegPath = KinoveldKeyPath();
    gRepairProgram.AppDirPath = m_program.path();
    gKinoveld = KinoveldProgram();
}

void TestKinoveldLanguages::cleanup()
{
    // Installed translators belong to the application, so German texts would show up in the next
    // test. Both translators of every language are taken out, as a test need not say which it
    // used; removing one that is not installed does nothing. The removal comes before the load,
    // which drops the old contents, so no installed translator is changed.
    for (int language = 0; language < kLanguageCount; ++language) {
        for (bool qt : {false, true}) {
            QCoreApplication::removeTranslator(RepairTranslator(language, qt));
            RepairTranslator(language, qt)->load(QString());
        }
    }
    gRepairProgram = RepairProgram();
}

void TestKinoveldLanguages::storedLanguage_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no value
    QTest::addColumn<int>("marked");
    QTest::newRow("none") << QVariant() << 0;
    QTest::newRow("Japanese") << QVariant(5) << 5;
    QTest::newRow("Hindi") << QVariant(10) << 10;
    // 11 and -1 lie just outside the valid range at either end, and both have to fall back to
    // English, 0.
    QTest::newRow("11") << QVariant(11) << 0;
    QTest::newRow("-1") << QVariant(-1) << 0;
}

// The first menu at creation: the English names in UiLanguage's order, the
// stored language checked (English for a value outside 0 to 10), attached
// to the flag button.
void TestKinoveldLanguages::storedLanguage()
{
    QFETCH(QVariant, stored);
    QFETCH(int, marked);
    // For "none" the key file stays absent. An invalid QVariant turned into an int would be stored
    // as 0, and the case of a missing value would go untested.
    if (stored.isValid())
        Store(stored.toInt());
    VideoRepairWindow window;
    QCOMPARE(window.LanguageBtn_1->menu(), window.LanguageMenu_1);
    QCOMPARE(Texts(window.LanguageMenu_1),
             QStringList({"English", "German", "French", "Italian", "Spanish", "Japanese", "Chinese", "Korean",
                          "Dutch", "Portuguese Brazil", "Hindi"}));
    for (const QAction *entry : window.LanguageMenu_1->actions())
        QVERIFY(entry->isCheckable());
    // The one-element list demands that the stored language is checked and nothing else is;
    // LanguageIndex must agree with the mark.
    QCOMPARE(Marks(window.LanguageMenu_1), QList<int>{marked});
    QCOMPARE(gRepairProgram.LanguageIndex(), marked);
    QCOMPARE(window.LanguageBtn_1->toolTip(), QStringLiteral("Languages"));
}

void TestKinoveldLanguages::switchFromEitherMenu_data()
{
    QTest::addColumn<bool>("secondPage");
    QTest::addColumn<int>("language");
    QTest::newRow("German, start page") << false << 1;
    QTest::newRow("Korean, start page") << false << 7;
    QTest::newRow("Hindi, start page") << false << 10;
    QTest::newRow("Chinese, repair page") << true << 6;
    // Language 0 is a real switch as well, because the test starts from French.
    QTest::newRow("English again, start page") << false << 0;
}

// The choice goes into the own key and the three siblings'; the menu it
// came from marks it alone, the other menu stays; the window is laid out
// for it.
void TestKinoveldLanguages::switchFromEitherMenu()
{
    QFETCH(bool, secondPage);
    QFETCH(int, language);
    // French is in none of the rows, so each choice changes the language, and the menu that was
    // not used has a mark of its own to keep.
    Store(LanguageFR);
    VideoRepairWindow window;
    // The repair page's menu has to exist before the switch. Built now, it starts with French
    // marked like the first menu.
    window.CreateMenuBar2();
    QMenu *menu = secondPage ? window.LanguageMenu_2 : window.LanguageMenu_1;
    QMenu *other = secondPage ? window.LanguageMenu_1 : window.LanguageMenu_2;
    Choose(menu, language);
    for (const char *file : kKeyFiles)
        QCOMPARE(Key(file).value(QStringLiteral("LanguageType")).toInt(), language);
    QCOMPARE(gRepairProgram.LanguageIndex(), language);
    QCOMPARE(Marks(menu), QList<int>{language});
    // The menus do not follow each other: after Korean is chosen on the start page, the repair
    // page's menu still marks French.
    QCOMPARE(Marks(other), QList<int>{LanguageFR});
    // Twice in a row still leaves one mark.
    Choose(menu, language);
    // Triggering a checkable action that is in no exclusive group flips its check, so a second
    // choice of the same language would clear the mark if the switch did not set it again.
    QCOMPARE(Marks(menu), QList<int>{language});
    const QRect expected = videolayouts::MainWindow(language, 0).RectOf("SelectAllBtn");
    // Makes sure the table really has a rectangle for the button, so that the comparison below
    // cannot pass on an empty one.
    QVERIFY(!expected.isNull());
    QCOMPARE(window.SelectAllBtn->geometry(), expected);
}

// English to German to Japanese: each switch leaves only the new pair
// installed (the German text is gone once Japanese comes), the menu texts
// stay in the language they were made in, and German's layout follows.
void TestKinoveldLanguages::onlyTheNewPair()
{
    VideoRepairWindow window;
    // Looks the text up at the moment of the call, which shows the installed translators directly,
    // without a widget that might still hold an older text.
    const auto addFile = [] { return QCoreApplication::translate("VideoRepairWindow", "Add File"); };
    QCOMPARE(addFile(), QStringLiteral("Add File"));
    Choose(window.LanguageMenu_1, LanguageDE);
    QCOMPARE(addFile(), QStringLiteral("Datei hinzufügen"));
    QVERIFY(!RepairTranslator(LanguageDE, false)->isEmpty());
    QCOMPARE(window.SelectAllBtn->geometry(), videolayouts::MainWindow(LanguageDE, 0).RectOf("SelectAllBtn"));
    // The geometry check above proves a new layout only if the German and the English places
    // differ.
    QVERIFY(videolayouts::MainWindow(LanguageDE, 0).RectOf("SelectAllBtn")
            != videolayouts::MainWindow(LanguageEN, 0).RectOf("SelectAllBtn"));
    Choose(window.LanguageMenu_1, LanguageJA);
    QCOMPARE(addFile(), QStringLiteral("ファイルを追加"));
    Choose(window.LanguageMenu_1, LanguageKO);
    // No Korean catalogue: English texts, none of the earlier ones left.
    QCOMPARE(addFile(), QStringLiteral("Add File"));
    // The menu was built in English and has been through German, whose catalogue knows
    // "Koreanisch", yet its entry still reads "Korean".
    QCOMPARE(window.LanguageMenu_1->actions().at(LanguageKO)->text(), QStringLiteral("Korean"));
    QCOMPARE(Marks(window.LanguageMenu_1), QList<int>{LanguageKO});

    // A menu built while German is active names its entries in German.
    Choose(window.LanguageMenu_1, LanguageDE);
    window.CreateMenuBar2();
    QCOMPARE(window.LanguageMenu_2->actions().at(LanguageKO)->text(), QStringLiteral("Koreanisch"));
}

// Each repair start builds the repair page's menu anew with the language
// of the moment checked; its button never opens.
void TestKinoveldLanguages::repairPageMenu()
{
    VideoRepairWindow window;
    window.CreateMenuBar2();
    // The QPointer turns null when the menu is destroyed, which lets the end of the test see that
    // the old menu is not left behind.
    QPointer<QMenu> first = window.LanguageMenu_2;
    QCOMPARE(window.LanguageBtn_2->menu(), first.data());
    QCOMPARE(Marks(first), QList<int>{LanguageEN});
    Choose(window.LanguageMenu_1, LanguageIT);
    QCOMPARE(Marks(first), QList<int>{LanguageEN});
    window.CreateMenuBar2();
    QVERIFY(window.LanguageMenu_2 != first);
    QCOMPARE(Marks(window.LanguageMenu_2), QList<int>{LanguageIT});
    QVERIFY(!window.LanguageBtn_2->isEnabled());
    // The window is not shown, so isVisible would be false in any case; isHidden tells whether the
    // button itself was hidden.
    QVERIFY(!window.LanguageBtn_2->isHidden());
    // The old menu may go only once the event loop runs, so the check is repeated for a while
    // before it counts as failed.
    QTRY_VERIFY(first.isNull());
}

// The second button's sheets have no hover rule, the first button's do.
void TestKinoveldLanguages::flagPictures_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("1.0") << 1.0f
                         << "QPushButton:enabled {border-image: url(:/images/96-DPI/Lang- FlagNormal.bmp);}"
                            "QPushButton:hover { border-image: url(:/images/96-DPI/Lang- Flag 1.bmp);}"
                            "QPushButton:disabled { border-image: url(:/images/96-DPI/Lang- Flag disable.bmp);}"
                            "QPushButton::menu-indicator{image:none;}"
                         << "QPushButton:enabled {border-image: url(:/images/96-DPI/Lang- Flag 1.bmp);}"
                            "QPushButton:disabled { border-image: url(:/images/96-DPI/Lang- Flag disable.bmp);}"
                            "QPushButton::menu-indicator{image:none;}";
    QTest::newRow("1.25") << 1.25f
                          << "QPushButton:enabled {border-image: url(:/images/125-DPI/Lang- Flag 125 hot.bmp);}"
                             "QPushButton:hover { border-image: url(:/images/125-DPI/Lang- Flag hover.bmp);}"
                             "QPushButton:disabled { border-image: url(:/images/125-DPI/Lang- Flag disable.bmp);}"
                             "QPushButton::menu-indicator{image:none;}"
                          << "QPushButton:enabled {border-image: url(:/images/125-DPI/Lang- Flag 125 hot.bmp);}"
                             "QPushButton:disabled { border-image: url(:/images/125-DPI/Lang- Flag disable.bmp);}"
                             "QPushButton::menu-indicator{image:none;}";
    // The scale 2.0 is expected to use the 144-DPI pictures. The name of the disabled picture runs
    // over two literals, which the compiler joins, blank included.
    QTest::newRow("2.0") << 2.0f
                         << "QPushButton:enabled {border-image: url(:/images/144-DPI/Lang- Flag N.bmp);}"
                            "QPushButton:hover { border-image: url(:/images/144-DPI/Lang- Flag 150 hot.bmp);}"
                            "QPushButton:disabled { border-image: url(:/images/144-DPI/Lang- Flag disable 150 "
                            "hot.bmp);}QPushButton::menu-indicator{image:none;}"
                         << "QPushButton:enabled {border-image: url(:/images/144-DPI/Lang- Flag 150 hot.bmp);}"
                            "QPushButton:disabled { border-image: url(:/images/144-DPI/Lang- Flag disable 150 "
                            "hot.bmp);}QPushButton::menu-indicator{image:none;}";
    // A scale without a picture set leaves both sheets empty, while the places are still checked:
    // a side of 22 and a top of 44.
    QTest::newRow("1.1") << 1.1f << "" << "";
}

// The flag buttons by scale, at their places; the pictures decode.
void TestKinoveldLanguages::flagPictures()
{
    QFETCH(float, scale);
    QFETCH(QString, first);
    QFETCH(QString, second);
    gKinoveld.UiScale = scale;
    VideoRepairWindow window;
    // Set once the window exists, with both menus built after it, so that sheets and places come
    // from this scale.
    gRepairProgram.Scale = scale;
    window.CreateMenuBar();
    window.CreateMenuBar2();
    QCOMPARE(window.LanguageBtn_1->styleSheet(), first);
    QCOMPARE(window.LanguageBtn_2->styleSheet(), second);
    // Fractions are cut off, not rounded: at 1.25 the side is 25, the first button's left edge 87
    // (from 87.5) and its top 50.
    const int side = int(20.0f * scale);
    QCOMPARE(window.LanguageBtn_1->geometry(), QRect(int(70.0f * scale), int(40.0f * scale), side, side));
    QCOMPARE(window.LanguageBtn_2->geometry(), QRect(int(96.0f * scale), int(40.0f * scale), side, side));
    // Captures what stands between the brackets of each url, blanks included. An image that is
    // missing from the resources or does not decode loads as a null QImage; the empty sheets of
    // 1.1 give the loop nothing to do.
    const QRegularExpression picture(QStringLiteral("url\\(([^)]*)\\)"));
    for (auto it = picture.globalMatch(first + second); it.hasNext();) {
        const QString name = it.next().captured(1);
        QVERIFY2(!QImage(name).isNull(), qPrintable(name));
    }
}

// German through the menu: the window's own texts, the big Add button's
// German pictures, the list widths, the siblings' keys; the outcomes of the
// repair list in German, the rows still queued, in processing or failed in
// their old texts, and no marker changed.
void TestKinoveldLanguages::languagePass()
{
    QTemporaryDir videos;
    QVERIFY(videos.isValid());
    const auto source = [&videos](int i) { return videos.filePath(QStringLiteral("v%1.mp4").arg(i)); };
    QFile clip(source(0));
    QVERIFY(clip.open(QIODevice::WriteOnly) && clip.write("movie") == 5);
    clip.close();
    // The hook is static and its lambda refers to locals of this test, so it is taken back right
    // after the one call that needs it.
    VideoRepairWindow::ChooseVideos = [&](QWidget *, const QString &, const QString &) {
        return QStringList{source(0)};
    };
    gVideoRepair.Reset();
    VideoRepairWindow window;
    window.OnAddMOVFile();
    VideoRepairWindow::ChooseVideos = nullptr;
    // Only v0.mp4 exists on disk; the other rows need no more than their names. The row number is
    // also the record's id.
    for (int i = 0; i < 6; ++i)
        window.AddQueuedRepairRow(unsigned(i), source(i), videos.filePath(QStringLiteral("Repaired/v%1.mp4").arg(i)));
    // Rows 0 queued, 1 processing, 2 failed, 3 repaired, 4 not repaired, 5 aborted.
    ThreadVideoRepair &job = window.RepairThread;
    QTreeWidget *list = window.RepairView;
    // The first signal gives the full path and so picks the row, the outcome after it carries the
    // file name alone. Each outcome therefore has to follow its own video's start. Video 1 comes
    // last and gets no outcome, which leaves it in processing.
    emit job.WriteProcessingStatus(source(3));
    emit job.WriteStatus(true, false, QStringLiteral("v3.mp4"), true);
    emit job.WriteProcessingStatus(source(4));
    emit job.WriteStatus(false, false, QStringLiteral("v4.mp4"), false);
    emit job.WriteProcessingStatus(source(2));
    emit job.WriteStatus(true, false, QStringLiteral("v2.mp4"), false);
    window.SetRowStatus(list->topLevelItem(2), RepairRowState::Failed, Qt::black);
    emit job.WriteProcessingStatus(source(5));
    window.SetRowStatus(list->topLevelItem(5), RepairRowState::Aborted, Qt::red);
    list->topLevelItem(5)->setText(13, QStringLiteral("-1"));
    emit job.WriteProcessingStatus(source(1));
    // Joins the four marker columns of each row, which the pass must leave as they are because
    // they, and not the translated status text, record how far a row has come.
    const auto markers = [list] {
        QStringList all;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = list->topLevelItem(i);
            all << QStringList{row->text(10), row->text(11), row->text(13), row->text(14)}.join(QLatin1Char('|'));
        }
        return all;
    };
    const QStringList before = markers();

    Choose(window.LanguageMenu_1, LanguageDE);
    QStringList statuses;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        statuses << list->topLevelItem(i)->text(8);
    // Rows 0 to 2 keep the old texts although the catalogue has German ones; only the three
    // outcomes below them change.
    QCOMPARE(statuses, QStringList({"Queued", "Processing", "Failed", "Abgeschlossen", "Aktion offen", "Abgebrochen"}));
    QCOMPARE(markers(), before);
    QCOMPARE(window.RepairViewRecords.at(3).Button->text(), QStringLiteral("Vorschau"));
    CustomButton *advance = window.RepairViewRecords.at(4).Button;
    QCOMPARE(advance->text(), QStringLiteral("Tiefe Reparatur"));
    QCOMPARE(advance->size(), QSize(180, 20));
    QVERIFY(advance->isEnabled());
    QVERIFY(!window.RepairViewRecords.at(5).Button->isEnabled());
    QCOMPARE(list->headerItem()->text(8), QStringLiteral(" Zustand"));
    QCOMPARE(window.saveBtn->text(), QStringLiteral("Speichern"));
    QCOMPARE(window.HelpBtn_1->toolTip(), QStringLiteral("Hilfe"));

    const QString addSheet = window.add_filebtn->styleSheet();
    QVERIFY2(addSheet.contains(QLatin1String(":/images/96-DPI/Add fileGR.png"))
                 && addSheet.contains(QLatin1String(":/images/96-DPI/Add filepressGR.png")),
             qPrintable(addSheet));
    const QHeaderView *files = window.VideoList->header();
    QCOMPARE((QList<int>{files->sectionSize(0), files->sectionSize(1), files->sectionSize(2)}),
             (QList<int>{160, 130, 110}));
    const QHeaderView *repairs = list->header();
    QList<int> widths;
    // The action column is the last shown and takes the rest of the width.
    for (int column : {0, 1, 2, 6, 7, 8})
        widths << repairs->sectionSize(column);
    QCOMPARE(widths, (QList<int>{120, 100, 80, 110, 110, 120}));
    for (const char *file : kKeyFiles)
        QCOMPARE(Key(file).value(QStringLiteral("LanguageType")).toInt(), int(LanguageDE));
    gVideoRepair.Reset();
}

QTEST_MAIN(TestKinoveldLanguages)
#include "tst_kinoveld_languages.moc"
