// The kit's buttons, tiles, menus and small widgets (offscreen): the themed
// menu sheet per theme and page, where the menus open and what they say,
// the drive-information popup, tile clicks, hover frames and layouts, the
// flat buttons' signals, file drops, the eliding label, the slider, the
// preview placeholder, the archive tree's keys, and pictures of tiles,
// menus and placeholder in the three themes.
#include "imaging/LostVolumeScanWdgt.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/DriveTiles.h"
#include "ui/kit/FadingSplash.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitList.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ThemedMenuStyle.h"
#include "ui/main/MainWindow.h"

#include "KitTestSupport.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <type_traits>

namespace {

// The scan result page's Vibrant menu, as the design gives it.
const QString kScanResultMenu = QStringLiteral(
    "QMenu {background-color:#596B9F;color:#E2EAFF;border: 1px solid;border-color: #7A8FC4;padding-left: 5px;"
    "padding-right: 5px;border-radius: 5px;spacing: 5px;padding-top: 5px;padding-bottom: 5px;}QMenu::item "
    "{background-color:#596B9F;color:#E2EAFF;padding:5px 20px;border-radius: 5px;}QMenu::item:selected "
    "{background-color:#01A9FF;color:#FFFFFF;border-radius: 5px;}QMenu::item:disabled{background-color:#596B9F;"
    "color:#89A2B8;border-radius: 5px;}QMenu::right-arrow { image: "
    "url(:/images/Res/Rainbow/img_BranchClosed_LVS.png);}");
// MenuSheet() removes this rule by matching it as text, so it has to repeat the tail of
// kScanResultMenu character for character, spaces included. If one of the two is edited alone, the
// removal finds nothing and the Dark and Light expectations keep an arrow rule.
const QString kRightArrow =
    QStringLiteral("QMenu::right-arrow { image: url(:/images/Res/Rainbow/img_BranchClosed_LVS.png);}");

// Every menu sheet has the scan result sheet's form with its own colours
// ("B T R S D"); only the Vibrant ones keep the arrow rule.
QString MenuSheet(const QString &colours, bool vibrant)
{
    // The string must hold five colours separated by single spaces, in the order background, text,
    // border, selected background, disabled text. The indexes below read c[0] to c[4] without a
    // length check, so callers that may have no colours test for an empty string first.
    const QStringList c = colours.split(QLatin1Char(' '));
    QString sheet = kScanResultMenu;
    // The replacements run one after the other over the same string, so a new colour must not
    // equal a placeholder that is replaced later, or it would be swapped twice. For the Dark row,
    // #596B9F becomes #3A3A3A in the menu, item and disabled rules alike, while the white text of
    // the selected entry has no placeholder and is the same in every sheet.
    sheet.replace(QLatin1String("#596B9F"), c[0])
        .replace(QLatin1String("#E2EAFF"), c[1])
        .replace(QLatin1String("#7A8FC4"), c[2])
        .replace(QLatin1String("#01A9FF"), c[3])
        .replace(QLatin1String("#89A2B8"), c[4]);
    // The removal comes after the colours are in place; the order does not matter, because the
    // arrow rule holds none of the five placeholders.
    if (!vibrant)
        sheet.remove(kRightArrow);
    return sheet;
}

// A sheet that no theme produces. The menu gets it before the call under test, so a sheet left
// alone can be told from one that was cleared or replaced.
const char *const kPrevious = "QMenu {background-color:#123456;}";

// Pages listed here share their text, border, selection and disabled colours and differ in
// background alone; VibrantColours() appends the other four. A null string means that the page has
// no row. Page 9 gives the scan result sheet's own background, so MenuSheet() then returns
// kScanResultMenu unchanged.
QString VibrantBackground(int page)
{
    switch (page) {
    case 1: return QStringLiteral("#7A7AA4");
    case 2: case 10: return QStringLiteral("#4D859B");
    case 3: return QStringLiteral("#287A96");
    case 4: return QStringLiteral("#9F769E");
    case 5: case 12: return QStringLiteral("#699091");
    case 6: return QStringLiteral("#796FAB");
    case 7: return QStringLiteral("#6074A8");
    case 8: return QStringLiteral("#B77F89");
    case 9: return QStringLiteral("#596B9F");
    case 13: case 14: return QStringLiteral("#758D57");
    case 15: case 16: return QStringLiteral("#216CA4");
    default: return QString();
    }
}

// The Vibrant colours of a page id; empty for pages without a row.
QString VibrantColours(int page)
{
    // These pages bring a complete row, since their text, border and disabled colours differ from
    // the common ones as well. They are looked up first, and the remaining ids go on to
    // VibrantBackground().
    switch (page) {
    case 17: return QStringLiteral("#347A76 #BEE6E4 #59A29D #01A9FF #ECFBE8");
    case 18: case 21: return QStringLiteral("#817CB5 #E2E0F8 #A7A4D2 #01A9FF #ECFBE8");
    case 19: case 22: return QStringLiteral("#789D6D #ECFBE8 #A2C797 #01A9FF #ECFBE8");
    case 23: case 24: case 25: case 26: return QStringLiteral("#66544D #ECFBE8 #A8897E #01A9FF #ECFBE8");
    default: break;
    }
    // The empty check keeps a page without a row from turning into a string of four colours, which
    // MenuSheet() would read one place off. Page 1, for example, gives "#7A7AA4 #E2EAFF #7A8FC4
    // #01A9FF #89A2B8", and page 0 gives an empty string.
    const QString background = VibrantBackground(page);
    return background.isEmpty() ? QString() : background + QStringLiteral(" #E2EAFF #7A8FC4 #01A9FF #89A2B8");
}

// One row serves every page in Dark, and the next one every page in Light. The two share border,
// selection and disabled colours and differ in background and text.
const QString kDarkColours = QStringLiteral("#3A3A3A #BFBFBF #5D5D5D #285BB7 #89A2B8");
const QString kLightColours = QStringLiteral("#ECE8E8 #616161 #5D5D5D #285BB7 #89A2B8");

// A widget's colour at a point of its picture.
QColor ColourAt(const QImage &picture, const QPoint &point)
{
    return picture.pixelColor(point);
}

// The first and last columns of `picture` holding a pixel darker than 128.
QPair<int, int> InkColumns(const QImage &picture)
{
    // Both ends stay -1 when no pixel is dark enough, so a blank picture gives {-1, -1}. Callers
    // that need proof of painting have to check that the first value is not negative.
    int first = -1, last = -1;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (qGray(picture.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                // One dark pixel settles the column, so the rest of its rows are skipped. Because
                // the columns run from left to right, the last hit is also the rightmost inked
                // column.
                break;
            }
        }
    }
    return {first, last};
}

// Where a label's text is painted, in its parent's coordinates: the name
// labels paint from their top-left corner, the others by their alignment.
QRect TextArea(const QLabel *label)
{
    const QFontMetrics metrics = label->fontMetrics();
    // An elided label is measured by the shortened text it shows, not by its full name; with the
    // full name nearly every tile would seem to overflow.
    if (const auto *elided = qobject_cast<const ElidedLabel *>(label)) {
        return QRect(label->geometry().topLeft(),
                     QSize(metrics.horizontalAdvance(elided->VisibleText()), metrics.height()));
    }
    // The rectangle is not cut to the label: a text wider or taller than its label gives one that
    // sticks out past it. The containment checks in tileGeometry() and pictures() rely on that to
    // notice clipped text.
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                               QSize(metrics.horizontalAdvance(label->text()), metrics.height()),
                               label->geometry());
}

QPixmap ThemePixmap(const QString &name)
{
    return QPixmap(ThemePicture(name));
}

// A null picture on either side counts as a mismatch. Otherwise a misspelled resource name would
// compare an empty pixmap with an empty label and pass. The pixmaps are compared as images because
// QPixmap has no comparison by pixels.
bool SamePicture(const QLabel *label, const QPixmap &expected)
{
    const QPixmap *shown = label->pixmap();
    return shown && !shown->isNull() && !expected.isNull() && shown->toImage() == expected.toImage();
}

bool HasPicture(const QLabel *label)
{
    return label->pixmap() && !label->pixmap()->isNull();
}

// The tests run without a real pointer, so entering is simulated. sendEvent() delivers at once,
// which means that the widget's signals have been raised and its picture changed by the time this
// returns.
void SendEnter(QWidget *widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(widget, &enter);
}

// Straight to the widget's own handlers: Qt's dispatcher drops a drop
// that no real drag announced.
void Deliver(QWidget *widget, QEvent *event)
{
    // The cast is needed because QWidget::event() is protected while QObject::event() is public.
    // The function is virtual, so the call still ends in the widget's own override.
    static_cast<QObject *>(widget)->event(event);
}

void SendLeave(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

// The order sets the rows of the tile page in pictures(), which counts on the disk tile being
// first when it picks tiles by index.
const QStringList kTileKinds{"disk", "volume", "location", "category"};

// Builds a tile filled with sample texts, as a page would fill it. Kinds other than "disk" and
// "category" end in the volume branch, where "location" is the same class constructed with 1
// instead of 0. The id is ignored for the category tile. The caller owns the result.
std::unique_ptr<KitTileButton> MakeTile(const QString &kind, const QString &id = QStringLiteral("3"))
{
    if (kind == QLatin1String("disk")) {
        auto tile = std::make_unique<CustomHardDriveButton>();
        tile->SetDiskId(id);
        tile->m_pNameLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
        // This name, like the volume name further down, must stay longer than its label at the
        // scales 1.0 and 1.25: pictures() demands an ellipsis at the end of each visible name
        // label.
        tile->m_pNameLabel->SetText(QStringLiteral("WDC WD10EZEX-08WN4A0 Serial ATA Hard Disk Device"));
        tile->m_pSizeLabel->setFont(QFont(QStringLiteral("Roboto"), 9));
        tile->m_pSizeLabel->setText(QStringLiteral("931.51 GB"));
        return tile;
    }
    if (kind == QLatin1String("category")) {
        auto tile = std::make_unique<CustomWhatToRecoverButton>();
        tile->m_pTextLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
        // The category page gives the text its colour (inside a button the
        // label paints in the button-text colour).
        QPalette palette = tile->m_pTextLabel->palette();
        palette.setColor(QPalette::ButtonText, ContentTextColor());
        tile->m_pTextLabel->setPalette(palette);
        tile->m_pTextLabel->setText(QStringLiteral("Office Documents"));
        return tile;
    }
    const bool location = kind == QLatin1String("location");
    auto tile = std::make_unique<CustomVolumeButton>(location ? 1 : 0);
    tile->SetVolumeId(id);
    if (location) {
        tile->m_pTitleLabel->setText(QStringLiteral("Choose Location"));
        tile->m_pDescriptionLabel->setText(QStringLiteral("Select a folder"));
    } else {
        // Fonts whose lines the 16- and 14-pixel labels hold.
        tile->m_pNameLabel->setFont(QFont(QStringLiteral("Roboto"), 8));
        tile->m_pNameLabel->SetText(QStringLiteral("Local Disk (sdb1) with a rather long volume label, longer than its tile"));
        tile->m_pDetailsLabel->setFont(QFont(QStringLiteral("Roboto"), 7));
        tile->m_pDetailsLabel->setText(QStringLiteral("NTFS | 465.76 GB"));
    }
    return tile;
}

// The tile's "clicked" signal and the id it carried (empty for the
// category tile, whose signal carries none).
QSignalSpy *ClickSpy(KitTileButton *tile)
{
    // The signals belong to the concrete tile classes, so the base pointer has to be cast before a
    // spy can be attached. What is neither a disk nor a volume tile is taken for the category
    // tile. The spy is a new object that the caller must delete; tileClicks() wraps it in a
    // unique_ptr.
    if (auto *disk = qobject_cast<CustomHardDriveButton *>(tile))
        return new QSignalSpy(disk, &CustomHardDriveButton::OnItemClicked);
    if (auto *volume = qobject_cast<CustomVolumeButton *>(tile))
        return new QSignalSpy(volume, &CustomVolumeButton::OnItemClicked);
    return new QSignalSpy(qobject_cast<CustomWhatToRecoverButton *>(tile), &CustomWhatToRecoverButton::OnItemClicked);
}

// A menu like the title bar's, with a sub-menu, a disabled entry and a
// separator.
void FillTitleMenu(QMenu *menu)
{
    // The order of the entries matters: menuRestyledAndPainted() takes entry 0 as the idle one and
    // entry 2 as "About", and the separator counts as entry 1. An entry inserted before "About"
    // would shift the one it samples.
    menu->addAction(QStringLiteral("Submit Support Ticket"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("&About"));
    QAction *off = menu->addAction(QStringLiteral("Check for Updates"));
    off->setEnabled(false);
    menu->addMenu(QStringLiteral("Language"))->addAction(QStringLiteral("English"));
}

QString ScreenshotFolder()
{
    // An unset variable gives an empty string, which pictures() treats as a failure rather than
    // writing into the working folder.
    return qEnvironmentVariable("SX_SCREENSHOT_DIR");
}

// The texts of a shown menu's entries fit the entries.
QStringList ClippedMenuEntries(const QMenu *menu)
{
    QStringList clipped;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // The ampersand marks the shortcut letter and is not painted as a character, so "&About"
        // is measured as "About". text() returns a copy, so removing it leaves the action's own
        // text as it was.
        const int needed = menu->fontMetrics().horizontalAdvance(action->text().remove(QLatin1Char('&')));
        // The 40 pixels are the left and right padding of an entry, 20 each, as the themed sheet
        // sets it with "padding:5px 20px". A text 120 pixels wide therefore needs an entry of at
        // least 160, and one of 159 is reported.
        if (needed + 40 > menu->actionGeometry(action).width())
            clipped << action->text();
    }
    return clipped;
}

// Spies on a kit widget's enter, leave and press signals; `clicked` makes
// one on its click signal (none for a widget without one), `onPress` runs
// a function on each press.
struct SignalSpies
{
    // Three spies exist from the start, while the click spy is made on demand. In buttonSignals()
    // that keeps the first click, which is there to count presses, out of the click count. An
    // empty `clicked` tests false, which is how the test knows that there is no click signal to
    // check.
    std::unique_ptr<QSignalSpy> entered, left, pressed;
    std::function<std::unique_ptr<QSignalSpy>()> clicked;
    std::function<QMetaObject::Connection(std::function<void()>)> onPress;
};

// The functions stored here keep the bare widget pointer, so the widget has to outlive the result.
// Moving its unique_ptr afterwards is fine, because that changes the owner and not the address.
template <class Widget, class Enter, class Leave, class Press, class Click>
SignalSpies SpiesOn(Widget *widget, Enter enter, Leave leave, Press press, Click click)
{
    SignalSpies spies;
    spies.entered = std::make_unique<QSignalSpy>(widget, enter);
    spies.left = std::make_unique<QSignalSpy>(widget, leave);
    spies.pressed = std::make_unique<QSignalSpy>(widget, press);
    // With nullptr passed for the click signal there is no spy constructor to call, so the branch
    // has to be dropped at compile time; an ordinary if would not build for that case.
    if constexpr (!std::is_same_v<Click, std::nullptr_t>)
        spies.clicked = [widget, click] { return std::make_unique<QSignalSpy>(widget, click); };
    spies.onPress = [widget, press](std::function<void()> run) {
        // The widget is also the context object, so the connection ends with it. The function
        // takes no arguments, which Qt accepts for signals with parameters too, so one form fits
        // presses that carry an id and presses that carry none.
        return QObject::connect(widget, press, widget, std::move(run));
    };
    return spies;
}

} // namespace

// The fades of a splash, stepped as its timers step them.
class SteppedSplash : public FadingSplash
{
public:
    using FadingSplash::EndFadeOut;
    using FadingSplash::StepFadeIn;
    using FadingSplash::StepFadeOut;
};

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the one named before it. cleanup() runs after each row, also after a failed one, so a test
// may change the theme, scale or busy counts in gApp and leave them. Objects that a test hangs
// into gApp or the main window are another matter: it must detach them before its first check.
class TestKitWidgets : public QObject
{
    Q_OBJECT

private:
    // Whether the button that just said it was pressed is already down.
    bool m_downAtPress = false;

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void menuSheet_data();
    void menuSheet();
    void menuRestyledAndPainted();
    void menuPlacement_data();
    void menuPlacement();
    void menuSignals();
    void menusEndTheirExec_data();
    void menusEndTheirExec();
    void driveInfoAction_data();
    void driveInfoAction();
    void driveInfoPopupThroughTheInfoButton();

    void tileClicks_data();
    void tileClicks();
    void tileHoverFrame_data();
    void tileHoverFrame();
    void tileGeometry_data();
    void tileGeometry();
    void tileLooks_data();
    void tileLooks();

    void buttonSignals_data();
    void buttonSignals();
    void linkButtonPictures_data();
    void linkButtonPictures();
    void drops_data();
    void drops();

    void elidedLabel();
    void titleLabelDoubleClick();
    void sliderClicks_data();
    void sliderClicks();
    void previewLabelStates_data();
    void previewLabelStates();
    void previewLabelLanguage();
    void archiveTreeKeys_data();
    void archiveTreeKeys();
    void badInput();
    void listHeader();
    void busyPicture();
    void splashFades();

    void pictures();
};

void TestKitWidgets::initTestCase()
{
    PrepareKitEnvironment();
    // A failure here makes Qt Test skip the other tests. That is wanted: without the picture
    // resources each picture comparison would fail for the same reason and hide it.
    QVERIFY2(QFile::exists(QStringLiteral(":/images/Res/Dark/img_DriveBoundary.png")), "test pictures");
}

void TestKitWidgets::cleanup()
{
    ResetKitState();
    // The Vibrant rows of menuSheet() leave the main window here, and the Dark, Light and
    // themeless rows expect to find null afterwards, so the pointer has to be cleared between
    // rows.
    gApp.DialogParent = nullptr;
    gApp.RightPaneFillBusy = 0;
    gApp.PreviewExtractBusy = 0;
    // archiveTreeKeys() raises one of the three counts per row and does not lower it again. If one
    // were left over, the tree would refuse keys in the next "idle" row.
    gApp.CheckPropagationBusy = 0;
}

void TestKitWidgets::cleanupTestCase()
{
    FinishKitEnvironment();
}

// --- Menus -----------------------------------------------------------------------------------

void TestKitWidgets::menuSheet_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("scanSource"); // source of the lost-partition scan page; -1: no such page
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<QString>("expected"); // empty: the previous sheet stays
    QTest::addColumn<bool>("parentSet");   // the main window became the dialog parent

    // The range takes in pages without colours, such as 0 and 20. Their expected sheet is empty,
    // which means that the previous sheet stays, yet the main window is still expected as dialog
    // parent: in Vibrant that does not depend on finding a colour row. The lost-partition scan is
    // left out because its colours depend on a second page.
    for (int page = 0; page <= 29; ++page) {
        if (page == PageLostVolumeScan)
            continue;
        const QString colours = VibrantColours(page);
        QTest::addRow("Vibrant page %d", page)
            << int(ThemeVibrant) << page << -1 << true
            << (colours.isEmpty() ? QString() : MenuSheet(colours, true)) << true;
    }
    // The lost-partition scan takes the colours of the page that opened it.
    for (int source : {6, 12, 4, 14, 16, 22}) {
        // For these sources the scan page looks like the page it came from. Source 22, for
        // instance, has a complete row of its own and gives the background #789D6D, and source 16
        // gives #216CA4.
        QTest::addRow("Vibrant lost-partition scan from %d", source)
            << int(ThemeVibrant) << int(PageLostVolumeScan) << source << true
            << MenuSheet(VibrantColours(source), true) << true;
    }
    for (int source : {10, 2, 9, 0}) {
        // These sources do not pass their own colours on. Page 9 shows it best: its own background
        // is #596B9F, but a scan opened from it is expected in the colours of the recover-from
        // page.
        QTest::addRow("Vibrant lost-partition scan from %d: recover-from colours", source)
            << int(ThemeVibrant) << int(PageLostVolumeScan) << source << true
            << MenuSheet(VibrantColours(PageRecoverFrom), true) << true;
    }
    QTest::newRow("Vibrant lost-partition scan, page not built")
        << int(ThemeVibrant) << int(PageLostVolumeScan) << -1 << true << MenuSheet(VibrantColours(2), true) << true;
    // Without a main window the Vibrant lookup by page is not used, and the scan result sheet is
    // the fallback. The row after this one shows the difference: page 20 has no colours and
    // normally keeps its old sheet, but here it gets the fallback as well.
    QTest::newRow("Vibrant, no main window: scan result colours")
        << int(ThemeVibrant) << int(PageRAIDZozozudi) << -1 << false << kScanResultMenu << true;
    QTest::newRow("Vibrant, no main window, page 20")
        << int(ThemeVibrant) << int(PageOnlineNASZozozudi) << -1 << false << kScanResultMenu << true;
    // Dark and Light use one sheet for every page, so the list mixes pages with Vibrant colours,
    // pages without, and the id 99 that lies beyond the tested range. The dialog parent is left
    // alone in both themes.
    for (int page : {1, 9, 20, 27, 99}) {
        QTest::addRow("Dark page %d", page) << int(ThemeDark) << page << -1 << true
                                            << MenuSheet(kDarkColours, false) << false;
        QTest::addRow("Light page %d", page) << int(ThemeLight) << page << -1 << true
                                             << MenuSheet(kLightColours, false) << false;
    }
    QTest::newRow("Dark without main window") << int(ThemeDark) << 9 << -1 << false
                                              << MenuSheet(kDarkColours, false) << false;
    QTest::newRow("no theme") << int(ThemeNone) << 9 << -1 << true << QString() << false;
    // The first 9 is the theme, a value that none of the themes used here has. It must behave as
    // no theme does and leave both the sheet and the dialog parent untouched.
    QTest::newRow("unknown theme") << 9 << 9 << -1 << true << QString() << false;
}

void TestKitWidgets::menuSheet()
{
    QFETCH(int, theme);
    QFETCH(int, page);
    QFETCH(int, scanSource);
    QFETCH(bool, mainWindow);
    QFETCH(QString, expected);
    QFETCH(bool, parentSet);

    MainWindow *window = gApp.MainWnd;
    LostVolumeScanWdgt scanPage;
    // The scan page is always constructed but linked to the window only for a source of 0 or more.
    // Source 0 is a real row, so -1 has to stand for "not built", and the window's pointer is then
    // null.
    if (scanSource >= 0) {
        scanPage.SetSourcePageId(scanSource);
        window->LostVolumeScanPage = &scanPage;
    }
    // The window pointer was saved above because it is needed twice after the call: to put the
    // global back and to compare the dialog parent with it.
    if (!mainWindow)
        gApp.MainWnd = nullptr;
    gApp.Theme = quint8(theme);
    QMenu menu;
    menu.setStyleSheet(QLatin1String(kPrevious));
    SetThemedMenuStyle(&menu, page);
    gApp.MainWnd = window;
    // Both pointers are restored before the first check. QCOMPARE returns from the function when
    // it fails, and the window would then keep the address of scanPage, a local that is gone by
    // the next row.
    window->LostVolumeScanPage = nullptr;

    QCOMPARE(menu.styleSheet(), expected.isEmpty() ? QLatin1String(kPrevious) : expected);
    // Rows without a main window say true in their last column but still expect null, since there
    // is no window that could become the parent. That is why the two flags are combined here.
    QCOMPARE(gApp.DialogParent, parentSet && mainWindow ? static_cast<QWidget *>(window) : nullptr);
}

void TestKitWidgets::menuRestyledAndPainted()
{
    // Built for the RAID page in Vibrant, then restyled in Dark; the Vibrant
    // page 20 keeps what it had.
    gApp.Theme = ThemeVibrant;
    QObject owner;
    PopupMenu menu(&owner, PageRAIDZozozudi);
    FillTitleMenu(&menu);
    QCOMPARE(menu.styleSheet(), MenuSheet(VibrantColours(PageRAIDZozozudi), true));

    // Opens the menu, activates "About", and returns the background colours of an idle and a
    // selected entry. It hides the menu again before returning, so that the second call opens it
    // afresh with the sheet set in between.
    const auto paintedColours = [&menu] {
        menu.popup(QPoint(200, 100));
        QTest::qWaitFor([&menu] { return menu.isVisible(); });
        QAction *first = menu.actions().constFirst();
        QAction *about = menu.actions().at(2);
        menu.setActiveAction(about);
        // The change of the active entry is handled before the grab, so that the picture shows
        // "About" as selected.
        QCoreApplication::processEvents();
        const QImage picture = menu.grab().toImage();
        const QRect idle = menu.actionGeometry(first);
        const QRect selected = menu.actionGeometry(about);
        menu.hide();
        // The sample lies 8 pixels inside the right edge at half height. That is within the 20
        // pixels of padding, so no letter can be hit, and beyond the 5-pixel rounding of the
        // corner, so it is the entry's own background.
        return qMakePair(ColourAt(picture, QPoint(idle.right() - 8, idle.center().y())),
                         ColourAt(picture, QPoint(selected.right() - 8, selected.center().y())));
    };
    auto colours = paintedColours();
    QCOMPARE(colours.first, QColor("#216CA4"));
    QCOMPARE(colours.second, QColor("#01A9FF"));

    gApp.Theme = ThemeDark;
    // The same menu object is restyled, which shows that a second call replaces the first sheet
    // instead of adding to it. Both the stored sheet and the painted pixels have to follow.
    SetThemedMenuStyle(&menu, PageRAIDZozozudi);
    colours = paintedColours();
    QCOMPARE(colours.first, QColor("#3A3A3A"));
    QCOMPARE(colours.second, QColor("#285BB7"));

    gApp.Theme = ThemeVibrant;
    SetThemedMenuStyle(&menu, PageOnlineNASZozozudi);
    // Page 20 has no Vibrant colours, so the menu keeps the Dark sheet from the step before, even
    // though the theme is Vibrant again.
    QCOMPARE(menu.styleSheet(), MenuSheet(kDarkColours, false));
}

void TestKitWidgets::menuPlacement_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("ownerHeight"); // -1: no owner
    QTest::addColumn<QPoint>("offset");   // from where Qt puts a plain menu
    for (float scale : {1.0f, 1.5f}) {
        // The drive-information menu is placed by the height of its tile, so the row takes the
        // tile's scaled height. At scale 1.0 that is 57, and the expected offset is 57 - 32 = 25
        // down and 250 to the left. The 250 and the 32 themselves do not grow with the scale.
        const int tile = ScaledBy(57, scale);
        QTest::addRow("title-bar menu at %.2f", double(scale)) << "popup" << scale << 30 << QPoint(-5, 10);
        // With an owner 80 pixels high the menu moves up by 80 - 20 = 60, so one asked for at
        // (300, 150) opens at (300, 90). The 20 is the same at both scales.
        QTest::addRow("menu over its owner at %.2f", double(scale))
            << "custom" << scale << 80 << QPoint(0, -(80 - 20));
        QTest::addRow("drive information at %.2f", double(scale))
            << "driveinfo" << scale << tile << QPoint(-250, tile - 32);
    }
    QTest::newRow("title-bar menu without owner") << "popup" << 1.0f << -1 << QPoint(-5, 10);
    // Without an owner there is no height to move by, so this menu stays where Qt puts it. The
    // title-bar menu keeps its whole offset, and the drive-information menu keeps the step of 250
    // to the left and loses the vertical part.
    QTest::newRow("menu over nothing stays") << "custom" << 1.0f << -1 << QPoint(0, 0);
    QTest::newRow("drive information without its tile") << "driveinfo" << 1.0f << -1 << QPoint(-250, 0);
}

void TestKitWidgets::menuPlacement()
{
    QFETCH(QString, kind);
    QFETCH(float, scale);
    QFETCH(int, ownerHeight);
    QFETCH(QPoint, offset);
    gApp.UiScale = scale;
    QWidget owner;
    // An owner is built even for the rows that do not pass it on. The lower bound of 1 keeps the
    // -1 of those rows from being used as a widget height.
    owner.setFixedSize(200, qMax(ownerHeight, 1));
    QWidget *ownerWidget = ownerHeight >= 0 ? &owner : nullptr;
    std::unique_ptr<QMenu> menu;
    if (kind == QLatin1String("popup"))
        menu = std::make_unique<PopupMenu>(ownerWidget, PageScanResult);
    else if (kind == QLatin1String("custom"))
        menu = std::make_unique<CustomPopupMenu>(ownerWidget);
    else
        menu = std::make_unique<DriveInfoPopupMenu>(ownerWidget);
    FillTitleMenu(menu.get());

    // A plain QMenu with the same entries is opened first to prove that Qt leaves it at the
    // requested point. If the screen were too small and Qt moved the menu inward, the comparison
    // with qtPlace would fail here, instead of the offset below being blamed on the kit's menu.
    QMenu plain;
    FillTitleMenu(&plain);
    const QPoint at(300, 150);
    plain.popup(at);
    QTRY_VERIFY(plain.isVisible());
    const QPoint qtPlace = plain.pos();
    plain.hide();
    QCOMPARE(qtPlace, at);

    menu->popup(at);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), at + offset);
    menu->hide();
}

void TestKitWidgets::menuSignals()
{
    // The title-bar menu speaks when it opens and when it closes.
    QObject owner;
    // EventMenuShow is raised on closing as well as on opening, whatever its name suggests. One
    // opening and closing gives 2, and repeating the pair gives 4.
    PopupMenu popup(&owner, PageWhatToRecover);
    FillTitleMenu(&popup);
    QSignalSpy raised(&popup, &PopupMenu::EventMenuShow);
    popup.popup(QPoint(100, 100));
    QTRY_VERIFY(popup.isVisible());
    QCOMPARE(raised.count(), 1);
    popup.hide();
    QCOMPARE(raised.count(), 2);
    // No waiting is needed in this pair: popup() and hide() change the state before they return,
    // so the signals have been counted by then.
    popup.popup(QPoint(100, 100));
    popup.hide();
    QCOMPARE(raised.count(), 4);

    // The drive-information menu asks for its disk before it shows.
    QWidget tile;
    DriveInfoPopupMenu info(&tile);
    info.addAction(QStringLiteral("details"));
    info.SetDiskNumber(5);
    QStringList order;
    // The signal is overloaded, so the version carrying the disk number has to be picked by its
    // parameter type. The recorded text holds the number and whether the menu was visible at that
    // moment: "ask 5 0" means disk 5, not yet shown.
    connect(&info, QOverload<unsigned int>::of(&DriveInfoPopupMenu::OnAboutToShow), this,
            [&](unsigned int disk) { order << QStringLiteral("ask %1 %2").arg(disk).arg(info.isVisible()); });
    // Counting Show events gives a second measure of "before it shows" besides isVisible(). "shows
    // 0" means that no Show event had arrived when aboutToShow was raised, and the final count of
    // 1 rules out a menu that is shown twice, for example to move it.
    EventCounter shows(QEvent::Show);
    info.installEventFilter(&shows);
    connect(&info, &QMenu::aboutToShow, this, [&] { order << QStringLiteral("shows %1").arg(shows.count); });
    info.popup(QPoint(400, 100));
    QTRY_VERIFY(info.isVisible());
    QCOMPARE(order, QStringList({"ask 5 0", "shows 0"}));
    QCOMPARE(shows.count, 1);
    info.hide();

    // The menu over its owner says when it hides.
    CustomPopupMenu custom(&tile);
    custom.addAction(QStringLiteral("More"));
    QSignalSpy hidden(&custom, &CustomPopupMenu::MenuHide);
    custom.popup(QPoint(100, 300));
    QTRY_VERIFY(custom.isVisible());
    QCOMPARE(hidden.count(), 0);
    custom.hide();
    QCOMPARE(hidden.count(), 1);
}

void TestKitWidgets::menusEndTheirExec_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("drive information") << "driveinfo";
    QTest::newRow("menu over its owner") << "custom";
}

void TestKitWidgets::menusEndTheirExec()
{
    // A push button runs its menu with exec(): hiding the menu must end it.
    QFETCH(QString, kind);
    QWidget owner;
    std::unique_ptr<QMenu> menu;
    if (kind == QLatin1String("custom"))
        menu = std::make_unique<CustomPopupMenu>(&owner);
    else
        menu = std::make_unique<DriveInfoPopupMenu>(&owner);
    menu->addAction(QStringLiteral("entry"));
    QSignalSpy aboutToHide(menu.get(), &QMenu::aboutToHide);
    bool ended = false, rescued = false;
    // The timers have to be started before exec(), which does not return until the menu closes.
    // This one fires inside the menu's own event loop and hides the menu from there.
    QTimer::singleShot(50, menu.get(), [&] { menu->hide(); });
    // A rescue for the case that hiding does not end exec(): after three seconds it leaves the
    // loops and notes that it had to, so the test fails with a message instead of hanging. Its
    // context is the owner, so it cannot fire after this function has returned and touch the
    // locals it refers to.
    QTimer::singleShot(3000, &owner, [&] {
        if (!ended) {
            rescued = true;
            QCoreApplication::exit(1); // ends every running loop
        }
    });
    menu->exec(QPoint(400, 200));
    ended = true;
    QVERIFY2(!rescued, "exec() went on after the menu was hidden");
    QVERIFY(!menu->isVisible());
    // The signal must still be raised exactly once. A menu that handled hiding on its own and also
    // let Qt do so could end its loop properly and yet announce it twice.
    QCOMPARE(aboutToHide.count(), 1);
}

void TestKitWidgets::driveInfoAction_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("variant");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QString>("textRule");
    QTest::addColumn<QStringList>("scrollColours"); // handle, hover
    const QString flat = QStringLiteral("QTextEdit{ border:0px solid #829DB0;border-radius: 4px;color:#000000}");
    const QString framed = QStringLiteral("QTextEdit{ border:1px solid #829DB0;border-radius: 1px;color:#000000}");
    // Variant 0 is the tall box of 294 by 120, and other values, such as 1 and 7, give the short
    // one of 90. Scaled sizes are cut off, not rounded: 294 * 1.25 is 367.5 and gives 367. Light
    // alone has the framed text rule.
    QTest::newRow("Vibrant tall") << int(ThemeVibrant) << 0 << 1.0f << QSize(294, 120) << flat
                                  << QStringList{"#BEBEBE", "#E8E8E8"};
    QTest::newRow("Dark tall at 1.25") << int(ThemeDark) << 0 << 1.25f << QSize(367, 150) << flat
                                       << QStringList{"#76777A", "#8F9197"};
    QTest::newRow("Light short at 1.5") << int(ThemeLight) << 1 << 1.5f << QSize(441, 135) << framed
                                        << QStringList{"#8E8E8E", "#AEAEAE"};
    QTest::newRow("Dark, variant 7 is short") << int(ThemeDark) << 7 << 1.0f << QSize(294, 90) << flat
                                              << QStringList{"#76777A", "#8F9197"};
}

void TestKitWidgets::driveInfoAction()
{
    QFETCH(int, theme);
    QFETCH(int, variant);
    QFETCH(float, scale);
    QFETCH(QSize, box);
    QFETCH(QString, textRule);
    QFETCH(QStringList, scrollColours);
    gApp.Theme = quint8(theme);
    gApp.UiScale = scale;
    QWidget page;
    DriveInfoWidgetAction action(variant, &page);
    // The frame and the text box do not exist until createWidget() has run, so code that fills the
    // box has to come after it.
    QVERIFY(!action.Frame() && !action.TextBox());
    action.SetDriveId(3);
    QCOMPARE(action.GetDriveId(), 3);
    // Called directly here; in use, Qt calls it when the action is put into a menu. The frame it
    // returns becomes a child of the widget passed in.
    QWidget *made = action.createWidget(&page);
    QCOMPARE(made, static_cast<QWidget *>(action.Frame()));
    QCOMPARE(made->parentWidget(), &page);
    QCOMPARE(made->styleSheet(), QStringLiteral("border: 0px;background: qlineargradient(x1:0 y1:0, x2:0 y2:1, "
                                                "stop:0 #FFFFFF, stop:1 #FFFFFF);"));
    QVERIFY(made->testAttribute(Qt::WA_TranslucentBackground));
    QTextEdit *text = action.TextBox();
    QCOMPARE(text->parentWidget(), made);
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->minimumSize(), box);
    QCOMPARE(text->maximumSize(), box);
    QVERIFY(text->styleSheet().endsWith(textRule));
    // The text box's sheet has to be the scroll bar sheet followed directly by the text rule.
    // DriveInfoScrollBarStyle() takes no argument and follows the current theme, so it must be
    // called while this row's theme is still set.
    QCOMPARE(text->styleSheet(), DriveInfoScrollBarStyle() + textRule);
    const QString bars = DriveInfoScrollBarStyle();
    QVERIFY(bars.contains(QStringLiteral("QScrollBar::handle:vertical {border-radius: 4px;background-color: ")
                          + scrollColours[0]));
    // The colour named hover in the table is checked on the pressed handle. The radius depends on
    // the theme too: 4px in Vibrant and 2px in the others.
    QVERIFY(bars.contains(QStringLiteral("QScrollBar::handle:horizontal:pressed {border-radius: %1;"
                                         "background-color: %2")
                              .arg(theme == ThemeVibrant ? "4px" : "2px", scrollColours[1])));
    QCOMPARE(bars.contains(QStringLiteral("background: transparent;width: 12px")), theme == ThemeVibrant);
    auto *grid = qobject_cast<QGridLayout *>(made->layout());
    QVERIFY(grid);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(text), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(column, 3);
    QCOMPARE(grid->contentsMargins(), QMargins());
    QCOMPARE(grid->spacing(), 0);
    // Long details scroll.
    text->setPlainText(QString(QStringLiteral("Model: Disk\n")).repeated(40));
    page.show();
    QCoreApplication::processEvents();
    QVERIFY(text->verticalScrollBar()->isVisible());
}

void TestKitWidgets::driveInfoPopupThroughTheInfoButton()
{
    // Put together as the drive pages do: the action's frame as its default
    // widget, the menu on the tile's info button, the page filling the text
    // box when the menu is about to open.
    QWidget page;
    CustomHardDriveButton tile(&page);
    tile.SetDiskId(QStringLiteral("1"));
    auto *action = new DriveInfoWidgetAction(0, &page);
    action->SetDriveId(1);
    // The widget made here becomes the action's default widget. When the action is added to the
    // menu below, Qt asks createWidget() once more, so TextBox() may then be a different box. Code
    // that fills it should ask for it late, as the handler below does, and not keep the pointer
    // from here.
    action->setDefaultWidget(action->createWidget(&page));
    auto *menu = new DriveInfoPopupMenu(&tile, &page);
    menu->setFont(QFont(QStringLiteral("Roboto"), 10));
    menu->SetDiskNumber(1);
    menu->addAction(action);
    tile.m_pInfoButton->setMenu(menu);
    QList<unsigned int> asked;
    // The text is filled in when the menu asks for its disk, which happens before it shows, so the
    // user never sees an empty box. The list of asked disks also proves that one opening asks
    // once.
    connect(menu, QOverload<unsigned int>::of(&DriveInfoPopupMenu::OnAboutToShow), &page, [&](unsigned int disk) {
        asked << disk;
        action->TextBox()->setPlainText(QStringLiteral("Disk %1\nModel: QEMU HARDDISK").arg(disk));
    });
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    bool shownWithText = false;
    // The timer comes before the click because a push button with a menu runs that menu inside the
    // press: mouseClick() does not return until the menu has closed. What the open menu looked
    // like therefore has to be recorded from inside this handler and checked afterwards.
    QTimer::singleShot(50, menu, [&] {
        shownWithText = menu->isVisible() && action->TextBox()->isVisible()
                        && action->TextBox()->toPlainText().startsWith(QLatin1String("Disk 1"));
        menu->hide();
    });
    QTest::mouseClick(tile.m_pInfoButton, Qt::LeftButton);
    QVERIFY(shownWithText);
    QCOMPARE(asked, QList<unsigned int>{1});
    // The press was handed over to the menu, so the button must have come up again once the menu
    // closed; otherwise it would stay painted as pressed.
    QVERIFY(!tile.m_pInfoButton->isDown());
}

// --- Tiles ----------------------------------------------------------------------------------

void TestKitWidgets::tileClicks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("target");
    for (const QString &kind : kTileKinds)
        for (const char *target : {"tile", "frame label", "check button"})
            QTest::addRow("%s: %s", qPrintable(kind), target) << kind << QString::fromLatin1(target);
}

void TestKitWidgets::tileClicks()
{
    QFETCH(QString, kind);
    QFETCH(QString, target);
    const auto tile = MakeTile(kind, QStringLiteral("12"));
    tile->show();
    std::unique_ptr<QSignalSpy> clicked(ClickSpy(tile.get()));
    // The same click is tried on three places because the frame label and the check button cover
    // parts of the tile. A click on either has to act as a click on the tile itself.
    QWidget *where = target == QLatin1String("tile")          ? static_cast<QWidget *>(tile.get())
                     : target == QLatin1String("frame label") ? static_cast<QWidget *>(tile->m_pFrameLabel)
                                                              : tile->m_pCheckButton;
    QVERIFY(!tile->isChecked() && !tile->m_pCheckButton->isChecked());
    // The tile and its check button must change together. The first click turns both on and the
    // second turns both off; if the two were to toggle each other, they would end up apart or back
    // where they started.
    for (bool expected : {true, false}) {
        QTest::mouseClick(where, Qt::LeftButton);
        QCOMPARE(tile->isChecked(), expected);
        QCOMPARE(tile->m_pCheckButton->isChecked(), expected);
    }
    // Two clicks give two signals wherever they land. A tile that reported both its own click and
    // that of its check button would reach four.
    QCOMPARE(clicked->count(), 2);
    if (kind != QLatin1String("category"))
        QCOMPARE(clicked->at(0).at(0).toString(), QStringLiteral("12"));
}

void TestKitWidgets::tileHoverFrame_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("checked");
    for (const QString &kind : kTileKinds)
        for (int theme : {int(ThemeLight), int(ThemeDark), int(ThemeVibrant)})
            QTest::addRow("%s theme %d", qPrintable(kind), theme) << kind << theme << false;
    // One row starts with a checked tile, to show that the hover frame is independent of the
    // checked state: the tile has no frame at first in spite of being checked, and it is still
    // checked at the end.
    QTest::newRow("checked disk tile, Light") << "disk" << int(ThemeLight) << true;
}

void TestKitWidgets::tileHoverFrame()
{
    QFETCH(QString, kind);
    QFETCH(int, theme);
    QFETCH(bool, checked);
    gApp.Theme = quint8(theme);
    const auto tile = MakeTile(kind);
    tile->setChecked(checked);
    QVERIFY(!HasPicture(tile->m_pFrameLabel));

    // Each signal comes once, after the frame has changed.
    QStringList seen;
    // Each entry notes the signal and whether the frame picture was there at that moment. "enter
    // 1" means that the picture was already set when the signal came, and "leave 0" that it was
    // already gone, so a page reacting to the signal sees the finished state.
    const auto record = [&](const char *what) {
        seen << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(HasPicture(tile->m_pFrameLabel));
    };
    QMetaObject::Connection enter, leave;
    // The three tile classes declare these signals separately, so each needs its own connections
    // although the recording is the same.
    if (auto *disk = qobject_cast<CustomHardDriveButton *>(tile.get())) {
        enter = connect(disk, &CustomHardDriveButton::OnMouseEnter, this, [&] { record("enter"); });
        leave = connect(disk, &CustomHardDriveButton::OnMouseLeave, this, [&] { record("leave"); });
    } else if (auto *volume = qobject_cast<CustomVolumeButton *>(tile.get())) {
        enter = connect(volume, &CustomVolumeButton::OnMouseEnter, this, [&] { record("enter"); });
        leave = connect(volume, &CustomVolumeButton::OnMouseLeave, this, [&] { record("leave"); });
    } else {
        auto *category = qobject_cast<CustomWhatToRecoverButton *>(tile.get());
        enter = connect(category, &CustomWhatToRecoverButton::OnMouseEnter, this, [&] { record("enter"); });
        leave = connect(category, &CustomWhatToRecoverButton::OnMouseLeave, this, [&] { record("leave"); });
    }
    SendEnter(tile.get());
    QVERIFY(SamePicture(tile->m_pFrameLabel, ThemePixmap(QStringLiteral("img_DriveBoundary.png"))));
    SendLeave(tile.get());
    QVERIFY(!HasPicture(tile->m_pFrameLabel));
    // Comparing the whole list checks order and number at once: a second enter signal would add an
    // entry and fail.
    QCOMPARE(seen, QStringList({"enter 1", "leave 0"}));
    QCOMPARE(tile->isChecked(), checked);
}

void TestKitWidgets::tileGeometry_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("tileSize");
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<int>("iconSide");
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        // Width and height are scaled separately, each through ScaledBy(), because that is how the
        // tiles get their sizes. Scaling in floating point and rounding later could differ by a
        // pixel.
        const auto s = [scale](int w, int h) { return QSize(ScaledBy(w, scale), ScaledBy(h, scale)); };
        for (const char *kind : {"disk", "volume", "location"})
            QTest::addRow("%s %.2f", kind, double(scale))
                << QString::fromLatin1(kind) << scale << s(341, 57) << s(293, 57) << ScaledBy(44, scale);
        QTest::addRow("category %.2f", double(scale))
            << QStringLiteral("category") << scale << s(255, 57) << s(200, 57) << ScaledBy(43, scale);
    }
}

void TestKitWidgets::tileGeometry()
{
    QFETCH(QString, kind);
    QFETCH(float, scale);
    QFETCH(QSize, tileSize);
    QFETCH(QSize, frameSize);
    QFETCH(int, iconSide);
    gApp.UiScale = scale;
    const auto tile = MakeTile(kind);
    tile->show();
    QCoreApplication::processEvents();
    QCOMPARE(tile->size(), tileSize);
    // The other sizes are worked out with the same helper that the tiles use, so this one is given
    // as plain numbers. 341 * 1.25 = 426.25 gives 426, and 57 * 1.25 = 71.25 gives 71.
    if (kind == QLatin1String("disk") && scale == 1.25f)
        QCOMPARE(tile->size(), QSize(426, 71));
    QCOMPARE(tile->m_pFrameLabel->size(), frameSize);
    QCOMPARE(tile->m_pCheckButton->size(), QSize(ScaledBy(16, scale), ScaledBy(16, scale)));
    QCOMPARE(tile->m_pCheckButton->iconSize(), QSize(ScaledBy(16, scale), ScaledBy(16, scale)));
    QVERIFY(tile->m_pCheckButton->isCheckable());
    QCOMPARE(tile->m_pIconLabel->size(), QSize(iconSide, iconSide));
    QCOMPARE(bool(qobject_cast<MyButton *>(tile->m_pCheckButton)), kind != QLatin1String("disk"));

    // Check button left of the frame label, both inside the tile; the icon
    // and texts inside the frame label, side by side.
    const QRect check = tile->m_pCheckButton->geometry();
    const QRect frame = tile->m_pFrameLabel->geometry();
    QVERIFY(tile->rect().contains(check) && tile->rect().contains(frame));
    // At scale 1.0 the frame starts at least 10 pixels after the check button's last column; the
    // category tile may come 5 pixels closer. With a check button ending at column 20, the frame
    // must start at 30 or later, or at 25 or later on a category tile.
    QVERIFY2(check.right() + ScaledBy(10, scale) <= frame.left() + (kind == QLatin1String("category") ? 5 : 0),
             qPrintable(QStringLiteral("check %1, frame %2").arg(check.right()).arg(frame.left())));
    // Collects what should lie inside the frame label. The texts differ by tile, so each branch
    // adds its own and checks the heights and order that belong to that kind.
    QList<QWidget *> inner{tile->m_pIconLabel};
    if (auto *disk = qobject_cast<CustomHardDriveButton *>(tile.get())) {
        inner << disk->m_pNameLabel << disk->m_pSizeLabel << disk->m_pInfoButton;
        QCOMPARE(disk->m_pInfoButton->size(), QSize(ScaledBy(13, scale), ScaledBy(13, scale)));
        // The icon size is larger than the button, 16 against 13 at scale 1.0, so the two must not
        // be derived from each other.
        QCOMPARE(disk->m_pInfoButton->iconSize(), QSize(ScaledBy(16, scale), ScaledBy(16, scale)));
        QCOMPARE(disk->m_pNameLabel->height(), ScaledBy(24, scale));
        QVERIFY(disk->m_pNameLabel->geometry().bottom() < disk->m_pSizeLabel->geometry().top());
        QVERIFY(disk->m_pNameLabel->geometry().right() < disk->m_pInfoButton->geometry().left());
    } else if (auto *volume = qobject_cast<CustomVolumeButton *>(tile.get())) {
        if (kind == QLatin1String("location")) {
            inner << volume->m_pTitleLabel << volume->m_pDescriptionLabel;
            // Both kinds of volume tile have the same labels, and the constructor argument decides
            // which pair shows. The pair not in use must be hidden, or it would take room in the
            // layout.
            QVERIFY(!volume->m_pNameLabel->isVisible());
        } else {
            inner << volume->m_pNameLabel << volume->m_pDetailsLabel;
            QCOMPARE(volume->m_pNameLabel->height(), ScaledBy(16, scale));
            QCOMPARE(volume->m_pDetailsLabel->height(), ScaledBy(14, scale));
            QVERIFY(!volume->m_pTitleLabel->isVisible());
        }
    } else {
        auto *category = qobject_cast<CustomWhatToRecoverButton *>(tile.get());
        inner << category->m_pTextLabel;
        QCOMPARE(category->m_pTextLabel->height(), ScaledBy(57, scale));
    }
    for (QWidget *widget : inner) {
        // A label's box may pass the frame's edge (the disk tile's texts ask
        // for 58 of its 57 pixels); its painted text may not.
        const auto *label = qobject_cast<QLabel *>(widget);
        // The icon is measured by its box, since its picture may fill it, and so is the info
        // button, which is no label. Text labels are measured by the text they paint. These
        // rectangles are in the frame label's coordinates, which is why they are compared with its
        // rect() and not with its geometry().
        const QRect used = label && label != tile->m_pIconLabel ? TextArea(label) : widget->geometry();
        QVERIFY2(tile->m_pFrameLabel->rect().contains(used), qPrintable(widget->objectName()));
        if (widget != tile->m_pIconLabel)
            QVERIFY2(widget->geometry().left() > tile->m_pIconLabel->geometry().right(),
                     qPrintable(widget->objectName()));
    }
}

void TestKitWidgets::tileLooks_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QString>("folder");
    QTest::newRow("Light") << int(ThemeLight) << QColor(0, 0, 0) << "Light";
    QTest::newRow("Dark") << int(ThemeDark) << QColor(255, 255, 255) << "Dark";
    // The Vibrant pictures of the tiles lie in a folder called "Rainbow". The preview placeholder
    // uses one called "Vibrant" instead, as previewLabelStates_data() shows, so the two names
    // cannot be merged.
    QTest::newRow("Vibrant") << int(ThemeVibrant) << QColor(255, 255, 255) << "Rainbow";
}

void TestKitWidgets::tileLooks()
{
    QFETCH(int, theme);
    QFETCH(QColor, text);
    QFETCH(QString, folder);
    gApp.Theme = quint8(theme);
    const QString tileSheet = QStringLiteral("QPushButton{background-color: transparent; border: 0px}"
                                             "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}");
    // All three colour groups are checked because a label in an inactive window or a disabled tile
    // takes its colour from another group. Both roles are checked because a label inside a button
    // paints in the button-text colour. A failed check returns from this function alone; the test
    // then goes on but still counts as failed.
    const auto checkTexts = [&](const QList<QLabel *> &labels) {
        for (QLabel *label : labels) {
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                QCOMPARE(label->palette().color(group, QPalette::WindowText), text);
                QCOMPARE(label->palette().color(group, QPalette::ButtonText), text);
            }
        }
    };
    // A widget without an effect counts as fully opaque, so the same call can check the dimmed
    // second line at 0.6 and the undimmed name at 1.0.
    const auto opacity = [](QWidget *widget) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };

    CustomHardDriveButton disk;
    QCOMPARE(disk.styleSheet(), tileSheet);
    QVERIFY(disk.isFlat());
    checkTexts({disk.m_pNameLabel, disk.m_pSizeLabel});
    QCOMPARE(opacity(disk.m_pSizeLabel), 0.6);
    QCOMPARE(opacity(disk.m_pNameLabel), 1.0);
    const QString info = QStringLiteral(":/images/Res/%1/img_Info.png").arg(folder);
    // The one argument fills each %1, so the same picture is expected for the normal, hovered,
    // pressed and checked states. The last rule hides the arrow that Qt would otherwise draw on a
    // button with a menu.
    QCOMPARE(disk.m_pInfoButton->styleSheet(),
             QStringLiteral("QPushButton{background-color: transparent; border: 0px}QPushButton{border-image: "
                            "url(%1);}QPushButton:hover { border-image: url(%1)}QPushButton:pressed { border-image: "
                            "url(%1);}QPushButton:checked { border-image: url(%1);}QPushButton::menu-indicator"
                            "{image:none;}")
                 .arg(info));
    QCOMPARE(disk.m_pNameLabel->alignment(), Qt::AlignLeft | Qt::AlignBottom);
    QCOMPARE(disk.m_pSizeLabel->alignment(), Qt::AlignLeft | Qt::AlignTop);

    CustomVolumeButton volume(0);
    QCOMPARE(volume.styleSheet(), tileSheet);
    checkTexts({volume.m_pNameLabel, volume.m_pSpacerLabel, volume.m_pDetailsLabel});
    QCOMPARE(opacity(volume.m_pDetailsLabel), 0.6);

    CustomVolumeButton location(1);
    checkTexts({location.m_pTitleLabel, location.m_pDescriptionLabel});
    QCOMPARE(opacity(location.m_pDescriptionLabel), 0.6);
    QCOMPARE(opacity(location.m_pTitleLabel), 1.0);
    // No font was set on this tile, so these sizes come from its own constructor. MakeTile()
    // relies on that as well: it sets fonts for the volume texts but not for the location's.
    QCOMPARE(location.m_pTitleLabel->font().pointSize(), 10);
    QCOMPARE(location.m_pDescriptionLabel->font().pointSize(), 9);

    CustomWhatToRecoverButton category;
    QVERIFY(category.isFlat() && category.isCheckable());
    QCOMPARE(opacity(category.m_pTextLabel), 1.0);
    for (QLabel *label : category.findChildren<QLabel *>())
        QVERIFY(label->testAttribute(Qt::WA_TranslucentBackground));
}

// --- Buttons and the drop label ------------------------------------------------------------

void TestKitWidgets::buttonSignals_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"MyButton", "MyOverrideButton", "MyLabel", "CustomRoundButton",
                             "CustomAdvancedSettingsButton", "CustomVMFindButton", "disk", "volume", "category"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestKitWidgets::buttonSignals()
{
    // Enter, leave and press each say so once, after Qt's own handling (a
    // pressed button is already down); a click says so once.
    QFETCH(QString, kind);
    // The widget is declared before the spies, so it is destroyed after them and the spies never
    // outlive what they watch.
    std::unique_ptr<QWidget> widget;
    SignalSpies spies;
    if (kind == QLatin1String("MyLabel")) {
        auto label = std::make_unique<MyLabel>();
        spies = SpiesOn(label.get(), &MyLabel::MouseEnter, &MyLabel::MouseLeave, &MyLabel::MousePressed, nullptr);
        widget = std::move(label);
    } else if (kind == QLatin1String("MyButton") || kind == QLatin1String("MyOverrideButton")) {
        // The second alternative is turned into a pointer to the base class so that both sides of
        // the choice have one type. The signals come from MyButton, which the overriding button
        // inherits.
        auto button = kind == QLatin1String("MyButton") ? std::make_unique<MyButton>()
                                                         : std::unique_ptr<MyButton>(std::make_unique<MyOverrideButton>());
        spies = SpiesOn(button.get(), &MyButton::MouseEnter, &MyButton::MouseLeave, &MyButton::MousePressed, nullptr);
        widget = std::move(button);
    } else if (kind == QLatin1String("CustomRoundButton")) {
        auto round = std::make_unique<CustomRoundButton>();
        round->SetItemId(7);
        spies = SpiesOn(round.get(), &CustomRoundButton::OnMouseEnter, &CustomRoundButton::OnMouseLeave,
                        &CustomRoundButton::MousePressed, &CustomRoundButton::OnItemClicked);
        widget = std::move(round);
    } else if (kind == QLatin1String("CustomAdvancedSettingsButton") || kind == QLatin1String("CustomVMFindButton")) {
        auto button = kind == QLatin1String("CustomVMFindButton")
                          ? std::unique_ptr<KitPictureTextButton>(std::make_unique<CustomVMFindButton>())
                          : std::make_unique<CustomAdvancedSettingsButton>();
        spies = SpiesOn(button.get(), &KitPictureTextButton::OnMouseEnter, &KitPictureTextButton::OnMouseLeave,
                        &KitPictureTextButton::MousePressed, &KitPictureTextButton::OnItemClicked);
        widget = std::move(button);
    } else {
        std::unique_ptr<KitTileButton> tile = MakeTile(kind);
        if (auto *disk = qobject_cast<CustomHardDriveButton *>(tile.get()))
            spies = SpiesOn(disk, &CustomHardDriveButton::OnMouseEnter, &CustomHardDriveButton::OnMouseLeave,
                            qOverload<const QString &>(&CustomHardDriveButton::MousePressed),
                            &CustomHardDriveButton::OnItemClicked);
        else if (auto *volume = qobject_cast<CustomVolumeButton *>(tile.get()))
            spies = SpiesOn(volume, &CustomVolumeButton::OnMouseEnter, &CustomVolumeButton::OnMouseLeave,
                            &CustomVolumeButton::MousePressed, &CustomVolumeButton::OnItemClicked);
        else if (auto *category = qobject_cast<CustomWhatToRecoverButton *>(tile.get()))
            spies = SpiesOn(category, &CustomWhatToRecoverButton::OnMouseEnter, &CustomWhatToRecoverButton::OnMouseLeave,
                            &CustomWhatToRecoverButton::MousePressed, &CustomWhatToRecoverButton::OnItemClicked);
        widget = std::move(tile);
    }
    // An unknown kind, or a tile that none of the casts recognised, leaves the spies empty. This
    // stops the test before they are dereferenced.
    QVERIFY(spies.entered);
    // The clicks land at (5, 5), so the widget is made at least 40 by 20 to be sure to contain
    // that point; larger widgets keep their size.
    widget->resize(qMax(widget->width(), 40), qMax(widget->height(), 20));
    widget->show();
    QSignalSpy &entered = *spies.entered, &left = *spies.left, &pressed = *spies.pressed;
    QVERIFY(entered.isValid() && left.isValid() && pressed.isValid());
    auto *button = qobject_cast<QPushButton *>(widget.get());
    m_downAtPress = false;
    // The press handler reads the button's state at the very moment of the signal, which cannot be
    // seen afterwards because the click ends with a release. MyLabel is no QPushButton, so it
    // skips this part.
    if (button)
        QVERIFY(spies.onPress([this, button] { m_downAtPress = button->isDown(); }));
    SendEnter(widget.get());
    SendLeave(widget.get());
    QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 1);
    QCOMPARE(pressed.count(), 1);
    if (button)
        QVERIFY(m_downAtPress);
    if (kind == QLatin1String("CustomRoundButton")) {
        QCOMPARE(entered.at(0).at(0).toUInt(), 7u);
        QCOMPARE(pressed.at(0).at(0).toUInt(), 7u);
    }
    if (spies.clicked) {
        // The click spy is made here, after the first click, so it sees the second one alone and
        // must count exactly 1.
        const std::unique_ptr<QSignalSpy> spy = spies.clicked();
        QSignalSpy &clicked = *spy;
        QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicked.count(), 1);
        if (kind == QLatin1String("CustomRoundButton"))
            QCOMPARE(clicked.at(0).at(0).toUInt(), 7u);
    }
    if (kind == QLatin1String("MyLabel")) {
        QSignalSpy released(static_cast<MyLabel *>(widget.get()), &MyLabel::MouseReleased);
        QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(released.count(), 1);
    }
    // The prefix also matches "MyLabel", which the test for a button shuts out, so this covers
    // MyButton and MyOverrideButton.
    if (kind.startsWith(QLatin1String("My")) && button) {
        QVERIFY(button->isFlat());
        QVERIFY(button->testAttribute(Qt::WA_MouseTracking));
        QCOMPARE(button->styleSheet(), QStringLiteral("QPushButton:pressed{border:none;}"));
    }
    if (kind == QLatin1String("CustomRoundButton")) {
        QCOMPARE(button->size(), QSize(95, 95));
        QCOMPARE(button->styleSheet(), QStringLiteral("QPushButton{background-color: transparent; border: 0px}"));
    }
}

void TestKitWidgets::linkButtonPictures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("theme");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("icon");
    QTest::addColumn<int>("gaps"); // right margin and spacing
    // At 1.5 the icon of 20 by 15 becomes 30 by 22, with 22.5 cut off, and the right margin grows
    // from 10 to 15.
    QTest::newRow("advanced settings, Dark, 1.5") << "advanced" << int(ThemeDark) << 1.5f << QSize(30, 22) << 15;
    QTest::newRow("advanced settings, Light") << "advanced" << int(ThemeLight) << 1.0f << QSize(20, 15) << 10;
    // The icon of this button follows the scale, but its margin and spacing do not: at 1.5 the
    // margin is still 10.
    QTest::newRow("VM find, Vibrant, 1.5: gaps unscaled") << "vm" << int(ThemeVibrant) << 1.5f << QSize(30, 30) << 10;
}

void TestKitWidgets::linkButtonPictures()
{
    QFETCH(QString, kind);
    QFETCH(int, theme);
    QFETCH(float, scale);
    QFETCH(QSize, icon);
    QFETCH(int, gaps);
    gApp.Theme = quint8(theme);
    gApp.UiScale = scale;
    std::unique_ptr<KitPictureTextButton> button;
    if (kind == QLatin1String("advanced"))
        button = std::make_unique<CustomAdvancedSettingsButton>();
    else
        button = std::make_unique<CustomVMFindButton>();
    const QString picture = kind == QLatin1String("advanced") ? QStringLiteral("img_AdvancedSettings")
                                                               : QStringLiteral("img_VMFind");
    QCOMPARE(button->size(), QSize(ScaledBy(341, scale), ScaledBy(57, scale)));
    QCOMPARE(button->m_pIconLabel->size(), icon);
    QCOMPARE(button->m_pTextLabel->height(), ScaledBy(20, scale));
    QCOMPARE(button->layout()->contentsMargins().right(), gaps);
    // The spacing is a fifth of the margin in each row: 2 for a margin of 10 and 3 for one of 15.
    QCOMPARE(button->layout()->spacing(), gaps / 5);
    const QPixmap normal = ThemePixmap(picture + QStringLiteral(".png"));
    const QPixmap hover = ThemePixmap(picture + QStringLiteral("Hover.png"));
    // If both names led to the same picture, or to none, the two checks below could not tell
    // hovering from not hovering.
    QVERIFY(normal.toImage() != hover.toImage());
    SendEnter(button.get());
    QVERIFY(SamePicture(button->m_pIconLabel, hover));
    SendLeave(button.get());
    QVERIFY(SamePicture(button->m_pIconLabel, normal));
}

void TestKitWidgets::drops_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("paths");
    QList<QUrl> forty;
    QStringList firstThirtyTwo;
    for (int i = 0; i < 40; ++i) {
        forty << QUrl::fromLocalFile(QStringLiteral("/data/photos/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
        // The expectation is taken from the same URLs, so it holds the paths IMG_0000 to IMG_0031,
        // in the order in which they were dropped. Files 33 to 40 are left out without the drop
        // being refused.
        if (i < 32)
            firstThirtyTwo << forty.last().toLocalFile();
    }
    QTest::newRow("40 files give the first 32") << forty << QString() << true << firstThirtyTwo;
    QTest::newRow("one file") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.cfg"))} << QString()
                              << true << QStringList{"/tmp/a b.cfg"};
    // A URL that is not a local file has no local path and gives an empty string. It still takes
    // its place in the list, so whoever receives the list has to expect empty entries.
    QTest::newRow("web link keeps an empty path")
        << QList<QUrl>{QUrl(QStringLiteral("https://example.org/x.jpg"))} << QString() << true << QStringList{""};
    QTest::newRow("file and web link")
        << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/x")), QUrl(QStringLiteral("ftp://h/y"))} << QString()
        << true << QStringList{"/x", ""};
    // The text looks like a path, but a drop counts by its URLs; with none in the data the label
    // neither accepts it nor raises the signal.
    QTest::newRow("plain text is refused") << QList<QUrl>{} << QStringLiteral("/tmp/a.cfg") << false
                                           << QStringList{};
}

void TestKitWidgets::drops()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QStringList, paths);
    MyLabel label;
    QVERIFY(label.acceptDrops());
    QSignalSpy dropped(&label, &MyLabel::DroppedList);
    QSignalSpy entered(&label, &MyLabel::MouseEnter);
    QSignalSpy left(&label, &MyLabel::MouseLeave);
    // The events below keep a pointer to this object, so it has to live until the drop has been
    // handled.
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);

    QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The event is marked as refused first, so that acceptance can only come from the label.
    // Entering is accepted in every row, even with plain text; whether the data is usable is
    // decided at the drop.
    enter.setAccepted(false);
    Deliver(&label, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(entered.count(), 1);
    QDragLeaveEvent leave;
    Deliver(&label, &leave);
    QCOMPARE(left.count(), 1);

    QDropEvent drop(QPointF(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared for the same reason as above: the refused row is meaningful only if the event did
    // not start out as accepted.
    drop.setAccepted(false);
    Deliver(&label, &drop);
    QCOMPARE(dropped.count(), accepted ? 1 : 0);
    QCOMPARE(drop.isAccepted(), accepted);
    if (accepted)
        QCOMPARE(dropped.at(0).at(0).toStringList(), paths);
}

// --- Labels, slider, preview placeholder, archive tree ------------------------------------------

void TestKitWidgets::elidedLabel()
{
    ElidedLabel label;
    label.setFont(QFont(QStringLiteral("Roboto"), 10));
    // The alignment is deliberately the opposite of what is expected on screen: the label paints
    // from its left edge regardless, and the ink check below would notice if it did not.
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label.setAutoFillBackground(true);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    const QString text = QStringLiteral("Samsung SSD 870 EVO 1TB (sdc) partitions");
    QCOMPARE(text.size(), 40);
    label.SetText(text);
    label.resize(100, 20);
    label.show();
    // Tools that read names (screen readers) get the whole text.
    QCOMPARE(label.accessibleName(), text);

    QString shown = label.VisibleText();
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    // Without its last character, the ellipsis, the shown text has to be the beginning of the full
    // one. That means the cut is at the end and not in the middle.
    QVERIFY(text.startsWith(shown.chopped(1)));
    QVERIFY(label.fontMetrics().horizontalAdvance(shown) <= 100);
    // Painted from the left edge (the alignment does not move it), inside
    // the label.
    QPair<int, int> ink = InkColumns(label.grab().toImage());
    // Up to two empty columns are allowed for the space that a letter has at its left. A first
    // column of -1 would mean that nothing was painted, so it is ruled out too.
    QVERIFY2(ink.first >= 0 && ink.first <= 2, qPrintable(QString::number(ink.first)));
    QVERIFY(ink.second < 100);

    // Wider: more of the text, without another SetText.
    label.resize(400, 20);
    QCoreApplication::processEvents();
    QCOMPARE(label.VisibleText(), text);
    ink = InkColumns(label.grab().toImage());
    QVERIFY(ink.first <= 2);
    // Ink beyond column 100 shows that the longer text was really painted at the new width and not
    // just reported by VisibleText().
    QVERIFY(ink.second > 100 && ink.second < 400);
    QCOMPARE(label.FullText(), text);

    // The baseline sits at the font's ascent: no ink below ascent + descent.
    const QImage picture = label.grab().toImage();
    const int below = label.fontMetrics().ascent() + label.fontMetrics().descent() + 1;
    for (int y = below; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            QVERIFY(qGray(picture.pixel(x, y)) >= 128);
}

void TestKitWidgets::titleLabelDoubleClick()
{
    MyTitleLabel label;
    label.resize(200, 30);
    QSignalSpy doubled(&label, &MyTitleLabel::MouseDoubleClicked);
    QTest::mouseDClick(&label, Qt::LeftButton);
    QCOMPARE(doubled.count(), 1);
}

void TestKitWidgets::sliderClicks_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("value");   // after the click
    QTest::addColumn<int>("emitted"); // -1: nothing emitted
    // The expected value is the clicked share of the range: 100 of 400 pixels in 0..1000 gives
    // 250. With a width of 300 the share is 333.33, and the fraction is dropped.
    QTest::newRow("a quarter of 0..1000") << int(Qt::Horizontal) << int(Qt::LeftButton) << 400 << 100 << 250 << 250;
    QTest::newRow("the start") << int(Qt::Horizontal) << int(Qt::LeftButton) << 400 << 0 << 0 << 0;
    QTest::newRow("truncated") << int(Qt::Horizontal) << int(Qt::LeftButton) << 300 << 100 << 333 << 333;
    // -1: the value Qt's own slider ends at after the same press.
    QTest::newRow("right click: Qt's handling only")
        << int(Qt::Horizontal) << int(Qt::RightButton) << 400 << 100 << -1 << -1;
    QTest::newRow("vertical: no jump, Qt's handling") << int(Qt::Vertical) << int(Qt::LeftButton) << 400 << 100
                                                      << -1 << -1;
}

void TestKitWidgets::sliderClicks()
{
    QFETCH(int, orientation);
    QFETCH(int, button);
    QFETCH(int, width);
    QFETCH(int, x);
    QFETCH(int, value);
    QFETCH(int, emitted);
    // The column x is the distance along the slider, so for a vertical one it becomes the y
    // coordinate, just as the width below becomes its height.
    const QPoint at = orientation == Qt::Horizontal ? QPoint(x, 10) : QPoint(10, x);
    // The same steps run on a kit slider and on a plain one, so that their end values can be
    // compared. Starting at 500 makes sure that a jump to 0, as in the row for the start, is a
    // change.
    const auto click = [&](QSlider &slider) {
        slider.setRange(0, 1000);
        slider.setValue(500);
        slider.setFixedSize(orientation == Qt::Horizontal ? QSize(width, 20) : QSize(20, width));
        slider.show();
        QTest::mousePress(&slider, Qt::MouseButton(button), {}, at);
        QTest::mouseRelease(&slider, Qt::MouseButton(button), {}, at);
        return slider.value();
    };
    // Where the kit slider should add nothing, the table gives -1 and the expected value is found
    // by clicking a plain QSlider. That keeps the test independent of the page step and the style
    // in use.
    if (value < 0) {
        QSlider plain{Qt::Orientation(orientation)};
        value = click(plain);
    }
    MySlider slider{Qt::Orientation(orientation)};
    QSignalSpy clicked(&slider, &MySlider::emitClicked);
    QCOMPARE(click(slider), value);
    // The signal belongs to the press, so press and release together must raise it once, and not
    // at all in the rows left to Qt.
    QCOMPARE(clicked.count(), emitted < 0 ? 0 : 1);
    if (emitted >= 0)
        QCOMPARE(clicked.at(0).at(0).toInt(), emitted);
}

void TestKitWidgets::previewLabelStates_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("folder");
    QTest::newRow("Light") << int(ThemeLight) << "Light";
    QTest::newRow("Dark") << int(ThemeDark) << "Dark";
    QTest::newRow("Vibrant") << int(ThemeVibrant) << "Vibrant";
    QTest::newRow("no theme: picture stays") << int(ThemeNone) << QString();
}

void TestKitWidgets::previewLabelStates()
{
    QFETCH(int, theme);
    QFETCH(QString, folder);
    gApp.Theme = quint8(theme);
    CustomPreviewLabel label;
    // The parent has not been shown, so isVisible() would be false for any child. isVisibleTo()
    // tells whether the part itself is hidden.
    for (QLabel *part : {label.m_pPictureLabel, label.m_pHeadlineLabel, label.m_pDetailLabel})
        QVERIFY(!part->isVisibleTo(&label));
    const QColor text = theme == ThemeLight || theme == ThemeNone ? QColor(0, 0, 0) : QColor(255, 255, 255);
    QCOMPARE(label.m_pHeadlineLabel->palette().color(QPalette::Inactive, QPalette::WindowText), text);
    const auto picture = [&](const char *name) {
        return QPixmap(QStringLiteral(":/images/Preview/%1/%2").arg(folder, QLatin1String(name)));
    };

    label.ShowNoPreview();
    QCOMPARE(label.m_pHeadlineLabel->text(), QStringLiteral("No Preview"));
    QCOMPARE(label.m_pDetailLabel->text(), QStringLiteral("No preview as file is severely damaged"));
    QCOMPARE(label.m_pHeadlineLabel->font().pointSize(), 16);
    QCOMPARE(label.m_pDetailLabel->font().pointSize(), 12);
    QCOMPARE(label.m_pHeadlineLabel->font().family(), QStringLiteral("Roboto"));
    // Without a theme there is no folder to load from, and since the label started without a
    // picture it still has none. The texts are set all the same.
    if (folder.isEmpty())
        QVERIFY(!HasPicture(label.m_pPictureLabel));
    else
        QVERIFY(SamePicture(label.m_pPictureLabel, picture("NoPreview.png")));

    // Loading keeps the picture that was there.
    label.ShowLoading();
    // Loading changes the two texts and leaves the picture alone, so the one from the previous
    // state is still there. Reusing one label in this order is what makes that visible.
    QCOMPARE(label.m_pHeadlineLabel->text(), QStringLiteral("Loading Preview"));
    QCOMPARE(label.m_pDetailLabel->text(), QStringLiteral("Please Wait..."));
    if (!folder.isEmpty())
        QVERIFY(SamePicture(label.m_pPictureLabel, picture("NoPreview.png")));

    label.ShowPreviewNotSupported();
    QCOMPARE(label.m_pHeadlineLabel->text(), QStringLiteral("Preview Not Supported"));
    QCOMPARE(label.m_pDetailLabel->text(), QStringLiteral("Save the file to view its contents"));
    if (!folder.isEmpty())
        QVERIFY(SamePicture(label.m_pPictureLabel, picture("NoPreviewSupport.png")));
    else
        QVERIFY(!HasPicture(label.m_pPictureLabel));
}

void TestKitWidgets::previewLabelLanguage()
{
    // Language and scale are set before the label is constructed, because it takes its sizes from
    // them at that point.
    UseLanguageAndScale(LanguageDE, 1.25f);
    CustomPreviewLabel label;
    QCOMPARE(label.m_pPictureLabel->size(), QSize(160, 160));
    QCOMPARE(label.m_pHeadlineLabel->size(), QSize(437, 80));
    QCOMPARE(label.m_pDetailLabel->size(), QSize(437, 80));

    // A language change re-applies the widths at once.
    SetLanguageFlags(LanguageKO);
    // The flags are switched before the event is sent, so that the label finds the new language
    // when it handles it. Korean makes the two lines narrower, 320 instead of 437, and leaves
    // their height of 80 as it was. Going back to English restores the width, so the change does
    // not accumulate.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&label, &change);
    QCOMPARE(label.m_pHeadlineLabel->size(), QSize(320, 80));
    QCOMPARE(label.m_pDetailLabel->size(), QSize(320, 80));
    SetLanguageFlags(LanguageEN);
    QCoreApplication::sendEvent(&label, &change);
    QCOMPARE(label.m_pHeadlineLabel->size(), QSize(437, 80));

    // Centred in the pane, picture left of the two lines.
    label.ShowNoPreview();
    for (QLabel *part : {label.m_pPictureLabel, label.m_pHeadlineLabel, label.m_pDetailLabel})
        part->show();
    label.resize(900, 600);
    label.show();
    QCoreApplication::processEvents();
    // The parts are mapped into the label's own coordinates first, as their geometry() is relative
    // to whatever widget holds them.
    const QRect picture(label.m_pPictureLabel->mapTo(&label, QPoint()), label.m_pPictureLabel->size());
    const QRect detail(label.m_pDetailLabel->mapTo(&label, QPoint()), label.m_pDetailLabel->size());
    // The picture gives the left edge of the group and the text line the right one, so their union
    // can stand for the whole. In a pane of 900 by 600 its centre should be at (450, 300), with 2
    // pixels allowed for whole-number rounding.
    const QRect group = picture.united(detail);
    QVERIFY2(qAbs(group.center().x() - 450) <= 2 && qAbs(group.center().y() - 300) <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(group.center().x()).arg(group.center().y())));
    // QRect::right() is the last column inside the rectangle, hence the -1. A picture ending at
    // column 199 and a text starting at 225 leave 25 free columns, which is just enough.
    QVERIFY(detail.left() - picture.right() - 1 >= 25);
}

void TestKitWidgets::archiveTreeKeys_data()
{
    QTest::addColumn<QString>("busy");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("moves");
    for (int key : {int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_End)}) {
        QTest::addRow("idle, key %x", key) << QString() << key << true;
        for (const char *busy : {"right pane", "preview", "check marks"})
            QTest::addRow("%s, key %x", busy, key) << QString::fromLatin1(busy) << key << false;
    }
}

void TestKitWidgets::archiveTreeKeys()
{
    QFETCH(QString, busy);
    QFETCH(int, key);
    QFETCH(bool, moves);
    QWidget parent;
    // The filter on the parent counts the keys that the tree did not use: Qt passes an ignored key
    // press on to the parent widget, while an accepted one stops at the tree.
    EventCounter toParent(QEvent::KeyPress);
    parent.installEventFilter(&toParent);
    MyZipTreeWidget tree(&parent);
    for (const char *name : {"DCIM", "IMG_0001.JPG", "IMG_0002.JPG", "notes.txt"})
        new QTreeWidgetItem(&tree, QStringList{QString::fromLatin1(name)});
    // The current item starts in second place, so that each of the three keys would lead to a
    // different item: Up to the first, Down to the third and End to the fourth. From the first or
    // last one, some key would move nothing even when idle.
    QTreeWidgetItem *start = tree.topLevelItem(1);
    tree.setCurrentItem(start);
    parent.show();
    if (busy == QLatin1String("right pane"))
        gApp.RightPaneFillBusy = 1;
    else if (busy == QLatin1String("preview"))
        gApp.PreviewExtractBusy = 1;
    else if (busy == QLatin1String("check marks"))
        gApp.CheckPropagationBusy = 1;
    QTest::keyClick(&tree, Qt::Key(key));
    QCOMPARE(tree.currentItem() != start, moves);
    // A busy tree must ignore the key rather than swallow it, so the parent sees it once. When the
    // tree is idle it takes the key itself and the parent sees none.
    QCOMPARE(toParent.count, moves ? 0 : 1);
}

void TestKitWidgets::badInput()
{
    // No owner, no menu, no width, no text, unknown theme: nothing breaks.
    SetThemedMenuStyle(nullptr, PageScanResult);
    gApp.Theme = 7;
    PopupMenu popup(nullptr, 42);
    // This menu never had a sheet, so with an unknown theme it stays without one. Neither the
    // missing owner nor the unknown page 42 may matter here.
    QVERIFY(popup.styleSheet().isEmpty());
    CustomHardDriveButton disk;
    SendEnter(&disk);
    SendLeave(&disk);
    CustomPreviewLabel preview;
    preview.ShowNoPreview();
    ElidedLabel empty;
    empty.resize(0, 0);
    QCOMPARE(empty.VisibleText(), QString());
    empty.show();
    empty.grab();
    ElidedLabel narrow;
    narrow.SetText(QStringLiteral("abc"));
    narrow.resize(0, 10);
    // With no width there is no room for the first letter. Whether an ellipsis remains is left
    // open; the grab below makes sure that painting at that width works.
    QVERIFY(!narrow.VisibleText().contains(QLatin1Char('a')));
    narrow.show();
    narrow.grab();

    // A slider without width jumps to its minimum.
    QCOMPARE(MySlider::ValueAt(0, 0, 10, 1000), 10);
    QCOMPARE(MySlider::ValueAt(-5, -1, 10, 1000), 10);
    MySlider slider(Qt::Horizontal);
    slider.setRange(10, 1000);
    slider.setValue(500);
    slider.setFixedWidth(0);
    slider.show();
    QSignalSpy clicked(&slider, &MySlider::emitClicked);
    // The slider is 0 pixels wide, so no point lies inside it. The press is therefore built by
    // hand and sent straight to the slider, and the signal has to carry the minimum of 10.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &press);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 10);

    // An empty drop.
    MyLabel label;
    QMimeData none;
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    Deliver(&label, &drop);
    QVERIFY(!drop.isAccepted());
}

// --- Pictures ------------------------------------------------------------------------------------

void TestKitWidgets::pictures()
{
    // Tiles (normal, hovered, checked), the opened drive-information menu,
    // the title-bar menu and the preview placeholder's states, per theme,
    // at 1.0 and 1.25, for a person to look at; checked here for sizes,
    // overlaps and clipped texts.
    const QString folder = ScreenshotFolder();
    // The test needs SX_SCREENSHOT_DIR to be set and fails without it. mkpath() is content with a
    // folder that already exists, so repeated runs overwrite their pictures.
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir().mkpath(folder));
    const QList<QPair<int, const char *>> themes{{ThemeLight, "Light"}, {ThemeDark, "Dark"}, {ThemeVibrant, "Vibrant"}};
    for (const auto &theme : themes) {
        for (float scale : {1.0f, 1.25f}) {
            gApp.Theme = quint8(theme.first);
            gApp.UiScale = scale;
            // The scale is written in its shortest form, so the names end in "Light_1" or
            // "Dark_1.25".
            const QString setting = QStringLiteral("%1_%2").arg(QLatin1String(theme.second)).arg(double(scale));
            const QColor pageColour = theme.first == ThemeLight  ? QColor("#F6F7F9")
                                      : theme.first == ThemeDark ? QColor("#3A3A3A")
                                                                 : QColor("#4D859B");

            // A page of tiles in the three states.
            QWidget page;
            // The rule names the page by its object name, so the background does not spread to the
            // tiles and menus below it.
            page.setStyleSheet(QStringLiteral("QWidget#page{background-color:%1;}").arg(pageColour.name()));
            page.setObjectName(QStringLiteral("page"));
            auto *grid = new QGridLayout(&page);
            QList<KitTileButton *> tiles;
            for (int row = 0; row < kTileKinds.size(); ++row) {
                for (int state = 0; state < 3; ++state) {
                    // The tile leaves its unique_ptr because the page becomes its parent on the
                    // next line and deletes it. Keeping both owners would delete it twice.
                    KitTileButton *tile = MakeTile(kTileKinds[row]).release();
                    tile->setParent(&page);
                    tile->m_pCheckButton->setIcon(QIcon(ThemePixmap(QStringLiteral("img_Unselect.png"))));
                    QPixmap icon(64, 64);
                    icon.fill(QColor("#8CA0C8"));
                    tile->m_pIconLabel->setPixmap(icon);
                    if (state == 1)
                        SendEnter(tile);
                    if (state == 2) {
                        QTest::mouseClick(tile, Qt::LeftButton);
                        tile->m_pCheckButton->setIcon(QIcon(ThemePixmap(QStringLiteral("img_Select.png"))));
                    }
                    grid->addWidget(tile, row, state);
                    // The list runs row by row with three states each, so 0, 1 and 2 are the disk
                    // tile in its normal, hovered and checked state. The checks further down
                    // depend on that order.
                    tiles << tile;
                }
            }
            page.show();
            // The layout has to settle before the grab and before any geometry is read, or the
            // tiles would still have their initial places.
            QCoreApplication::processEvents();
            const QImage tilesPicture = page.grab().toImage();
            QVERIFY(tilesPicture.save(folder + QStringLiteral("/tiles_%1.png").arg(setting)));
            for (KitTileButton *tile : tiles) {
                const QRect check = tile->m_pCheckButton->geometry();
                const QRect frame = tile->m_pFrameLabel->geometry();
                QVERIFY(tile->rect().contains(check) && tile->rect().contains(frame));
                QVERIFY(!check.intersects(frame));
                for (QLabel *label : tile->m_pFrameLabel->findChildren<QLabel *>()) {
                    const auto *elided = qobject_cast<ElidedLabel *>(label);
                    // Hidden labels, the icon and labels without text have nothing to measure. For
                    // an elided label the full name is asked, since that is where its text is
                    // kept.
                    if (!label->isVisible() || label == tile->m_pIconLabel
                        || (elided ? elided->FullText() : label->text()).isEmpty())
                        continue;
                    const QRect text = TextArea(label);
                    // This is stricter than in tileGeometry(): the text must fit its own label as
                    // well as the frame, because a text larger than its label would show cut off
                    // in the picture.
                    QVERIFY2(label->geometry().contains(text) && tile->m_pFrameLabel->rect().contains(text),
                             qPrintable(setting + QLatin1Char(' ') + label->objectName() + QStringLiteral(" %1,%2 %3x%4 in %5,%6 %7x%8").arg(text.x()).arg(text.y()).arg(text.width()).arg(text.height()).arg(label->x()).arg(label->y()).arg(label->width()).arg(label->height())));
                }
                for (ElidedLabel *name : tile->findChildren<ElidedLabel *>()) {
                    if (!name->isVisible())
                        continue;
                    // The sample names are chosen too long for their labels, so an ellipsis is
                    // expected in each visible one; a name without it would have been cut off or
                    // painted past its end.
                    QVERIFY2(name->VisibleText().endsWith(QChar(0x2026)), qPrintable(name->VisibleText()));
                    QVERIFY(name->fontMetrics().horizontalAdvance(name->VisibleText()) <= name->width());
                }
            }
            // The hovered tile shows its frame, the normal one does not.
            QVERIFY(HasPicture(tiles[1]->m_pFrameLabel));
            QVERIFY(!HasPicture(tiles[0]->m_pFrameLabel));
            QVERIFY(tiles[2]->isChecked());

            // The drive-information menu of a disk tile, opened and filled
            // as the page fills it (the menu holds the action's latest text
            // box).
            auto *action = new DriveInfoWidgetAction(0, &page);
            action->setDefaultWidget(action->createWidget(&page));
            // The menu has the page as its parent but lives on the stack. It is declared after the
            // page and so is destroyed before it, which takes it out of the page's children before
            // the page deletes them.
            DriveInfoPopupMenu info(tiles[0], &page);
            info.setFont(QFont(QStringLiteral("Roboto"), 10));
            info.addAction(action);
            // TextBox() is asked after the action has joined the menu, so that the font and text
            // go to the box which the menu shows. A pointer taken before addAction() could be the
            // older one.
            action->TextBox()->setFont(QFont(QStringLiteral("Roboto"), 9));
            action->TextBox()->setPlainText(
                QStringLiteral("Model: WDC WD10EZEX-08WN4A0\nSerial: WD-WCC6Y3KJ1234\nSize: 931.51 GB\n"
                               "Partitions: 3\nInterface: SATA\nTemperature: 34 °C"));
            info.popup(QPoint(400, 120));
            QTRY_VERIFY(info.isVisible());
            QCoreApplication::processEvents();
            const QImage infoPicture = info.grab().toImage();
            QVERIFY(infoPicture.save(folder + QStringLiteral("/drive_info_%1.png").arg(setting)));
            QVERIFY(info.rect().contains(
                QRect(action->TextBox()->mapTo(&info, QPoint()), action->TextBox()->size())));
            // The box keeps its fixed size inside the menu whatever the text needs: 294 by 120 at
            // scale 1.0, and 367 by 150 at 1.25.
            QCOMPARE(action->TextBox()->size(), QSize(ScaledBy(294, scale), ScaledBy(120, scale)));
            info.hide();

            // The title-bar menu of the recover-from page.
            QObject owner;
            PopupMenu menu(&owner, PageRecoverFrom);
            menu.setFont(QFont(QStringLiteral("Roboto"), 10));
            FillTitleMenu(&menu);
            menu.popup(QPoint(100, 100));
            QTRY_VERIFY(menu.isVisible());
            // One entry is made active so that the picture shows the selection colour next to the
            // idle one.
            menu.setActiveAction(menu.actions().constFirst());
            QCoreApplication::processEvents();
            const QImage menuPicture = menu.grab().toImage();
            QVERIFY(menuPicture.save(folder + QStringLiteral("/title_menu_%1.png").arg(setting)));
            const QStringList clipped = ClippedMenuEntries(&menu);
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char(','))));
            menu.hide();

            // The preview placeholder: loading without a picture, no preview,
            // not supported.
            for (int state = 0; state < 3; ++state) {
                QWidget pane;
                pane.setAutoFillBackground(true);
                QPalette palette = pane.palette();
                palette.setColor(QPalette::Window, pageColour);
                pane.setPalette(palette);
                // The pane is the parent and deletes the label. It has no layout, so the label
                // must be resized by hand below to fill it.
                auto *previewLabel = new CustomPreviewLabel(&pane);
                CustomPreviewLabel &preview = *previewLabel;
                if (state == 0)
                    preview.ShowLoading();
                else if (state == 1)
                    preview.ShowNoPreview();
                else
                    preview.ShowPreviewNotSupported();
                // ShowLoading() sets no picture and this label is new in every round, so in state
                // 0 the picture part would be an empty space and is kept hidden.
                preview.m_pPictureLabel->setVisible(state != 0);
                preview.m_pHeadlineLabel->show();
                preview.m_pDetailLabel->show();
                pane.resize(ScaledBy(700, scale), ScaledBy(400, scale));
                preview.resize(pane.size());
                pane.show();
                QCoreApplication::processEvents();
                const QImage previewPicture = pane.grab().toImage();
                QVERIFY(previewPicture.save(
                    folder + QStringLiteral("/preview_%1_%2.png").arg(setting).arg(state)));
                for (QLabel *line : {preview.m_pHeadlineLabel, preview.m_pDetailLabel}) {
                    // heightForWidth() gives the height that the wrapped text needs at the label's
                    // width. Needing more than the label has would mean a line cut off at the
                    // bottom.
                    QVERIFY2(line->heightForWidth(line->width()) <= line->height(), qPrintable(line->text()));
                    const QRect placed(line->mapTo(&preview, QPoint()), line->size());
                    QVERIFY(preview.rect().contains(placed));
                }
            }
        }
    }
}

// The list header the list pages share: the columns, their widths at the
// scale (a hidden column's kept for when it shows), the hidden select-all
// box, and the header texts' look with and without a colour.
void TestKitWidgets::listHeader()
{
    QTreeWidget list;
    // The arguments are the number of columns, the hidden ones, and pairs of column and unscaled
    // width. Column 1 is in both lists on purpose, so that the width of a hidden column can be
    // checked later.
    CustomHeader *header = InstallListHeader(&list, 5, {1, 3}, {{0, 200}, {1, 70}, {2, 90}});
    QCOMPARE(list.header(), static_cast<QHeaderView *>(header));
    QCOMPARE(list.columnCount(), 5);
    QVERIFY(header->stretchLastSection());
    // The header may come without a box; if there is one, it has to start hidden.
    if (header->CheckBox())
        QVERIFY(header->CheckBox()->isHidden());
    for (int column = 0; column < 5; ++column)
        QCOMPARE(list.isColumnHidden(column), column == 1 || column == 3);
    QCOMPARE(header->sectionSize(0), Scaled(200));
    QCOMPARE(header->sectionSize(2), Scaled(90));
    // A hidden section reports a size of 0, so the column must be shown before its width can be
    // read. It then has to have the 70 it was given while hidden.
    list.setColumnHidden(1, false);
    QCOMPARE(header->sectionSize(1), Scaled(70));

    const QBrush before = list.headerItem()->foreground(4);
    // This form takes a list of columns and a colour. Column 4 is not in the list, so its brush,
    // saved above, must be unchanged afterwards.
    StyleHeaderTexts(&list, {0, 2}, QFont(QStringLiteral("Roboto"), 10), QBrush(Qt::white));
    for (int column : {0, 2}) {
        QCOMPARE(list.headerItem()->font(column).family(), QStringLiteral("Roboto"));
        QCOMPARE(list.headerItem()->foreground(column).color(), QColor(Qt::white));
        QCOMPARE(list.headerItem()->textAlignment(column), int(Qt::AlignLeft | Qt::AlignVCenter));
    }
    QCOMPARE(list.headerItem()->foreground(4), before);
    // This form takes a number of columns, here all five, and no colour. Fonts and alignment
    // change everywhere, but the colours stay: column 0 remains white from the call before, and
    // column 4 keeps its first brush.
    StyleHeaderTexts(&list, 5, QFont(QStringLiteral("Roboto"), 9));
    QCOMPARE(list.headerItem()->font(4).pointSize(), 9);
    QCOMPARE(list.headerItem()->textAlignment(4), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(list.headerItem()->foreground(4), before);
    QCOMPARE(list.headerItem()->foreground(0).color(), QColor(Qt::white));
}

// The busy picture of the working pages: its name, its scaled size, a
// stretched picture on a translucent background.
void TestKitWidgets::busyPicture()
{
    QWidget page;
    QLabel *label = CreateBusyPicture(&page, "BusyLabel");
    QCOMPARE(label->parent(), &page);
    QCOMPARE(label->objectName(), QStringLiteral("BusyLabel"));
    // Minimum and maximum are equal, so a layout can neither stretch nor shrink the picture.
    QCOMPARE(label->minimumSize(), QSize(Scaled(350), Scaled(140)));
    QCOMPARE(label->maximumSize(), QSize(Scaled(350), Scaled(140)));
    QVERIFY(label->hasScaledContents());
    QVERIFY(label->testAttribute(Qt::WA_TranslucentBackground));
}

// Both programs' splashes start their load on the 41st step and hand over
// on the 31st step down, and stay handed over while a load keeps them.
void TestKitWidgets::splashFades()
{
    SteppedSplash splash;
    // Counting starts at 1 because the loop body runs only after a step that returned false: 40
    // such steps and the one that returns true make 41. The limit of 100 ends the test if a fade
    // never finishes.
    int steps = 1;
    while (!splash.StepFadeIn()) {
        QVERIFY(steps < 100);
        ++steps;
    }
    QCOMPARE(steps, 41);
    QCOMPARE(splash.windowOpacity(), 1.0);

    steps = 1;
    while (!splash.StepFadeOut()) {
        QVERIFY(steps < 100);
        ++steps;
    }
    QCOMPARE(steps, 31);
    // After the fade has finished, further steps keep returning true and leave the opacity at 0,
    // so a timer that goes on ticking does no harm. The same still holds after EndFadeOut().
    QVERIFY(splash.StepFadeOut());
    QCOMPARE(splash.windowOpacity(), 0.0);
    splash.EndFadeOut();
    QVERIFY(splash.StepFadeOut());

    splash.resize(120, 80);
    // The splash was never shown, and Qt holds a hidden widget's resize event back until it is
    // shown, so the event is sent by hand. Afterwards the mask covers the whole new size and cuts
    // nothing off.
    QResizeEvent resized(QSize(120, 80), QSize());
    QApplication::sendEvent(&splash, &resized);
    QCOMPARE(splash.mask(), QRegion(0, 0, 120, 80));
}

// Creates the QApplication that the widgets need and runs the slots. The include after it brings
// in the code that moc generates for this file, which a Q_OBJECT class defined in a .cpp file
// needs in order to link.
QTEST_MAIN(TestKitWidgets)
#include "tst_kit_widgets.moc"
