// The photo repair program's main window: its size and rectangles by scale
// and language, the title strip, the start state, the results page, the
// keys it ignores, and the exit question with the emptying of the work
// folder (only its own Yes; a planted link keeps its target).
#include "FakePlatform.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/ui/BrowseRepairDlg.h"
#include "photo_repair/ui/MendolithStartup.h"
#include "photo_repair/ui/PhotoAnswers.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "platform/SingleInstanceLock.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <signal.h>
#include <sys/types.h>

namespace {

// Answers the exit question once it shows: a button's object name, or
// "Escape".
void AnswerExitQuestion(BrowseRepairDlg *window, const QString &answer)
{
    // The checks after the click on the close button run with no event loop between, so the answer
    // must arrive while that click is still being handled. That is why this timer has to be
    // started before the click.
    auto *poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [window, answer, poll] {
        CloseApplicationDlg *question = window->ExitQuestion();
        // ExitQuestion() is used from the first tick on, so it must return a dialog even while
        // that dialog is hidden. Ticks that come too early just wait for the next one.
        if (!question->isVisible())
            return;
        // The timer is retired before the answer is sent, because the key or click may run events
        // and a further tick would answer twice. deleteLater() is used since this code runs inside
        // the timer's own signal.
        poll->deleteLater();
        poll->stop();
        if (answer == QLatin1String("Escape"))
            QTest::keyClick(question, Qt::Key_Escape);
        else
            QTest::mouseClick(question->findChild<QPushButton *>(answer), Qt::LeftButton);
    });
    poll->start(10);
}

// Creates or truncates the file and reports failure when it can't be opened or takes fewer bytes
// than given. It creates no folders, so callers make them first.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// QtTest calls the private slots by name: initTestCase() once, cleanup() after each data row, and
// a slot ending in _data to supply the rows of its namesake. Tests share the globals
// gRepairProgram, RepairState and PhotoAnswers, so each sets what it needs before building its own
// window on the stack.
class TestMendolithWindow : public QObject
{
    Q_OBJECT
private:
    // Declared before m_useSettings, which holds a pointer to it. Members are destroyed in reverse
    // order, so the provider outlives the scope that uses it.
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;

private slots:
    void initTestCase();
    void primaryButtonsLookAsTheyAre_data();
    void primaryButtonsLookAsTheyAre();
    void cleanup();
    void sizes_data();
    void sizes();
    void rectanglesByLanguage_data();
    void rectanglesByLanguage();
    void pictureSets_data();
    void pictureSets();
    void addFilePictures_data();
    void addFilePictures();
    void titleStrip_data();
    void titleStrip();
    void startState();
    void resultsPage();
    void keysIgnored();
    void toolBarAnimation();
    void exitQuestion_data();
    void exitQuestion();
    void oneInstance();
    void screenshots_data();
    void screenshots();
};

void TestMendolithWindow::initTestCase()
{
    // The scope lasts as long as the test object, so all tests run against this one in-memory
    // provider. cleanup() does not empty it.
    m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    // Loaded before any window is built, because startState() and screenshots() measure text in
    // the widgets' fonts.
    UsePhotoRepairFonts();
}

void TestMendolithWindow::cleanup()
{
    // QVERIFY and QCOMPARE leave a test function at the first failure, so resetting here rather
    // than at the end of each test keeps a failed row's scale or language from reaching the next
    // one. The test's window, a local, is already destroyed by now.
    gRepairProgram = RepairProgram();
    PhotoAnswers::CloseDialogSender.clear();
    // The No and Escape rows of exitQuestion() end with this still set.
    RepairState::WorkFolder.clear();
}

void TestMendolithWindow::sizes_data()
{
    // Column names and types must match the QFETCH lines exactly, hence the f suffix on every
    // scale.
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("closeButton");
    QTest::newRow("1.0") << 1.0f << QSize(850, 600) << QRect(804, 1, 45, 29);
    // Products truncated, never rounded up: 1062.5, 56.25.
    QTest::newRow("1.25") << 1.25f << QSize(1062, 750) << QRect(1005, 1, 56, 36);
    // Here 45 * 1.5 = 67.5 gives 67 and 29 * 1.5 = 43.5 gives 43, where rounding would give 68 and
    // 44. The top edge, 1 * 1.5, stays at 1 the same way.
    QTest::newRow("1.5") << 1.5f << QSize(1275, 900) << QRect(1206, 1, 67, 43);
}

void TestMendolithWindow::sizes()
{
    QFETCH(float, scale);
    QFETCH(QSize, size);
    QFETCH(QRect, closeButton);
    // The scale must be set before the window is built: nothing afterwards asks the window to lay
    // itself out again.
    gRepairProgram.Scale = scale;
    BrowseRepairDlg window;
    QCOMPARE(window.size(), size);
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(window.minimumSize(), size);
    QCOMPARE(window.maximumSize(), size);
    QCOMPARE(window.CloseBtn->geometry(), closeButton);
    QCOMPARE(window.frame2->size(), size);
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
}

void TestMendolithWindow::primaryButtonsLookAsTheyAre_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("button");
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        for (const char *button : {"SaveRepairBtn", "StartRepairFilesBtnN"})
            QTest::addRow("%s at %.2f", button, double(scale)) << scale << button;
    }
}

// Repair and Save look disabled only when they are: enabled (and pressed)
// they show the blue picture, disabled the grey one.
void TestMendolithWindow::primaryButtonsLookAsTheyAre()
{
    QFETCH(float, scale);
    QFETCH(QString, button);
    gRepairProgram.Scale = scale;
    BrowseRepairDlg window;
    // Found by object name, so the names in the data rows must be the ones the widgets carry.
    auto *primary = window.findChild<QPushButton *>(button);
    QVERIFY(primary);
    // The share of the button's pixels near the blue of a working button
    // and near the grey of a disabled one.
    const auto shares = [primary] {
        // grab() renders the widget with its style sheet even though the window is never shown.
        const QImage drawn = primary->grab().toImage();
        // A colour counts as near when each channel is less than 16 away. For the blue, red is
        // 0x1F = 31, so values from 16 to 46 pass.
        const auto near = [](const QColor &c, int r, int g, int b) {
            return qAbs(c.red() - r) < 16 && qAbs(c.green() - g) < 16 && qAbs(c.blue() - b) < 16;
        };
        int blue = 0;
        int grey = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                blue += near(c, 0x1F, 0x6E, 0xD4);
                grey += near(c, 0xA9, 0xBB, 0xD3);
            }
        }
        // Dividing as double keeps the fraction. An empty picture would give 0/0, which is not a
        // number, and every comparison below would then fail instead of passing unnoticed.
        const double all = double(drawn.width()) * drawn.height();
        return QPair<double, double>(blue / all, grey / all);
    };
    primary->setEnabled(true);
    const auto enabled = shares();
    // setDown() changes only the look and emits no clicked(), so no repair or save is started.
    primary->setDown(true);
    const auto pressed = shares();
    // Released first, so that the third measurement shows a plain disabled button and not a
    // pressed one.
    primary->setDown(false);
    primary->setEnabled(false);
    const auto disabled = shares();
    const auto told = [](const QPair<double, double> &s) {
        return QStringLiteral("blue %1, grey %2").arg(s.first).arg(s.second).toUtf8();
    };
    // The limits leave room for text and edges. For the English Save button at scale 1.0, 152 * 32
    // = 4864 pixels, so at least 1460 must be blue and at most 243 grey.
    QVERIFY2(enabled.first > 0.3 && enabled.second < 0.05, told(enabled).constData());
    QVERIFY2(pressed.first > 0.3 && pressed.second < 0.05, told(pressed).constData());
    QVERIFY2(disabled.second > 0.3 && disabled.first < 0.05, told(disabled).constData());
}

void TestMendolithWindow::rectanglesByLanguage_data()
{
    QTest::addColumn<QString>("language"); // empty: no flag set
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QRect>("rect");
    // Longer texts widen the Save button to the left while its right edge hardly moves: 680 + 152
    // and 630 + 202 both end at 832, and 610 + 220 ends at 830.
    QTest::newRow("save EN") << "EN" << "SaveRepairBtn" << QRect(680, 530, 152, 32);
    QTest::newRow("save DE") << "DE" << "SaveRepairBtn" << QRect(630, 530, 202, 32);
    QTest::newRow("save DU") << "DU" << "SaveRepairBtn" << QRect(610, 530, 220, 32);
    QTest::newRow("no flag is English") << "" << "SaveRepairBtn" << QRect(680, 530, 152, 32);
    QTest::newRow("description BR") << "BR" << "label_7" << QRect(22, 100, 760, 38);
    QTest::newRow("description HI") << "HI" << "label_7" << QRect(22, 100, 743, 32);
    // Both icons end at x = 50: 20 + 30 and 22 + 28.
    QTest::newRow("icon JA") << "JA" << "label_6" << QRect(20, 5, 30, 24);
    QTest::newRow("icon KO") << "KO" << "label_6" << QRect(22, 5, 28, 24);
    QTest::newRow("more tools") << "EN" << "MoreToolsBtn" << QRect(800, 40, 20, 20);
}

void TestMendolithWindow::rectanglesByLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, widget);
    QFETCH(QRect, rect);
    gRepairProgram.SetLanguage(language);
    BrowseRepairDlg window;
    auto *placed = window.findChild<QWidget *>(widget);
    QVERIFY(placed);
    QCOMPARE(placed->geometry(), rect);
    // The language moves widgets inside the window but never changes the window's own size. The
    // scale is the default here, as cleanup() resets it.
    QCOMPARE(window.size(), QSize(850, 600));
    // Back to English: the table is filled anew, not kept.
    gRepairProgram.SetLanguage(QStringLiteral("EN"));
    // Changing the language does not move the widgets of an existing window by itself here; this
    // call applies it. After the DE row, for example, the button must go from x = 630 back to 680.
    window.SetLanguageGeometry();
    QCOMPARE(window.SaveRepairBtn->geometry(), QRect(680, 530, 152, 32));
}

void TestMendolithWindow::pictureSets_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder");
    QTest::newRow("1.0") << 1.0f << ":/images/96-DPI/";
    QTest::newRow("1.25") << 1.25f << ":/images/120-DPI/";
    // Between the steps: the largest set.
    QTest::newRow("1.146") << 1.146f << ":/images/144-DPI/";
    QTest::newRow("1.75") << 1.75f << ":/images/144-DPI/";
}

// Every picture the window's sheets name comes from the scale's set and
// decodes; the picture labels show theirs.
void TestMendolithWindow::pictureSets()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    gRepairProgram.Scale = scale;
    BrowseRepairDlg window;
    // Captures the path between the brackets. It ends at the first closing bracket, so picture
    // names must not contain one, and quotes would be captured as part of the path.
    static const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
    QStringList pictures;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        // The overlay button follows its own rules, tested in addFilePictures(): its pictures may
        // lie in a language folder, and at some scales it has none.
        if (widget == window.frame || widget == window.frame2 || widget->objectName() == QLatin1String("AddFilesOverlayBtn"))
            continue;
        for (auto it = url.globalMatch(widget->styleSheet()); it.hasNext();)
            pictures << it.next().captured(1);
    }
    // Without a minimum count the loop below would pass on an empty list. The same picture named
    // by several widgets counts each time.
    QVERIFY(pictures.size() > 30);
    for (const QString &picture : pictures) {
        QVERIFY2(picture.startsWith(folder), qPrintable(picture));
        // Loading the picture proves both that the path exists and that its format can be decoded.
        QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));
    }
    // pixmap() returns a pointer that is null for a label without a picture, so it is tested
    // before it is used.
    for (QLabel *label : {window.topBar, window.SeperateLbl_8, window.label_6, window.image_labelN})
        QVERIFY2(label->pixmap() && !label->pixmap()->isNull(), qPrintable(label->objectName()));
    QVERIFY(window.progressBar->styleSheet().contains(QLatin1String("stop: 0 green")));
}

void TestMendolithWindow::addFilePictures_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("normal"); // empty: no picture
    QTest::newRow("EN 1.0") << 1.0f << "EN" << ":/images/96-DPI/Add fileEN.png";
    QTest::newRow("German is GR") << 1.25f << "DE" << ":/images/120-DPI/Add fileGR.png";
    QTest::newRow("Korean folder") << 1.5f << "KO" << ":/images/Korean/144-DPI/Add fileKO.png";
    QTest::newRow("1.75 takes 144") << 1.75f << "HI" << ":/images/144-DPI/Add fileHI.png";
    // Unlike the window's other pictures, which fall back to the 144 set at 1.146, the overlay
    // button gets no style sheet at this scale.
    QTest::newRow("1.1 has none") << 1.1f << "EN" << "";
}

void TestMendolithWindow::addFilePictures()
{
    QFETCH(float, scale);
    QFETCH(QString, language);
    QFETCH(QString, normal);
    gRepairProgram.Scale = scale;
    gRepairProgram.SetLanguage(language);
    BrowseRepairDlg window;
    const QString sheet = window.AddFilesOverlayBtn()->styleSheet();
    if (normal.isEmpty()) {
        QVERIFY(sheet.isEmpty());
        return;
    }
    // The rule for the enabled state must come first in the sheet, with the normal picture.
    QVERIFY2(sheet.startsWith(QStringLiteral("QPushButton:enabled {border-image: url(%1);}").arg(normal)), qPrintable(sheet));
    // The state goes between "Add file" and the language, with a space before "hot" but none
    // before "press": "Add fileEN.png", "Add file hotEN.png", "Add filepressEN.png". The empty
    // state checks the normal picture itself.
    for (const QString &state : {QStringLiteral(""), QStringLiteral(" hot"), QStringLiteral("press")}) {
        QString picture = normal;
        picture.replace(QLatin1String("Add file"), QStringLiteral("Add file") + state);
        QVERIFY2(sheet.contains(picture) && !QImage(picture).isNull(), qPrintable(picture));
    }
}

void TestMendolithWindow::titleStrip_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("onStrip");
    // At scale 1.5 the window is 850 * 1.5 = 1275 wide and the strip 45 high. Both limits are
    // exclusive: the last points on the strip are x = 1274 and y = 44.
    QTest::newRow("y 44") << QPoint(10, 44) << true;
    QTest::newRow("y 45") << QPoint(10, 45) << false;
    QTest::newRow("x 1274") << QPoint(1274, 0) << true;
    QTest::newRow("x 1275") << QPoint(1275, 0) << false;
}

void TestMendolithWindow::titleStrip()
{
    QFETCH(QPoint, point);
    QFETCH(bool, onStrip);
    gRepairProgram.Scale = 1.5f;
    BrowseRepairDlg window;
    QCOMPARE(window.IsOnTitleBar(point), onStrip);
}

void TestMendolithWindow::startState()
{
    BrowseRepairDlg window;
    window.show();
    // isVisible() is true for a child only when its parents are shown too, so the checks below
    // need the window on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.frame->isVisible());
    QVERIFY(!window.frame2->isVisible());
    QVERIFY(window.AddFilesOverlayBtn()->isVisible());
    // The start page says what to do and has its Add button, clear of the
    // list; Add opens the file dialog.
    QVERIFY(window.AddFilesBtnN->isVisible() && window.AddFilesBtnN->isEnabled());
    QCOMPARE(window.AddFilesBtnN->text(), QStringLiteral("Add"));
    QVERIFY(window.Add_FilesmainString->isVisible());
    QVERIFY(window.Add_FilesmainString->text().startsWith(QLatin1String("Add the damaged photos")));
    QVERIFY(!window.AddFilesBtnN->geometry().intersects(window.PhotoList()->geometry()));
    QVERIFY(!window.AddFilesBtnN->geometry().intersects(window.Add_FilesmainString->geometry()));
    QVERIFY(window.Add_FilesmainString->fontMetrics().horizontalAdvance(window.Add_FilesmainString->text())
            <= window.Add_FilesmainString->width());
    QVERIFY(!window.AddFilesOverlayBtn()->text().isEmpty() || !window.AddFilesOverlayBtn()->styleSheet().isEmpty());
    int asked = 0;
    // Stands in for the file dialog, which would otherwise wait for a user. The empty list acts
    // like a cancelled choice.
    BrowseRepairDlg::ChooseFiles = [&asked](QWidget *, const QString &, const QString &, const QString &) {
        ++asked;
        return QStringList();
    };
    window.AddFilesBtnN->click();
    // Taken out before the next check, since a failing QCOMPARE returns at once and the hook would
    // keep a reference to the local counter.
    BrowseRepairDlg::ChooseFiles = nullptr;
    QCOMPARE(asked, 1);
    // With no file chosen the start page stays as it was: Add is still there and Repair has not
    // appeared.
    QVERIFY(window.AddFilesBtnN->isVisible());
    QVERIFY(!window.StartRepairFilesBtnN->isVisible());
    QVERIFY(!window.label_2->isVisible() && !window.checkBox1->isVisible());
    QVERIFY(window.ThumbChkbx->isChecked() && !window.ThumbChkbx->isEnabled());
    // Both tool bars unfold at the start.
    QVERIFY(window.MenuBtn->isCheckable() && window.MenuBtn->isChecked());
    QVERIFY(window.MenuBtn_2->isCheckable() && window.MenuBtn_2->isChecked());
    QCOMPARE(window.StartRepairFilesBtnN->text(), QStringLiteral("Repair"));
    QCOMPARE(window.SaveRepairBtn->text(), QStringLiteral("Save Repaired Files"));
    // The text colour is read from the palette's disabled group, so the button's current state
    // doesn't matter.
    QCOMPARE(window.SaveRepairBtn->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::white));
    QCOMPARE(window.ResultList()->columnCount(), 7);
    QVERIFY(window.ResultList()->isColumnHidden(6) && !window.ResultList()->isColumnHidden(3));
    QCOMPARE(window.PhotoList()->geometry(), QRect(22, 220, 805, 300));
    QCOMPARE(window.progressBar->value(), 24);
    // The window registers itself as the program's main window without any call from the test.
    QCOMPARE(gRepairProgram.MainWindow.data(), &window);
}

void TestMendolithWindow::resultsPage()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Emitting the signal is enough to switch pages. The checks follow with no event loop between,
    // so the switch must happen within the emit.
    emit window.displayItem();
    QVERIFY(!window.frame->isVisible());
    QVERIFY(window.frame2->isVisible());
    QVERIFY(!window.SaveRepairBtn->isVisible());
    QVERIFY(window.StopRepairProcessBtn->isVisible() && window.StopRepairProcessBtn->isEnabled());
}

// A click on the menu button folds the tool bar in 22 steps, in the reverse
// order of unfolding; a second click within them turns it round at once;
// one timer serves both pages.
void TestMendolithWindow::toolBarAnimation()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A QPointer becomes null when its timer is destroyed, which lets the test see below that a
    // click replaced the timer.
    QPointer<QTimer> started = window.ToolBarTimer();
    QVERIFY(started && started->isActive());
    // Runs the event loop, so the first unfolding is driven by the real timer and must end within
    // the macro's default timeout.
    QTRY_VERIFY(!started->isActive());
    for (QWidget *w : std::initializer_list<QWidget *>{window.SeperateLbl, window.SeperateLbl_3, window.AbutBtn,
                                                       window.HelpBtn, window.SeperateLbl_4, window.UpdateBtn,
                                                       window.SeperateLbl_5})
        QVERIFY2(w->isVisible(), qPrintable(w->objectName()));

    // Folding: the first item goes on the sixth tick, the last on the
    // twentieth; the timer stops on the twenty-second.
    window.MenuBtn->click();
    QVERIFY(!window.MenuBtn->isChecked());
    QVERIFY(!started); // the earlier timer was replaced
    QTimer *timer = window.ToolBarTimer();
    QVERIFY(timer && timer->isActive());
    // No events are processed between the click and this stop, so the count below starts from
    // exactly zero ticks.
    timer->stop(); // the test steps it by hand
    // Pairs the tick on which an item disappears with the item. The ticks must ascend, because the
    // loop below only steps forward.
    const std::pair<int, QWidget *> folds[] = {{6, window.SeperateLbl_5}, {8, window.UpdateBtn},
                                               {10, window.SeperateLbl_4}, {12, window.HelpBtn},
                                               {14, window.AbutBtn}, {16, window.SeperateLbl_3},
                                               {20, window.SeperateLbl}};
    int tick = 0;
    for (const auto &[when, widget] : folds) {
        // Steps to the tick just before the change, checks that the item is still there, then
        // takes one more step. For the first item that is five ticks visible and gone on the
        // sixth.
        while (tick < when - 1) {
            window.OnToolBarTimerSlot();
            ++tick;
        }
        QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
        window.OnToolBarTimerSlot();
        ++tick;
        QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
    }
    // Started again only so that its stopping can be observed. Ticks 21 and 22 are still made by
    // hand, as no events run in between.
    timer->start();
    window.OnToolBarTimerSlot(); // 21
    QVERIFY(timer->isActive());
    window.OnToolBarTimerSlot(); // 22
    QVERIFY(!timer->isActive());

    // Unfolding: the first separator on the second tick; a click after
    // eight ticks folds again from the start.
    window.MenuBtn->click();
    // Fetched anew after every click: a click replaces the timer, so the earlier pointer must not
    // be used again.
    window.ToolBarTimer()->stop();
    window.OnToolBarTimerSlot();
    QVERIFY(!window.SeperateLbl->isVisible());
    window.OnToolBarTimerSlot();
    QVERIFY(window.SeperateLbl->isVisible());
    // Together with the two ticks above this makes eight, enough for AbutBtn but not yet for
    // HelpBtn.
    for (int i = 0; i < 6; ++i)
        window.OnToolBarTimerSlot();
    QVERIFY(window.AbutBtn->isVisible() && !window.HelpBtn->isVisible());
    window.MenuBtn->click();
    window.ToolBarTimer()->stop();
    // Folding begins at zero although the unfolding was only partly done, so the table above still
    // holds: on tick 14 AbutBtn goes, while SeperateLbl would stay until tick 20.
    QCOMPARE(window.ToolBarProgress(), 0.0f);
    for (int i = 0; i < 14; ++i)
        window.OnToolBarTimerSlot();
    QVERIFY(!window.AbutBtn->isVisible() && window.SeperateLbl->isVisible());

    // The second page's button steps its own items.
    window.MenuBtn_2->click();
    QVERIFY(!window.MenuBtn_2->isChecked());
    window.ToolBarTimer()->stop();
    for (int i = 0; i < 12; ++i)
        window.OnToolBarTimerSlot2();
    // The second page is not shown here, so isVisible() would be false for all its items.
    // isHidden() tells each item's own state. Twelve ticks hide HelpBtn_2 but not AbutBtn_2, as on
    // the first page.
    QVERIFY(window.HelpBtn_2->isHidden() && window.UpdateBtn_2->isHidden() && !window.AbutBtn_2->isHidden());
}

// Escape would end the program without the exit question; Space must not
// check a photo of the list.
void TestMendolithWindow::keysIgnored()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A plain QDialog closes on Escape, and Return may press its default button.
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Return);
    QVERIFY(window.isVisible());
    // Rejected is also the result a new dialog starts with, so this only rules out acceptance. The
    // visibility check above covers Escape.
    QCOMPARE(window.result(), int(QDialog::Rejected));
    auto *item = new QTreeWidgetItem(window.PhotoList(), {QStringLiteral("a.jpg")});
    item->setCheckState(0, Qt::Unchecked);
    // Space acts on the current item, so without this line the test would pass without trying
    // anything.
    window.PhotoList()->setCurrentItem(item);
    QTest::keyClick(window.PhotoList(), Qt::Key_Space);
    QCOMPARE(item->checkState(0), Qt::Unchecked);
}

void TestMendolithWindow::exitQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Yes") << "YesBtn" << true;
    QTest::newRow("No") << "NoBtn" << false;
    QTest::newRow("Escape") << "Escape" << false;
}

void TestMendolithWindow::exitQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString target = outside.filePath(QStringLiteral("kept.jpg"));
    QVERIFY(WriteFile(target, "photo"));
    // This is the program's real default folder and not a temporary one, so the test has to see to
    // its removal itself.
    const QString work = DefaultWorkFolder();
    QVERIFY(!work.isEmpty());
    QVERIFY(QDir().mkpath(work + QStringLiteral("/Thumbnail Repaired")));
    QVERIFY(QDir().mkpath(work + QStringLiteral("/HEIC_Repaired")));
    QVERIFY(WriteFile(work + QStringLiteral("/a.jpg"), "repaired"));
    QVERIFY(WriteFile(work + QStringLiteral("/Thumbnail Repaired/a_[T1].jpg"), "thumb"));
    // The link lies inside the folder to be emptied but points outside it. Emptying must remove
    // the link and not follow it.
    QVERIFY(QFile::link(target, work + QStringLiteral("/HEIC_Repaired/link.heic")));
    RepairState::WorkFolder = work;

    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A Yes given to another question earlier does not count here.
    PhotoAnswers::CloseDialogSender = QStringLiteral("YesBtn");
    AnswerExitQuestion(&window, answer);
    QTest::mouseClick(window.CloseBtn, Qt::LeftButton);
    QCOMPARE(window.ExitQuestion()->label_2->text(), QStringLiteral("Are you sure you want to exit?"));
    // The window is a local object, so it can still be asked after a Yes has closed it.
    QCOMPARE(window.isVisible(), !closes);
    QCOMPARE(QFileInfo::exists(work), !closes);
    QCOMPARE(QFileInfo::exists(work + QStringLiteral("/Thumbnail Repaired/a_[T1].jpg")), !closes);
    QCOMPARE(RepairState::WorkFolder.isEmpty(), closes);
    // Read back through its own path in every row: the target must survive with its content
    // unchanged, even when the folder is gone.
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("photo"));
    // After No or Escape the folder is still there, and it would otherwise carry its files and
    // link into the next row.
    if (!closes)
        QDir(work).removeRecursively();
}

// The real program holds its lock while it runs; after a kill -9 the next
// start takes the stale lock over and runs.
void TestMendolithWindow::oneInstance()
{
    const QString program = qEnvironmentVariable("SX_MENDOLITH");
    QVERIFY(QFileInfo::exists(program));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Pointing these at a temporary folder keeps the started program away from the user's own
    // settings and from the lock of a copy already running.
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(name), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // True once the program says it runs. Generous: a loaded machine may
    // take seconds to start it.
    const auto start = [&](QProcess &process) {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, QStringList());
        // Output may arrive in pieces, so it is collected across calls and the whole of it is
        // searched each time.
        QByteArray output;
        return QTest::qWaitFor(
            [&] {
                output += process.readAll();
                return output.contains("Application started successfully.");
            },
            60000);
    };
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The probe below runs in the test's own process, so that process must use the same runtime
    // folder as the started program to meet its lock.
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    QProcess first;
    QVERIFY(start(first));
    {
        // Kept in a block of its own so that the probe is gone before the second start.
        platform::SingleInstanceLock probe(MendolithInstanceKey());
        QVERIFY(!probe.TryLock());
    }
    ::kill(pid_t(first.processId()), SIGKILL);
    // Waiting also collects the ended child, so its process id no longer exists when the next
    // start judges the lock.
    QVERIFY(first.waitForFinished(60000));
    QProcess next;
    QVERIFY(start(next));
    next.kill();
    QVERIFY(next.waitForFinished(60000));
    qputenv("XDG_RUNTIME_DIR", runtime);
}

void TestMendolithWindow::screenshots_data()
{
    QTest::addColumn<float>("scale");
    QTest::newRow("1.0") << 1.0f;
    QTest::newRow("1.5") << 1.5f;
}

// Both pages grabbed; no visible plain text wider than its widget.
void TestMendolithWindow::screenshots()
{
    QFETCH(float, scale);
    gRepairProgram.Scale = scale;
    // Without this variable only the text widths are checked and no pictures are saved.
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int page = 1; page <= 2; ++page) {
        if (page == 2)
            emit window.displayItem();
        // This finds the widgets of both pages. The visibility test below limits the check to the
        // page being shown.
        for (QWidget *widget : window.findChildren<QWidget *>()) {
            QString text;
            if (auto *label = qobject_cast<QLabel *>(widget))
                text = label->wordWrap() || Qt::mightBeRichText(label->text()) ? QString() : label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                text = button->text();
            if (!text.isEmpty() && widget->isVisible())
                QVERIFY2(widget->fontMetrics().horizontalAdvance(text) <= widget->width(),
                         qPrintable(widget->objectName() + QLatin1Char(' ') + widget->font().family() + QLatin1Char(' ')
                                    + QString::number(widget->fontMetrics().horizontalAdvance(text))));
        }
        // The scale is written in its shortest form, giving names such as mendolith_page1_1.png
        // and mendolith_page2_1.5.png.
        if (!folder.isEmpty())
            QVERIFY(window.grab().save(folder + QStringLiteral("/mendolith_page%1_%2.png").arg(page).arg(double(scale))));
    }
}

QTEST_MAIN(TestMendolithWindow)
#include "tst_mendolith_window.moc"
