// The home option menu: which entries and headings each product shows, the
// forensic tool entry and its drop-down, the scaled layout, the picture
// rule with hover and the locked menu, re-translation and keys.
#include "MainTestSupport.h"

#include "ui/kit/OptionButtons.h"
#include "ui/kit/PopupMenus.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/myCustomWidgetAction.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QTranslator>

#include <algorithm>

namespace {

// Sends the event straight to the widget, so hover can be tested without moving the real cursor.
// sendEvent runs the handlers before it returns, which is why the event may live on the stack and
// why a caller can compare pictures on the next line.
void Enter(QWidget *widget)
{
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(widget, &event);
}

// The counterpart of Enter. Nothing pairs the two automatically: a test that sends only Enter
// leaves the widget in its hovered state, and one test relies on that.
void Leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// The menu's shown headings and entries, top to bottom, by their texts.
QStringList ShownTexts(CustomZozozudiOptionWidget *menu)
{
    // Pairs each text with its y position in the menu, because findChildren returns labels in
    // object tree order, which need not be the order on screen. The menu must have been shown
    // first, or the layout may not have placed the labels yet.
    QList<QPair<int, QString>> shown;
    for (QLabel *label : menu->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(menu) || label->text().isEmpty())
            continue;
        // Entry texts sit in their entry; headings directly in the frame.
        QWidget *entry = label->parentWidget();
        // Only the direct parent is looked at. A label whose parent is a push button is an entry
        // and gets two leading spaces, so "  Load Case" is an entry and "Settings" a heading in
        // the expected lists.
        const bool inEntry = qobject_cast<QPushButton *>(entry) != nullptr;
        shown.append({label->mapTo(menu, QPoint(0, 0)).y(),
                      (inEntry ? QStringLiteral("  ") : QString()) + label->text()});
    }
    // Compares the y positions alone. Being stable, the sort keeps labels at equal height in the
    // order they were found, so the result does not vary between runs.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const QPair<int, QString> &a, const QPair<int, QString> &b) { return a.first < b.first; });
    QStringList texts;
    for (const auto &entry : shown)
        texts << entry.second;
    return texts;
}

// Gives the resource path of the picture an entry shows. The entry needs a QLabel below it with
// the object name IconLabel; findChild gives null otherwise, and that null is passed on.
QString Picture(QPushButton *entry)
{
    return LabelPicture(entry->findChild<QLabel *>(QStringLiteral("IconLabel")));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, once per row where a matching
// _data slot exists. The tests share the global gApp, so a test sets product, scale or theme
// before it builds its menu, and cleanup() follows each run, also after a failed check.
class TestOptionMenu : public QObject
{
    Q_OBJECT

private:
    MainWindowEnvironment *m_env = nullptr;
    // Owned by the fixture and deleted in cleanup(). It stays null in a test that takes its menu
    // from a MainWindow instead.
    CustomZozozudiOptionWidget *m_menu = nullptr;

    // Call this at most once per test: a second call overwrites the pointer, and cleanup() would
    // then delete only the later menu. The widget has no parent, so nothing else deletes it.
    CustomZozozudiOptionWidget *Build()
    {
        m_menu = new CustomZozozudiOptionWidget;
        return m_menu;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void entriesByProduct_data();
    void entriesByProduct();
    void forensicToolAtStart();
    void chosenToolFollowsTheList();
    void scaledLayout();
    void hoverHighlightsOnlyTheEnteredOption();
    void lockedMenuKeepsPictures();
    void pictureRuleByTheme_data();
    void pictureRuleByTheme();
    void retranslation();
    void keys_data();
    void keys();
    void pictures_data();
    void pictures();
    void cornersCutToTheRounding_data();
    void cornersCutToTheRounding();
    void moreOpensTheOtherTools();
};

void TestOptionMenu::initTestCase()
{
    // Created here rather than as a plain member, because by now QTEST_MAIN has set up the
    // QApplication, and the environment then lasts for all tests.
    m_env = new MainWindowEnvironment;
}

void TestOptionMenu::cleanupTestCase()
{
    // Runs after the last cleanup(), which still needs the environment to switch the edition.
    delete m_env;
}

void TestOptionMenu::cleanup()
{
    // The menu goes first, so that no living menu is left when the tool list is emptied and the
    // edition switched back. Deleting a null pointer does nothing, which covers tests that never
    // called Build().
    delete m_menu;
    m_menu = nullptr;
    // Some tests rewrite the positions in this list. Emptying it keeps a swapped order from
    // reaching the next test.
    gApp.ForensicToolList.clear();
    m_env->UseEdition(ProductDataRecovery, 0, false);
}

void TestOptionMenu::entriesByProduct_data()
{
    // The column types must match the QFETCH types exactly, so the product travels as int and is
    // cast back to quint8 where it is used.
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("peBuild");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("data") << int(ProductDataRecovery) << false
                          << QStringList{"Forensic Case",
                                         "  Create New Case",
                                         "  Load Case",
                                         "Data Recovery",
                                         "  What To Recover",
                                         "  Recover From",
                                         "  Recover Non Boot PC",
                                         "  Resume Recovery",
                                         "Disk Image",
                                         "  Create Image",
                                         "  Recover From Image",
                                         "Settings",
                                         "  General",
                                         "  Forensic Settings",
                                         "  Add Raw File Formats",
                                         "Other Recovery Options",
                                         "  Virtual Machine Recovery",
                                         "  RAID Recovery",
                                         "Forensic Options",
                                         "  Create Hash",
                                         "  More ..."};
    // Compared with the data row, this one lacks the whole Forensic Case, Other Recovery Options
    // and Forensic Options groups, and also Recover Non Boot PC and Forensic Settings.
    QTest::newRow("photo") << int(ProductPhotoRecovery) << false
                           << QStringList{"Data Recovery",        "  What To Recover",    "  Recover From",
                                          "  Resume Recovery",    "Disk Image",           "  Create Image",
                                          "  Recover From Image", "Settings",             "  General",
                                          "  Add Raw File Formats"};
    // The same product as the first row, but with peBuild set. Recover Non Boot PC, Create Hash
    // and More are gone, while the Forensic Options heading stays with no entry below it.
    QTest::newRow("bootable drive build")
        << int(ProductDataRecovery) << true
        << QStringList{"Forensic Case",         "  Create New Case",       "  Load Case",
                       "Data Recovery",         "  What To Recover",       "  Recover From",
                       "  Resume Recovery",     "Disk Image",              "  Create Image",
                       "  Recover From Image",  "Settings",                "  General",
                       "  Forensic Settings",   "  Add Raw File Formats",  "Other Recovery Options",
                       "  Virtual Machine Recovery", "  RAID Recovery",    "Forensic Options"};
}

void TestOptionMenu::entriesByProduct()
{
    QFETCH(int, product);
    QFETCH(bool, peBuild);
    QFETCH(QStringList, shown);
    // The edition has to be set before Build(), since the menu is expected to match it without any
    // later update call.
    m_env->UseEdition(quint8(product), 0, peBuild);
    CustomZozozudiOptionWidget *menu = Build();
    menu->show();
    // Checks texts, order and grouping in one comparison: a missing, extra, moved or wrongly
    // nested label makes the lists differ.
    QCOMPARE(ShownTexts(menu), shown);
    // Recover NAS Online is built and wired but never shown; Virtual
    // Machine and RAID are then one 5-pixel spacer apart.
    QVERIFY(menu->m_pRecoverNASOnline->isHidden());
    QVERIFY(menu->SpacerAtRow(46)->isHidden());
    // Row 44 is hidden in the photo product only, where the Other Recovery Options group is absent
    // too. In both data recovery rows it stays.
    QCOMPARE(menu->SpacerAtRow(44)->isHidden(), product == ProductPhotoRecovery);
    // More carries the drop-down of the other forensic tools.
    QVERIFY(menu->m_pMore->isEnabled());
    // This holds in every row, also where More itself is not shown. The cast gives both sides the
    // same type, which QCOMPARE requires.
    QCOMPARE(menu->m_pMore->menu(), static_cast<QMenu *>(menu->m_pOtherOptionsMenu));
    QCOMPARE(menu->windowTitle(), product == ProductPhotoRecovery ? QString("Lumarine") : QString("Salvorix"));
    // Every heading is dimmed by its own effect.
    for (QLabel *heading : {menu->m_pDataZozozudiHeading, menu->m_pDiskImageHeading, menu->m_pForensicCaseHeading,
                            menu->m_pOtherZozozudiOptionsHeading, menu->m_pSettingsHeading,
                            menu->m_pForensicOptionsHeading}) {
        // The cast gives null both for no effect and for an effect of another kind, so the next
        // check must come before the opacity is read.
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(heading->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.6);
    }
    // Nothing is selected after construction.
    for (CustomOptionButton *entry : menu->findChildren<CustomOptionButton *>())
        QVERIFY(!entry->isChecked());
}

void TestOptionMenu::forensicToolAtStart()
{
    CustomZozozudiOptionWidget *menu = Build();
    // cleanup() empties the list after each test, so after an earlier test three tools here also
    // show that the list gets filled again.
    QCOMPARE(int(gApp.ForensicToolList.size()), 3);
    QCOMPARE(menu->m_pForensicTool->m_pTextLabel->text(), QString("Create Hash"));
    QCOMPARE(Picture(menu->m_pForensicTool), QString(":/images/Forensic/Dark/img_HashViewer.png"));
    QCOMPARE(Picture(menu->m_pMore), QString(":/images/Res/Dark/img_OtherOptions.png"));
    // The drop-down holds the tools at positions 2 and 3.
    myCustomWidgetAction *action = menu->m_pForensicToolAction;
    QCOMPARE(menu->m_pOtherOptionsMenu->actions(), QList<QAction *>{action});
    QCOMPARE(action->m_pOption1->m_pTextLabel->text(), QString("Verify Case by Hash"));
    QCOMPARE(action->m_pOption1->ItemId(), 20u);
    QCOMPARE(action->m_pOption1->MenuPosition(), 2u);
    QCOMPARE(LabelPicture(action->m_pOption1->m_pIconLabel), QString(":/images/Forensic/Dark/img_ExamineCase.png"));
    QCOMPARE(action->m_pOption2->m_pTextLabel->text(), QString("Find File by Hash"));
    QCOMPARE(action->m_pOption2->ItemId(), 30u);
    QCOMPARE(action->m_pOption2->MenuPosition(), 3u);
}

void TestOptionMenu::chosenToolFollowsTheList()
{
    CustomZozozudiOptionWidget *menu = Build();
    // Find File by Hash takes position 1, Create Hash its former place.
    gApp.ForensicToolList[0].Position = 3;
    // The positions in list order go from 1, 2, 3 to 3, 2, 1. The elements stay where they are;
    // the entry is chosen by Position and not by index.
    gApp.ForensicToolList[2].Position = 1;
    // The list is plain data, so the entry changes only with this call. The call also marks the
    // entry as checked, as the checks below show.
    menu->ApplyChosenForensicTool();
    QCOMPARE(menu->m_pForensicTool->m_pTextLabel->text(), QString("Find File by Hash"));
    QCOMPARE(Picture(menu->m_pForensicTool), QString(":/images/Forensic/Dark/img_FileByHashDark.png"));
    QVERIFY(menu->m_pForensicTool->isChecked());
    QVERIFY(!menu->m_pWhatToRecover->isChecked());
    QVERIFY(!menu->m_pOtherOptionsMenu->isVisible());
    // Its hover picture follows the tool too.
    Enter(menu->m_pForensicTool);
    QCOMPARE(Picture(menu->m_pForensicTool), QString(":/images/Forensic/Dark/img_FileByHashDark.png"));
    // A theme change shows it selected in the new theme's folder.
    gApp.Theme = ThemeVibrant;
    // The reset clears the checked state, yet the tool picture loaded afterwards is still the
    // highlighted one. Picture and isChecked() therefore disagree here, and both are checked.
    menu->ResetOptionSelection();
    menu->ApplyForensicMenu();
    QCOMPARE(Picture(menu->m_pForensicTool), QString(":/images/Forensic/Rainbow/img_FileByHashDark.png"));
    QVERIFY(!menu->m_pForensicTool->isChecked());
    // Without a tool at position 1 the entry keeps what it shows.
    gApp.ForensicToolList[2].Position = 4;
    menu->ApplyChosenForensicTool();
    QCOMPARE(menu->m_pForensicTool->m_pTextLabel->text(), QString("Find File by Hash"));
}

void TestOptionMenu::scaledLayout()
{
    // Must be set before the menu is built, as the sizes below are expected without any later
    // rescaling call.
    gApp.UiScale = 1.5f;
    CustomZozozudiOptionWidget *menu = Build();
    menu->show();
    // Scaled sizes are cut, not rounded: 245 * 1.5 = 367.5 gives 367, and 590 * 1.5 gives exactly
    // 885. The minimum size below stays at the unscaled 245 by 590.
    QCOMPARE(menu->size(), QSize(367, 885));
    QCOMPARE(menu->minimumSize(), QSize(245, 590));
    // Measures from the left edge of OptionsFrame, whatever containers lie between, so headings
    // and entries with different parents can be compared.
    const auto indent = [menu](QWidget *widget) { return widget->mapTo(menu->OptionsFrame, QPoint(0, 0)).x(); };
    QCOMPARE(menu->m_pSettingsHeading->height(), 37);
    QCOMPARE(indent(menu->m_pSettingsHeading), 34);
    QCOMPARE(indent(menu->m_pForensicCaseHeading), 34);
    QCOMPARE(indent(menu->m_pGeneral), 16);
    QCOMPARE(indent(menu->m_pWhatToRecover), 16);
    QCOMPARE(indent(menu->m_pForensicTool), 11);
    QCOMPARE(indent(menu->m_pMore), 11);
    QCOMPARE(menu->m_pGeneral->size(), QSize(336, 39));
    // The gap between the tool entry and More stays 5 pixels.
    QGridLayout *options = nullptr;
    for (QGridLayout *grid : menu->OptionsFrame->findChildren<QGridLayout *>()) {
        if (grid->rowCount() > 50)
            options = grid;
    }
    QVERIFY(options);
    // cellRect gives an invalid rectangle for a row that does not exist or before the layout has
    // been computed, so the show() above is needed.
    QCOMPARE(options->cellRect(54, 0).height(), 5);
    QCOMPARE(options->cellRect(22, 0).height(), 15);
}

void TestOptionMenu::hoverHighlightsOnlyTheEnteredOption()
{
    CustomZozozudiOptionWidget *menu = Build();
    // Selects General first, so the hover steps that follow run beside a selected entry. The slot
    // is called directly, without a mouse click.
    menu->OnGeneralClicked();
    QCOMPARE(Picture(menu->m_pGeneral), QString(":/images/Res/Dark/img_SettingsDark.png"));
    // Straight from one option onto the next: leave, then enter.
    Enter(menu->m_pWhatToRecover);
    QCOMPARE(Picture(menu->m_pWhatToRecover), QString(":/images/Res/Dark/img_WhatToRecoverDark.png"));
    Leave(menu->m_pWhatToRecover);
    Enter(menu->m_pCreateImage);
    QCOMPARE(Picture(menu->m_pWhatToRecover), QString(":/images/Res/Dark/img_WhatToRecover.png"));
    QCOMPARE(Picture(menu->m_pCreateImage), QString(":/images/Res/Dark/img_CreateImageDark.png"));
    // Without the leave in between the enter alone resets the others.
    Enter(menu->m_pLoadCase);
    QCOMPARE(Picture(menu->m_pCreateImage), QString(":/images/Res/Dark/img_CreateImage.png"));
    QCOMPARE(Picture(menu->m_pLoadCase), QString(":/images/Forensic/Dark/img_ForensicLoadImageDark.png"));
    // The selected option keeps its picture through hover and leave.
    Enter(menu->m_pGeneral);
    Leave(menu->m_pGeneral);
    QCOMPARE(Picture(menu->m_pGeneral), QString(":/images/Res/Dark/img_SettingsDark.png"));
    QCOMPARE(Picture(menu->m_pLoadCase), QString(":/images/Forensic/Dark/img_ForensicLoadImage.png"));
    // More swaps only its own picture.
    Enter(menu->m_pMore);
    QCOMPARE(Picture(menu->m_pMore), QString(":/images/Res/Dark/img_OtherOptionsDark.png"));
    Leave(menu->m_pMore);
    QCOMPARE(Picture(menu->m_pMore), QString(":/images/Res/Dark/img_OtherOptions.png"));
}

void TestOptionMenu::lockedMenuKeepsPictures()
{
    CustomZozozudiOptionWidget *menu = Build();
    // Set after the menu is built, so the test passes only if the lock is looked up when the mouse
    // enters and not just at construction.
    gApp.HomeOptionsEnabled = 0;
    Enter(menu->m_pRecoverFrom);
    QCOMPARE(Picture(menu->m_pRecoverFrom), QString(":/images/Res/Dark/img_RecoverFrom.png"));
    Enter(menu->m_pMore);
    QCOMPARE(Picture(menu->m_pMore), QString(":/images/Res/Dark/img_OtherOptions.png"));
    // A leave still puts every picture back.
    SetLabelPicture(menu->m_pRecoverFrom->m_pIconLabel, QStringLiteral(":/images/Res/Dark/img_RecoverFromDark.png"));
    Leave(menu->m_pRecoverFrom);
    QCOMPARE(Picture(menu->m_pRecoverFrom), QString(":/images/Res/Dark/img_RecoverFrom.png"));
}

void TestOptionMenu::pictureRuleByTheme_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("plain");
    // The folder follows the theme, with Rainbow for Vibrant, while the ending Dark in a file name
    // marks the highlighted picture in every theme. The Light theme therefore has
    // Light/img_WhatToRecoverDark.png as its selected picture.
    QTest::newRow("Vibrant") << int(ThemeVibrant) << ":/images/Res/Rainbow/img_WhatToRecoverDark.png"
                             << ":/images/Forensic/Rainbow/img_ForensicSettings.png";
    QTest::newRow("Light") << int(ThemeLight) << ":/images/Res/Light/img_WhatToRecoverDark.png"
                           << ":/images/Forensic/Light/img_ForensicSettings.png";
    QTest::newRow("Dark") << int(ThemeDark) << ":/images/Res/Dark/img_WhatToRecoverDark.png"
                          << ":/images/Forensic/Dark/img_ForensicSettings.png";
}

void TestOptionMenu::pictureRuleByTheme()
{
    QFETCH(int, theme);
    QFETCH(QString, selected);
    QFETCH(QString, plain);
    gApp.Theme = quint8(theme);
    CustomZozozudiOptionWidget *menu = Build();
    // Selects one entry, so a single menu shows both sides of the rule: a selected picture from
    // the Res folder and a plain one from the Forensic folder.
    menu->OnWhatToRecoverClicked();
    QCOMPARE(Picture(menu->m_pWhatToRecover), selected);
    QCOMPARE(Picture(menu->m_pForensicSettings), plain);
    // The resources lack the pictures until the picture set is built: the
    // entry then shows an empty picture, and nothing fails.
    const QPixmap *shown = menu->m_pWhatToRecover->m_pIconLabel->pixmap();
    // Fails only if the label shows a real picture although the resource path does not exist. No
    // pixmap and an empty pixmap both pass.
    QVERIFY(!shown || shown->isNull() || QFile::exists(selected));
}

void TestOptionMenu::retranslation()
{
    CustomZozozudiOptionWidget *menu = Build();
    // Swaps the tools without calling ApplyChosenForensicTool(). The German text expected below is
    // that of Find File by Hash, so a language change must read the list again and not just
    // translate the old text.
    gApp.ForensicToolList[0].Position = 3;
    gApp.ForensicToolList[2].Position = 1;
    QTranslator german;
    // The environment variable has to name a loadable translation file. If loading fails, the test
    // ends here, before anything is installed.
    QVERIFY(german.load(qEnvironmentVariable("SX_MAIN_TRANSLATION")));
    QCoreApplication::installTranslator(&german);
    // Installing a translator posts the language change to the top-level windows, so the texts are
    // new only once the events have been processed.
    QCoreApplication::processEvents();
    // The German texts are copied now and compared only after the translator is removed. A failed
    // comparison returns at once and so cannot leave the German texts installed for later code.
    const QStringList headings{menu->m_pForensicCaseHeading->text(),     menu->m_pDataZozozudiHeading->text(),
                               menu->m_pDiskImageHeading->text(),        menu->m_pSettingsHeading->text(),
                               menu->m_pOtherZozozudiOptionsHeading->text(), menu->m_pForensicOptionsHeading->text()};
    const QString more = menu->m_pMore->m_pTextLabel->text();
    const QString tool = menu->m_pForensicTool->m_pTextLabel->text();
    const QString general = menu->m_pGeneral->m_pTextLabel->text();
    QCoreApplication::removeTranslator(&german);
    QCoreApplication::processEvents();
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping;
    // the commas in the list would otherwise split the macro's arguments.
    QCOMPARE(headings, (QStringList{"Forensischer Fall", "Datenrettung", "Datenträgerabbild", "Einstellungen",
                                    "Weitere Optionen", "Forensische Optionen"}));
    QCOMPARE(more, QString("Mehr ..."));
    QCOMPARE(tool, QString("Datei über Hash finden"));
    QCOMPARE(general, QString("Allgemein"));
    // Back in English.
    QCOMPARE(menu->m_pForensicCaseHeading->text(), QString("Forensic Case"));
    QCOMPARE(menu->m_pMore->m_pTextLabel->text(), QString("More ..."));
}

void TestOptionMenu::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    // An ignored key event travels on to the parent widget and an accepted one stops at the menu.
    // Space is the one key of these three that the menu lets through.
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << true;
    QTest::newRow("A") << int(Qt::Key_A) << true;
}

void TestOptionMenu::keys()
{
    QFETCH(int, key);
    QFETCH(bool, accepted);
    CustomZozozudiOptionWidget *menu = Build();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers the same event object, so the accepted flag read afterwards is what the
    // menu left in it.
    QApplication::sendEvent(menu, &press);
    QCOMPARE(press.isAccepted(), accepted);
}

void TestOptionMenu::pictures_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("size");
    QTest::newRow("data 1.0") << int(ProductDataRecovery) << 1.0f << QSize(245, 590);
    // Both sides are cut to whole pixels: 245 * 1.25 = 306.25 gives 306, and 590 * 1.25 = 737.5
    // gives 737.
    QTest::newRow("data 1.25") << int(ProductDataRecovery) << 1.25f << QSize(306, 737);
    QTest::newRow("photo 1.0") << int(ProductPhotoRecovery) << 1.0f << QSize(245, 590);
    QTest::newRow("photo 1.25") << int(ProductPhotoRecovery) << 1.25f << QSize(306, 737);
}

void TestOptionMenu::pictures()
{
    QFETCH(int, product);
    QFETCH(float, scale);
    QFETCH(QSize, size);
    m_env->UseEdition(quint8(product), 0, false);
    gApp.UiScale = scale;
    CustomZozozudiOptionWidget *menu = Build();
    menu->OnWhatToRecoverClicked();
    menu->show();
    // Waits until the window is really on screen, so the picture and the label positions come from
    // a finished layout.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QImage picture = menu->grab().toImage();
    // The image is measured in device pixels, so the expected sizes hold for a device pixel ratio
    // of 1.
    QCOMPARE(picture.size(), size);
    // The name carries product and scale with two decimals, such as menu_photo_1.25, so the rows
    // do not overwrite each other's pictures.
    KeepPicture(picture, QStringLiteral("menu_%1_%2").arg(product == ProductPhotoRecovery ? "photo" : "data")
                             .arg(double(scale), 0, 'f', 2));
    // No shown heading or entry text is cut off or falls out of the menu.
    for (QLabel *label : menu->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(menu) || label->text().isEmpty())
            continue;
        QVERIFY2(TextFits(label), qPrintable(label->text()));
        // The label's rectangle is moved into menu coordinates before the comparison, because its
        // own position is relative to its parent.
        const QRect inMenu(label->mapTo(menu, QPoint(0, 0)), label->size());
        QVERIFY2(menu->rect().contains(inMenu), qPrintable(label->text()));
    }
}

void TestOptionMenu::cornersCutToTheRounding_data()
{
    QTest::addColumn<float>("scale");
    QTest::newRow("1.0") << 1.0f;
    QTest::newRow("1.5") << 1.5f;
}

// Without a compositor a window's transparent pixels show black: the menu
// is cut to its rounded shape, and what it shows inside is its own
// background, nowhere transparent.
void TestOptionMenu::cornersCutToTheRounding()
{
    QFETCH(float, scale);
    gApp.UiScale = scale;
    CustomZozozudiOptionWidget *menu = Build();
    menu->show();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // A window without a mask returns an empty region. The corner checks alone would then pass,
    // and the checks for inner points are what catches it.
    const QRegion shape = menu->mask();
    const QRect r = menu->rect();
    for (const QPoint &corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        QVERIFY2(!shape.contains(corner), qPrintable(QStringLiteral("%1, %2").arg(corner.x()).arg(corner.y())));
    // Besides the centre, these are the middles of the four edges. They show that the mask reaches
    // the full width and height and takes away nothing there.
    for (const QPoint &inside : {r.center(), QPoint(r.center().x(), 0), QPoint(0, r.center().y()),
                                 QPoint(r.right(), r.center().y()), QPoint(r.center().x(), r.bottom())})
        QVERIFY(shape.contains(inside));
    const QImage drawn = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int seeThrough = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            // Pixels outside the mask are skipped, since they are never shown. Inside it, only
            // pixels less than half opaque count, which tolerates a slightly blended edge.
            if (shape.contains(QPoint(x, y)) && qAlpha(drawn.pixel(x, y)) < 128)
                ++seeThrough;
        }
    }
    // The total is compared at the end instead of stopping at the first hit, so a failure reports
    // how many pixels are affected.
    QCOMPARE(seeThrough, 0);
}

// More ... clicked opens its drop-down with the other forensic tools; the
// tool clicked there takes the entry above More and its page opens.
void TestOptionMenu::moreOpensTheOtherTools()
{
    // Needs a whole MainWindow, because choosing a tool also has to open a page. The menu used
    // here is the window's own, so m_menu stays null and the window is handed to Forget at the
    // end.
    auto *window = new MainWindow;
    window->show();
    window->ShowHomeAtStart();
    CustomZozozudiOptionWidget *menu = window->OptionMenu;
    // The clicks must wait until the first page transition is over, not just until the menu can be
    // seen.
    QTRY_VERIFY(menu->isVisible() && !gApp.PageTransitionBusy);
    const QString before = menu->m_pForensicTool->m_pTextLabel->text();
    MenuItemsButton *other = menu->m_pForensicToolAction->m_pOption1;
    bool opened = false;
    QTimer poll;
    // The drop-down of a push button runs its own event loop, so the click on More may not return
    // until the menu closes. The timer fires inside that loop and makes the second click from
    // there.
    connect(&poll, &QTimer::timeout, [&] {
        if (!menu->m_pOtherOptionsMenu->isVisible() || opened)
            return;
        // Set before the click, because mouseClick processes events and the timer slot could
        // otherwise be entered a second time.
        opened = true;
        poll.stop();
        QTest::mouseClick(other, Qt::LeftButton);
    });
    // Has to start before More is clicked; started afterwards, it might never get to run while the
    // drop-down is open.
    poll.start(10);
    QTest::mouseClick(menu->m_pMore, Qt::LeftButton);
    QTRY_VERIFY(opened);
    QTRY_VERIFY(!menu->m_pOtherOptionsMenu->isVisible());
    // Compares with the text noted before the click rather than a fixed name, so the test does not
    // depend on which tool was listed first.
    QVERIFY(menu->m_pForensicTool->m_pTextLabel->text() != before);
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    // Read only after the transition has finished. It shows that the home page was left, without
    // fixing which page the tool opens.
    QVERIFY(gApp.GetCurrentPageId() != PageWhatToRecover);
    MainWindowEnvironment::Forget(window);
}

// Creates the QApplication the widgets need and runs the slots. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestOptionMenu)
#include "tst_option_menu.moc"
