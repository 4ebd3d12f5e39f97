// The forensic hash drop-down of the option menu: its two tiles from the
// tool list, a click that swaps the chosen tool with the menu's own, long
// texts, hover pictures and the tiles' looks by theme and page.
#include "MainTestSupport.h"

#include "ui/kit/OptionButtons.h"
#include "ui/kit/PopupMenus.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/myCustomWidgetAction.h"

#include <QApplication>
#include <QGridLayout>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

// sendEvent() runs the widget's handlers before it returns, so a caller can check the picture on
// its next line; no pointer has to move.
void Enter(QWidget *widget)
{
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(widget, &event);
}

void Leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Pictures are compared by their resource path, not by their pixels.
QString Picture(MenuItemsButton *tile)
{
    return LabelPicture(tile->m_pIconLabel);
}

// The style sheet a tile must have, to the letter: whole strings are compared, so one blank more
// or less fails. The outer corners are rounded by 10 px, the inner ones beside the separator by 1
// px. For "#ECE8E8" and the right tile it begins "QPushButton{background-color: #ECE8E8; border:
// 0px;border-top-left-radius: 1px;".
QString Sheet(const QString &body, bool left)
{
    const QString radii = left ? QStringLiteral("border-top-left-radius: 10px;border-bottom-left-radius: 10px;"
                                                "border-top-right-radius: 1px;border-bottom-right-radius: 1px;")
                               : QStringLiteral("border-top-left-radius: 1px;border-bottom-left-radius: 1px;"
                                                "border-top-right-radius: 10px;border-bottom-right-radius: 10px;");
    // A body that starts with ":" is a resource path and gets the picture form, one picture for
    // rest, hover and press; any other body is taken for a colour. arg() with two arguments fills
    // both marks in one pass, so a "%" within the body is not read as a mark.
    if (body.startsWith(QLatin1Char(':')))
        return QStringLiteral("QPushButton{background-color: transparent; border: 0px;%2}"
                              "QPushButton{border-image: url(%1);}QPushButton:hover { border-image: url(%1)}"
                              "QPushButton:pressed { border-image: url(%1);}")
            .arg(body, radii);
    return QStringLiteral("QPushButton{background-color: %1; border: 0px;%2}").arg(body, radii);
}

} // namespace

// Qt Test runs the slots in the order they are declared, with init() before and cleanup() after
// each data row. A test gets its own menu, while the environment and gApp live on from one test to
// the next.
class TestHashDropDown : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tilesAtStart();
    void clickSwapsTools_data();
    void clickSwapsTools();
    void longTextIsElided();
    void hoverPictures();
    void pageStyles_data();
    void pageStyles();
    void themeSwitchKeepsPositions();
    void pictures();

private:
    // The returned pointer stays owned by m_menu and is good until the next Build() or reset.
    CustomZozozudiOptionWidget *Build();

    // Declared before m_menu and therefore destroyed after it: the menu does not outlive the
    // environment.
    std::unique_ptr<MainWindowEnvironment> m_env;
    std::unique_ptr<CustomZozozudiOptionWidget> m_menu;
};

void TestHashDropDown::init()
{
    // The environment is made once, at the first test; the edition below is set anew for each row.
    if (!m_env)
        m_env = std::make_unique<MainWindowEnvironment>();
    m_env->UseEdition(ProductDataRecovery, 0, false);
}

void TestHashDropDown::cleanup()
{
    // The menu goes first, so no live widget is left when the tool list it shows is emptied.
    m_menu.reset();
    // A click changes the positions kept in this global list. Left as it is, it would hand the
    // next test a swapped order instead of Create Hash, Verify Case by Hash, Find File by Hash.
    gApp.ForensicToolList.clear();
    // Only the scale is put back. gApp.Theme stays as a test left it, so the later tests that look
    // at pictures or colours set it themselves before Build().
    gApp.UiScale = 1.0f;
}

CustomZozozudiOptionWidget *TestHashDropDown::Build()
{
    // The new menu is built before the old one is deleted. To have one menu at a time, reset
    // m_menu first, as pictures() does.
    m_menu = std::make_unique<CustomZozozudiOptionWidget>();
    return m_menu.get();
}

void TestHashDropDown::tilesAtStart()
{
    // Set before Build(), because the sizes checked below are those the tiles are built with.
    gApp.UiScale = 1.5f;
    CustomZozozudiOptionWidget *menu = Build();
    myCustomWidgetAction *action = menu->m_pForensicToolAction;
    // The starting order: position 1 is the menu's own entry, 2 the left tile and 3 the right
    // tile.
    QCOMPARE(menu->m_pForensicTool->m_pTextLabel->text(), QStringLiteral("Create Hash"));
    QCOMPARE(action->m_pOption1->m_pTextLabel->text(), QStringLiteral("Verify Case by Hash"));
    QCOMPARE(action->m_pOption2->m_pTextLabel->text(), QStringLiteral("Find File by Hash"));
    QCOMPARE(Picture(action->m_pOption2), QStringLiteral(":/images/Forensic/Dark/img_FileByHash.png"));
    // Left tile, separator, right tile in one row; the separator keeps its
    // design size at every scale, the tiles do not.
    QWidget *container = action->defaultWidget();
    QCOMPARE(action->m_pOption1->parentWidget(), container);
    auto *grid = qobject_cast<QGridLayout *>(container->layout());
    QVERIFY(grid);
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), static_cast<QWidget *>(action->m_pOption1));
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), static_cast<QWidget *>(action->m_pSeparator));
    QCOMPARE(grid->itemAtPosition(0, 2)->widget(), static_cast<QWidget *>(action->m_pOption2));
    QCOMPARE(grid->spacing(), 0);
    QCOMPARE(action->m_pSeparator->size(), QSize(1, 64));
    QCOMPARE(LabelPicture(action->m_pSeparator), QStringLiteral(":/images/Res/Dark/img_OtherOptionsSeperator.png"));
    // 146 x 64 times 1.5. The separator above kept its 64 px, so at this scale it is shorter than
    // the tiles beside it.
    QCOMPARE(action->m_pOption1->size(), QSize(219, 96));
    // The frame must paint no background of its own, or it would show behind the tiles' rounded
    // corners.
    QVERIFY(container->testAttribute(Qt::WA_TranslucentBackground));
    // The drop-down shows that frame.
    menu->m_pOtherOptionsMenu->popup(QPoint(0, 0));
    // popup() returns at once, unlike exec(), so the open drop-down can be checked without a
    // timer.
    QVERIFY(container->isVisible());
    // A widget action's default widget becomes a child of the menu the action was added to.
    QCOMPARE(container->parentWidget(), static_cast<QWidget *>(menu->m_pOtherOptionsMenu));
    menu->m_pOtherOptionsMenu->hide();
    // No sheet until the main window gives the page's.
    QVERIFY(action->m_pOption1->styleSheet().isEmpty());
    QVERIFY(action->m_pOption2->styleSheet().isEmpty());
}

void TestHashDropDown::clickSwapsTools_data()
{
    QTest::addColumn<QList<int>>("clicks"); // 1 the left tile, 2 the right one
    QTest::addColumn<QStringList>("shown"); // the menu's tool, left tile, right tile
    // From Create, Verify, Find a click on the right tile exchanges positions 1 and 3; the left
    // tile is not touched.
    QTest::newRow("right") << QList<int>{2}
                           << QStringList{"Find File by Hash", "Verify Case by Hash", "Create Hash"};
    QTest::newRow("left") << QList<int>{1} << QStringList{"Verify Case by Hash", "Create Hash", "Find File by Hash"};
    // The second click starts from the first one's result: Find, Verify, Create becomes Verify,
    // Find, Create when positions 1 and 2 are exchanged.
    QTest::newRow("right, then left")
        << QList<int>{2, 1} << QStringList{"Verify Case by Hash", "Find File by Hash", "Create Hash"};
    // The same tile twice restores the starting order, since the second click exchanges the same
    // two positions again.
    QTest::newRow("right twice") << QList<int>{2, 2}
                                 << QStringList{"Create Hash", "Verify Case by Hash", "Find File by Hash"};
}

void TestHashDropDown::clickSwapsTools()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, shown);
    CustomZozozudiOptionWidget *menu = Build();
    myCustomWidgetAction *action = menu->m_pForensicToolAction;
    menu->show();
    // The drop-down opens from a real click, so the menu has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    for (int click : clicks) {
        // A click on "More ..." opens the drop-down (which runs its own
        // loop until a tile is chosen).
        bool opened = false;
        // Queued before the click on "More ...", because that click does not return while the
        // drop-down is open; the timer fires inside the drop-down's own loop. After 5 seconds
        // without a drop-down, opened stays false and the check below fails.
        QTimer::singleShot(0, menu, [&] {
            opened = QTest::qWaitFor([&] { return menu->m_pOtherOptionsMenu->isVisible(); }, 5000);
            QTest::mouseClick(click == 1 ? action->m_pOption1 : action->m_pOption2, Qt::LeftButton);
        });
        QTest::mouseClick(menu->m_pMore, Qt::LeftButton);
        // Also keeps the loop running until the queued lambda, which holds references to opened
        // and click, has done its wait.
        QTRY_VERIFY(opened);
        // The chosen tool is on the menu's own entry, selected; the
        // drop-down is gone.
        QVERIFY(!menu->m_pOtherOptionsMenu->isVisible());
        QVERIFY(menu->m_pForensicTool->isChecked());
    }
    QCOMPARE(menu->m_pForensicTool->m_pTextLabel->text(), shown[0]);
    QCOMPARE(action->m_pOption1->m_pTextLabel->text(), shown[1]);
    QCOMPARE(action->m_pOption2->m_pTextLabel->text(), shown[2]);
    // Every position is held by exactly one tool, and the tiles carry them.
    QList<quint32> positions;
    for (const ForensicToolEntry &entry : gApp.ForensicToolList)
        positions << entry.Position;
    // Sorted because only the set of positions matters here. A swap that wrote one side only would
    // leave a duplicate, such as 1, 3, 3.
    std::sort(positions.begin(), positions.end());
    QCOMPARE(positions, (QList<quint32>{1, 2, 3}));
    // The tiles must carry the ids of the tools now at positions 2 and 3, not just show their
    // texts: a later click acts on the id.
    QCOMPARE(action->m_pOption1->ItemId(), ForensicToolAt(2)->ToolId);
    QCOMPARE(action->m_pOption2->ItemId(), ForensicToolAt(3)->ToolId);
    QCOMPARE(action->m_pOption2->MenuPosition(), 3u);
    QCOMPARE(gApp.DialogParent, static_cast<QWidget *>(gApp.MainWnd));
}

void TestHashDropDown::longTextIsElided()
{
    CustomZozozudiOptionWidget *menu = Build();
    myCustomWidgetAction *action = menu->m_pForensicToolAction;
    QTranslator german;
    // The variable names the compiled German translation; the test fails here if it is unset or
    // the file cannot be loaded.
    QVERIFY(german.load(qEnvironmentVariable("SX_PANELS_TRANSLATION")));
    QCoreApplication::installTranslator(&german);
    // Installing a translator posts the language change to the windows, so the texts are new only
    // after the events have run.
    QCoreApplication::processEvents();
    const QString full = QStringLiteral("Überprüfung des forensischen Falls anhand seines Hashwerts");
    QLabel *left = action->m_pOption1->m_pTextLabel;
    // The condition the test rests on: if the text fitted the label, the checks below would prove
    // nothing about shortening.
    QVERIFY(left->fontMetrics().horizontalAdvance(full) > left->width());
    QCOMPARE(left->toolTip(), full);
    QVERIFY(left->text().endsWith(QChar(0x2026)));
    // Without its last character, the ellipsis, the shown text must be the beginning of the full
    // one: it is cut at the end, not in the middle.
    QVERIFY(full.startsWith(left->text().chopped(1)));
    QVERIFY(TextFits(left));
    // A text that fits has no tool tip.
    QCOMPARE(action->m_pOption2->m_pTextLabel->text(), QStringLiteral("Datei suchen"));
    QVERIFY(action->m_pOption2->m_pTextLabel->toolTip().isEmpty());
    // Back to the source texts while the menu still lives: the tool tip of the shortened text has
    // to go as well.
    QCoreApplication::removeTranslator(&german);
    QCoreApplication::processEvents();
    QCOMPARE(left->text(), QStringLiteral("Verify Case by Hash"));
    QVERIFY(left->toolTip().isEmpty());
}

void TestHashDropDown::hoverPictures()
{
    gApp.Theme = ThemeVibrant;
    CustomZozozudiOptionWidget *menu = Build();
    myCustomWidgetAction *action = menu->m_pForensicToolAction;
    Enter(action->m_pOption1);
    // "Dark" at the end of the name is the hover picture within the Rainbow folder, not the Dark
    // theme; the other tile keeps its normal picture.
    QCOMPARE(Picture(action->m_pOption1), QStringLiteral(":/images/Forensic/Rainbow/img_ExamineCaseDark.png"));
    QCOMPARE(Picture(action->m_pOption2), QStringLiteral(":/images/Forensic/Rainbow/img_FileByHash.png"));
    Leave(action->m_pOption1);
    QCOMPARE(Picture(action->m_pOption1), QStringLiteral(":/images/Forensic/Rainbow/img_ExamineCase.png"));
    Enter(action->m_pOption2);
    QCOMPARE(Picture(action->m_pOption2), QStringLiteral(":/images/Forensic/Rainbow/img_FileByHashDark.png"));
    Leave(action->m_pOption2);
    QCOMPARE(Picture(action->m_pOption2), QStringLiteral(":/images/Forensic/Rainbow/img_FileByHash.png"));
    // An unknown tool or no theme changes nothing.
    action->OnOption1MouseEnter(99);
    QCOMPARE(Picture(action->m_pOption1), QStringLiteral(":/images/Forensic/Rainbow/img_ExamineCase.png"));
    // Changed after Build(), so this works only because the hover handler reads the theme when the
    // event arrives.
    gApp.Theme = ThemeNone;
    Enter(action->m_pOption1);
    QCOMPARE(Picture(action->m_pOption1), QStringLiteral(":/images/Forensic/Rainbow/img_ExamineCase.png"));
}

void TestHashDropDown::pageStyles_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("look"); // a colour, a picture, or empty: the What To Recover look stays
    QTest::addColumn<int>("grey");
    QTest::newRow("Dark") << int(ThemeDark) << 5 << "#3A3A3A" << 255;
    QTest::newRow("Light") << int(ThemeLight) << 9 << "#ECE8E8" << 67;
    QTest::newRow("Vibrant, scan result page") << int(ThemeVibrant) << 9 << "#3B6FA1" << 255;
    // A look that starts with ":" makes Sheet() expect the picture form instead of a plain colour.
    QTest::newRow("Vibrant, Recover From") << int(ThemeVibrant) << 2
                                           << ":/images/Res/Rainbow/img_RecoverFromOptions.png" << 255;
    QTest::newRow("Vibrant, Virtual Machine") << int(ThemeVibrant) << 13
                                              << ":/images/Res/Rainbow/VirtualMachineMount.png" << 255;
    QTest::newRow("Vibrant, Create Hash") << int(ThemeVibrant) << 18
                                          << ":/images/Forensic/Rainbow/img_HashViewerOptions.png" << 255;
    // The empty look expects no sheet of its own: the tiles must keep the one they got for What To
    // Recover.
    QTest::newRow("Vibrant, hash result page") << int(ThemeVibrant) << 21 << "" << 255;
}

void TestHashDropDown::pageStyles()
{
    QFETCH(int, theme);
    QFETCH(int, page);
    QFETCH(QString, look);
    QFETCH(int, grey);
    gApp.Theme = quint8(theme);
    CustomZozozudiOptionWidget *menu = Build();
    myCustomWidgetAction *action = menu->m_pForensicToolAction;
    // A known page first, so that a page which changes nothing can be told from one that clears
    // the sheet.
    action->SetPageStyle(PageWhatToRecover);
    const QString left = action->m_pOption1->styleSheet();
    const QString right = action->m_pOption2->styleSheet();
    action->SetPageStyle(page);
    QCOMPARE(action->PageId(), page);
    if (look.isEmpty()) {
        QCOMPARE(action->m_pOption1->styleSheet(), left);
        QCOMPARE(action->m_pOption2->styleSheet(), right);
        // The kept sheet must be a real one; two empty sheets would be equal too.
        QVERIFY(left.contains(QLatin1String("img_WhatsToRecoverOtherOptions.png")));
    } else {
        QCOMPARE(action->m_pOption1->styleSheet(), Sheet(look, true));
        QCOMPARE(action->m_pOption2->styleSheet(), Sheet(look, false));
    }
    for (MenuItemsButton *tile : {action->m_pOption1, action->m_pOption2}) {
        // The Disabled group is asked for, since Qt would otherwise grey out the text of a
        // disabled tile. 67 gives dark grey on Light, 255 white on the others.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
            QCOMPARE(tile->m_pTextLabel->palette().color(QPalette::Disabled, role), QColor(grey, grey, grey));
    }
}

void TestHashDropDown::themeSwitchKeepsPositions()
{
    gApp.Theme = ThemeVibrant;
    CustomZozozudiOptionWidget *menu = Build();
    myCustomWidgetAction *action = menu->m_pForensicToolAction;
    // The tile can be clicked without opening the drop-down. The order is now Find, Verify,
    // Create, and it must survive the switch.
    QTest::mouseClick(action->m_pOption2, Qt::LeftButton);
    // What the theme switch calls: the menu's forensic part, then the page
    // style of the current page.
    gApp.Theme = ThemeLight;
    menu->ApplyForensicMenu();
    action->SetPageStyle(PageFindFileByHash);
    QCOMPARE(menu->m_pForensicTool->m_pTextLabel->text(), QStringLiteral("Find File by Hash"));
    QCOMPARE(action->m_pOption1->m_pTextLabel->text(), QStringLiteral("Verify Case by Hash"));
    QCOMPARE(action->m_pOption2->m_pTextLabel->text(), QStringLiteral("Create Hash"));
    // The right tile now holds Create Hash, so its picture must follow the tool and come from the
    // new theme's folder.
    QCOMPARE(Picture(action->m_pOption2), QStringLiteral(":/images/Forensic/Light/img_HashViewer.png"));
    QCOMPARE(LabelPicture(action->m_pSeparator), QStringLiteral(":/images/Res/Light/img_OtherOptionsSeperator.png"));
    QCOMPARE(action->m_pOption2->styleSheet(), Sheet(QStringLiteral("#ECE8E8"), false));
    QCOMPARE(action->m_pOption1->m_pTextLabel->palette().color(QPalette::Active, QPalette::WindowText),
             QColor(67, 67, 67));
}

void TestHashDropDown::pictures()
{
    for (const quint8 theme : {ThemeVibrant, ThemeDark, ThemeLight}) {
        gApp.Theme = theme;
        CustomZozozudiOptionWidget *menu = Build();
        myCustomWidgetAction *action = menu->m_pForensicToolAction;
        action->SetPageStyle(PageWhatToRecover);
        QWidget *container = action->defaultWidget();
        // The drop-down is not shown here, so the frame has to be given its size before it is
        // grabbed.
        container->adjustSize();
        KeepPicture(container->grab().toImage(), QStringLiteral("hash_dropdown_%1").arg(theme));
        // cleanup() runs only once after the whole loop, so each round clears up itself, in the
        // same order: menu, then list.
        m_menu.reset();
        gApp.ForensicToolList.clear();
    }
}

QTEST_MAIN(TestHashDropDown)
#include "tst_hash_dropdown.moc"
