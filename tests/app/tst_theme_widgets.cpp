// The themed sheets on real widgets (offscreen): every sheet parsed by Qt,
// the gradient fills painted; the getters per theme and page; which page's
// colours dialogs take; the hit tests, centring and raising of frameless
// windows; the message dialogs' texts, fonts and buttons.
#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"
#include "core/StartupChoices.h"
#include "app/Startup.h"
#include "app/TearDown.h"
#include "core/window/WindowHelpers.h"
#include "forensic/ForensicDriveListWdgt.h"
#include "imaging/CreateImageWdgt.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "imaging/LostVolumeSearchWdgt.h"
#include "ui/kit/ExtendedMediumMessageDlg.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/main/GeneralWdgt.h"
#include "ui/main/MainWindow.h"
#include "ui/results/ScanResultPageWdgt.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/ResumeZozozudiWdgt.h"
#include "ui/setup/WhatToRecoverWdgt.h"

#include "SplashSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace {

// Filled by WatchParsing and emptied before each sheet, so an entry belongs to the sheet just set.
QStringList gParseFailures;
// The handler that was active before initTestCase; WatchParsing passes ordinary messages on to it.
QtMessageHandler gPrevious = nullptr;

// setStyleSheet() reports no error to its caller; a sheet Qt cannot read shows up as a warning
// alone. Those warnings are collected, the platform plugin's "does not support" messages are
// dropped, and the rest reaches the previous handler.
void WatchParsing(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("Could not parse stylesheet")))
        gParseFailures << message;
    else if (!message.contains(QLatin1String("This plugin does not support")))
        gPrevious(type, context, message);
}

// Runs `inspect` on the next modal dialog and closes it.
class DialogInspector : public QObject
{
public:
    // Construct it before the call that shows the dialog: that call blocks in the dialog's own
    // event loop, and the timer started here fires inside that loop.
    explicit DialogInspector(std::function<void(QDialog *)> inspect) : m_inspect(std::move(inspect))
    {
        startTimer(20);
    }
    // Stays true after the first dialog, so one inspector serves one dialog. Callers check it
    // afterwards, because checks inside the callback would silently not run if no dialog appeared.
    bool seen = false;

protected:
    void timerEvent(QTimerEvent *) override
    {
        // Gives null while no modal widget is up or when it is not a QDialog; the timer then
        // simply tries again 20 ms later.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        // Set before the callback, since some callbacks process events themselves and must not be
        // entered a second time.
        seen = true;
        m_inspect(dialog);
        // Ends the dialog's loop so that the blocked call returns. A failed check in the callback
        // leaves just the callback, so this line is still reached and the test does not hang.
        dialog->done(0);
    }

private:
    std::function<void(QDialog *)> m_inspect;
};

// Reads row y in the middle column, away from the left and right edges.
QColor TopLeftOf(const QImage &image, int y)
{
    return image.pixelColor(image.width() / 2, y);
}

// Allows 6 steps per channel, because a gradient's first and last pixel rows lie slightly inside
// its stops. Red 100 against 106 passes, against 107 fails. Alpha is not compared.
bool Near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

// Plain pointers without ownership: copies refer to the same widgets. The pages are children of
// the window's central widget and die with the window.
struct PageSet
{
    MainWindow *window = nullptr;
    QMap<QString, QWidget *> pages;
};

// A main window with the pages that exist, all hidden.
PageSet MainWindowWithPages()
{
    // The caller gets the window, but gApp.StartupMainWindow holds it too, and cleanup() deletes
    // it through that pointer unless the caller clears it.
    PageSet set;
    auto *window = new MainWindow;
    gApp.StartupMainWindow = window;
    QWidget *area = window->centralWidget();
    window->WhatToRecoverPage = new WhatToRecoverWdgt(area);
    window->RecoverFromPage = new RecoverFromWdgt(area);
    window->GeneralPage = new GeneralWdgt(area);
    window->CreateImagePage = new CreateImageWdgt(area);
    window->LostVolumeScanPage = new LostVolumeScanWdgt(area);
    window->LostVolumeSearchPage = new LostVolumeSearchWdgt(area);
    window->ResumeZozozudiPage = new ResumeZozozudiWdgt(area);
    window->ForensicDriveListPage = new ForensicDriveListWdgt(area);
    gApp.ScanResultPage = new ScanResultPageWdgt(area);
    // The keys are the names the currentPageId rows use. "Untested" is a bare widget that no
    // member of the window or gApp points to, so it stands for a page the lookup does not know.
    set.pages = {{"WhatToRecover", window->WhatToRecoverPage},   {"RecoverFrom", window->RecoverFromPage},
                 {"General", window->GeneralPage},               {"CreateImage", window->CreateImagePage},
                 {"LostVolumeScan", window->LostVolumeScanPage}, {"LostVolumeSearch", window->LostVolumeSearchPage},
                 {"ResumeZozozudi", window->ResumeZozozudiPage}, {"ForensicDriveList", window->ForensicDriveListPage},
                 {"ScanResult", gApp.ScanResultPage},            {"Untested", new QWidget(area)}};
    // A child hidden explicitly stays hidden when its parent is shown. Without this, showing the
    // window would show the pages as well.
    for (QWidget *page : set.pages)
        page->hide();
    // A child counts as visible only if its ancestors are shown, so the window must be up for a
    // row's show() on a page to have effect.
    window->show();
    set.window = window;
    return set;
}

} // namespace

// Two kinds of window lifetime meet here. The getters and currentPageId rows share one main
// window, kept in m_shared; the other tests start without it, and cleanup() deletes whatever
// window they made through gApp.StartupMainWindow.
class TestThemeWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void everySheetParses();
    void gradientsPaintTheirColours();
    void getters_data();
    void getters();
    void currentPageId_data();
    void currentPageId();
    void hitTests_data();
    void hitTests();
    void centring_data();
    void centring();
    void raisingTopWindows();
    void smallMessage_data();
    void smallMessage();
    void mediumMessages_data();
    void mediumMessages();
    void longTextShownFromItsStart();
    void messagesFitTheirText_data();
    void messagesFitTheirText();
    void dialogPictures();

private:
    // The main window with its pages of the getters' and current-page rows:
    // they read only whether a main window exists, which it is and which of
    // its pages are shown, so one serves them all.
    PageSet m_shared;
    const PageSet &SharedPages();
    void DropSharedPages();
};

void TestThemeWidgets::initTestCase()
{
    // Installed before anything else, so the messages of the steps below already pass through
    // WatchParsing.
    gPrevious = qInstallMessageHandler(WatchParsing);
    InitStartupResources();
    RegisterEmbeddedFonts();
    gApp.UiScale = 1.0f;
    ScrollBarStyleSheet composer;
}

// Builds the window on the first call; on later calls it brings the same window back to a known
// state, so that no row sees what the row before it showed or set.
const PageSet &TestThemeWidgets::SharedPages()
{
    if (!m_shared.window) {
        m_shared = MainWindowWithPages();
        // Takes the window away from cleanup()'s delete. Otherwise, after DropSharedPages() has
        // freed it, the cleanup of the next test would delete the same window again.
        gApp.StartupMainWindow = nullptr;
    }
    // Needed on every call, as cleanup() sets it to null after each row.
    gApp.MainWnd = m_shared.window;
    for (QWidget *page : m_shared.pages)
        page->hide();
    // The source page steers the result for the volume-scan page, so a 6 left by an earlier row
    // would change the rows that expect 10.
    m_shared.window->LostVolumeScanPage->SetSourcePageId(0);
    return m_shared;
}

// Goes as each row's window went before: the window, then the engines.
void TestThemeWidgets::DropSharedPages()
{
    // Makes the call harmless when nothing was built, which is the usual case: init() calls this
    // before every row of the other tests.
    if (!m_shared.window)
        return;
    // cleanup() has set the pointer to null, so it is put back for the time the window and its
    // pages are being destroyed.
    gApp.MainWnd = m_shared.window;
    delete m_shared.window;
    // Forgets the freed pointers, so the next SharedPages() builds a new window and cleanup()
    // takes its full path again.
    m_shared = PageSet();
    // The scan result page was a child of the window just deleted, so this pointer would dangle.
    gApp.ScanResultPage = nullptr;
    TearDownGlobalApp();
}

// Runs before every row. currentTestFunction() gives the function's name without the row's, so the
// shared window survives all rows of the two named tests and goes before the first row of the next
// one. A further test that is to keep the window between its rows must be named here.
void TestThemeWidgets::init()
{
    const QLatin1String function(QTest::currentTestFunction());
    if (function != QLatin1String("getters") && function != QLatin1String("currentPageId"))
        DropSharedPages();
}

// Covers a run limited to getters or currentPageId, where no other test's init() follows to drop
// the window.
void TestThemeWidgets::cleanupTestCase()
{
    DropSharedPages();
}

void TestThemeWidgets::cleanup()
{
    // The shared window outlives the row. Only the pointers to it are cleared, which is also what
    // gives the "no main window" rows their null MainWnd.
    if (m_shared.window) {
        // No main window for the next row but its own.
        gApp.MainWnd = nullptr;
        gApp.DialogParent = nullptr;
        return;
    }
    // Deleting null does nothing, so tests that made no main window take the same path. The window
    // goes before TearDownGlobalApp(), the order DropSharedPages() keeps too.
    delete gApp.StartupMainWindow;
    gApp.StartupMainWindow = nullptr;
    gApp.ScanResultPage = nullptr;
    // hitTests changes the scale and does not restore it; the other tests count on 1.0.
    gApp.UiScale = 1.0f;
    TearDownGlobalApp();
}

void TestThemeWidgets::everySheetParses()
{
    // A window with the widgets the sheets style.
    QWidget host;
    // All of these are children of host, so they inherit its sheet and are freed with it. Between
    // them they give the sheets' selectors real widgets to match.
    auto *frame = new QFrame(&host);
    auto *tree = new QTreeWidget(&host);
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
    new QTreeWidgetItem(tree, {QStringLiteral("a"), QStringLiteral("1")});
    auto *list = new QListWidget(&host);
    list->addItem(QStringLiteral("item"));
    new QComboBox(&host);
    new QPushButton(QStringLiteral("OK"), &host);
    new QScrollBar(Qt::Vertical, &host);
    host.resize(300, 300);
    // Entry 0 is not looked at, and empty entries are skipped, so a string that was not filled
    // does not fail here.
    for (int k = 1; k <= 116; ++k) {
        const QString &sheet = gApp.ThemeStyleStrings[size_t(k)];
        if (sheet.isEmpty())
            continue;
        // Cleared per sheet, so that a failure names the right string number.
        gParseFailures.clear();
        // Each is set on a widget as it is, as its callers do.
        host.setStyleSheet(sheet);
        // Renders host and its children off screen, so the sheet is really applied and painted
        // with.
        host.grab();
        QVERIFY2(gParseFailures.isEmpty(), qPrintable(QStringLiteral("string %1").arg(k)));
    }
    Q_UNUSED(frame);
}

void TestThemeWidgets::gradientsPaintTheirColours()
{
    // Matches strings that consist of one vertical gradient and nothing else, and captures its top
    // and bottom colours. The missing comma between x1:0 and y1:0 is part of the text being
    // matched.
    const QRegularExpression gradient(QStringLiteral("^background: qlineargradient\\(x1:0 y1:0, x2:0 y2:1, stop:0 "
                                                     "(#\\w{6}), stop:1 (#\\w{6})\\);$"));
    // Counts the matches, because a pattern that matched nothing would let the loop pass without a
    // check. The expected sum is 6 + 4 + 12 + 28 = 50.
    int painted = 0;
    for (int k = 1; k <= 76; ++k) {
        const auto match = gradient.match(gApp.ThemeStyleStrings[size_t(k)]);
        if (!match.hasMatch())
            continue;
        QFrame frame;
        // At 100 pixels high, rows 0 and 99 lie within half a percent of the two stops, well
        // inside what Near() allows.
        frame.resize(40, 100);
        frame.setStyleSheet(gApp.ThemeStyleStrings[size_t(k)]);
        const QImage image = frame.grab().toImage();
        QVERIFY2(Near(TopLeftOf(image, 0), QColor(match.captured(1))), qPrintable(QString::number(k)));
        QVERIFY2(Near(TopLeftOf(image, 99), QColor(match.captured(2))), qPrintable(QString::number(k)));
        ++painted;
    }
    // 1-6, the Dark and Light frame and title rows, the option panels of
    // form G, the Vibrant frame and title rows.
    QCOMPARE(painted, 6 + 4 + 12 + 28);
}

void TestThemeWidgets::getters_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("pageId"); // -1: no main window
    QTest::addColumn<QString>("border");
    QTest::addColumn<QString>("mainWindowBorder");
    QTest::addColumn<QString>("background");
    QTest::addColumn<int>("textEdit"); // the scroll string; 0 none

    // The Vibrant colour rule, page by page.
    const struct {
        // One row per page id, plus 100 and -1. Those two take the colours of page 1 (#9494BC,
        // #7A7AA4) but scroll string 77 where page 1 has 92. The 30 rows are used for four themes,
        // which makes 120 test rows.
        int page;
        const char *border, *background;
        int scroll;
    } vibrant[] = {
        {1, "#9494BC", "#7A7AA4", 92},  {2, "#5F9AB1", "#4D859B", 81},  {3, "#4390AA", "#287A96", 91},
        {4, "#AF89AE", "#9F769E", 83},  {5, "#84A9AA", "#699091", 84},  {6, "#8F86BB", "#796FAB", 86},
        {7, "#7789B7", "#6074A8", 93},  {8, "#C5949D", "#B77F89", 87},  {9, "#7488C2", "#596B9F", 82},
        {10, "#5F9AB1", "#4D859B", 81}, {11, "#5F9AB1", "#4D859B", 81}, {12, "#84A9AA", "#699091", 84},
        {13, "#8C9E76", "#758D57", 85}, {14, "#8C9E76", "#758D57", 85}, {15, "#3A83B9", "#216CA4", 98},
        {16, "#3A83B9", "#216CA4", 98}, {17, "#418E87", "#367B75", 77}, {18, "#9FA8DC", "#838CC4", 96},
        {19, "#74B489", "#639874", 94}, {20, "#9494BC", "#7A7AA4", 77}, {21, "#9FA8DC", "#838CC4", 96},
        {22, "#74B489", "#639874", 94}, {23, "#A8897E", "#66544D", 97}, {24, "#A8897E", "#66544D", 97},
        {25, "#A8897E", "#66544D", 97}, {26, "#A8897E", "#66544D", 97}, {27, "#9494BC", "#7A7AA4", 77},
        {28, "#9494BC", "#7A7AA4", 77}, {100, "#9494BC", "#7A7AA4", 77}, {-1, "#9494BC", "#7A7AA4", 77},
    };
    // Spells out the exact string the getter must return, since the comparison is by text and not
    // by colour.
    const auto border = [](const char *colour) { return QStringLiteral("border:1px solid %1;").arg(colour); };
    // arg() replaces both %1 markers with the same colour, so the expected background is a flat
    // fill written as a gradient.
    const auto fill = [](const char *colour) {
        return QStringLiteral("background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 %1, stop:1 %1);").arg(colour);
    };
    // In the Vibrant theme the main window's border is the same as a dialog's, hence the colour
    // given twice.
    for (const auto &row : vibrant) {
        const QByteArray page = row.page < 0 ? QByteArray("no main window") : QByteArray::number(row.page);
        QTest::newRow("Vibrant " + page) << 3 << row.page << border(row.border) << border(row.border)
                                         << fill(row.background) << row.scroll;
    }
    // Takes just the page numbers from the table: outside the Vibrant theme the results hardly
    // depend on the page, and there is no background string.
    for (const auto &row : vibrant) {
        const int page = row.page;
        const QByteArray name = page < 0 ? QByteArray("no main window") : QByteArray::number(page);
        QTest::newRow("Dark " + name) << 2 << page << border("#505050") << border("#505050") << QString() << 77;
        // The Light theme is the one where the main window's border differs from a dialog's:
        // #D5D5D5 against #D1D7E1, except on page 100, where both are #D1D7E1.
        QTest::newRow("Light " + name) << 1 << page << border("#D1D7E1")
                                       << border(page == 100 ? "#D1D7E1" : "#D5D5D5") << QString() << 79;
        // Theme 0 must give empty strings throughout; the 0 in the last column means an empty
        // scroll string and not entry 0 of the table.
        QTest::newRow("no theme " + name) << 0 << page << QString() << QString() << QString() << 0;
    }
}

void TestThemeWidgets::getters()
{
    QFETCH(int, theme);
    QFETCH(int, pageId);
    QFETCH(QString, border);
    QFETCH(QString, mainWindowBorder);
    QFETCH(QString, background);
    QFETCH(int, textEdit);
    gApp.Theme = quint8(theme);
    // For -1 SharedPages() is not called, so gApp.MainWnd stays null as cleanup() left it. The -1
    // is still passed to the getters.
    MainWindow *window = pageId < 0 ? nullptr : SharedPages().window;
    // Cleared first, so that the last comparison shows what the getters set. In the other themes
    // it must still be null, and in the Vibrant theme without a main window it is null as well.
    gApp.DialogParent = nullptr;
    QCOMPARE(gApp.GetDialogBorderStyle(pageId, false), border);
    QCOMPARE(gApp.GetDialogBorderStyle(pageId, true), mainWindowBorder);
    QCOMPARE(gApp.GetPageBackgroundStyle(pageId), background);
    QCOMPARE(gApp.GetTextEditStyle(pageId), textEdit ? gApp.ThemeStyleStrings[size_t(textEdit)] : QString());
    // The Vibrant getters make the main window the dialog parent.
    QCOMPARE(gApp.DialogParent, theme == ThemeVibrant ? static_cast<QWidget *>(window) : nullptr);
}

void TestThemeWidgets::currentPageId_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("source"); // of the volume-scan page
    QTest::addColumn<int>("pageId");
    // Outside the Vibrant theme the answer is 0 even with a page shown.
    QTest::newRow("Light") << 1 << true << QStringList{"RecoverFrom"} << 0 << 0;
    QTest::newRow("Dark") << 2 << true << QStringList{"RecoverFrom"} << 0 << 0;
    QTest::newRow("no main window") << 3 << false << QStringList() << 0 << 1;
    QTest::newRow("no page shown") << 3 << true << QStringList() << 0 << 1;
    // A page the lookup does not know gives the same 1 as no page at all.
    QTest::newRow("an untested page, as the NAS page") << 3 << true << QStringList{"Untested"} << 0 << 1;
    QTest::newRow("recover from") << 3 << true << QStringList{"RecoverFrom"} << 0 << 2;
    // The order in which the pages are shown does not matter: RecoverFrom is shown first here, and
    // WhatToRecover still wins.
    QTest::newRow("two shown: the earlier wins") << 3 << true << QStringList{"RecoverFrom", "WhatToRecover"} << 0 << 1;
    // Create image is asked before the volume scan, so 5 is returned although the volume scan
    // carries source page 6.
    QTest::newRow("create image before the volume scan")
        << 3 << true << QStringList{"LostVolumeScan", "CreateImage"} << 6 << 5;
    // The volume-scan page reports the page it was opened from, 6 here; with source 0 the next row
    // expects its own 10.
    QTest::newRow("volume scan opened from page 6") << 3 << true << QStringList{"LostVolumeScan"} << 6 << 6;
    QTest::newRow("volume scan without a source") << 3 << true << QStringList{"LostVolumeScan"} << 0 << 10;
    QTest::newRow("volume search") << 3 << true << QStringList{"LostVolumeSearch"} << 0 << 10;
    QTest::newRow("general") << 3 << true << QStringList{"General"} << 0 << 7;
    // Precedence does not follow the page numbers: the scan result (9) beats the resume page (4)
    // when both are shown.
    QTest::newRow("scan result") << 3 << true << QStringList{"ScanResult", "ResumeZozozudi"} << 0 << 9;
    QTest::newRow("resume") << 3 << true << QStringList{"ResumeZozozudi"} << 0 << 4;
    QTest::newRow("forensic drive list") << 3 << true << QStringList{"ForensicDriveList"} << 0 << 23;
}

void TestThemeWidgets::currentPageId()
{
    QFETCH(int, theme);
    QFETCH(bool, mainWindow);
    QFETCH(QStringList, shown);
    QFETCH(int, source);
    QFETCH(int, pageId);
    gApp.Theme = quint8(theme);
    // Without this branch gApp.MainWnd stays null, which is the "no main window" case.
    if (mainWindow) {
        const PageSet &set = SharedPages();
        // Comes after SharedPages(), which has just set the source to 0 and hidden all pages. The
        // names in `shown` must be keys of the page map, since value() gives null for another
        // name.
        set.window->LostVolumeScanPage->SetSourcePageId(source);
        for (const QString &name : shown)
            set.pages.value(name)->show();
    }
    gApp.DialogParent = nullptr;
    QCOMPARE(gApp.GetCurrentPageId(), pageId);
    if (theme == ThemeVibrant)
        QCOMPARE(gApp.DialogParent, static_cast<QWidget *>(gApp.MainWnd));
}

void TestThemeWidgets::hitTests_data()
{
    // The three areas differ. The strip is fixed: at 1.5 it ends before x = 1200 and y = 45, which
    // is 800 x 30 times the scale, whatever the widget's width. The scaled area is the widget's
    // size times the scale, and the last area is the plain size.
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inStrip");
    QTest::addColumn<bool>("inScaled");
    QTest::addColumn<bool>("inWidget");
    QTest::newRow("1.5: corner") << 1.5f << QSize(400, 300) << QPoint(0, 0) << true << true << true;
    QTest::newRow("1.5: strip's last pixel") << 1.5f << QSize(400, 300) << QPoint(1199, 44) << true << false << false;
    QTest::newRow("1.5: right of the strip") << 1.5f << QSize(400, 300) << QPoint(1200, 10) << false << false << false;
    QTest::newRow("1.5: below the strip") << 1.5f << QSize(400, 300) << QPoint(10, 45) << false << true << true;
    // 400 x 300 times 1.25 is 500 x 375, so (499, 374) is the last pixel of the scaled area, while
    // the widget itself ends at (399, 299).
    QTest::newRow("1.25: beyond the widget, inside its scaled area")
        << 1.25f << QSize(400, 300) << QPoint(499, 374) << false << true << false;
    // x = 500 is the first column outside the scaled area, yet still within the strip, which
    // reaches to 1000 at this scale.
    QTest::newRow("1.25: past the scaled area") << 1.25f << QSize(400, 300) << QPoint(500, 10) << true << false
                                                << false;
    QTest::newRow("1.0: the widget's last pixel") << 1.0f << QSize(400, 300) << QPoint(399, 299) << false << true
                                                  << true;
    QTest::newRow("left of it") << 1.0f << QSize(400, 300) << QPoint(-1, 5) << false << false << false;
}

void TestThemeWidgets::hitTests()
{
    QFETCH(float, scale);
    QFETCH(QSize, widget);
    QFETCH(QPoint, point);
    QFETCH(bool, inStrip);
    QFETCH(bool, inScaled);
    QFETCH(bool, inWidget);
    // The calls without an explicit scale depend on this global value, so it is set before them.
    gApp.UiScale = scale;
    QWidget w;
    w.resize(widget);
    QCOMPARE(IsPointInTitleStrip(&w, point), inStrip);
    QCOMPARE(IsPointInScaledWidget(&w, point), inScaled);
    QCOMPARE(IsPointInWidget(&w, point), inWidget);
    // The other programs' strips: the same form, their width and scale.
    QCOMPARE(IsPointInTitleStrip(&w, QPoint(int(437 * scale), 0), scale, 438), true);
    // The + 1 steps over a fractional edge. At 1.25 the strip ends at 547.5, so 548 is outside;
    // the call above tries int(546.25) = 546, which is inside.
    QCOMPARE(IsPointInTitleStrip(&w, QPoint(int(438 * scale) + 1, 0), scale, 438), false);
}

void TestThemeWidgets::centring_data()
{
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("place");
    // (1000 - 501) / 2 is 249.5 and becomes 249.
    QTest::newRow("501 on 1000") << QSize(501, 100) << QRect(0, 0, 1000, 100) << QPoint(249, 0);
    // The area's origin is added: 300 + (1000 - 200) / 2 = 700 and 50 + (700 - 100) / 2 = 350.
    QTest::newRow("offset area") << QSize(200, 100) << QRect(300, 50, 1000, 700) << QPoint(700, 350);
    // Negative halves are cut towards zero, as integer division does: -201 / 2 gives -100 and -203
    // / 2 gives -101. Halving by a shift would give -101 and -102 and fail here.
    QTest::newRow("larger: left and up") << QSize(1201, 903) << QRect(0, 0, 1000, 700) << QPoint(-100, -101);
}

void TestThemeWidgets::centring()
{
    QFETCH(QSize, widget);
    QFETCH(QRect, area);
    QFETCH(QPoint, place);
    QWidget w;
    w.resize(widget);
    CenterWidgetOnRect(&w, area);
    QCOMPARE(w.pos(), place);
}

void TestThemeWidgets::raisingTopWindows()
{
    gApp.TopWindowList.clear();
    RaiseVisibleTopWindows(); // an empty list: nothing happens

    QWidget shown, hidden;
    shown.show();
    // One entry of each kind: a hidden window that must not be brought up, a visible one, and a
    // null pointer that must be passed over.
    gApp.TopWindowList = {{&hidden, QPoint(1, 1)}, {&shown, QPoint(2, 2)}, {nullptr, QPoint()}};
    RaiseVisibleTopWindows();
    QVERIFY(!hidden.isVisible());
    QVERIFY(shown.isVisible());
    // Painting must be enabled on both windows once the raising is done, or they would no longer
    // repaint.
    QVERIFY(shown.updatesEnabled() && hidden.updatesEnabled());
    // Raising leaves the list as it is, hidden and null entries included.
    QCOMPARE(gApp.TopWindowList.size(), 3);
    // The entries point to widgets on this function's stack, so they must not stay in the global
    // list after it returns.
    gApp.TopWindowList.clear();
}

void TestThemeWidgets::smallMessage_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("leadingEmpty");
    QTest::addColumn<bool>("viewDetails");
    // Modes 100, 1 and 2 put an empty block before the text, 3 and 7 do not. The details button
    // belongs to mode 100 alone among these rows.
    QTest::newRow("100: both buttons") << 100 << true << true;
    QTest::newRow("1: plain message") << 1 << true << false;
    QTest::newRow("2") << 2 << true << false;
    QTest::newRow("3: no blank line") << 3 << false << false;
    QTest::newRow("7") << 7 << false << false;
}

void TestThemeWidgets::smallMessage()
{
    QFETCH(int, mode);
    QFETCH(bool, leadingEmpty);
    QFETCH(bool, viewDetails);
    gApp.Theme = ThemeDark;
    // An origin away from (0, 0) makes a placement that forgets the area's offset fail.
    const QRect area(100, 50, 1000, 700);
    DialogInspector inspector([&](QDialog *dialog) {
        auto *small = qobject_cast<ExtendedSmallMessageDlg *>(dialog);
        QVERIFY(small);
        QCOMPARE(small->Title(), QStringLiteral("Disk check"));
        // Uses the dialog's own size, so the check holds whatever size the dialog takes. If it
        // were 400 wide, x would be 100 + (1000 - 400) / 2 = 400.
        QCOMPARE(small->pos(), QPoint(area.x() + (area.width() - small->width()) / 2,
                                      area.y() + (area.height() - small->height()) / 2));
        const QTextDocument *doc = small->findChild<QTextEdit *>(QStringLiteral("textEdit"))->document();
        QCOMPARE(doc->blockCount(), leadingEmpty ? 2 : 1);
        QCOMPARE(doc->firstBlock().text().isEmpty(), leadingEmpty);
        // The last block holds the message with or without the leading empty one.
        const QTextBlock text = doc->lastBlock();
        QCOMPARE(text.text(), QStringLiteral("No bad sectors."));
        // The font is read from the text's own format, as it may differ from the widget's font.
        const QFont font = text.begin().fragment().charFormat().font();
        QCOMPARE(font.family(), QStringLiteral("Roboto"));
        QCOMPARE(font.pointSize(), 10);
        // isVisible() is meaningful here because the callback runs while the dialog is on screen.
        QVERIFY(small->findChild<QPushButton *>(QStringLiteral("OkButton"))->isVisible());
        QCOMPARE(small->findChild<QPushButton *>(QStringLiteral("ViewDetailsButton"))->isVisible(), viewDetails);
    });
    // Blocks until the inspector has closed the dialog, so the checks above have run when it
    // returns.
    gApp.ShowSmallMessageDlg(MsgIconInformation, QStringLiteral("Disk check"), QStringLiteral("No bad sectors."), mode,
                             area, nullptr);
    QVERIFY(inspector.seen);
}

void TestThemeWidgets::mediumMessages_data()
{
    QTest::addColumn<int>("paragraphs"); // 0: the medium dialog, else the variant with that count
    QTest::addColumn<QStringList>("blocks");
    // The medium dialog puts an empty block before the heading and another before the body; the
    // variant has no leading one, and with one paragraph none in between either.
    QTest::newRow("medium") << 0 << QStringList{"", "Scan finished", "", "12 files found."};
    QTest::newRow("variant, one paragraph") << 1 << QStringList{"Scan finished", "12 files found."};
    QTest::newRow("variant, two paragraphs") << 2 << QStringList{"Scan finished", "", "12 files found."};
}

void TestThemeWidgets::mediumMessages()
{
    QFETCH(int, paragraphs);
    QFETCH(QStringList, blocks);
    gApp.Theme = ThemeLight;
    DialogInspector inspector([&](QDialog *dialog) {
        QVERIFY(qobject_cast<ExtendedMediumMessageDlg *>(dialog));
        auto *edit = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        QStringList found;
        for (QTextBlock b = edit->document()->firstBlock(); b.isValid(); b = b.next())
            found << b.text();
        // Also guards the loop below: a mismatch returns from the callback here, so the loop runs
        // only when a block with text is known to exist.
        QCOMPARE(found, blocks);
        QTextBlock heading = edit->document()->firstBlock();
        while (heading.text().isEmpty())
            heading = heading.next();
        const QFont headingFont = heading.begin().fragment().charFormat().font();
        QCOMPARE(headingFont.pointSize(), 11);
        // 75 is QFont::Bold on Qt 5's weight scale; the body must be lighter than that.
        QCOMPARE(headingFont.weight(), 75);
        const QFont bodyFont = edit->document()->lastBlock().begin().fragment().charFormat().font();
        QCOMPARE(bodyFont.pointSize(), 10);
        QVERIFY(bodyFont.weight() < 75);
        // The medium dialog centres its text vertically, the variant starts it at the top.
        QCOMPARE(edit->alignment() & Qt::AlignVertical_Mask,
                 paragraphs ? Qt::Alignment(Qt::AlignTop) : Qt::Alignment(Qt::AlignVCenter));
    });
    const QRect area(0, 0, 1050, 690);
    if (paragraphs == 0)
        gApp.ShowMediumMessageDlg(MsgIconInformation, QStringLiteral("Result"), QStringLiteral("Scan finished"),
                                  QStringLiteral("12 files found."), area, nullptr);
    else
        gApp.ShowMediumMessageDlgEx(MsgIconInformation, QStringLiteral("Result"), QStringLiteral("Scan finished"),
                                    QStringLiteral("12 files found."), paragraphs, area, nullptr);
    QVERIFY(inspector.seen);
}

// A list of files that fails (the saving summary) is longer than the box: it
// opens on its first line, not scrolled to its end.
void TestThemeWidgets::longTextShownFromItsStart()
{
    // One heading line and 30 file lines, enough to overflow the box.
    QStringList lines{QStringLiteral("Saving finished, but not every file could be saved.")};
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("/media/backup/#Root/Docs/file %1.doc: its data could not be located").arg(i);
    // Starting at -1 tells "not read" from a scroll bar at 0.
    int value = -1;
    int maximum = -1;
    DialogInspector inspector([&](QDialog *dialog) {
        auto *edit = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        // Lets pending layout and scrolling finish, so the values read are those the user would
        // see.
        QCoreApplication::processEvents();
        value = edit->verticalScrollBar()->value();
        maximum = edit->verticalScrollBar()->maximum();
    });
    gApp.ShowSmallMessageDlg(MsgIconWarning, QStringLiteral("Saving"), lines.join(QLatin1Char('\n')), 1,
                             QRect(0, 0, 1050, 690), nullptr);
    QVERIFY(inspector.seen);
    // The text must really overflow; with nothing to scroll, a position of 0 would prove nothing.
    QVERIFY(maximum > 0);
    QCOMPARE(value, 0);
}

void TestThemeWidgets::messagesFitTheirText_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<bool>("medium");
    // Four scales with both dialogs give eight rows.
    for (float scale : {1.0f, 1.25f, 1.5f, 2.0f}) {
        QTest::addRow("small, scale %.2f", double(scale)) << scale << false;
        QTest::addRow("medium, scale %.2f", double(scale)) << scale << true;
    }
}

// A message of a few sentences (Recover From Image's answer for a plain dd
// image) fits its box at every scale: nothing to scroll, the buttons below
// the text and inside the box.
void TestThemeWidgets::messagesFitTheirText()
{
    QFETCH(float, scale);
    QFETCH(bool, medium);
    // Kept so the scale can be put back before the checks, which may leave the function early.
    const float before = gApp.UiScale;
    gApp.UiScale = scale;
    const QString text = QStringLiteral(
        "It is not a valid image file.\nThe image does not start with a partition table or a file system this "
        "program reads.\nPlease select a valid image (*.img) file that is created by Salvorix.\nTo recover data from "
        "other images (*.dd, *.E01, *.vmdk), open them in Virtual Machine Recovery or Forensic Image Recovery.");
    int maximum = -1;
    // Starts false, so the test cannot pass on this value if no dialog was inspected.
    bool buttonsBelow = false;
    DialogInspector inspector([&](QDialog *dialog) {
        auto *edit = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        QCoreApplication::processEvents();
        maximum = edit->verticalScrollBar()->maximum();
        // Mapped into the dialog's coordinates, so that it can be compared with the buttons even
        // if the edit sits in another container. This is the first row below the edit, so a button
        // that starts right there passes.
        const int textBottom = edit->mapTo(dialog, QPoint(0, edit->height())).y();
        buttonsBelow = true;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            // A button that this kind of message does not show has no meaningful place and is left
            // out.
            if (!button->isVisible())
                continue;
            const QRect shown(button->mapTo(dialog, QPoint(0, 0)), button->size());
            // One visible button that overlaps the text or sticks out of the dialog turns the
            // result false for good.
            buttonsBelow = buttonsBelow && shown.top() >= textBottom && dialog->rect().contains(shown);
        }
    });
    if (medium)
        gApp.ShowMediumMessageDlg(MsgIconWarning, QStringLiteral("Invalid Image"), QStringLiteral("Invalid Image"),
                                  text, QRect(0, 0, 1050, 690), nullptr);
    else
        gApp.ShowSmallMessageDlg(MsgIconInformation, QStringLiteral("Invalid Image"), text, 1,
                                 QRect(0, 0, 1050, 690), nullptr);
    gApp.UiScale = before;
    QVERIFY(inspector.seen);
    QCOMPARE(maximum, 0);
    QVERIFY(buttonsBelow);
}

void TestThemeWidgets::dialogPictures()
{
    // The pictures are for looking at; without the variable the test is skipped and writes
    // nothing.
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("no folder for the pictures");
    QVERIFY(QDir().mkpath(folder));
    // The temporary PageSet holds pointers alone, so the window outlives it. Unlike the shared
    // window, this one stays in gApp.StartupMainWindow and is deleted by cleanup().
    const MainWindow *window = MainWindowWithPages().window;
    const_cast<MainWindow *>(window)->RecoverFromPage->show();
    const QList<QPair<int, const char *>> themes{{1, "Light"}, {2, "Dark"}, {3, "Vibrant"}};
    for (const auto &theme : themes) {
        gApp.Theme = quint8(theme.first);
        // Set inside the callback, so a theme whose dialog did not appear has no path and fails
        // the check after the call.
        QString saved;
        // A new inspector for each theme, since one handles a single dialog.
        DialogInspector inspector([&](QDialog *dialog) {
            saved = folder + QStringLiteral("/message_%1.png").arg(QLatin1String(theme.second));
            QVERIFY(dialog->grab().save(saved));
        });
        gApp.ShowMediumMessageDlg(MsgIconWarning, QStringLiteral("Recover"), QStringLiteral("Not enough space"),
                                  QStringLiteral("The destination drive has 2 GB free; 5 GB are needed."),
                                  window->geometry(), nullptr);
        QVERIFY(QFileInfo::exists(saved));
    }
}

QTEST_MAIN(TestThemeWidgets)
#include "tst_theme_widgets.moc"
