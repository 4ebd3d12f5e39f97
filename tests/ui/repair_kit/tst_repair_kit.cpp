// The repair programs' shared widgets: the picture folder of a scale per
// program, the layout table's truncated products, the title-strip drag,
// CustomButton's signal, PopupMenu's placement, MyTreeWidget's keys; and the
// About box in both programs' variants: sizes and language tables, pictures
// asked for, copyright and support link from the product key, the licence
// agreement's file URL, Escape, dragging and language changes.
#include "FakeDesktop.h"
#include "FakePlatform.h"
#include "platform/FontSubstitutes.h"
#include "ui/repair_kit/AboutDlg.h"
#include "ui/repair_kit/FormParts.h"
#include "ui/repair_kit/RepairLanguageMenu.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairTranslators.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "ui/repair_kit/TitleStripDrag.h"
#include "platform/SuiteBuild.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Drives real widgets inside a QApplication, while settings, system information and link opening
// go to in-memory fakes that stay in place for the whole run. The widgets take product, scale,
// language and paths from the global gRepairProgram, so a test sets that object first, then builds
// the widget, then compares geometry, texts or the links the fake recorded. cleanup() replaces the
// global and empties the fakes' records after each test and data row, so rows do not see each
// other's state. Mouse input is sent synchronously, so a check may follow directly after the
// event. The metatype declaration lets RepairProduct travel through the QVariant-based test
// columns.
Q_DECLARE_METATYPE(RepairProduct)

namespace {

// A frameless test window dragged by a 850-wide strip.
class StripWindow : public QWidget
{
public:
    // The width is given unscaled; the strip applies the program's scale itself. The flag it is
    // handed lives in the global, which is how titleStripDrag() sees whether a drag is running.
    TitleStripDrag drag{850, &gRepairProgram.DialogDragActive};

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        drag.Press(this, event);
        QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        QWidget::mouseMoveEvent(event);
        drag.Move(this, event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QWidget::mouseReleaseEvent(event);
        drag.Release();
    }
};

// Sends one mouse event at a point local to the target. The global point is worked out from where
// the target stands now, so once a window has moved, the same local point gives another screen
// position; a test that needs a pointer path fixed on the screen builds its events by hand. The
// held argument is the button state after the event: a press includes its own button, a release
// leaves it out. sendEvent() returns after the handler has run.
void SendMouse(QWidget *target, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    QMouseEvent event(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class TestRepairKit : public QObject
{
    Q_OBJECT

private:
    // The three fakes are declared before the scoped objects that hold pointers to them. Members
    // are destroyed in reverse order, so the scopes end while the fakes still exist; keep that
    // order when adding another pair.
    fakes::MemorySettingsProvider m_settings;
    fakes::FakeSystemInfo m_system;
    fakes::RecordingLinkOpener m_links;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    std::unique_ptr<platform::ScopedSystem> m_useSystem;
    std::unique_ptr<platform::ScopedLinks> m_useLinks;

    // Writes below the key that gRepairProgram names at the moment of the call. Tests call it
    // before they build the AboutDlg that is to show the value.
    void SetValue(const QString &name, const QString &value)
    {
        gRepairProgram.ProductKey()->SetValue(name, value);
    }

private slots:
    void initTestCase();
    void cleanup();
    void pictureFolder_data();
    void pictureFolder();
    void titleStripDrag();
    void customButton();
    void popupMenu_data();
    void popupMenu();
    void treeKeys();
    void aboutGeometry_data();
    void aboutGeometry();
    void aboutLanguageChange();
    void aboutPictures_data();
    void aboutPictures();
    void aboutTexts();
    void aboutSupportLink_data();
    void aboutSupportLink();
    void aboutLicence_data();
    void aboutLicence();
    void aboutCloseAndEscape();
    void aboutDrag();
    void aboutOpenFrom();
    void siblingKeys_data();
    void siblingKeys();
    void languageMenu_data();
    void languageMenu();
    void formPieces();
};

// Runs once, before the first test, so the fakes are in place before any widget here is built. The
// scopes are members and not locals, because a local would end with this method and the tests
// would run without the fakes.
void TestRepairKit::initTestCase()
{
    m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    m_useSystem = std::make_unique<platform::ScopedSystem>(&m_system);
    m_useLinks = std::make_unique<platform::ScopedLinks>(&m_links);
    platform::InstallFontSubstitutes();
}

// QtTest calls this after each test function and each data row, also when a check failed and the
// test returned early, so a scale or language set by one row cannot reach the next. The system
// fake is not reset here; aboutTexts(), which changes it, puts it back itself.
void TestRepairKit::cleanup()
{
    m_settings.stores.clear();
    m_links.opened.clear();
    // A whole new object is assigned instead of resetting single fields, so a field added later is
    // covered too. It also drops the MainWindow pointer that popupMenu() aims at a local widget,
    // and the "absent" rows rely on that pointer being unset.
    gRepairProgram = RepairProgram();
    gRepairProgram.SettingsRegPath =
        QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Salvorix\\Zaro Roravuzo\\Mendolith");
}

// The folder depends on program and scale together: 1.25 is the 120 folder for one program and the
// 125 folder for the other, while 1.5 and 1.75 lead to the 144 folder in the rows here. The plain
// string literals fit the QString column because QTestData converts them.
void TestRepairKit::pictureFolder_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<RepairProduct>("product");
    QTest::addColumn<bool>("korean");
    QTest::addColumn<QString>("folder");
    const auto photo = RepairProduct::Mendolith, video = RepairProduct::Kinoveld;
    QTest::newRow("photo 1") << 1.0f << photo << false << ":/images/96-DPI/";
    QTest::newRow("photo 1.25") << 1.25f << photo << false << ":/images/120-DPI/";
    QTest::newRow("video 1.25") << 1.25f << video << false << ":/images/125-DPI/";
    QTest::newRow("photo 1.5") << 1.5f << photo << false << ":/images/144-DPI/";
    QTest::newRow("video 1.75") << 1.75f << video << false << ":/images/144-DPI/";
    // A scale between or below the known ones gives an empty folder and not the nearest one: 1.4
    // goes neither down to 1.25 nor up to 1.5. aboutPictures() shows what the box does with that
    // empty answer.
    QTest::newRow("photo 1.1") << 1.1f << photo << false << "";
    QTest::newRow("photo 1.4") << 1.4f << photo << false << "";
    QTest::newRow("photo 0.9") << 0.9f << photo << false << "";
    QTest::newRow("korean 1.25") << 1.25f << photo << true << ":/images/Korean/120-DPI/";
    // The Korean flag adds a subfolder for a known scale but does not rescue an unknown one.
    QTest::newRow("korean 1.1") << 1.1f << photo << true << "";
}

void TestRepairKit::pictureFolder()
{
    QFETCH(float, scale);
    QFETCH(RepairProduct, product);
    QFETCH(bool, korean);
    QFETCH(QString, folder);
    // The function is static and gets everything as arguments, so this test needs no setup of
    // gRepairProgram.
    QCOMPARE(RepairProgram::PictureFolderOf(scale, product, korean), folder);
}

// At 1.5 the 850-wide strip is 1275 x 45: y 44 starts a drag, y 45 does
// not; a right press neither starts one nor ends a left drag; a move with
// no button held after the release leaves the window.
void TestRepairKit::titleStripDrag()
{
    // The strip is used with this scale, so it is set before the window exists. The window is made
    // 1300 wide so that x 1275, the first column past the strip, still lies inside it.
    gRepairProgram.Scale = 1.5f;
    StripWindow window;
    window.resize(1300, 900);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The limits are half-open: 850 * 1.5 = 1275 columns are x 0 to 1274, and 45 rows are y 0 to
    // 44. This is the last point inside; the next check takes the first column outside.
    QVERIFY(window.drag.OnTitleStrip(QPoint(1274, 44)));
    QVERIFY(!window.drag.OnTitleStrip(QPoint(1275, 0)));

    const QPoint start = window.pos();
    // A press one row below the strip must not arm the drag. The move that follows has the left
    // button held, so the window staying put shows that the press position decides, not the button
    // state alone.
    SendMouse(&window, QEvent::MouseButtonPress, QPoint(10, 45), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!gRepairProgram.DialogDragActive);
    SendMouse(&window, QEvent::MouseMove, QPoint(60, 95), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.pos(), start);
    SendMouse(&window, QEvent::MouseButtonRelease, QPoint(60, 95), Qt::LeftButton, Qt::NoButton);

    SendMouse(&window, QEvent::MouseButtonPress, QPoint(10, 44), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(gRepairProgram.DialogDragActive);
    // A second button goes down while the left one is still held, so the event carries both. The
    // running drag has to survive it, or the move below would leave the window where it was.
    SendMouse(&window, QEvent::MouseButtonPress, QPoint(10, 44), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    QVERIFY(gRepairProgram.DialogDragActive);
    // The pressed point stays under the pointer.
    const QPoint pressedGlobal = window.mapToGlobal(QPoint(10, 44));
    // With the window at (100, 100) the press is at global (110, 144). The pointer now goes to
    // (140, 164), and taking off the pressed local point (10, 44) gives a window position of (130,
    // 120), which is the start plus (30, 20).
    QMouseEvent move(QEvent::MouseMove, QPoint(40, 64), pressedGlobal + QPoint(30, 20), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QCOMPARE(window.pos(), start + QPoint(30, 20));
    SendMouse(&window, QEvent::MouseButtonRelease, QPoint(40, 64), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!gRepairProgram.DialogDragActive);
    const QPoint after = window.pos();
    SendMouse(&window, QEvent::MouseMove, QPoint(200, 200), Qt::NoButton, Qt::NoButton);
    QCOMPARE(window.pos(), after);
}

// One MousePressed per press, carrying the id, sent once the button is
// already down (the standard handling ran first).
void TestRepairKit::customButton()
{
    QWidget parent;
    // The parent owns the button and deletes it, so the test must not.
    auto *button = new CustomButton(&parent);
    button->ID = 10007;
    // mouseClick() without a position hits the middle of the widget, so the button needs a real
    // size.
    button->resize(110, 20);
    parent.show();
    QVERIFY(button->isFlat());
    QVERIFY(button->hasMouseTracking());
    QList<bool> downAtSignal;
    // The state has to be read while the signal is being delivered: when mouseClick() returns, the
    // button has been released and isDown() is false again. A signal sent before the standard
    // press handling would record false here.
    connect(button, &CustomButton::MousePressed, this, [&](unsigned int) { downAtSignal << button->isDown(); });
    QSignalSpy pressed(button, &CustomButton::MousePressed);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(pressed.count(), 2);
    QCOMPARE(pressed.at(0).at(0).toUInt(), 10007u);
    QCOMPARE(downAtSignal, QList<bool>({true, true}));
}

// Right alignment needs a main window that is both known and shown. In the hidden and absent rows
// the menu stays at the point asked for, without even the downward shift that a plain menu gets
// whether there is a window or not.
void TestRepairKit::popupMenu_data()
{
    QTest::addColumn<bool>("rightAlign");
    QTest::addColumn<int>("mainWindow"); // 0 absent, 1 hidden, 2 shown
    QTest::addColumn<float>("scale");
    QTest::newRow("right, shown, 1.25") << true << 2 << 1.25f;
    QTest::newRow("right, shown, 1.5") << true << 2 << 1.5f;
    QTest::newRow("right, hidden") << true << 1 << 1.25f;
    QTest::newRow("right, absent") << true << 0 << 1.25f;
    QTest::newRow("plain, shown") << false << 2 << 1.25f;
    QTest::newRow("plain, absent") << false << 0 << 1.5f;
}

void TestRepairKit::popupMenu()
{
    QFETCH(bool, rightAlign);
    QFETCH(int, mainWindow);
    QFETCH(float, scale);
    gRepairProgram.Scale = scale;
    QWidget main;
    main.setGeometry(200, 150, 1063, 750);
    // Hidden and shown rows both register the window; only the shown row also calls show(). The
    // pointer goes to a local widget and is valid only until this test returns; cleanup() drops
    // it.
    if (mainWindow >= 1)
        gRepairProgram.MainWindow = &main;
    if (mainWindow == 2) {
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
    }
    // The widget is the menu's parent in all rows, also in the "absent" ones. So those rows show
    // that placement goes by gRepairProgram.MainWindow and not by the parent.
    PopupMenu menu(&main, rightAlign);
    menu.addAction(QStringLiteral("English"));
    menu.addAction(QStringLiteral("Deutsch"));
    const QPoint asked(400, 300);
    menu.popup(asked);
    QVERIFY(menu.isVisible());
    // The shift is 12 units times the scale, cut to a whole pixel: 300 becomes 315 at 1.25 and 318
    // at 1.5.
    const int down = int(float(asked.y()) + 12.0f * scale);
    if (rightAlign && mainWindow == 2) {
        const QRect window = main.geometry();
        // The menu's right edge ends 18 scaled units inside the window's right edge. At 1.25 the
        // window ends at 200 + 1063 = 1263 and the margin is 22.5; a menu 100 wide would start at
        // 1140.5, cut to 1140. The cut comes after the whole sum, so rounding the margin first
        // could be off by one.
        QCOMPARE(menu.pos(), QPoint(int(float(window.x() + window.width()) - (18.0f * scale + menu.sizeHint().width())),
                                    down));
    } else if (rightAlign) {
        QCOMPARE(menu.pos(), asked);
    } else {
        QCOMPARE(menu.pos(), QPoint(asked.x(), down));
    }
    menu.hide();
}

// Space neither checks nor moves; other keys move as usual; no context menu.
void TestRepairKit::treeKeys()
{
    MyTreeWidget tree;
    tree.setColumnCount(1);
    for (const char *name : {"a.jpg", "b.jpg"}) {
        auto *row = new QTreeWidgetItem(&tree, {QLatin1String(name)});
        // Setting a check state is what gives the row a check box. Without it Space would have
        // nothing to toggle and the check below would pass for any tree.
        row->setCheckState(0, Qt::Unchecked);
    }
    tree.show();
    tree.setCurrentItem(tree.topLevelItem(0));
    QTest::keyClick(&tree, Qt::Key_Space);
    QCOMPARE(tree.topLevelItem(0)->checkState(0), Qt::Unchecked);
    QCOMPARE(tree.currentItem(), tree.topLevelItem(0));
    // Down still has to work, which tells a tree that swallows just Space from one that swallows
    // all keys.
    QTest::keyClick(&tree, Qt::Key_Down);
    QCOMPARE(tree.currentItem(), tree.topLevelItem(1));
    QCOMPARE(tree.contextMenuPolicy(), Qt::NoContextMenu);
}

// The rectangles are the expected results after scaling, each number cut on its own. The first
// row's (200, 281, 83, 26) becomes (300, 421, 124, 39) at 1.5, since 421.5 and 124.5 lose their
// halves. The widget column holds object names, because the test looks the widgets up by them;
// renaming a widget breaks its row.
void TestRepairKit::aboutGeometry_data()
{
    QTest::addColumn<RepairProduct>("product");
    QTest::addColumn<QString>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QRect>("rect");
    const auto photo = RepairProduct::Mendolith, video = RepairProduct::Kinoveld;
    QTest::newRow("photo EN close") << photo << "EN" << 1.0f << "CloseButton" << QRect(200, 281, 83, 26);
    QTest::newRow("photo 1.5 close") << photo << "EN" << 1.5f << "CloseButton" << QRect(300, 421, 124, 39);
    QTest::newRow("photo 1.25 licence") << photo << "EN" << 1.25f << "LicenseButton" << QRect(30, 351, 200, 32);
    QTest::newRow("photo DU close") << photo << "DU" << 1.0f << "CloseButton" << QRect(230, 281, 83, 26);
    QTest::newRow("photo HI licence") << photo << "HI" << 1.0f << "LicenseButton" << QRect(24, 281, 150, 26);
    QTest::newRow("photo FR heading") << photo << "FR" << 1.0f << "label_20" << QRect(24, 70, 480, 20);
    QTest::newRow("photo FR line2") << photo << "FR" << 1.0f << "line2" << QRect(215, 170, 160, 1);
    QTest::newRow("photo BR line1") << photo << "BR" << 1.0f << "line1" << QRect(180, 80, 190, 1);
    QTest::newRow("photo KO support") << photo << "KO" << 1.0f << "SupportBtn" << QRect(20, 239, 190, 22);
    QTest::newRow("photo CN support") << photo << "CN" << 1.0f << "SupportLinkBtn" << QRect(24, 239, 160, 31);
    QTest::newRow("photo DE version") << photo << "DE" << 1.0f << "label_17" << QRect(140, 115, 220, 16);
    QTest::newRow("photo ES os") << photo << "ES" << 1.0f << "OSLabel" << QRect(120, 185, 250, 16);
    QTest::newRow("photo icon") << photo << "EN" << 1.0f << "m_pPixmapLabel" << QRect(6, 5, 41, 24);
    QTest::newRow("photo copyright 1.1") << photo << "EN" << 1.1f << "label_12" << QRect(26, 40, 385, 22);
    QTest::newRow("video EN heading") << video << "EN" << 1.0f << "label_20" << QRect(24, 70, 141, 16);
    QTest::newRow("video BR line1") << video << "BR" << 1.0f << "line1" << QRect(190, 80, 140, 1);
    QTest::newRow("video KO heading") << video << "KO" << 1.0f << "label_16" << QRect(24, 160, 128, 24);
    QTest::newRow("video DU close") << video << "DU" << 1.0f << "CloseButton" << QRect(210, 281, 83, 26);
    QTest::newRow("video icon") << video << "EN" << 1.0f << "m_pPixmapLabel" << QRect(10, 5, 24, 24);
}

// The box is 602 x 368 times the scale, its panel 385 x 335 beside the
// picture; each widget takes its language's row.
void TestRepairKit::aboutGeometry()
{
    QFETCH(RepairProduct, product);
    QFETCH(QString, language);
    QFETCH(float, scale);
    QFETCH(QString, widget);
    QFETCH(QRect, rect);
    // Product, language and scale are set before the box is built; aboutLanguageChange() covers a
    // change afterwards.
    gRepairProgram.Product = product;
    gRepairProgram.SetLanguage(language);
    gRepairProgram.Scale = scale;
    AboutDlg box;
    box.show();
    // Sizes are cut, not rounded: at 1.25 the box is 752 x 460 (from 752.5) and the panel 481 x
    // 418 (from 481.25 and 418.75).
    QCOMPARE(box.size(), QSize(int(602.0f * scale), int(368.0f * scale)));
    QCOMPARE(box.frame->size(), QSize(int(385.0f * scale), int(335.0f * scale)));
    // The panel sits under the title bar, right of the picture, inside the box.
    const QRect panel(box.frame->mapTo(&box, QPoint(0, 0)), box.frame->size());
    QVERIFY2(box.rect().contains(panel), qPrintable(QStringLiteral("%1,%2").arg(panel.x()).arg(panel.y())));
    QVERIFY(panel.top() >= int(30.0f * scale));
    QVERIFY(panel.left() >= box.LabelPixmap->mapTo(&box, QPoint(box.LabelPixmap->width(), 0)).x());
    // Finds by object name at any depth. The geometry compared below is relative to the widget's
    // own parent, not to the box.
    auto *found = box.findChild<QWidget *>(widget);
    QVERIFY(found);
    QCOMPARE(found->geometry(), rect);
    // The mask drops all other window flags, so the check says that both of these are set and
    // nothing about the rest.
    QCOMPARE(box.windowFlags() & (Qt::Dialog | Qt::FramelessWindowHint), Qt::Dialog | Qt::FramelessWindowHint);
    QVERIFY(box.SupportBtn->isVisibleTo(&box));
    // This button stays hidden but still takes its rectangle from the language table, which the
    // "photo CN support" row checks.
    QVERIFY(!box.SupportLinkBtn->isVisibleTo(&box));
}

// A language change while the box exists takes the new column; a language
// outside the eleven takes English.
void TestRepairKit::aboutLanguageChange()
{
    // No language has been set since the reset, so the box starts with the English column, whose
    // close button is at x 200.
    AboutDlg box;
    QCOMPARE(box.CloseButton->geometry().x(), 200);
    gRepairProgram.SetLanguage(QStringLiteral("DU"));
    // The event is built and sent by hand, so the box's handler has finished before the next
    // check. The language must be set first, because the handler reads it from the program.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&box, &change);
    QCOMPARE(box.CloseButton->geometry().x(), 230);
    QCOMPARE(box.line1->geometry(), QRect(170, 80, 190, 1));
    QCOMPARE(box.TitleLabel->text(), QStringLiteral("About"));
    // Valid columns are 0 to 10. Both 12 and -1 lie outside and must fall back to column 0 instead
    // of reading past the table. The rectangles here are unscaled.
    QCOMPARE(AboutDlg::LanguageTable(12).RectOf("CloseButton"), AboutDlg::LanguageTable(0).RectOf("CloseButton"));
    QCOMPARE(AboutDlg::LanguageTable(-1).RectOf("line1"), QRect(166, 80, 200, 1));
}

// One entry stands for one request, so repeats matter: the photo rows ask for img_Dot.png twice
// and the video rows for img_Line.png three times. The picture of the box also has another name at
// 1.25 than at 1.5 in the video program.
void TestRepairKit::aboutPictures_data()
{
    QTest::addColumn<RepairProduct>("product");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QStringList>("pictures");
    const auto photo = RepairProduct::Mendolith, video = RepairProduct::Kinoveld;
    QTest::newRow("photo 1.25") << photo << 1.25f
                                << QStringList{":/images/120-DPI/16.png",         ":/images/120-DPI/img_Line.png",
                                               ":/images/120-DPI/About small.png", ":/images/120-DPI/img_Dot.png",
                                               ":/images/120-DPI/img_Dot.png",     ":/images/120-DPI/img_MediumButton.png",
                                               ":/images/120-DPI/img_BigButtonActive.png"};
    QTest::newRow("video 1.25") << video << 1.25f
                                << QStringList{":/images/125-DPI/img_Line.png",     ":/images/125-DPI/24.png",
                                               ":/images/125-DPI/about.png",        ":/images/125-DPI/img_Line.png",
                                               ":/images/125-DPI/img_Line.png",     ":/images/125-DPI/img_MediumButton.png",
                                               ":/images/125-DPI/img_BigButtonActive.png"};
    QTest::newRow("video 1.5") << video << 1.5f
                               << QStringList{":/images/144-DPI/img_Line.png",      ":/images/144-DPI/24.png",
                                              ":/images/144-DPI/img_About.png",     ":/images/144-DPI/img_Line.png",
                                              ":/images/144-DPI/img_Line.png",      ":/images/144-DPI/img_MediumButton.png",
                                              ":/images/144-DPI/img_BigButtonActive.png"};
    QTest::newRow("photo 1.1") << photo << 1.1f << QStringList();
    QTest::newRow("video 1.1") << video << 1.1f << QStringList();
}

// The pictures come from the program's folder of the scale; between the
// classes none, and both buttons lose their styles.
void TestRepairKit::aboutPictures()
{
    QFETCH(RepairProduct, product);
    QFETCH(float, scale);
    QFETCH(QStringList, pictures);
    gRepairProgram.Product = product;
    gRepairProgram.Scale = scale;
    AboutDlg box;
    QStringList asked = box.PicturePaths;
    // Both lists are sorted, so the order in which the box asks does not count, while a missing or
    // additional request still makes them differ.
    asked.sort();
    pictures.sort();
    QCOMPARE(asked, pictures);
    if (pictures.isEmpty()) {
        QCOMPARE(box.CloseButton->styleSheet(), QString());
        QCOMPARE(box.LicenseButton->styleSheet(), QString());
        QCOMPARE(box.m_pPixmapLabel->styleSheet(), QString());
    } else {
        // The folder is taken from the program here and not from the row; the comparison above has
        // already tied the same paths to literal folders.
        const QString folder = gRepairProgram.PictureFolder();
        QVERIFY(box.LicenseButton->styleSheet().contains(folder + QStringLiteral("img_BigButtonActive.png")));
        QVERIFY(box.CloseButton->styleSheet().contains(folder + QStringLiteral("img_MediumButton.png")));
        if (product == RepairProduct::Kinoveld)
            QCOMPARE(box.m_pPixmapLabel->styleSheet(), QStringLiteral("border-image:url(%1);").arg(folder + "24.png"));
    }
}

// Titles, versions and the copyright from the product key or the built-in
// notice; the system rows through the platform; a missing key, empty texts.
void TestRepairKit::aboutTexts()
{
    // The fake must hold these values before the box is built, since the box's labels are compared
    // with them straight afterwards.
    m_system.name = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    m_system.version = QStringLiteral("12");
    {
        // The inner block ends this box before the product changes, so the second half has a
        // single box, built wholly for the other program.
        AboutDlg box;
        QCOMPARE(box.windowTitle(), QStringLiteral("Mendolith"));
        QCOMPARE(box.label_18->text(), QStringLiteral("Mendolith"));
        QCOMPARE(box.label_17->text(), QLatin1String(platform::SuiteVersion()));
        // The settings are empty here, so this is the built-in notice. Just its beginning is
        // compared, which leaves the rest of the text free to change.
        QVERIFY(box.label_12->text().startsWith(QStringLiteral("Copyright ©")));
        QCOMPARE(box.OSLabel->text(), m_system.name);
        QCOMPARE(box.VersionLabel->text(), QStringLiteral("12"));
        // With no support name or link stored, the label keeps an empty anchor without an address.
        QCOMPARE(box.SupportBtn->text(), QStringLiteral("<a></a>"));
        QCOMPARE(box.windowModality(), Qt::ApplicationModal);
    }
    gRepairProgram.Product = RepairProduct::Kinoveld;
    SetValue(QStringLiteral("CopyrightText"), QStringLiteral("© 2026 Test Holder"));
    AboutDlg box;
    QCOMPARE(box.windowTitle(), QStringLiteral("Kinoveld"));
    QCOMPARE(box.label_17->text(), QLatin1String(platform::SuiteVersion()));
    QCOMPARE(box.label_12->text(), QStringLiteral("© 2026 Test Holder"));
    // cleanup() leaves this fake alone, so it is put back here for the tests that follow.
    m_system = fakes::FakeSystemInfo();
}

// The text column is the label's markup: the name is escaped, so "<b>x" shows as typed and does
// not turn into bold. A link that is not a web address leaves the anchor without href: the name
// still shows, but there is nothing to click, and the opened list stays empty.
void TestRepairKit::aboutSupportLink_data()
{
    QTest::addColumn<RepairProduct>("product");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QUrl>>("opened");
    const auto photo = RepairProduct::Mendolith, video = RepairProduct::Kinoveld;
    QTest::newRow("web link") << photo << "DE" << "Kundendienst" << "https://support.example/de"
                              << "<a href=\"https://support.example/de\">Kundendienst</a>"
                              << QList<QUrl>{QUrl("https://support.example/de")};
    QTest::newRow("markup in the name") << video << "EN" << "<b>x" << "http://support.example/"
                                        << "<a href=\"http://support.example/\">&lt;b&gt;x</a>"
                                        << QList<QUrl>{QUrl("http://support.example/")};
    QTest::newRow("javascript") << photo << "EN" << "Support" << "javascript:alert(1)" << "<a>Support</a>"
                                << QList<QUrl>();
    QTest::newRow("file") << video << "FR" << "Aide" << "file:///etc/passwd" << "<a>Aide</a>" << QList<QUrl>();
}

// The label shows the escaped name; its link opens through the box, and only
// web addresses go to the desktop.
void TestRepairKit::aboutSupportLink()
{
    QFETCH(RepairProduct, product);
    QFETCH(QString, language);
    QFETCH(QString, name);
    QFETCH(QString, link);
    QFETCH(QString, text);
    QFETCH(QList<QUrl>, opened);
    gRepairProgram.Product = product;
    gRepairProgram.SetLanguage(language);
    // Name and link are stored per language, in a subkey named by the language code, such as
    // "DE/SupportName".
    SetValue(language + QStringLiteral("/SupportName"), name);
    SetValue(language + QStringLiteral("/SupportLink"), link);
    AboutDlg box;
    QCOMPARE(box.SupportBtn->text(), text);
    // With this off, QLabel emits linkActivated instead of opening the address itself, so each
    // click passes through the box's own check.
    QVERIFY(!box.SupportBtn->openExternalLinks());
    // Emitted by hand, also for the rows whose label has no href. That tests the check at opening
    // time on its own, apart from the one that shaped the label's text.
    emit box.SupportBtn->linkActivated(link);
    QCOMPARE(m_links.opened, opened);
    // A direct call must add nothing: the web rows still hold their one entry and the others none.
    box.OpenSupport();
    QCOMPARE(m_links.opened, opened);
}

// An unknown language code leads to the English agreement. The last folder holds a blank, "#" and
// "?", characters that have a meaning of their own in a URL.
void TestRepairKit::aboutLicence_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::newRow("German") << "DE" << "/opt/Mendolith" << "/opt/Mendolith/Eula_DE.pdf";
    QTest::newRow("no flag") << "EN" << "/opt/Mendolith" << "/opt/Mendolith/Eula_EN.pdf";
    QTest::newRow("unknown code") << "XX" << "/opt/Mendolith" << "/opt/Mendolith/Eula_EN.pdf";
    QTest::newRow("blank, hash, question mark") << "HI" << "/opt/Photo Repair #2?/bin"
                                                << "/opt/Photo Repair #2?/bin/Eula_HI.pdf";
}

// "View User License" opens one file URL of the program folder's agreement,
// whatever the folder's name holds.
void TestRepairKit::aboutLicence()
{
    QFETCH(QString, language);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    gRepairProgram.SetLanguage(language);
    gRepairProgram.AppDirPath = folder;
    AboutDlg box;
    box.show();
    QTest::mouseClick(box.LicenseButton, Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 1);
    QVERIFY(m_links.opened.at(0).isLocalFile());
    QCOMPARE(m_links.opened.at(0).toLocalFile(), file);
    // Parsed as URL text, "/opt/Photo Repair #2?/bin" would end at the "#" and the remainder would
    // become the fragment. An empty query and fragment show that the whole path stayed a path.
    QVERIFY(m_links.opened.at(0).query().isEmpty() && m_links.opened.at(0).fragment().isEmpty());
}

// Close and Escape hide the box; it lives on under its parent.
void TestRepairKit::aboutCloseAndEscape()
{
    QWidget main;
    // Allocated on the heap because the parent deletes it. The same pointer is used again after
    // Escape, so the box must not delete itself on closing; the count at the end confirms that it
    // is still there.
    auto *box = new AboutDlg(&main);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!box->isVisible());
    box->show();
    QTest::mouseClick(box->CloseButton, Qt::LeftButton);
    QVERIFY(!box->isVisible());
    QCOMPARE(main.findChildren<AboutDlg *>().size(), 1);
}

// The photo box moves only when pressed inside its title strip (at 1.5: y 44
// in, 45 out); the video box from anywhere, and the release puts the pressed
// point under the pointer.
void TestRepairKit::aboutDrag()
{
    gRepairProgram.Scale = 1.5f;
    for (RepairProduct product : {RepairProduct::Mendolith, RepairProduct::Kinoveld}) {
        // Set before the box is built, so each pass tests one program's way of dragging from the
        // start.
        gRepairProgram.Product = product;
        AboutDlg box;
        box.move(50, 50);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QPoint start = box.pos();
        const auto drag = [&](const QPoint &from, const QPoint &by) {
            // The screen position is taken once, before anything moves, and both later events are
            // built from it. SendMouse() would not do for the release: the window has moved by
            // then, so the mapping would count the distance twice.
            const QPoint global = box.mapToGlobal(from);
            SendMouse(&box, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            QMouseEvent move(QEvent::MouseMove, from + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&box, &move);
            QMouseEvent release(QEvent::MouseButtonRelease, from + by, global + by, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(&box, &release);
        };
        // Row 45 is the first below the strip (30 * 1.5 = 45 rows, 0 to 44). Only the video box
        // moves from there.
        drag(QPoint(100, 45), QPoint(30, 20));
        QCOMPARE(box.pos(), product == RepairProduct::Kinoveld ? start + QPoint(30, 20) : start);
        // The second drag is measured from wherever the first one left the box, so the same check
        // serves both programs.
        const QPoint second = box.pos();
        drag(QPoint(100, 44), QPoint(-10, 15));
        QCOMPARE(box.pos(), second + QPoint(-10, 15));
    }
}

// The photo program opens a new box per request and returns at once; the
// video program keeps one box under its window and shows it with exec().
void TestRepairKit::aboutOpenFrom()
{
    QWidget main;
    main.setGeometry(100, 100, 1000, 800);
    main.show();
    AboutDlg *first = AboutDlg::OpenFrom(&main);
    AboutDlg *second = AboutDlg::OpenFrom(&main);
    QVERIFY(first != second);
    QVERIFY(second->isVisible());
    // The box is centred on its parent: (1000 - 602) / 2 = 199 and (800 - 368) / 2 = 216, so it
    // stands at (299, 316).
    QCOMPARE(second->pos(), QPoint(100 + (1000 - 602) / 2, 100 + (800 - 368) / 2));
    // Both boxes go before the second half, so the child count at the end sees just the video
    // program's box.
    delete first;
    delete second;

    gRepairProgram.Product = RepairProduct::Kinoveld;
    QList<AboutDlg *> shown;
    for (int i = 0; i < 2; ++i) {
        // OpenFrom() does not return here until the box closes, so the closing has to be queued
        // beforehand. The timer fires inside the event loop that exec() runs, notes the modal box
        // and clicks Close; queued after the call, it would never get its turn.
        QTimer::singleShot(0, &main, [&] {
            auto *open = qobject_cast<AboutDlg *>(QApplication::activeModalWidget());
            shown << open;
            if (open)
                open->CloseButton->click();
        });
        AboutDlg *box = AboutDlg::OpenFrom(&main);
        QVERIFY(!box->isVisible());
    }
    QCOMPARE(shown.size(), 2);
    // The same pointer both times shows that the box is kept and reused, not built anew.
    QVERIFY(shown.at(0) && shown.at(0) == shown.at(1));
    QCOMPARE(main.findChildren<AboutDlg *>().size(), 1);
}

void TestRepairKit::siblingKeys_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("written") << true;
    QTest::newRow("a store that cannot be written") << false;
}

// Every key gets the value; a failed write is logged and the next key is
// written all the same.
void TestRepairKit::siblingKeys()
{
    QFETCH(bool, writable);
    // Makes the fake store report failure on writing out.
    m_settings.syncSucceeds = writable;
    const QStringList keys = {QStringLiteral(R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\Kinoveld)"),
                              QStringLiteral(R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\Mendolith)")};
    if (!writable) {
        // The messages are expected and not just hidden: QtTest fails the test if one announced
        // here does not arrive. So both keys must log, which also shows that the first failure did
        // not stop the loop.
        for (const QString &key : keys)
            QTest::ignoreMessage(QtWarningMsg, qPrintable("The interface language could not be written into " + key));
    }
    CopyLanguageToSiblings(6, keys);
    // cleanup() clears the stores but not this switch, so it is restored here.
    m_settings.syncSucceeds = true;
    // The fake names a store by the path without its fixed front part, then a bar and the last key
    // part. The value is there in the failing row too, as it is set before the write-out reports
    // its result.
    QCOMPARE(m_settings.stores.value(QStringLiteral("Salvorix/Zaro Roravuzo|Kinoveld")).value("LanguageType"), QVariant(6));
    QCOMPARE(m_settings.stores.value(QStringLiteral("Salvorix/Zaro Roravuzo|Mendolith")).value("LanguageType"), QVariant(6));
    // Exactly the two listed keys were touched and no other store came into being.
    QCOMPARE(m_settings.stores.size(), 2);
}


// The menu has entries 0 to 10, so 10 is the last valid mark and 11 the first past the end. An
// expected entry of -1 matches no index in the test's loop and so means that nothing is checked.
void TestRepairKit::languageMenu_data()
{
    QTest::addColumn<int>("marked");
    QTest::addColumn<int>("checkedEntry");
    QTest::newRow("English") << 0 << 0;
    QTest::newRow("Hindi") << 10 << 10;
    QTest::newRow("past the last entry") << 11 << -1;
    QTest::newRow("negative") << -1 << -1;
}

// Eleven checkable entries in language order; an entry hands its language
// to the owner; the mark moves to the language and never past the menu.
void TestRepairKit::languageMenu()
{
    QFETCH(int, marked);
    QFETCH(int, checkedEntry);
    QWidget owner;
    QList<int> chosen;
    QMenu *menu = BuildRepairLanguageMenu(&owner, "RepairKitTest", [&chosen](int language) { chosen << language; });
    QCOMPARE(menu->parent(), &owner);
    const QList<QAction *> entries = menu->actions();
    QCOMPARE(entries.size(), 11);
    QCOMPARE(entries.at(9)->text(), QStringLiteral("Portuguese Brazil"));
    // Another entry is checked first, so marking has to clear an old mark as well as set the new
    // one. In the out-of-range rows this shows that the old mark goes although no new one comes.
    entries.at(3)->setChecked(true);
    MarkRepairLanguage(menu, marked);
    for (int i = 0; i < entries.size(); ++i)
        QCOMPARE(entries.at(i)->isChecked(), i == checkedEntry);
    entries.at(7)->trigger();
    // Just the triggered entry was reported. Neither setChecked() nor MarkRepairLanguage() above
    // called the owner, so updating the mark cannot set off another language change.
    QCOMPARE(chosen, QList<int>{7});
    // A null menu must be accepted; the test passes here simply by not crashing.
    MarkRepairLanguage(nullptr, marked);

    QPushButton flag(&owner);
    // The position is scaled: 96 * 1.5 = 144 for x.
    PlaceRepairLanguageFlag(&flag, 96, 1.5f);
    QCOMPARE(flag.geometry(), QRect(144, 60, 30, 30));
}

// Creates the QApplication that widgets and pixmaps need and runs the private slots in the order
// of their declaration. formPieces() is defined below, but being declared in the class it runs
// like the others.
QTEST_MAIN(TestRepairKit)
// The form pieces the question forms share: the frame's shape and shadow,
// the flat button and the picture label under their names and rectangles.
void TestRepairKit::formPieces()
{
    QDialog dialog;
    QFrame *plain = formparts::BorderFrame(&dialog, QRect(0, 0, 400, 140), QFrame::Box);
    QCOMPARE(plain->objectName(), QStringLiteral("frame"));
    QCOMPARE(plain->geometry(), QRect(0, 0, 400, 140));
    QCOMPARE(plain->frameShape(), QFrame::Box);
    QCOMPARE(plain->frameShadow(), QFrame::Plain);
    // The shadow argument is optional: the frame above left it out and became Plain. The empty
    // rectangle does not matter, as just the shadow is looked at.
    QCOMPARE(formparts::BorderFrame(&dialog, QRect(), QFrame::Box, QFrame::Raised)->frameShadow(), QFrame::Raised);

    QPushButton *button = formparts::FlatButton(plain, "OkButton", QRect(309, 106, 81, 26));
    QCOMPARE(button->parent(), plain);
    QCOMPARE(button->objectName(), QStringLiteral("OkButton"));
    QCOMPARE(button->geometry(), QRect(309, 106, 81, 26));
    QVERIFY(button->isFlat());

    // A real picture is written to a temporary folder, so the label loads it from a path as it
    // would any file. At 8 x 8 it is far smaller than the 67 x 67 label, which makes scaling and
    // not scaling tell apart.
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("piece.png"));
    QVERIFY(picture.save(path));
    for (bool scaled : {false, true}) {
        QLabel *label = formparts::PictureLabel(plain, "InageLbl", QRect(5, 30, 67, 67), path, scaled);
        QCOMPARE(label->objectName(), QStringLiteral("InageLbl"));
        QCOMPARE(label->geometry(), QRect(5, 30, 67, 67));
        // The stored pixmap keeps its 8 x 8 in both passes, because QLabel stretches scaled
        // contents while painting and leaves the picture it holds unchanged.
        QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(8, 8));
        QCOMPARE(label->hasScaledContents(), scaled);
    }
    // A picture that does not load leaves the label without one.
    QLabel *missing = formparts::PictureLabel(plain, "missing", QRect(), QStringLiteral(":/no/such.png"));
    QVERIFY(missing->pixmap(Qt::ReturnByValue).isNull());
}

#include "tst_repair_kit.moc"
