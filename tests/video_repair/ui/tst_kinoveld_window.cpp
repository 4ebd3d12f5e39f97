// The video repair program's start and main window: the start page and its
// workers, the scale a window is built at and the fit to the screen, the
// picture sets, the selection state of the video list, the title strip, the
// fade-in, the tool-bar slides, every worker signal reaching its slot, More
// Tools and the sibling programs, the About box
// and the update check after the first show, the output folder, the notice
// dialog and the question answers of the dialogs' frame, the catalogues, and
// the one-instance lock of the real program.
#include "FakePlatform.h"
#include "platform/SingleInstanceLock.h"
#include "ui/repair_kit/AboutDlg.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/KinoveldStartup.h"
#include "video_repair/ui/VideoDialogs.h"
#include "video_repair/ui/VideoLayouts.h"
#include "video_repair/ui/VideoMessageDialogs.h"
#include "video_repair/ui/VideoRepairWindow.h"
#include "update/UpdateChecker.h"

#include "PictureLooks.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <signal.h>
#include <sys/types.h>

namespace {

// Delivers a mouse event straight to the widget's handlers, so nothing has to be shown and the
// real pointer is not involved. `button` is the one that changed and `buttons` the ones held down:
// a drag move passes Qt::NoButton with Qt::LeftButton held.
void SendMouse(QWidget *widget, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // Taken from the widget's position at this moment. The same local point therefore gives
    // another global one after the window has moved, which matters when several events make up a
    // drag.
    const QPoint global = widget->mapToGlobal(local);
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    // sendEvent returns only after the handler has run, so the callers can check the result on the
    // next line without an event loop.
    QCoreApplication::sendEvent(widget, &event);
}

// Asks isHidden() instead of isVisible(), because most tests never show the window and no child of
// an unshown window is visible. A child counts as shown here unless it was hidden itself; a hidden
// parent does not make it count as hidden.
bool Shown(const QWidget *widget)
{
    return !widget->isHidden();
}

} // namespace

// Qt Test runs the private slots as tests, each slot with a matching _data function once per row.
// initTestCase() runs first although two tests are declared above it, and init() runs before every
// row. The tests share the program-wide state in gRepairProgram, gKinoveld and gVideoRepair and
// the static hooks of VideoRepairWindow, so whatever a test changes there has to be put back by
// init() or by the test itself.
class TestKinoveldWindow : public QObject
{
    Q_OBJECT
private:
    // Declared before m_useSettings, which is given a pointer to it. Members are destroyed in
    // reverse order, so the scoped object goes first and never outlives the store it points to.
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    // Sentences handed to the ShowNotice hook since init(), in order. Tests compare the whole
    // list, so an additional notice fails them as well as a missing one.
    QStringList m_notices;
    // Counts the calls of the QuitProgram hook; the hook only counts, so the test process goes on
    // after the window has asked the program to end.
    int m_quits = 0;

    // Writes a value into the product's key. A value the window reads while it is built has to be
    // written before the window is constructed.
    void SetKey(const QString &name, const QVariant &value) { gRepairProgram.ProductKey()->SetValue(name, value); }

private slots:
    void titleIconIsNoWhiteSquare_data();
    void titleIconIsNoWhiteSquare();
    void okPressedLooksAtWork_data();
    void okPressedLooksAtWork();
    void initTestCase();
    void cleanupTestCase();
    void init();
    void startPage();
    void layoutScale_data();
    void layoutScale();
    void pictureSets_data();
    void pictureSets();
    void fitToScreen_data();
    void fitToScreen();
    void languageLayout_data();
    void languageLayout();
    void itemClicked_data();
    void itemClicked();
    void titleStrip_data();
    void titleStrip();
    void minimiseAndClose();
    void fadeIn();
    void slideTicks_data();
    void slideTicks();
    void slideTimer();
    void progressWidgets();
    void moreToolsMenu();
    void siblingLaunch_data();
    void siblingLaunch();
    void aboutAndUpdateAfterShow();
    void changeDestPath();
    void noticeDialog_data();
    void noticeDialog();
    void noticeDrag();
    void questionAnswers();
    void catalogues_data();
    void catalogues();
    void oneInstance();
};

// Runs once before all tests. Both hooks capture this object and are static members of the window
// class, so they serve every window the tests build: a notice is recorded where a dialog would
// wait for a click.
void TestKinoveldWindow::initTestCase()
{
    m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    UseRepairProgramFonts();
    VideoRepairWindow::ShowNotice = [this](QWidget *, const QString &text) { m_notices << text; };
    VideoRepairWindow::QuitProgram = [this] { ++m_quits; };
}

// Clears the hooks, two of which capture this object. ChooseFolder and CreateUpdateChecker are
// cleared by their own tests too, but a failed check returns from a test early, before it reaches
// that line.
void TestKinoveldWindow::cleanupTestCase()
{
    VideoRepairWindow::ShowNotice = nullptr;
    VideoRepairWindow::QuitProgram = nullptr;
    VideoRepairWindow::ChooseFolder = nullptr;
    VideoRepairWindow::CreateUpdateChecker = nullptr;
}

// Gives every row fresh program state. The product and its settings path are assigned after
// gRepairProgram has been replaced, since the replacement would wipe them. The stored values are
// emptied as well, so a row starts with no language and no resize setting unless it writes one.
void TestKinoveldWindow::init()
{
    gRepairProgram = RepairProgram();
    gRepairProgram.Product = RepairProduct::Kinoveld;
    gRepairProgram.SettingsRegPath = KinoveldKeyPath();
    gKinoveld = KinoveldProgram();
    gVideoRepair.Reset();
    m_settings.stores.clear();
    m_notices.clear();
    m_quits = 0;
}

// The window opens on the start page with both workers idle.
void TestKinoveldWindow::startPage()
{
    VideoRepairWindow window;
    QCOMPARE(window.size(), QSize(850, 600));
    // A maximum equal to the size keeps the window from being enlarged beyond its layout.
    QCOMPARE(window.maximumSize(), QSize(850, 600));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(gRepairProgram.MainWindow.data(), &window);
    QVERIFY(Shown(window.AddFile_frame));
    QVERIFY(!Shown(window.frame_2));
    QVERIFY(!Shown(window.VideoList));
    QVERIFY(!Shown(window.RepairView));
    // A QTreeWidget starts with one column, so zero shows that the window has set the count
    // itself.
    QCOMPARE(window.VideoList->columnCount(), 0);
    QCOMPARE(window.VideoList->geometry(), QRect(22, 200, 805, 300));
    QVERIFY(!window.RepairThread.isRunning());
    QVERIFY(!window.SavingThread.isRunning());
    QVERIFY(!window.RemoveBtn->isEnabled());
    QVERIFY(!window.RepairBtn->isEnabled());
    // These widgets must have been hidden one by one: Shown() does not look at the parent, so
    // being on a hidden page would not be enough. A failure prints the object name of the widget
    // concerned.
    for (QWidget *hidden : std::initializer_list<QWidget *>{window.AddFileBtn, window.RemoveBtn, window.RepairBtn,
                                                            window.ChnageLoc_Btn, window.SelectAllBtn, window.maximaBtn,
                                                            window.MaximiazeBtn_2, window.label_6, window.label_7})
        QVERIFY2(!Shown(hidden), qPrintable(hidden->objectName()));
    QCOMPARE(window.PercentLabl->text(), QStringLiteral("0%"));
    QCOMPARE(window.pushButton->text(), QStringLiteral("Add Videos"));
    QCOMPARE(window.saveBtn->text(), QStringLiteral("Save Repaired Files"));
    QCOMPARE(window.label_5->text(), QStringLiteral("Add Your Corrupt Videos to Repair"));
    QCOMPARE(window.RepairBtn->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::white));
    QVERIFY(gKinoveld.StartPageShown);
    QCOMPARE(window.NextFileId, 2);
    QVERIFY(!window.ListShown);
    QCOMPARE(window.windowTitle(), QStringLiteral("Kinoveld"));
    // 25 pixels above the centre of the whole desktop.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // Only the desktop's width and height enter the sum. On a 1920 x 1080 desktop the window goes
    // to x = (1920 - 850) / 2 = 535 and y = (1080 - 600) / 2 - 25 = 215.
    CenterOnDesktop(&window);
    QCOMPARE(window.pos(), QPoint((desktop.width() - 850) / 2, (desktop.height() - 600) / 2 - 25));
    // Init leaves the repair page's slide running, both toggles checked.
    QVERIFY(window.MenuBtn_1->isChecked());
    QVERIFY(window.MenuBtn_2->isChecked());
    // The pointer is tested first, so a timer that was never created fails the check instead of
    // crashing the test.
    QVERIFY(window.ToolBarTimer && window.ToolBarTimer->isActive());
    QCOMPARE(window.ToolBarTimer->interval(), 15);
    QCOMPARE(window.AbutBtn_1->toolTip(), QStringLiteral("About"));
    QCOMPARE(window.UpdateBtn_2->toolTip(), QStringLiteral("Update"));
    // Both lists are the kit's: Space toggles no check mark, no context menu.
    for (MyTreeWidget *list : {window.VideoList, window.RepairView}) {
        QCOMPARE(list->contextMenuPolicy(), Qt::NoContextMenu);
        // The window leaves its lists without columns, and the item's text and check mark need
        // column 0.
        list->setColumnCount(1);
        auto *item = new QTreeWidgetItem(list, {QStringLiteral("movie.mp4")});
        // With this flag an ordinary tree view would toggle the check mark on Space. Without it
        // the mark would stay for another reason and the check below would prove nothing.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        // A key press in an item view acts on the current item, so one has to be set before Space
        // is sent.
        list->setCurrentItem(item);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(item->checkState(0), Qt::Checked);
    }
}

// Every window and dialog copies the start-up scale; "ResizeAppforDPI" false
// builds them at 1.0, a missing value is written as true.
void TestKinoveldWindow::layoutScale_data()
{
    // An invalid QVariant marks the row in which the value is missing, which a bool column could
    // not tell apart from false.
    QTest::addColumn<QVariant>("resize"); // invalid: not in the key
    QTest::addColumn<float>("scale");
    QTest::newRow("absent") << QVariant() << 1.5f;
    QTest::newRow("true") << QVariant(true) << 1.5f;
    QTest::newRow("false") << QVariant(false) << 1.0f;
}

// The setting and the start-up scale are both in place before TakeLayoutScale() runs. It returns
// the scale, stores it in gRepairProgram.Scale and writes a missing setting back, and each of the
// three effects is checked.
void TestKinoveldWindow::layoutScale()
{
    QFETCH(QVariant, resize);
    QFETCH(float, scale);
    if (resize.isValid())
        SetKey(QStringLiteral("ResizeAppforDPI"), resize);
    gKinoveld.UiScale = 1.5f;
    QCOMPARE(TakeLayoutScale(), scale);
    QCOMPARE(gRepairProgram.Scale, scale);
    // A value that was present must come back unchanged, including false; only the missing one
    // turns into true.
    QCOMPARE(gRepairProgram.ProductKey()->Value(QStringLiteral("ResizeAppforDPI")), resize.isValid() ? resize : true);
    InfoDlgClass notice;
    // Sizes are cut to whole pixels, not rounded. At 1.5 the notice is 747 x 261, and at 1.0 it is
    // 498 x 174.
    QCOMPARE(notice.size(), QSize(int(498 * scale), int(174 * scale)));
}

void TestKinoveldWindow::okPressedLooksAtWork_data()
{
    QTest::addColumn<float>("scale");
    QTest::newRow("1.0") << 1.0f;
    QTest::newRow("1.25") << 1.25f;
    QTest::newRow("1.5") << 1.5f;
}

// A pressed OK is at work: it never takes the grey of a disabled button.
void TestKinoveldWindow::okPressedLooksAtWork()
{
    QFETCH(float, scale);
    gRepairProgram.Scale = scale;
    InfoDlgClass notice;
    // Gives the share of the button's pixels close to the colour A9 BB D3. grab() renders the
    // button into a pixmap, so the dialog need not be shown, and calling it again after a state
    // change draws the new state.
    const auto greyShare = [&notice] {
        const QImage drawn = notice.OkBtn->grab().toImage();
        int grey = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                // Adds 1 for a pixel whose three channels each lie within 9 of the target, so red
                // counts from 160 to 178. The tolerance takes in small differences left by
                // smoothing or scaling the picture.
                grey += qAbs(c.red() - 0xA9) < 10 && qAbs(c.green() - 0xBB) < 10 && qAbs(c.blue() - 0xD3) < 10;
            }
        }
        return double(grey) / (double(drawn.width()) * drawn.height());
    };
    // The unpressed button is measured first. If it already held much of this colour, the figure
    // for the pressed one would say nothing.
    QVERIFY(greyShare() < 0.05);
    // setDown() changes only the drawn state. Unlike a click it emits no clicked signal, so the
    // notice stays as it is while the button is measured.
    notice.OkBtn->setDown(true);
    const double pressed = greyShare();
    QVERIFY2(pressed < 0.05, qPrintable(QString::number(pressed)));
    notice.OkBtn->setDown(false);
    gRepairProgram.Scale = 1.0f;
}

void TestKinoveldWindow::pictureSets_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("indicators24");
    QTest::addColumn<QString>("menuEnding");
    QTest::addColumn<QString>("updateEnding");
    QTest::newRow("1.0") << 1.0f << ":/images/96-DPI/" << false << ".png" << ".bmp";
    QTest::newRow("1.25") << 1.25f << ":/images/125-DPI/" << false << ".bmp" << ".BMP";
    QTest::newRow("1.5") << 1.5f << ":/images/144-DPI/" << false << ".png" << ".BMP";
    QTest::newRow("2.0") << 2.0f << ":/images/144-DPI/" << false << ".png" << ".BMP";
    // A 110-DPI screen: the 144-DPI pictures with their indicators at 24 x 24.
    QTest::newRow("1.146") << 1.146f << ":/images/144-DPI/" << true << ".png" << ".BMP";
}

void TestKinoveldWindow::pictureSets()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    QFETCH(bool, indicators24);
    QFETCH(QString, menuEnding);
    QFETCH(QString, updateEnding);
    VideoRepairWindow window;
    // Assigned after the window is built, because building it copies the start-up scale over this
    // value. LayOut() then lays the existing window out again at the row's scale.
    gRepairProgram.Scale = scale;
    window.LayOut();
    QCOMPARE(window.size(), QSize(int(850 * scale), int(600 * scale)));
    // Each of the four numbers is scaled and cut by itself. At 1.25 the list is at 27 (from 27.5),
    // 250 and measures 1006 (from 1006.25) x 375.
    QCOMPARE(window.VideoList->geometry(), QRect(int(22 * scale), int(200 * scale), int(805 * scale), int(300 * scale)));
    QVERIFY(window.RepairBtn->styleSheet().contains(QStringLiteral("QPushButton:enabled {border-image: url(%1Repair.png)")
                                                        .arg(folder)));
    QVERIFY(window.RepairBtn->styleSheet().contains(folder + QStringLiteral("Repair- Disable.png")));
    QVERIFY(window.MenuBtn_1->styleSheet().contains(folder + QStringLiteral("M-N") + menuEnding));
    QVERIFY(window.UpdateBtn_2->styleSheet().contains(folder + QStringLiteral("Update -N") + updateEnding));
    QVERIFY(window.closeBtn->styleSheet().startsWith(QStringLiteral("QPushButton{min-height: 20px;min-width: 20px; ")));
    // In the 144-DPI set the title-bar trio has an enabled rule and no
    // pressed one.
    const bool set144 = folder.contains(QLatin1String("144"));
    // Both facts are compared with set144 and so are checked in each direction: the other sets
    // must have a pressed rule and must not begin with the enabled one.
    QCOMPARE(window.HelpBtn_1->styleSheet().startsWith(QLatin1String("QPushButton:enabled")), set144);
    QCOMPARE(window.HelpBtn_1->styleSheet().contains(QLatin1String(":pressed")), !set144);
    // The explicit 24-pixel size belongs to the 1.146 row alone. The 1.5 and 2.0 rows use the same
    // folder and must not have it.
    QCOMPARE(window.Select_All->styleSheet().contains(QLatin1String("width:24px;height: 24px;")), indicators24);
    QVERIFY(window.Select_All->styleSheet().contains(folder + QStringLiteral("img_PartiallyCheckBox.png")));
    QCOMPARE(window.label_3->styleSheet(), QStringLiteral("border-image:url(%1top ribbon.png);").arg(folder));
    QCOMPARE(window.label_4->styleSheet(), window.label_3->styleSheet());
    QVERIFY(!window.SeperateLbl_10->pixmap(Qt::ReturnByValue).isNull());
    // Compared as a whole, so a change in the spacing or order of the rules fails too. The
    // pictures end in EN because init() has left no stored language.
    QCOMPARE(window.add_filebtn->styleSheet(),
             QStringLiteral("QPushButton:enabled {border-image: url(%1Add fileEN.png);}QPushButton:pressed "
                            "{border-image: url(%1Add filepressEN.png)}")
                 .arg(folder));
    // Every picture the sheets name is drawn into the set.
    for (const QString &name : {QStringLiteral("Repair.png"), QStringLiteral("M-N") + menuEnding,
                                QStringLiteral("Update -N") + updateEnding, QStringLiteral("Add fileEN.png"),
                                QStringLiteral("top ribbon.png"), QStringLiteral("Lang- Flag disable.bmp")}) {
        // The flag picture is required of the 96 and 125 sets only; the 144 set is let off.
        if (name.startsWith(QLatin1String("Lang")) && set144)
            continue;
        // A style sheet naming a picture that does not exist draws nothing and raises no error a
        // test could see, so each file is loaded here. QImage is null when the file is missing or
        // cannot be decoded.
        QVERIFY2(!QImage(folder + name).isNull(), qPrintable(folder + name));
    }
}

// A window larger than the work area steps its scale down and lays itself
// out again; 1.0 is never tested.
void TestKinoveldWindow::fitToScreen_data()
{
    // The rows follow from 850 x 600. At 1.5 the window is 1275 x 900, too high for 728, and at
    // 1.25 it is still 750 high, so 1366 x 728 ends at 1.0. In 1100 x 760 the size at 1.25, 1062 x
    // 750, fits. At 1.146 a width of 974 exceeds 900. At 1.0 the window stays as it is even on 640
    // x 480, and an empty area also ends at 1.0.
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<float>("fitted");
    QTest::newRow("1.5 fits 1600 x 1000") << 1.5f << QSize(1600, 1000) << 1.5f;
    QTest::newRow("1.5 on 1366 x 728") << 1.5f << QSize(1366, 728) << 1.0f;
    QTest::newRow("1.5 on 1100 x 760") << 1.5f << QSize(1100, 760) << 1.25f;
    QTest::newRow("1.146 on 900 x 700") << 1.146f << QSize(900, 700) << 1.0f;
    QTest::newRow("1.0 on 640 x 480") << 1.0f << QSize(640, 480) << 1.0f;
    QTest::newRow("no screen") << 2.0f << QSize(0, 0) << 1.0f;
}

void TestKinoveldWindow::fitToScreen()
{
    QFETCH(float, scale);
    QFETCH(QSize, area);
    QFETCH(float, fitted);
    VideoRepairWindow window;
    gRepairProgram.Scale = scale;
    window.LayOut();
    // The work area is passed in, so the result does not depend on the screen of the machine
    // running the test.
    window.FitWidgetToScreen(area);
    // The fitted scale is written back to the shared value, where whatever is laid out next will
    // find it.
    QCOMPARE(gRepairProgram.Scale, fitted);
    QCOMPARE(window.size(), QSize(int(850 * fitted), int(600 * fitted)));
    // QRect::right() is the last pixel inside the rectangle, x + width - 1, so 1 is added to get
    // the edge. A button left at its old, larger position would stick out of the reduced window.
    QCOMPARE(window.closeBtn->geometry().right() + 1 <= window.width(), true);
}

// The stored language chooses the table; a value outside 0 to 10 is English.
void TestKinoveldWindow::languageLayout_data()
{
    // -100 is this table's own mark for "nothing stored" and is never written to the key. The
    // values 11 and -1 lie one step outside either end of the range, and 10 is the last valid one.
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("code");
    QTest::newRow("absent") << -100 << "EN";
    QTest::newRow("German") << 1 << "DE";
    QTest::newRow("Hindi") << 10 << "HI";
    QTest::newRow("11") << 11 << "EN";
    QTest::newRow("-1") << -1 << "EN";
}

// The language is stored before the window is constructed, as construction alone has to bring the
// code, the geometry and the pictures into line with it.
void TestKinoveldWindow::languageLayout()
{
    QFETCH(int, stored);
    QFETCH(QString, code);
    if (stored != -100)
        SetKey(QStringLiteral("LanguageType"), stored);
    VideoRepairWindow window;
    QCOMPARE(gRepairProgram.LanguageCode(), code);
    // KinoveldLanguage() turns an out-of-range number into 0, so the rows 11 and -1 are compared
    // with the English table.
    const LayoutTable expected = videolayouts::MainWindow(KinoveldLanguage(stored == -100 ? 0 : stored), 0);
    QCOMPARE(window.pushButton->geometry(), expected.RectOf("pushButton"));
    QCOMPARE(window.MoreToolBtn->geometry(), expected.RectOf("MoreToolBtn"));
    // The German pictures carry GR in their names while the language code is DE. A picture name
    // built from the code alone would miss them.
    const QString addCode = code == QLatin1String("DE") ? QStringLiteral("GR") : code;
    QVERIFY(window.add_filebtn->styleSheet().contains(QStringLiteral("Add file%1.png").arg(addCode)));
}

// selectAll is the state expected of the select-all box: checked when every row is, partial when
// some are, unchecked when none is. A running repair overrides the rows, so even "xxx" gives
// disabled buttons and an unchecked box.
void TestKinoveldWindow::itemClicked_data()
{
    QTest::addColumn<QString>("checks"); // one letter a row: x checked, - unchecked
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("selectAll"); // Qt::CheckState
    QTest::newRow("all checked") << "xxx" << false << true << int(Qt::Checked);
    QTest::newRow("one of three") << "-x-" << false << true << int(Qt::PartiallyChecked);
    QTest::newRow("none") << "---" << false << false << int(Qt::Unchecked);
    QTest::newRow("while a repair runs") << "xxx" << true << false << int(Qt::Unchecked);
}

void TestKinoveldWindow::itemClicked()
{
    QFETCH(QString, checks);
    QFETCH(bool, running);
    QFETCH(bool, enabled);
    QFETCH(int, selectAll);
    VideoRepairWindow window;
    // The start page leaves the list without columns, and the check marks are kept in column 0.
    window.VideoList->setColumnCount(1);
    for (const QChar mark : checks) {
        auto *item = new QTreeWidgetItem(window.VideoList, {QStringLiteral("movie.mp4")});
        item->setCheckState(0, mark == QLatin1Char('x') ? Qt::Checked : Qt::Unchecked);
    }
    gVideoRepair.RepairJobRunning = running;
    // The signal is emitted directly, with no mouse involved. It always names the middle row,
    // while the expected outcome depends on the marks of all three.
    emit window.VideoList->itemClicked(window.VideoList->topLevelItem(1), 0);
    QCOMPARE(window.RepairBtn->isEnabled(), enabled);
    QCOMPARE(window.RemoveBtn->isEnabled(), enabled);
    QCOMPARE(int(window.SelectAllBtn->checkState()), selectAll);
    // While a repair runs the third state is left open; only the enabled and checked states are
    // fixed for that row.
    if (!running)
        QVERIFY(window.SelectAllBtn->isTristate());
}

// The drag starts only in the title strip, 602 x 30 times the scale.
void TestKinoveldWindow::titleStrip_data()
{
    // The right and bottom edges do not belong to the strip. At 1.5 it measures 903 x 45, so (902,
    // 44) is its last point, while x = 903 or y = 45 is already outside.
    QTest::addColumn<float>("scale");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");
    QTest::newRow("1.0 (601, 29)") << 1.0f << QPoint(601, 29) << true;
    QTest::newRow("1.0 (602, 0)") << 1.0f << QPoint(602, 0) << false;
    QTest::newRow("1.0 (0, 30)") << 1.0f << QPoint(0, 30) << false;
    QTest::newRow("1.5 (902, 44)") << 1.5f << QPoint(902, 44) << true;
    QTest::newRow("1.5 (903, 0)") << 1.5f << QPoint(903, 0) << false;
    QTest::newRow("1.5 (0, 45)") << 1.5f << QPoint(0, 45) << false;
}

// Sends a whole press, move and release from the point. Outside the strip the press must not start
// a drag, so the same move leaves the window where it is.
void TestKinoveldWindow::titleStrip()
{
    QFETCH(float, scale);
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    VideoRepairWindow window;
    // Set after construction, which would replace it with the start-up scale, and before LayOut().
    gRepairProgram.Scale = scale;
    window.LayOut();
    QCOMPARE(window.IsPointInTitleStrip(point), inside);
    SendMouse(&window, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(gRepairProgram.DialogDragActive, inside);
    // Read after the press, so only the effect of the move is compared.
    const QPoint before = window.pos();
    SendMouse(&window, QEvent::MouseMove, point + QPoint(40, 25), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.pos() != before, inside);
    SendMouse(&window, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
    // Holds for both kinds of row. The flag is shared by the whole program, so a drag left active
    // would carry over to the next window.
    QVERIFY(!gRepairProgram.DialogDragActive);
}

// Either page's minimise button minimises the window, which keeps its page;
// either close button asks the window to close.
void TestKinoveldWindow::minimiseAndClose()
{
    for (const bool repairPage : {false, true}) {
        // A new window for each page, since the first round ends with its window closed.
        VideoRepairWindow window;
        window.AddFile_frame->setVisible(!repairPage);
        window.frame_2->setVisible(repairPage);
        window.show();
        // The window must really be on screen before it can be minimised, as the state change
        // comes from the window system.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        (repairPage ? window.MiniMiseBtn2 : window.MiniMaBtn)->click();
        // Polled, because the minimised state may be reported some time after the click has
        // returned.
        QTRY_VERIFY(window.windowState() & Qt::WindowMinimized);
        window.showNormal();
        QCOMPARE(Shown(window.frame_2), repairPage);
        QCOMPARE(Shown(window.AddFile_frame), !repairPage);
        // The exit question comes first; Yes, once its loop runs, lets the
        // window go.
        QTimer answer;
        // The click on the close button does not return until the question is answered, so the
        // answer has to come from a timer running inside the question's own loop. The loop level
        // is 0 while no event loop runs, so the test also waits for that loop to exist before
        // pressing Yes.
        connect(&answer, &QTimer::timeout, &window, [&window, &answer] {
            if (window.CloseDialog && window.CloseDialog->isVisible() && QThread::currentThread()->loopLevel() > 0) {
                // Stopped before the click, so Yes is pressed only once.
                answer.stop();
                window.CloseDialog->YesBtn->click();
            }
        });
        answer.start(10);
        (repairPage ? window.closeBtn_2 : window.closeBtn)->click();
        QVERIFY(!window.isVisible());
    }
}

// Each 30 ms tick sets the opacity reached, then adds 0.1; the tenth ends
// the fade at 1 and deletes its timer.
void TestKinoveldWindow::fadeIn()
{
    // The slot is called by hand and no event loop runs in between, so the real timer adds no
    // ticks and the count is exact.
    VideoRepairWindow window;
    window.StartFadeIn();
    QCOMPARE(window.windowOpacity(), 0.0);
    QVERIFY(window.FadeTimer && window.FadeTimer->isActive());
    QCOMPARE(window.FadeTimer->interval(), 30);
    QVERIFY(!window.windowIcon().isNull());
    for (int tick = 1; tick <= 9; ++tick) {
        window.OnTimerSlot();
        QVERIFY(window.FadeTimer);
        QVERIFY(window.windowOpacity() < 1.0);
    }
    // The first tick sets 0 and the ninth 0.8, so the value lies between 0.7 and 1 just before the
    // last tick.
    QVERIFY(window.windowOpacity() > 0.7);
    window.OnTimerSlot();
    QCOMPARE(window.windowOpacity(), 1.0);
    // The member must be empty at once, although the timer object itself is deleted later.
    QVERIFY(!window.FadeTimer);
    // Deferred deletions are carried out by an event loop, and none is running here. Sending them
    // explicitly lets the next line see whether the timer is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

// Two pages times two directions. A checked toggle brings the items in and an unchecked one takes
// them out.
void TestKinoveldWindow::slideTicks_data()
{
    QTest::addColumn<bool>("firstPage");
    QTest::addColumn<bool>("checked");
    QTest::newRow("start page, toggle checked") << true << true;
    QTest::newRow("start page, toggle unchecked") << true << false;
    QTest::newRow("repair page, toggle checked") << false << true;
    QTest::newRow("repair page, toggle unchecked") << false << false;
}

// 22 ticks of 0.05: one item changes every second tick, as the step table
// says, and the last tick stops the timer.
void TestKinoveldWindow::slideTicks()
{
    QFETCH(bool, firstPage);
    QFETCH(bool, checked);
    // The items in the order the slide reaches them: 0.1 to 1.0.
    const QStringList shownFirst = {"SeperateLbl_1", "LanguageBtn_1", "SeperateLbl_3", "AbutBtn_1",     "HelpBtn_1",
                                    "SeperateLbl_4", "UpdateBtn_1",   "SeperateLbl_5", "",              ""};
    // The second page's items follow the same order under their own names. The position gives the
    // tick: LanguageBtn_2 at index 1 changes on tick 2 * (1 + 1) = 4, and the last name, at index
    // 7, on tick 16. Empty names are steps that change nothing.
    const QStringList shownSecond = {"SeperateLbl_2", "LanguageBtn_2", "SeperateLbl_6", "AbutBtn_2",     "HelpBtn_2",
                                     "SeperateLbl_7", "UpdateBtn_2",   "SeperateLbl_8", "",              ""};
    // The hiding order is the showing order reversed, so its two empty steps come first.
    // SeperateLbl_5 at index 2 goes on tick 6 and SeperateLbl_1 at index 9 on tick 20.
    const QStringList hiddenFirst = {"", "", "SeperateLbl_5", "UpdateBtn_1", "SeperateLbl_4",
                                     "HelpBtn_1", "AbutBtn_1", "SeperateLbl_3", "LanguageBtn_1", "SeperateLbl_1"};
    const QStringList hiddenSecond = {"", "", "SeperateLbl_8", "UpdateBtn_2", "SeperateLbl_7",
                                      "HelpBtn_2", "AbutBtn_2", "SeperateLbl_6", "LanguageBtn_2", "SeperateLbl_2"};
    const QStringList &items = checked ? (firstPage ? shownFirst : shownSecond) : (firstPage ? hiddenFirst : hiddenSecond);

    VideoRepairWindow window;
    QPushButton *toggle = firstPage ? window.MenuBtn_1 : window.MenuBtn_2;
    // Set before the slide is started, because the toggle's state decides its direction.
    toggle->setChecked(checked);
    if (firstPage)
        window.OnMenuProduct();
    else
        window.OnSecondMenuProduct();
    QCOMPARE(window.ToolBarProgress, 0.0f);
    // Every item starts in the state the slide takes it out of.
    for (const QString &name : items) {
        // Widgets are looked up by object name, so each name has to match an entry of the tables
        // above. Starting from the opposite state makes every later change visible.
        if (!name.isEmpty())
            window.findChild<QWidget *>(name)->setVisible(!checked);
    }
    // This separator is in none of the four tables; it shows that a slide leaves other widgets
    // alone.
    QWidget *untouched = window.findChild<QWidget *>(QStringLiteral("SeperateLbl_10"));
    const bool untouchedShown = Shown(untouched);
    // Every tick checks all items, not only the one whose turn it is, so an item that changes too
    // early, too late or twice is caught.
    for (int tick = 1; tick <= 22; ++tick) {
        if (firstPage)
            window.OnToolBarTimerSlot();
        else
            window.OnToolBarTimerSlot2();
        for (int step = 0; step < items.size(); ++step) {
            if (items.at(step).isEmpty())
                continue;
            const QWidget *item = window.findChild<QWidget *>(items.at(step));
            // Shown items stay shown and hidden ones hidden: the only change
            // is the one of the item's step.
            const bool reached = tick >= 2 * (step + 1);
            QVERIFY2(Shown(item) == (reached ? checked : !checked),
                     qPrintable(QStringLiteral("tick %1, %2").arg(tick).arg(items.at(step))));
        }
        // The timer must survive the last change of an item, on tick 20 at the latest, and stop
        // exactly on tick 22.
        QCOMPARE(window.ToolBarTimer->isActive(), tick < 22);
    }
    QCOMPARE(Shown(untouched), untouchedShown);
    if (checked) {
        // After sliding in, the language button is enabled on the start page only, while the
        // update button is enabled on both.
        QCOMPARE(window.findChild<QWidget *>(firstPage ? "LanguageBtn_1" : "LanguageBtn_2")->isEnabled(), firstPage);
        QVERIFY(window.findChild<QWidget *>(firstPage ? "UpdateBtn_1" : "UpdateBtn_2")->isEnabled());
    }
}

// One timer for both pages, run by the event loop; a click on a toggle
// restarts from 0 with a new timer.
void TestKinoveldWindow::slideTimer()
{
    VideoRepairWindow window;
    // Hidden first, so its return can only be the work of the slide that construction started.
    window.HelpBtn_2->hide();
    // Init's timer steps the repair page.
    QTRY_VERIFY(!window.ToolBarTimer->isActive());
    QVERIFY(Shown(window.HelpBtn_2));
    window.HelpBtn_1->hide();
    window.MenuBtn_1->click(); // unchecks it, then restarts the start page's slide
    QVERIFY(!window.MenuBtn_1->isChecked());
    QCOMPARE(window.ToolBarProgress, 0.0f);
    // Two ticks by hand move the progress away from 0, so the zero after the next click shows a
    // restart and not merely an untouched value.
    window.OnToolBarTimerSlot();
    window.OnToolBarTimerSlot();
    window.MenuBtn_1->click();
    QVERIFY(window.MenuBtn_1->isChecked());
    QCOMPARE(window.ToolBarProgress, 0.0f);
    QVERIFY(window.ToolBarTimer->isActive());
    // This time the timer does the stepping. The toggle is checked again, so the slide has to
    // bring back the button hidden above.
    QTRY_VERIFY(!window.ToolBarTimer->isActive());
    QVERIFY(Shown(window.HelpBtn_1));
}

// The repair thread's progress reaches the repair page's widgets.
void TestKinoveldWindow::progressWidgets()
{
    // The widgets are hidden first so that the signals alone can bring them back. The worker is
    // not started: its signals are emitted from the test's own thread, and each effect is checked
    // right after the emit.
    VideoRepairWindow window;
    for (QWidget *widget : std::initializer_list<QWidget *>{window.FileProgress, window.stopBtn, window.PercentLabl,
                                                            window.OverAllProgessLabl, window.overAllProgess_2})
        widget->hide();
    emit window.RepairThread.ShowProgressBar();
    QVERIFY(Shown(window.FileProgress));
    QVERIFY(Shown(window.stopBtn));
    QVERIFY(Shown(window.PercentLabl));
    for (QWidget *hidden : std::initializer_list<QWidget *>{window.PreviewBtn, window.saveBtn, window.MainString_labl_2,
                                                            window.chnageLoc_Labl_2, window.ChnageLoc_Btn_2})
        QVERIFY2(!Shown(hidden), qPrintable(hidden->objectName()));
    QVERIFY(!window.BackBtn->isEnabled());

    emit window.RepairThread.SetProgressBarRange(500);
    QCOMPARE(window.FileProgress->maximum(), 500);
    QVERIFY(window.Select_All->isEnabled());
    gVideoRepair.RepairJobRunning = true;
    // The signal carries an unsigned number, but a progress bar's maximum is an int. 4000000000 is
    // above INT_MAX, 2147483647, and must be limited to it; a plain conversion would give a
    // negative maximum.
    emit window.RepairThread.SetProgressBarRange(4000000000u);
    QCOMPARE(window.FileProgress->maximum(), INT_MAX);
    // The range signal also settles the select-all box: enabled in the first call, when no repair
    // was running, and disabled now that RepairJobRunning is set.
    QVERIFY(!window.Select_All->isEnabled());
    emit window.RepairThread.setProgressvalue(120);
    QCOMPARE(window.FileProgress->value(), 120);

    emit window.RepairThread.ShowOverAllProgressBar();
    QVERIFY(Shown(window.OverAllProgessLabl));
    QVERIFY(Shown(window.overAllProgess_2));
    QVERIFY(m_notices.isEmpty());
}

void TestKinoveldWindow::moreToolsMenu()
{
    VideoRepairWindow window;
    QCOMPARE(window.MoreToolBtn->menu(), window.MoreToolMenu);
    QCOMPARE(window.MoreToolBtn->toolTip(), QStringLiteral("More Tools"));
    QVERIFY(window.MoreToolBtn->styleSheet().contains(QLatin1String(":/images/96-DPI/img_MenuIcon.png")));
    QVERIFY(window.MoreToolBtn->styleSheet().contains(QLatin1String("menu-indicator{ image:none;}")));
    // Separators are written as "|" so that one comparison covers the entries, their order and the
    // lines between them.
    QStringList entries;
    for (const QAction *action : window.MoreToolMenu->actions())
        entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
    QCOMPARE(entries, QStringList({"Recover Data", "|", "Repair Photo", "|", "Monitor Drive"}));
    // The action exists, with text and icon, but is not offered in the menu. siblingLaunch() still
    // triggers it directly.
    QVERIFY(!window.MoreToolMenu->actions().contains(window.RecoverPhotoAction));
    QCOMPARE(window.RecoverPhotoAction->text(), QStringLiteral("Recover Photo"));
    for (const QAction *action : {window.RecoverDataAction, window.RepairPhotoAction, window.MonitorDriveAction,
                                  window.RecoverPhotoAction}) {
        QVERIFY(!action->icon().isNull());
        QCOMPARE(action->font().family(), QStringLiteral("Segoe UI"));
        QCOMPARE(action->font().pointSize(), 9);
    }
}

void TestKinoveldWindow::siblingLaunch_data()
{
    // Each row pairs an action's member name with the file name of the program it must start. The
    // sentence expected for a missing program is written out for Spindlewarde, so another missing
    // row would need its own text there.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("present");
    QTest::newRow("Recover Data") << "RecoverDataAction" << "Salvorix" << true;
    QTest::newRow("Repair Photo") << "RepairPhotoAction" << "Mendolith" << true;
    QTest::newRow("Monitor Drive") << "MonitorDriveAction" << "Spindlewarde" << true;
    QTest::newRow("Recover Photo (not in the menu)") << "RecoverPhotoAction" << "Lumarine" << true;
    QTest::newRow("Monitor Drive missing") << "MonitorDriveAction" << "Spindlewarde" << false;
}

// A stand-in sibling in a temporary program folder starts there without
// arguments and the program ends; a missing one leaves it running with a
// sentence saying so.
void TestKinoveldWindow::siblingLaunch()
{
    QFETCH(QString, action);
    QFETCH(QString, program);
    QFETCH(bool, present);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Points the search for sibling programs at the temporary folder, so nothing installed on the
    // machine is started.
    gRepairProgram.AppDirPath = folder.path();
    const QString marker = folder.filePath(QStringLiteral("started"));
    if (present) {
        QFile script(folder.filePath(program));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script records its argument count and working folder. It writes to a second name and
        // renames the result, so the marker appears only when complete and the test cannot read
        // half a line.
        script.write(QStringLiteral("#!/bin/sh\necho \"$# $(pwd)\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(marker).toUtf8());
        script.close();
        // Without the owner's execute permission the script could not be started, and the row
        // would look like a missing program.
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // Kept so that the current folder can be put back after the launch. The temporary folder is
    // deleted at the end of the row and must not remain the test's working folder.
    const QString current = QDir::currentPath();
    VideoRepairWindow window;
    QAction *entry = nullptr;
    if (action == QLatin1String("RecoverDataAction"))
        entry = window.RecoverDataAction;
    else if (action == QLatin1String("RepairPhotoAction"))
        entry = window.RepairPhotoAction;
    else if (action == QLatin1String("MonitorDriveAction"))
        entry = window.MonitorDriveAction;
    else
        entry = window.RecoverPhotoAction;
    entry->trigger();
    QDir::setCurrent(current);
    if (present) {
        QCOMPARE(m_quits, 1);
        QVERIFY(m_notices.isEmpty());
        // The started program runs on its own, so its marker is waited for, with a long limit for
        // a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 30000);
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        // The line reads "0", a blank and the folder. The canonical path is used because a
        // temporary folder may be reached through a symbolic link, which the shell's pwd may have
        // resolved.
        QCOMPARE(QString::fromUtf8(started.readAll()).trimmed(), QStringLiteral("0 ") + QDir(folder.path()).canonicalPath());
    } else {
        QCOMPARE(m_quits, 0);
        QCOMPARE(m_notices, QStringList{QStringLiteral("Spindlewarde could not be started.")});
    }
}

// After the first show: one About box under the window, shown modally by both
// About buttons; the update check runs only through an installed checker.
void TestKinoveldWindow::aboutAndUpdateAfterShow()
{
    VideoRepairWindow window;
    // Counted before the start-up step. With no checker installed, the About box must be the only
    // direct child widget added.
    const int childrenBefore = window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size();
    window.FinishStartUp();
    QCOMPARE(window.findChildren<AboutDlg *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    QCOMPARE(window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), childrenBefore + 1);

    QWidget *checker = nullptr;
    // This checker shows itself, so finding it hidden afterwards proves that the window has hidden
    // it. Its fixed size of 300 x 200 makes the centred position predictable.
    VideoRepairWindow::CreateUpdateChecker = [&checker](QWidget *owner) {
        checker = new QWidget(owner, Qt::Dialog);
        checker->resize(300, 200);
        checker->show();
        return checker;
    };
    window.move(100, 50);
    window.FinishStartUp();
    // Removed at once, because the hook holds a reference to a local variable of this test.
    VideoRepairWindow::CreateUpdateChecker = nullptr;
    QVERIFY(checker);
    QVERIFY(checker->isHidden());
    // The checker is centred over the window: 100 + 275 = 375 across and 50 + 200 = 250 down.
    QCOMPARE(checker->pos(), QPoint(100 + (850 - 300) / 2, 50 + (600 - 200) / 2));
    // FinishStartUp() has now run twice and must not have added a second About box.
    QCOMPARE(window.findChildren<AboutDlg *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

    QList<QWidget *> shown;
    QTimer closer;
    // A click on an About button blocks until the box is closed, so this timer closes it from
    // inside the modal loop. The pointers collected show that both buttons open the same object.
    connect(&closer, &QTimer::timeout, this, [&shown] {
        if (auto *box = qobject_cast<AboutDlg *>(QApplication::activeModalWidget())) {
            shown << box;
            box->close();
        }
    });
    closer.start(10);
    window.AbutBtn_1->click();
    window.AbutBtn_2->click();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0), shown.at(1));
    QCOMPARE(shown.at(0)->parentWidget(), &window);

    // The program's own checker: the start-up check ends silently; a user's
    // check that reaches no server (no address is set) says so.
    InstallKinoveldUpdateChecker();
    m_notices.clear();
    window.FinishStartUp();
    // Called once more after the start-up step so that two checkers exist, one for each kind of
    // check.
    window.onUpdateWizard();
    VideoRepairWindow::CreateUpdateChecker = nullptr;
    const QList<update::QCheckUpdate *> checkers = window.findChildren<update::QCheckUpdate *>();
    QCOMPARE(checkers.size(), 2);
    for (const update::QCheckUpdate *real : checkers) {
        QVERIFY(real->Host().program == update::UpdateProgram::Kinoveld);
        QCOMPARE(real->Host().productKeyPath, gRepairProgram.SettingsRegPath);
        QVERIFY(!QImage(real->Host().looks.picture).isNull());
        // The checks finish later, in the event loop, so each outcome is waited for before the
        // notices are counted.
        QTRY_VERIFY(real->Outcome() == update::CheckOutcome::Failed);
    }
    // The checkers come in the order they were created: the start-up one first, then the user's.
    QVERIFY(!checkers.at(0)->Host().askedByUser && checkers.at(1)->Host().askedByUser);
    // Both checks have failed, yet there is exactly one sentence, the one for the check the user
    // asked for.
    QCOMPARE(m_notices, QStringList{update::QCheckUpdate::UnreachableText()});
    QVERIFY(!gKinoveld.UpdateCheckRequested);
}

void TestKinoveldWindow::changeDestPath()
{
    VideoRepairWindow window;
    QString title;
    QString answer = QStringLiteral("/srv/videos");
    // The hook captures by reference, so changing `answer` later changes what the next click
    // receives.
    VideoRepairWindow::ChooseFolder = [&](const QString &asked) {
        title = asked;
        return answer;
    };
    // The button is hidden on the start page, but click() only requires it to be enabled.
    window.ChnageLoc_Btn->click();
    QCOMPARE(title, QStringLiteral("Choose Location"));
    QCOMPARE(gVideoRepair.CustomRepairFolder.Get(), QStringLiteral("/srv/videos"));
    // Cancel clears the folder chosen before.
    answer.clear();
    window.ChnageLoc_Btn->click();
    QCOMPARE(gVideoRepair.CustomRepairFolder.Get(), QString());
    VideoRepairWindow::ChooseFolder = nullptr;
}

// 1.75 has no set of its own and uses the 144-DPI pictures, while 1.1 has none at all. The sizes
// are cut to whole pixels: 547 x 191 at 1.1 and 871 x 304 at 1.75.
void TestKinoveldWindow::noticeDialog_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder"); // empty: no pictures between the sets
    QTest::newRow("1.0") << 1.0f << ":/images/96-DPI/";
    QTest::newRow("1.25") << 1.25f << ":/images/125-DPI/";
    QTest::newRow("1.75") << 1.75f << ":/images/144-DPI/";
    QTest::newRow("1.1") << 1.1f << "";
}

// The notice on the dialogs' frame: window kind, size, title, pictures, the
// sentence kept across a language change, and OK closing it.
void TestKinoveldWindow::noticeDialog()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    // The start-up scale is set here, not gRepairProgram.Scale, because the dialog's constructor
    // copies the one into the other; the first check below confirms it.
    gKinoveld.UiScale = scale;
    InfoDlgClass notice;
    QCOMPARE(gRepairProgram.Scale, scale);
    // The flags also hold window hints, so they are masked down to the window type before the
    // comparison.
    QCOMPARE(notice.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
    QCOMPARE(notice.size(), QSize(int(498 * scale), int(174 * scale)));
    QCOMPARE(notice.label_8->text(), QStringLiteral("Kinoveld "));
    QVERIFY(notice.label_8->font().bold());
    QCOMPARE(notice.label_8->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    QCOMPARE(notice.label_8->styleSheet(), QStringLiteral("background-color:white;"));
    QCOMPARE(notice.OkBtn->text(), QStringLiteral("OK"));
    if (folder.isEmpty()) {
        QVERIFY(notice.OkBtn->styleSheet().isEmpty());
        QVERIFY(notice.label_5->styleSheet().isEmpty());
    } else {
        QCOMPARE(notice.OkBtn->styleSheet(),
                 QStringLiteral("QPushButton{min-height: 20px;min-width: 20px; border-image: url(%1OK- Normal.png)}"
                                "QPushButton:hover { border-image: url(%1OK- Hot.png)}QPushButton:pressed { "
                                "border-image: url(%1OK _select.png);}")
                     .arg(folder));
        QCOMPARE(notice.label_5->styleSheet(), QStringLiteral("border-image:url(%1Info.png);").arg(folder));
        QCOMPARE(notice.label_3->styleSheet(), QStringLiteral("border-image:url(") + folder + QStringLiteral("24.png);"));
        QVERIFY(!notice.label_6->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!QImage(folder + QStringLiteral("OK _select.png")).isNull());
    }
    notice.SetMessage(QStringLiteral("Kinoveld is already running."));
    QEvent change(QEvent::LanguageChange);
    // Delivered directly to the dialog, which sets its texts again. The title must come back the
    // same, and the sentence given to SetMessage() must not be replaced by the form's default.
    QCoreApplication::sendEvent(&notice, &change);
    QCOMPARE(notice.label_2->text(), QStringLiteral("Kinoveld is already running."));
    QCOMPARE(notice.label_8->text(), QStringLiteral("Kinoveld "));

    // OK once the notice shows.
    QTimer ok;
    // exec() blocks, so OK is pressed from a timer. The visibility test keeps ticks before the
    // notice is up, or after it has closed, from pressing anything.
    connect(&ok, &QTimer::timeout, notice.OkBtn, [&notice] {
        if (notice.isVisible())
            notice.OkBtn->click();
    });
    ok.start(10);
    // OK ends the notice with Rejected, so a caller cannot tell it from Escape by the result.
    QCOMPARE(notice.exec(), int(QDialog::Rejected));
    QVERIFY(!notice.isVisible());
}

// Dragged from any spot of its surface that passes the press on.
void TestKinoveldWindow::noticeDrag()
{
    InfoDlgClass notice;
    notice.move(200, 100);
    const QPoint spot(250, 100);
    SendMouse(&notice, QEvent::MouseButtonPress, spot, Qt::LeftButton, Qt::LeftButton);
    // The target is worked out before the window moves. With the notice at (200, 100), a pointer
    // shift of (30, 20) has to end at (230, 120).
    const QPoint global = notice.mapToGlobal(spot) + QPoint(30, 20);
    // Built by hand because SendMouse() would derive the global point from the local one. In a
    // real drag the spot under the pointer stays the same within the window while the global
    // position changes.
    QMouseEvent move(QEvent::MouseMove, QPointF(spot), QPointF(spot), QPointF(global), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&notice, &move);
    QCOMPARE(notice.pos(), QPoint(230, 120));
    SendMouse(&notice, QEvent::MouseButtonRelease, spot, Qt::LeftButton, Qt::NoButton);
}

// The question dialogs' answers: the pressed button's name or yes / no, kept
// until a button answers again; Escape leaves the previous answer.
void TestKinoveldWindow::questionAnswers()
{
    InfoDlgClass question;
    auto *yes = new QPushButton(&question);
    // CloseWithSenderChoice() stores the object name of the button that sent the signal, so the
    // buttons need these names for the answers checked below.
    yes->setObjectName(QStringLiteral("YesBtn"));
    auto *no = new QPushButton(&question);
    no->setObjectName(QStringLiteral("NoBtn"));
    connect(yes, &QPushButton::clicked, &question, &VideoDialog::CloseWithSenderChoice);
    connect(no, &QPushButton::clicked, &question, &VideoDialog::CloseWithSenderChoice);
    // Opens the question, presses once it is visible and returns whether it has closed. The timer
    // ends with the call, so one round's press cannot reach the next.
    const auto answer = [&question](const std::function<void()> &press) {
        QTimer poll;
        connect(&poll, &QTimer::timeout, &question, [&question, &press] {
            if (question.isVisible())
                press();
        });
        poll.start(10);
        question.exec();
        return !question.isVisible();
    };
    QVERIFY(answer([yes] { yes->click(); }));
    QCOMPARE(gKinoveld.CloseDialogChoice, QStringLiteral("YesBtn"));
    QVERIFY(answer([no] { no->click(); }));
    QCOMPARE(gKinoveld.CloseDialogChoice, QStringLiteral("NoBtn"));
    QVERIFY(answer([&question] { QTest::keyClick(&question, Qt::Key_Escape); }));
    QCOMPARE(gKinoveld.CloseDialogChoice, QStringLiteral("NoBtn"));

    // Removes every connection from the button to the dialog. Otherwise one click would run the
    // old slot as well as the new one.
    disconnect(yes, nullptr, &question, nullptr);
    disconnect(no, nullptr, &question, nullptr);
    connect(yes, &QPushButton::clicked, &question, &VideoDialog::CloseAnsweringYes);
    connect(no, &QPushButton::clicked, &question, &VideoDialog::CloseAnsweringNo);
    QVERIFY(answer([yes] { yes->click(); }));
    QVERIFY(gKinoveld.QuestionAnswerYes);
    // Escape follows a Yes here, so a flag that stayed true shows the answer was kept; a default
    // of false would have changed it.
    QVERIFY(answer([&question] { QTest::keyClick(&question, Qt::Key_Escape); }));
    QVERIFY(gKinoveld.QuestionAnswerYes);
    QVERIFY(answer([no] { no->click(); }));
    QVERIFY(!gKinoveld.QuestionAnswerYes);
}

// The build writes a catalogue per language; a language outside 0 to 10
// installs nothing (start-up has made it English before).
void TestKinoveldWindow::catalogues_data()
{
    // `loaded` is the number of catalogues installed and `used` the language after the range
    // check. They are independent: Hindi without a folder loads nothing but is still language 10,
    // while 11 and -3 load nothing and become 0.
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("built");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("used");
    QTest::newRow("English") << 0 << true << 1 << 0;
    QTest::newRow("Korean") << 7 << true << 1 << 7;
    QTest::newRow("Hindi, no folder") << 10 << false << 0 << 10;
    QTest::newRow("11") << 11 << true << 0 << 0;
    QTest::newRow("-3") << -3 << true << 0 << 0;
}

void TestKinoveldWindow::catalogues()
{
    QFETCH(int, language);
    QFETCH(bool, built);
    QFETCH(int, loaded);
    QFETCH(int, used);
    // The build's program folder comes from the environment variable SX_PROGRAM_DIR, which has to
    // be set when this test is run.
    const QString programDir = built ? qEnvironmentVariable("SX_PROGRAM_DIR") : QStringLiteral("/nonexistent");
    // Checks one known file first, so a build without catalogues fails here and not as a wrong
    // count further down.
    QVERIFY(!built || QFileInfo::exists(programDir + QStringLiteral("/VideoTranslation/KO/LANG_KO.qm")));
    // Qt's own catalogues are not asked for: an empty folder stands for them.
    QTemporaryDir noQt;
    QCOMPARE(InstallVideoTranslators(language, programDir, noQt.path()), loaded);
    QCOMPARE(KinoveldLanguage(language), used);
}

// The real program holds its lock while it runs: a second start says so and
// leaves the first untouched; after a kill -9 the next start takes the stale
// lock over and runs. (The second start's exit code 0 once the notice is
// closed is checked on a real X server, tests/e2e.)
void TestKinoveldWindow::oneInstance()
{
    // Runs the built program itself in separate processes, since a lock between instances cannot
    // be tried within a single one.
    const QString program = qEnvironmentVariable("SX_PROGRAM_DIR") + QStringLiteral("/Kinoveld");
    QVERIFY(QFileInfo(program).isExecutable());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All per-user folders point into one temporary folder. The three starts share it and so meet
    // the same lock, while a copy running on the user's desktop stays out of the test.
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(name), home.path());
    // The offscreen platform lets the program run without a display, and DISPLAY is removed so
    // that none is picked up.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    QByteArray output;
    // True once the program has printed `text`. Generous: a loaded machine
    // may take seconds to start it.
    const auto start = [&](QProcess &process, const char *text) {
        process.setProcessEnvironment(env);
        // Standard error is joined to standard output, so the text is found whichever of the two
        // the program prints it to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, QStringList());
        // Emptied for each start, so later checks on `output` see only what the latest process
        // printed.
        output.clear();
        return QTest::qWaitFor(
            [&] {
                // Output arrives in pieces and is collected, since the text may be split between
                // two reads. The wait also ends when the process stops, so a crash need not use up
                // the full minute; the text is then looked for once more.
                output += process.readAll();
                return output.contains(text) || process.state() == QProcess::NotRunning;
            },
            60000) && output.contains(text);
    };
    QProcess first;
    QVERIFY(start(first, "Application started successfully."));
    QProcess second;
    // On failure the collected output is printed, which shows what the second start said instead.
    QVERIFY2(start(second, "Kinoveld is already running."), output.constData());
    QVERIFY(!output.contains("Application started successfully."));
    // The second process is still waiting with its notice open, so it is ended here.
    second.kill();
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGKILL);
    // Waits until the killed process is really gone. Until then it could still count as running,
    // and the next start would be refused.
    QVERIFY(first.waitForFinished(60000));
    QProcess next;
    QVERIFY(start(next, "Application started successfully."));
    next.kill();
    QVERIFY(next.waitForFinished(60000));
}

void TestKinoveldWindow::titleIconIsNoWhiteSquare_data()
{
    QTest::addColumn<float>("scale");
    QTest::newRow("1.0") << 1.0f;
    QTest::newRow("1.25") << 1.25f;
    QTest::newRow("1.5") << 1.5f;
}

// The icon in the top-left corner of every dialog is the program's glyph,
// not a white tile (a white square on the dialog).
void TestKinoveldWindow::titleIconIsNoWhiteSquare()
{
    QFETCH(float, scale);
    gRepairProgram.Scale = scale;
    // Built without being shown; the style sheet and the picture file are enough for this check.
    InfoDlgClass notice;
    // The title icon is drawn by the label's style sheet.
    QVERIFY(notice.label_3->styleSheet().contains(QLatin1String("24.png")));
    const QImage icon(VideoDialog::PictureFolder() + QStringLiteral("24.png"));
    gRepairProgram.Scale = 1.0f;
    // A picture that failed to load has no pixels to judge, so that case is ruled out before the
    // white share is measured.
    QVERIFY(!icon.isNull());
    // Less than a fifth of the picture may be opaque white. The measured share is printed on
    // failure.
    QVERIFY2(OpaqueWhiteShare(icon) < 0.2, qPrintable(QString::number(OpaqueWhiteShare(icon))));
}

// Supplies main() with the application object that widgets need. The test class is defined in a
// .cpp file, so the moc output for its Q_OBJECT macro has to be included below it.
QTEST_MAIN(TestKinoveldWindow)
#include "tst_kinoveld_window.moc"
