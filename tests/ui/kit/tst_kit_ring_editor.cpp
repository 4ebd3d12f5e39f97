// The progress ring, the title-bar buttons and the size editor (offscreen):
// the ring's range, value and text rules, its colours per theme, look and
// phase, its pixels, repaint safety with the list refresh installed; the
// window buttons' signals; the size editor's input rules, signals, sheets,
// unit list and raising of the floating panels; pictures of rings and
// editors.
#include "core/window/WindowHelpers.h"
#include "ui/kit/EditSizeWidget.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/main/MainWindow.h"

#include "KitTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTableWidget>
#include <QTreeWidget>

#include <cmath>
#include <memory>

namespace {

// A ring that tells what its painting steps left in the painter.
class WatchedRing : public QRoundProgressBar
{
public:
    using QRoundProgressBar::QRoundProgressBar;
    // Each pen and font is copied right after the matching base step has run, so it holds what
    // that step left in the painter. A step that did not run leaves the value of the last paint
    // that ran it, or a default pen or font.
    QPen ringPen, arcPen, textPen;
    QFont textFont;
    // Counted in paintEvent, so it goes up both for paints from the event loop and for those that
    // grab() or repaint() run at once.
    int paints = 0;

protected:
    void PaintRing(QPainter &painter, const QRectF &ring) override
    {
        QRoundProgressBar::PaintRing(painter, ring);
        ringPen = painter.pen();
    }
    void PaintValueArc(QPainter &painter, const QRectF &ring, double value, double arcAngle) override
    {
        QRoundProgressBar::PaintValueArc(painter, ring, value, arcAngle);
        arcPen = painter.pen();
    }
    void PaintValueText(QPainter &painter, const QRectF &inner, double innerSize, double value) override
    {
        QRoundProgressBar::PaintValueText(painter, inner, innerSize, value);
        textPen = painter.pen();
        textFont = painter.font();
    }
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        QRoundProgressBar::paintEvent(event);
    }
};

// The owners' set-up (the scan bar): look, no decimals, style 2, outline 14
// and data 8 times the scale, the start at six o'clock, range 0 to 100.
void SetUpLikeTheScanBar(QRoundProgressBar &ring, int look, int side)
{
    // The pen widths are worked out here from the current UiScale. A test that wants another scale
    // must therefore set gApp.UiScale before it calls this.
    ring.SetPageId(look);
    ring.SetDecimalCount(0);
    ring.SetBarStyle(2);
    ring.SetOutlinePenWidth(14.0 * double(gApp.UiScale));
    ring.SetDataPenWidth(8.0 * double(gApp.UiScale));
    // With 0 at three o'clock and counter-clockwise positive, -90 is six o'clock. ringPixels
    // relies on this start to work out where the arc lies.
    ring.SetStartAngle(-90.0);
    ring.setGeometry(0, 0, side, side);
    ring.setMaximum(100);
    ring.setValue(0);
}

// Stands for the Dark page in PageBackground and for the ground in the pixel tests. It is far from
// the Dark ring's grey 181, so Differs tells the two apart clearly.
const QColor kBackground(32, 32, 32);

void PaintOn(QWidget &widget, const QColor &background)
{
    // Qt then fills the whole widget rectangle with the palette's Window colour before paintEvent
    // runs. Without it the ground under a grabbed ring would not be a known colour, and ink could
    // not be told from background.
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, background);
    widget.setPalette(palette);
}

// The page colour behind the scan bar's ring in a theme.
QColor PageBackground(int theme)
{
    switch (theme) {
    case ThemeLight: return QColor("#E8EAEE");
    case ThemeVibrant: return QColor("#3B4172");
    default: return kBackground;
    }
}

// Adds up the differences of the three channels and ignores alpha. From (32, 32, 32), a pixel (52,
// 52, 52) gives exactly 60 and counts as the same, while (53, 52, 52) gives 61 and differs. The
// slack takes in small shifts from smoothed edges.
bool Differs(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 60;
}

// The point of the ring's centre line at `degrees` (0 at three o'clock,
// counter-clockwise positive).
QPoint OnRing(int side, double outline, double degrees)
{
    // The ring's square is inset by one pixel on each side, so its centre lies at 1 plus half of
    // side - 2. For side 120 and outline 14 the centre is 60 and the radius 59 - 7 = 52, which
    // puts three o'clock at (112, 60). The sine is subtracted because y grows downwards.
    const double centre = 1.0 + (side - 2) / 2.0;
    const double radius = (side - 2) / 2.0 - outline / 2.0;
    const double radians = degrees * M_PI / 180.0;
    return QPoint(int(std::lround(centre + radius * std::cos(radians))),
                  int(std::lround(centre - radius * std::sin(radians))));
}

// The box of the pixels inside `radius` of the centre that differ from the
// background: the value text.
QRect TextInk(const QImage &picture, int side, double radius, const QColor &background)
{
    // Same centre as in OnRing. The distance is measured from the middle of each pixel, hence the
    // added 0.5. The radius must stay inside the ring's inner edge, or ring pixels would be taken
    // for text.
    const double centre = 1.0 + (side - 2) / 2.0;
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. When nothing
    // differs it stays null, which pictures() reports as a missing value text.
    QRect box;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (std::hypot(x + 0.5 - centre, y + 0.5 - centre) >= radius)
                continue;
            if (Differs(picture.pixelColor(x, y), background))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Writes the stops as one string such as "0 #FFBF6B, 0.5 #FD9711, 1 #FD9308", so a test row can
// hold them as plain text. A pen with a solid colour has no gradient and gives an empty string,
// which the rows use for "no gradient expected".
QString GradientStops(const QPen &pen)
{
    const QGradient *gradient = pen.brush().gradient();
    if (!gradient)
        return QString();
    QStringList stops;
    // QColor::name() gives lower-case hex digits, so the name is turned to upper case to match the
    // spelling in the test rows.
    for (const QGradientStop &stop : gradient->stops())
        stops << QStringLiteral("%1 %2").arg(stop.first).arg(stop.second.name().toUpper());
    return stops.join(QLatin1String(", "));
}

// Empty when the variable is not set. pictures() then fails at its first check and writes nothing.
QString ScreenshotFolder()
{
    return qEnvironmentVariable("SX_SCREENSHOT_DIR");
}

// Counts paints of the widgets it watches, and fails the test on Qt's
// "Recursive repaint detected".
class PaintWatch : public QObject
{
public:
    // Keyed by the watched object, so one filter can serve the window, the ring and the list's
    // viewport and still report them apart. An object that was never painted reads as 0 through
    // value().
    QHash<QObject *, int> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is counted on its way to the widget. Returning false below lets it go on, so
        // watching does not change what is painted.
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

// Filled by the message handler from initTestCase and checked in cleanup(). It stands at namespace
// scope because the handler is a plain function pointer, and a lambda turned into one cannot
// capture anything. Nothing empties the list, so one message also fails the cleanup of the tests
// that follow.
QStringList g_recursiveRepaints;

// The sheets are spelled out in full because editorParts compares them character by character.
// They are written for the Light folder, and the other themes are made by replacing the folder
// name. The checked pencil keeps its normal picture, while checked cancel and apply use their
// hover picture.
const QString kEditButtonLight = QStringLiteral(
    "QPushButton{background-color: transparent; border: 0px}QPushButton{border-image: "
    "url(:/images/Res/Light/img_EditSize.png)}QPushButton:hover { border-image: "
    "url(:/images/Res/Light/img_EditSizeHover.png);}QPushButton:checked { border-image: "
    "url(:/images/Res/Light/img_EditSize.png);}QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}");
const QString kCancelButtonLight = QStringLiteral(
    "QPushButton{background-color: transparent; border: 0px}QPushButton{border-image: "
    "url(:/images/Res/Light/img_EditCancel.png)}QPushButton:hover { border-image: "
    "url(:/images/Res/Light/img_EditCancelHover.png);}QPushButton:checked { border-image: "
    "url(:/images/Res/Light/img_EditCancelHover.png);}QToolTip{color: #000000;background-color:#FFFFFF;"
    "border-radius: 0px;}");
const QString kApplyButtonLight = QStringLiteral(
    "QPushButton{background-color: transparent; border: 0px}QPushButton{border-image: "
    "url(:/images/Res/Light/img_EditApply.png)}QPushButton:hover { border-image: "
    "url(:/images/Res/Light/img_EditApplyHover.png);}QPushButton:checked { border-image: "
    "url(:/images/Res/Light/img_EditApplyHover.png);}QToolTip{color: #000000;background-color:#FFFFFF;"
    "border-radius: 0px;}");
// Has no image path, so editorParts expects this same text in all its themes without replacing a
// folder.
const QString kSizeFieldStyle = QStringLiteral(
    "QLineEdit{background-color: transparent;}QLineEdit{ border:1px solid #2C2C2C;border-radius: 2px;color:#000000}"
    "QMenu {background-color:#FFFFFF;color:#000000;}QMenu::item:disabled{background-color:#FFFFFF;color:#808080;}");

// The editing look, as the file-type table switches to it.
void ShowEditingLook(EditSizeWidget &editor)
{
    // Works before or after the editor itself is shown: show() on a child of a hidden parent only
    // marks it, and it appears together with the parent. The casts below give the braces one
    // common element type, which the loop needs to deduce its list.
    editor.m_pEditButton->hide();
    for (QWidget *part : {static_cast<QWidget *>(editor.m_pSizeEdit), static_cast<QWidget *>(editor.m_pUnitBox),
                          static_cast<QWidget *>(editor.m_pApplyButton),
                          static_cast<QWidget *>(editor.m_pCancelButton)})
        part->show();
}

// Shows the editor editing and opens its unit list; the counter sees the
// unit box's leave events. Null when the list did not show.
QAbstractItemView *OpenUnitList(EditSizeWidget &editor, EventCounter &leaves)
{
    // The order matters. The editing parts must be shown before the unit box can open its list,
    // and the window must be exposed before a popup is opened over it.
    ShowEditingLook(editor);
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor))
        return nullptr;
    // Installed before the list opens, so that leave events sent to the box while it opens or
    // closes are counted too.
    editor.m_pUnitBox->installEventFilter(&leaves);
    editor.m_pUnitBox->showPopup();
    QAbstractItemView *list = editor.m_pUnitBox->view();
    // Turns the event loop until the list is visible or the wait times out. Callers check the
    // result for null before they use it.
    return QTest::qWaitFor([list] { return list->isVisible(); }) ? list : nullptr;
}

// Exists to reach initStyleOption, which QStyledItemDelegate keeps protected and a test could not
// call from outside.
class DelegateOptions : public PopupItemDelegate
{
public:
    using PopupItemDelegate::PopupItemDelegate;
    Qt::Alignment AlignmentFor(const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        // Starts from the opposite of what is expected. If the delegate did not set the alignment
        // itself, right and bottom would come back and popupItemDelegate would fail.
        option.displayAlignment = Qt::AlignRight | Qt::AlignBottom;
        initStyleOption(&option, index);
        return option.displayAlignment;
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// rows for the test of the same name, and cleanup() runs after each row, so global state set by
// one row is reset before the next.
class TestKitRingEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void ringRules_data();
    void ringRules();
    void ringSetters();
    void ringLooks_data();
    void ringLooks();
    void ringFont_data();
    void ringFont();
    void ringPixels_data();
    void ringPixels();
    void ringClearOutsideItsDisc_data();
    void ringClearOutsideItsDisc();
    void ringRepaintSafety();
    void ringBadInput();

    void windowButtons_data();
    void windowButtons();

    void sizeFieldInput();
    void editorSignals();
    void editorParts_data();
    void editorParts();
    void unitChoiceLeavesNothingSelected();
    void unitListFocusOut();
    void pressesRaiseFloatingPanels_data();
    void pressesRaiseFloatingPanels();
    void popupItemDelegate();

    void pictures();
};

void TestKitRingEditor::initTestCase()
{
    PrepareKitEnvironment();
    // The variable is static so that the lambda can use it without a capture, which would keep it
    // from turning into a function pointer. Each message is passed on to the earlier handler, so
    // the normal test output stays complete.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (message.contains(QLatin1String("Recursive repaint detected")))
            g_recursiveRepaints << message;
        previous(type, context, message);
    });
}

// Runs after a failed test as well, where a failing check has returned early and skipped that
// test's own tidying. State in gApp that a test changes and ResetKitState does not cover should be
// put back here.
void TestKitRingEditor::cleanup()
{
    ResetKitState();
    gApp.ScanPhase = 2;
    gApp.DeepScanFlag = 0;
    gApp.ResultRootCreated = 0;
    gApp.DialogParent = nullptr;
    // pressesRaiseFloatingPanels puts the address of a panel on its stack into this list, and that
    // panel is gone by now.
    gApp.TopWindowList.clear();
    // The hooks that ringSetters and ringRepaintSafety install capture locals by reference. Left
    // in place, a later value change would call into variables that no longer exist.
    QRoundProgressBar::SetListRefreshHook(nullptr);
    QVERIFY(g_recursiveRepaints.isEmpty());
}

void TestKitRingEditor::cleanupTestCase()
{
    FinishKitEnvironment();
}

// --- The ring ----------------------------------------------------------------------------

void TestKitRingEditor::ringRules_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals"); // set after 0; -1 must leave 0
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("storedMinimum");
    QTest::addColumn<double>("storedMaximum");
    QTest::addColumn<double>("storedValue");
    QTest::addColumn<QString>("text");
    // The rows fix the steps of the width by the share of the range: 3 below 10 percent, then 4 at
    // 10, 5 at 15, 6 at 29, 7 at 34 and 8 from 35 on.
    QTest::addColumn<int>("penWidth");
    // The part of the range that is filled, times 360 degrees: 37 of 100 gives 0.37 * 360 = 133.2.
    QTest::addColumn<double>("arc");
    const QString p = QStringLiteral("%p%");
    QTest::newRow("37 of 100") << 0.0 << 100.0 << 37.0 << 0 << p << 0.0 << 100.0 << 37.0 << "37%" << 8 << 133.2;
    QTest::newRow("4: 3 px") << 0.0 << 100.0 << 4.0 << 0 << p << 0.0 << 100.0 << 4.0 << "4%" << 3 << 14.4;
    // The text rounds 9.99 up to 10%, but the pen keeps the width for less than 10. The width must
    // therefore follow the exact value and not the rounded text.
    QTest::newRow("9.99: still 3 px") << 0.0 << 100.0 << 9.99 << 0 << p << 0.0 << 100.0 << 9.99 << "10%" << 3
                                      << 35.964;
    QTest::newRow("10: 4 px") << 0.0 << 100.0 << 10.0 << 0 << p << 0.0 << 100.0 << 10.0 << "10%" << 4 << 36.0;
    QTest::newRow("15: 5 px") << 0.0 << 100.0 << 15.0 << 0 << p << 0.0 << 100.0 << 15.0 << "15%" << 5 << 54.0;
    QTest::newRow("29: 6 px") << 0.0 << 100.0 << 29.0 << 0 << p << 0.0 << 100.0 << 29.0 << "29%" << 6 << 104.4;
    QTest::newRow("34: 7 px") << 0.0 << 100.0 << 34.0 << 0 << p << 0.0 << 100.0 << 34.0 << "34%" << 7 << 122.4;
    QTest::newRow("35: 8 px") << 0.0 << 100.0 << 35.0 << 0 << p << 0.0 << 100.0 << 35.0 << "35%" << 8 << 126.0;
    QTest::newRow("150 clamps to 100") << 0.0 << 100.0 << 150.0 << 0 << p << 0.0 << 100.0 << 100.0 << "100%" << 8
                                       << 360.0;
    QTest::newRow("-5 clamps to 0") << 0.0 << 100.0 << -5.0 << 0 << p << 0.0 << 100.0 << 0.0 << "0%" << 3 << 0.0;
    QTest::newRow("range 100..0 swaps") << 100.0 << 0.0 << 50.0 << 0 << p << 0.0 << 100.0 << 50.0 << "50%" << 8
                                        << 180.0;
    // With an empty range the value 37 is clamped to 5, and the share counts as 0 instead of
    // dividing by a width of zero: text "0%", thinnest pen, no arc.
    QTest::newRow("range 5..5: 0%") << 5.0 << 5.0 << 37.0 << 0 << p << 5.0 << 5.0 << 5.0 << "0%" << 3 << 0.0;
    QTest::newRow("decimals -1 ignored") << 0.0 << 100.0 << 33.333 << -1 << p << 0.0 << 100.0 << 33.333 << "33%"
                                         << 7 << 119.9988;
    QTest::newRow("2 decimals") << 0.0 << 100.0 << 33.333 << 2 << p << 0.0 << 100.0 << 33.333 << "33.33%" << 7
                                << 119.9988;
    // 12 of 49 is 24.49 percent, shown as 24, with an arc of 360 * 12 / 49 = 88.163 degrees. The
    // width 6 shows that the share decides and not the raw 12, which would fall between the rows
    // for 10 and 15. The %m text is 50, one more than the maximum.
    QTest::newRow("value and count") << 0.0 << 49.0 << 12.0 << 0 << QStringLiteral("%v of %m (%p%)") << 0.0 << 49.0
                                     << 12.0 << "12 of 50 (24%)" << 6 << 88.16327;
    // The share is counted from the minimum: (700 - 200) / 1000 is a half, so the arc is 180
    // degrees even though the range does not start at 0.
    QTest::newRow("range 200..1200") << 200.0 << 1200.0 << 700.0 << 1 << p << 200.0 << 1200.0 << 700.0 << "50.0%"
                                     << 8 << 180.0;
    QTest::newRow("no placeholders") << 0.0 << 100.0 << 37.0 << 0 << QStringLiteral("busy") << 0.0 << 100.0 << 37.0
                                     << "busy" << 8 << 133.2;
}

void TestKitRingEditor::ringRules()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, format);
    QFETCH(double, storedMinimum);
    QFETCH(double, storedMaximum);
    QFETCH(double, storedValue);
    QFETCH(QString, text);
    QFETCH(int, penWidth);
    QFETCH(double, arc);
    WatchedRing ring;
    // A new ring has 1 decimal, as ringSetters checks. Setting 0 first makes the result of an
    // ignored -1 visible as 0, which is what the qMax below expects.
    ring.SetDecimalCount(0);
    ring.SetDecimalCount(decimals);
    ring.SetValueFormat(format);
    // The range has to come before the value, because the value is clamped to the range in force
    // at that moment. On a new ring 700 would be cut to 100 before the range 200 to 1200 was set.
    ring.setRange(minimum, maximum);
    ring.setValue(value);
    QCOMPARE(ring.minimum(), storedMinimum);
    QCOMPARE(ring.maximum(), storedMaximum);
    QCOMPARE(ring.value(), storedValue);
    QCOMPARE(ring.DecimalCount(), qMax(decimals, 0));
    QCOMPARE(ring.FormatValueText(ring.value()), text);
    QCOMPARE(ring.RingPenWidth(), penWidth);
    // Leaves room for expected values written with few digits, such as 88.16327 for 360 * 12 / 49.
    QVERIFY2(qAbs(ring.ArcAngle() - arc) < 1e-3, qPrintable(QString::number(ring.ArcAngle())));

    // What is painted: the pens' widths, and the text through the painter.
    gApp.Theme = ThemeDark;
    // Dark gives the ring a pen of its own. With a theme the ring does not know, the painter's
    // default pen would stay and its width would say nothing about the ring. grab() then paints at
    // once, which fills the pens read below.
    ring.resize(125, 125);
    ring.grab();
    QCOMPARE(ring.ringPen.widthF(), double(penWidth));
    // At the minimum no arc is expected, so its pen is left unchecked. This covers the rows where
    // -5 clamps to 0 and where the range is 5 to 5.
    if (ring.value() != ring.minimum())
        QCOMPARE(ring.arcPen.widthF(), double(penWidth));
}

void TestKitRingEditor::ringSetters()
{
    // Swaps of the single-ended setters, and which setters refresh.
    QRoundProgressBar ring;
    // These checks must stay ahead of the first setter, since they read the defaults of a new
    // ring. The later part builds on them: setting 90 degrees, style 2 or 1 decimal is a change to
    // nothing.
    QCOMPARE(ring.BarStyle(), 2);
    QCOMPARE(ring.PageId(), int(ProgressScanResult));
    QCOMPARE(ring.StartAngle(), 90.0);
    QCOMPARE(ring.DecimalCount(), 1);
    QCOMPARE(ring.minimumSizeHint(), QSize(32, 32));
    QVERIFY(ring.hasHeightForWidth());
    QCOMPARE(ring.heightForWidth(155), 155);

    ring.setValue(60);
    ring.setMinimum(150); // above the maximum: the old maximum becomes the minimum
    QCOMPARE(ring.minimum(), 100.0);
    QCOMPARE(ring.maximum(), 150.0);
    // The value was 60, so the new range 100 to 150 lifted it to 100. In the range -10 to 100
    // below, 100 is still allowed and stays.
    QCOMPARE(ring.value(), 100.0);
    ring.setMaximum(-10); // below the minimum: the old minimum becomes the maximum
    QCOMPARE(ring.minimum(), -10.0);
    QCOMPARE(ring.maximum(), 100.0);
    QCOMPARE(ring.value(), 100.0);
    ring.setValue(42);
    QCOMPARE(ring.value(), 42.0);

    int refreshes = 0;
    QRoundProgressBar::SetListRefreshHook([&] { ++refreshes; });
    // Turns the event loop once so that a pending refresh can run, then returns the count and sets
    // it back to zero. Each call thus reports only what happened since the one before.
    const auto settle = [&] {
        QCoreApplication::processEvents();
        const int seen = refreshes;
        refreshes = 0;
        return seen;
    };
    // Throws away the refreshes still pending from the changes above, so that the next count
    // starts clean.
    settle();
    // None of these calls may cause a refresh. They repeat the value, the range, the angle, the
    // style and the decimals already in force, pass a negative decimal count that is ignored, or
    // change the look, which is stored without a refresh.
    ring.setValue(42);
    ring.setValue(42.0);
    ring.setRange(-10, 100);
    ring.SetStartAngle(90.0);
    ring.SetBarStyle(2);
    ring.SetDecimalCount(1);
    ring.SetDecimalCount(-3);
    ring.SetPageId(ProgressImageCreation);
    QCOMPARE(settle(), 0);
    QCOMPARE(ring.PageId(), int(ProgressImageCreation));
    // The order of the changes matters, because each one must differ from the state the others
    // left. Setting the range to 0 to 50 comes while the value is 44, and the minimum 1 and
    // maximum 60 then each move one end of it.
    for (const auto &change : QList<std::function<void()>>{
             [&] { ring.setValue(43); }, [&] { ring.setValue(44); }, [&] { ring.setRange(0, 50); },
             [&] { ring.setMinimum(1); }, [&] { ring.setMaximum(60); }, [&] { ring.SetStartAngle(-90.0); },
             [&] { ring.SetBarStyle(0); }, [&] { ring.SetOutlinePenWidth(14.0); },
             [&] { ring.SetDataPenWidth(8.0); }, [&] { ring.SetDecimalCount(0); }}) {
        change();
        QCOMPARE(settle(), 1);
    }
    QCOMPARE(ring.DataPenWidth(), 8.0);
    QCOMPARE(ring.OutlinePenWidth(), 14.0);
    // Many changes before the loop runs: one refresh.
    for (int i = 0; i < 50; ++i)
        ring.setValue(i);
    // The loop starts at 0, which the minimum of 1 lifts to 1, and ends at 49. These many changes
    // with no turn of the loop between them must be merged into one refresh.
    QCOMPARE(settle(), 1);
}

void TestKitRingEditor::ringLooks_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("look");
    QTest::addColumn<QColor>("ring"); // invalid: the painter's pen stays
    QTest::addColumn<QColor>("text");
    QTest::newRow("Light") << int(ThemeLight) << 31 << QColor(100, 100, 100) << QColor(0, 0, 0);
    QTest::newRow("Dark") << int(ThemeDark) << 14 << QColor(181, 181, 181) << QColor(181, 181, 181);
    // In these six looks the ring and the text share one colour, so the loop below passes it
    // twice. Look 31 has the ring colour of look 27 but a text colour of its own, and so gets its
    // own row.
    const QList<QPair<int, QColor>> looks{{14, QColor(222, 243, 255)}, {15, QColor(200, 216, 255)},
                                          {16, QColor(209, 249, 252)}, {17, QColor(192, 217, 154)},
                                          {24, QColor(62, 92, 155)},   {27, QColor(188, 216, 190)}};
    for (const auto &look : looks)
        QTest::addRow("Vibrant %d", look.first) << int(ThemeVibrant) << look.first << look.second << look.second;
    QTest::newRow("Vibrant 31: text of its own") << int(ThemeVibrant) << 31 << QColor(188, 216, 190)
                                                 << QColor(186, 255, 255);
    // An invalid colour means that the ring sets none. The test then expects the painter's black
    // for the ring and the arc's gradient or black for the text.
    QTest::newRow("Vibrant unknown look") << int(ThemeVibrant) << 99 << QColor() << QColor();
    QTest::newRow("no theme") << int(ThemeNone) << 15 << QColor() << QColor();
}

void TestKitRingEditor::ringLooks()
{
    QFETCH(int, theme);
    QFETCH(int, look);
    QFETCH(QColor, ring);
    QFETCH(QColor, text);
    gApp.Theme = quint8(theme);
    WatchedRing watched;
    SetUpLikeTheScanBar(watched, look, 125);
    // 37 percent lies above the last step of the pen width, so the width checked below is 8. It
    // also makes sure that an arc is drawn before the text.
    watched.setValue(37);
    watched.grab();
    // Without a colour of its own the ring draws with the painter's default
    // pen, and the text with whatever the arc left.
    QCOMPARE(watched.ringPen.color(), ring.isValid() ? ring : QColor(Qt::black));
    // Cap, join and width belong to the pen that the ring makes itself, so they are checked only
    // when the row names a ring colour.
    if (ring.isValid()) {
        QCOMPARE(watched.ringPen.capStyle(), Qt::RoundCap);
        QCOMPARE(watched.ringPen.joinStyle(), Qt::BevelJoin);
        QCOMPARE(watched.ringPen.widthF(), 8.0);
    }
    if (text.isValid())
        QCOMPARE(watched.textPen.color(), text);
    else
        QVERIFY(watched.textPen.brush().gradient() || watched.textPen.color() == QColor(Qt::black));
}

void TestKitRingEditor::ringFont_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("deepScan");
    QTest::addColumn<int>("rootCreated");
    QTest::addColumn<int>("points");
    QTest::newRow("ES") << int(LanguageES) << 0 << 0 << 15;
    // This row and the two after it show that both flags are needed for the smaller font: a deep
    // scan alone or results alone keep 15 points. Italian drops from 13 to 10 in the same way,
    // while the English and Korean rows stay at 14 with both flags set.
    QTest::newRow("ES deep scan with results") << int(LanguageES) << 1 << 1 << 13;
    QTest::newRow("ES deep scan, no results yet") << int(LanguageES) << 1 << 0 << 15;
    QTest::newRow("ES results of a quick scan") << int(LanguageES) << 0 << 1 << 15;
    QTest::newRow("IT") << int(LanguageIT) << 0 << 0 << 13;
    QTest::newRow("IT deep scan with results") << int(LanguageIT) << 1 << 1 << 10;
    QTest::newRow("EN") << int(LanguageEN) << 1 << 1 << 14;
    QTest::newRow("DE") << int(LanguageDE) << 0 << 0 << 14;
    QTest::newRow("KO deep") << int(LanguageKO) << 1 << 1 << 14;
}

void TestKitRingEditor::ringFont()
{
    QFETCH(int, language);
    QFETCH(int, deepScan);
    QFETCH(int, rootCreated);
    QFETCH(int, points);
    // The language and both flags are set before the grab, because the font is chosen while
    // painting and the watched ring only keeps what that paint used.
    SetLanguageFlags(language);
    gApp.DeepScanFlag = quint8(deepScan);
    gApp.ResultRootCreated = quint8(rootCreated);
    WatchedRing ring;
    SetUpLikeTheScanBar(ring, ProgressScanResult, 155);
    ring.setValue(50);
    ring.grab();
    QCOMPARE(ring.textFont.family(), QStringLiteral("Roboto"));
    QCOMPARE(ring.textFont.pointSize(), points);
}

void TestKitRingEditor::ringPixels_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("stops"); // of the arc's pen; empty: the ring's pen
    // Kept apart from the stops because an unknown phase still draws an arc, only with the ring's
    // own pen. Its row has no stops but the hue "grey".
    QTest::addColumn<QString>("hue");   // the arc's colour at its middle; empty: no arc there
    QTest::newRow("phase 1") << 1 << 37.0 << "0 #FFBF6B, 0.5 #FD9711, 1 #FD9308" << "orange";
    QTest::newRow("phase 2") << 2 << 37.0 << "0 #9DFF5A, 0.5 #7AE630, 1 #60BB22" << "green";
    QTest::newRow("phase 2 at the minimum") << 2 << 0.0 << QString() << QString();
    QTest::newRow("phase 3") << 3 << 37.0 << "0 #FFC2C2, 0.5 #F39798, 1 #FF8082" << "red";
    QTest::newRow("phase 4") << 4 << 37.0 << "0 #6BDCFF, 0.5 #0CC4FF, 1 #0099FF" << "blue";
    QTest::newRow("phase 5") << 5 << 37.0 << "0 #FFE87E, 0.5 #FFDF4D, 1 #F7CB00" << "yellow";
    QTest::newRow("phase 6") << 6 << 37.0 << "0 #00C590, 0.5 #03F2B2, 1 #00C590" << "green";
    QTest::newRow("unknown phase: the ring's pen") << 9 << 37.0 << QString() << "grey";
}

void TestKitRingEditor::ringPixels()
{
    QFETCH(int, phase);
    QFETCH(double, value);
    QFETCH(QString, stops);
    QFETCH(QString, hue);
    gApp.Theme = ThemeDark;
    gApp.ScanPhase = quint32(phase);
    // 200 wide, 120 high: the ring is the 120-pixel square at the top left.
    WatchedRing ring;
    SetUpLikeTheScanBar(ring, ProgressScanResult, 120);
    // Only the widget grows here. The ring must go on using the shorter side, so the columns from
    // 120 to 199 have to stay background.
    ring.resize(200, 120);
    PaintOn(ring, kBackground);
    ring.setValue(value);
    const QImage picture = ring.grab().toImage();
    QCOMPARE(picture.size(), QSize(200, 120));
    QCOMPARE(GradientStops(ring.arcPen), stops);
    if (!stops.isEmpty()) {
        // Cannot be null here: GradientStops returned a text that is not empty, and the comparison
        // above would already have ended the test if it had not.
        const QGradient *gradient = ring.arcPen.brush().gradient();
        QCOMPARE(gradient->type(), QGradient::LinearGradient);
        const auto *linear = static_cast<const QLinearGradient *>(gradient);
        // The gradient runs straight down over the ring's square of 120 - 2 = 118 pixels, at half
        // its width, 59. Its colours therefore depend on the height in the ring and not on the
        // position along the arc.
        QCOMPARE(linear->start(), QPointF(59, 0));
        QCOMPARE(linear->finalStop(), QPointF(59, 118));
        QCOMPARE(ring.arcPen.capStyle(), Qt::RoundCap);
    }

    // Nothing right of the square.
    for (int y = 0; y < 120; ++y)
        for (int x = 120; x < 200; ++x)
            QVERIFY2(!Differs(picture.pixelColor(x, y), kBackground), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    // The arc starts at six o'clock and runs clockwise 133.2 degrees: its
    // middle is at -156.6 degrees, while three o'clock shows only the ring.
    const QColor middle = picture.pixelColor(OnRing(120, 14, -90.0 - 66.6));
    const QColor outside = picture.pixelColor(OnRing(120, 14, 0.0));
    const QColor grey(181, 181, 181);
    QVERIFY2(!Differs(outside, grey), qPrintable(outside.name()));
    // The hue tests are loose on purpose, since the pixel lies between two gradient stops. For
    // phase 1 the stops around it are (253, 151, 17) and (253, 147, 8), and both pass the orange
    // test.
    const int r = middle.red(), g = middle.green(), b = middle.blue();
    const QString seen = middle.name();
    if (hue.isEmpty() || hue == QLatin1String("grey"))
        QVERIFY2(!Differs(middle, grey), qPrintable(seen));
    else if (hue == QLatin1String("green"))
        QVERIFY2(g > r + 40 && g > b + 20, qPrintable(seen));
    else if (hue == QLatin1String("blue"))
        QVERIFY2(b > r + 80 && b > g, qPrintable(seen));
    else if (hue == QLatin1String("orange"))
        QVERIFY2(r > 200 && g > 100 && g < 190 && b < 80, qPrintable(seen));
    else if (hue == QLatin1String("red"))
        QVERIFY2(r > 200 && g < 180 && b < 180 && qAbs(g - b) < 30, qPrintable(seen));
    else if (hue == QLatin1String("yellow"))
        QVERIFY2(r > 200 && g > 190 && b < 140, qPrintable(seen));
}

void TestKitRingEditor::ringClearOutsideItsDisc_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("scale 1.0") << 95;
    // Between the rows only the side changes: 95 * 1.5 is 142.5, cut to 142. An odd and an even
    // side are thus both covered.
    QTest::newRow("scale 1.5") << 142;
}

// Whatever lies under the ring shows around its disc: the ring paints its
// window colour inside the circle only.
void TestKitRingEditor::ringClearOutsideItsDisc()
{
    QFETCH(int, side);
    gApp.Theme = ThemeDark;
    const QColor under(200, 40, 40);
    QWidget page;
    PaintOn(page, under);
    page.resize(side, side);
    auto *ring = new QRoundProgressBar(&page);
    SetUpLikeTheScanBar(*ring, ProgressScanResult, side);
    // The colour is set without PaintOn, because automatic filling would paint the ring's whole
    // rectangle. The corners would then show this background instead of the page's red, and the
    // test would check nothing of the ring's own painting.
    QPalette palette = ring->palette();
    palette.setColor(QPalette::Window, kBackground);
    ring->setPalette(palette);
    ring->setValue(37);
    const QImage picture = page.grab().toImage();
    // One pixel in from each corner. For side 95 the pixel (1, 1) lies about 65 from the centre,
    // well outside the circle's radius of 46.5.
    for (const QPoint &corner : {QPoint(1, 1), QPoint(side - 2, 1), QPoint(1, side - 2), QPoint(side - 2, side - 2)})
        QVERIFY2(!Differs(picture.pixelColor(corner), under), qPrintable(picture.pixelColor(corner).name()));
    // About halfway between the top edge and the centre: inside the ring, yet above the value
    // text, so only the disc's own fill may show.
    const QColor middle = picture.pixelColor(side / 2, side / 4);
    QVERIFY2(!Differs(middle, kBackground), qPrintable(middle.name()));
}

void TestKitRingEditor::ringRepaintSafety()
{
    // The ring inside the shown main window, a result list beside it, the
    // list refresh installed: a thousand values keep the paints bounded and
    // never repaint from inside a paint.
    MainWindow *window = gApp.MainWnd;
    window->resize(600, 400);
    auto *ring = new WatchedRing(window);
    SetUpLikeTheScanBar(*ring, ProgressScanResult, 155);
    auto *list = new QTreeWidget(window);
    list->setGeometry(200, 0, 300, 300);
    for (int i = 0; i < 50; ++i)
        new QTreeWidgetItem(list, QStringList{QStringLiteral("File %1").arg(i)});
    int refreshes = 0;
    QRoundProgressBar::SetListRefreshHook([&] {
        ++refreshes;
        QRoundProgressBar::RefreshListView(list);
    });
    PaintWatch watch;
    window->installEventFilter(&watch);
    ring->installEventFilter(&watch);
    list->viewport()->installEventFilter(&watch);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
    // The first paints and refreshes after showing are handled above and dropped here, so that the
    // limits below count only what the value changes cause.
    watch.paints.clear();
    refreshes = 0;
    ring->paints = 0;

    // The values 0.1 to 100.0 all differ, so none of the calls is skipped as unchanged. A refresh
    // for each call would show up as a thousand.
    for (int i = 1; i <= 1000; ++i)
        ring->setValue(i / 10.0);
    // The loop is turned twice: the refresh that runs in the first turn asks the list to paint,
    // and the second turn lets such late paints arrive before they are counted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(refreshes, 1);
    QVERIFY2(ring->paints >= 1 && ring->paints <= 3, qPrintable(QString::number(ring->paints)));
    QVERIFY2(watch.paints.value(window) <= 3, qPrintable(QString::number(watch.paints.value(window))));
    QVERIFY2(watch.paints.value(list->viewport()) >= 1 && watch.paints.value(list->viewport()) <= 3,
             qPrintable(QString::number(watch.paints.value(list->viewport()))));
    QCOMPARE(gApp.DialogParent, static_cast<QWidget *>(window));

    // The loop turning between values: one refresh per turn at most.
    refreshes = 0;
    ring->paints = 0;
    for (int i = 0; i < 100; ++i) {
        ring->setValue(i);
        QCoreApplication::processEvents();
    }
    QVERIFY(refreshes <= 100);
    // One paint for each of the 100 turns, with two to spare for paints that the window system
    // asks for.
    QVERIFY2(ring->paints <= 102, qPrintable(QString::number(ring->paints)));
    QVERIFY(g_recursiveRepaints.isEmpty());

    // Painting alone asks for nothing more.
    refreshes = 0;
    // repaint() paints at once, without a value change. If painting asked for a refresh, and the
    // refresh for another paint, the two would keep each other going without end.
    ring->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(refreshes, 0);

    // Without the hook only the ring paints.
    QRoundProgressBar::SetListRefreshHook(nullptr);
    ring->setValue(7);
    QCoreApplication::processEvents();
    window->hide();
    delete ring;
    delete list;
}

void TestKitRingEditor::ringBadInput()
{
    // A zero-width range, a negative decimal count, an unknown theme, look
    // or phase, a widget without size, NaN: nothing breaks.
    gApp.Theme = 7;
    gApp.ScanPhase = 0;
    QRoundProgressBar ring;
    ring.SetPageId(-4);
    // Besides the empty range itself, this leaves 3 as the only possible value, which the NaN step
    // below expects to find unchanged.
    ring.setRange(3, 3);
    ring.setValue(3);
    ring.SetDecimalCount(-1);
    // A widget without size leaves no room for the ring's inset of one pixel on each side, and a
    // single pixel even less. These grabs check only that painting comes back.
    ring.resize(0, 0);
    ring.grab();
    ring.resize(1, 1);
    ring.grab();
    ring.resize(40, 40);
    // Every ordered comparison with NaN is false, so a plain clamp to the range could let it
    // through. The ring must keep its old value instead.
    ring.setValue(std::nan(""));
    QCOMPARE(ring.value(), 3.0);
    // The range is far larger than an integer can hold, so the share must be formed before it is
    // turned into a whole number of percent.
    ring.setRange(0, 1e300);
    ring.setValue(1e300);
    ring.grab();
    QCOMPARE(ring.ProgressPercent(), 100);
    ring.SetBarStyle(5);
    ring.grab();
}

// --- Window buttons -----------------------------------------------------------------------

void TestKitRingEditor::windowButtons_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<float>("scale");
    for (const char *kind : {"close", "maximize", "minimize"})
        for (float scale : {1.0f, 1.5f})
            QTest::addRow("%s %.1f", kind, double(scale)) << QString::fromLatin1(kind) << scale;
}

void TestKitRingEditor::windowButtons()
{
    QFETCH(QString, kind);
    QFETCH(float, scale);
    // Must be set before the button is made. Nothing between here and the size check resizes the
    // icon, so the scaled size has to come from the constructor.
    gApp.UiScale = scale;
    std::unique_ptr<MyButton> button;
    if (kind == QLatin1String("close"))
        button = std::make_unique<CloseTitleButton>();
    else if (kind == QLatin1String("maximize"))
        button = std::make_unique<MaximizeButton>();
    else
        button = std::make_unique<MinimizeButton>();
    QVERIFY(button->isFlat());
    QVERIFY(button->testAttribute(Qt::WA_MouseTracking));
    QCOMPARE(button->styleSheet(), QStringLiteral("QPushButton:pressed{border:none;}"));
    QCOMPARE(button->iconSize(), QSize(ScaledBy(12, scale), ScaledBy(12, scale)));
    button->resize(30, 30);
    button->show();
    QSignalSpy entered(button.get(), &MyButton::MouseEnter);
    QSignalSpy left(button.get(), &MyButton::MouseLeave);
    QSignalSpy pressed(button.get(), &MyButton::MousePressed);
    QSignalSpy clicked(button.get(), &QPushButton::clicked);
    // Records the button's state at the moment MousePressed is emitted. The signal must come after
    // QPushButton has handled the press, so that a receiver already finds the button down.
    bool downAtPress = false;
    connect(button.get(), &MyButton::MousePressed, this, [&] { downAtPress = button->isDown(); });
    // Enter and leave are sent by hand because the test does not move a real pointer. The click
    // below adds the press, and each spy must then have exactly one entry.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button.get(), &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button.get(), &leave);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 1);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(downAtPress);
}

// --- The size editor ----------------------------------------------------------------------

void TestKitRingEditor::sizeFieldInput()
{
    EditSizeWidget editor;
    ShowEditingLook(editor);
    editor.show();
    QLineEdit *field = editor.m_pSizeEdit;
    // Letters are dropped one by one and the digits around them kept, so "12ab3x4" leaves 1234. Of
    // the next four digits 8 would be the eighth, so the text stops at 1234567.
    QTest::keyClicks(field, QStringLiteral("12ab3x4"));
    QCOMPARE(field->text(), QStringLiteral("1234"));
    QTest::keyClicks(field, QStringLiteral("5678"));
    QCOMPARE(field->text(), QStringLiteral("1234567"));
    field->clear();
    // Has exactly seven digits and must be accepted whole, while the 0 typed after it is an eighth
    // and must change nothing.
    QTest::keyClicks(field, QStringLiteral("2097152"));
    QCOMPARE(field->text(), QStringLiteral("2097152"));
    QTest::keyClicks(field, QStringLiteral("0"));
    QCOMPARE(field->text(), QStringLiteral("2097152"));
    QCOMPARE(field->maxLength(), 7);
}

void TestKitRingEditor::editorSignals()
{
    EditSizeWidget editor;
    // Both numbers must come back unchanged in each of the three signals, which is how a receiver
    // with many editors tells which row it was.
    editor.SetFileTypeId(3, 17);
    editor.show();
    // QOverload names the variant with two arguments, so the spy is tied to exactly that signature
    // even where the signal name is overloaded.
    QSignalSpy item(&editor, QOverload<char, unsigned short>::of(&EditSizeWidget::OnItemClicked));
    QSignalSpy apply(&editor, QOverload<char, unsigned short>::of(&EditSizeWidget::OnApplyClicked));
    QSignalSpy cancel(&editor, QOverload<char, unsigned short>::of(&EditSizeWidget::OnCancelClicked));
    // Clicked while the editor is still at rest, since ShowEditingLook hides the pencil and only
    // then shows apply and cancel.
    QTest::mouseClick(editor.m_pEditButton, Qt::LeftButton);
    ShowEditingLook(editor);
    QTest::mouseClick(editor.m_pApplyButton, Qt::LeftButton);
    QTest::mouseClick(editor.m_pCancelButton, Qt::LeftButton);
    for (QSignalSpy *spy : {&item, &apply, &cancel}) {
        QCOMPARE(spy->count(), 1);
        QCOMPARE(spy->at(0).at(0).value<char>(), char(3));
        QCOMPARE(spy->at(0).at(1).value<unsigned short>(), quint16(17));
    }

    // Hover and press of the editor itself.
    QSignalSpy entered(&editor, &EditSizeWidget::MouseEnter);
    QSignalSpy left(&editor, &EditSizeWidget::MouseLeave);
    QSignalSpy pressed(&editor, &EditSizeWidget::MousePressed);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&editor, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&editor, &leave);
    QTest::mousePress(&editor, Qt::LeftButton, {}, QPoint(editor.width() - 1, 0));
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 1);
    QCOMPARE(pressed.count(), 1);
}

void TestKitRingEditor::editorParts_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder");
    // The side of the drop-down arrow in pixels as it stands in the sheet, 20 times the scale:
    // 1.25 gives 25 and 1.5 gives 30.
    QTest::addColumn<QString>("arrow");
    // The index in gApp.ThemeStyleStrings of the text that the unit list's sheet must end with. It
    // differs by theme and not by scale, as the two Light rows show.
    QTest::addColumn<int>("scrollString");
    QTest::newRow("Light 1.0") << int(ThemeLight) << 1.0f << "Light" << "20" << 80;
    QTest::newRow("Dark 1.25") << int(ThemeDark) << 1.25f << "Dark" << "25" << 78;
    QTest::newRow("Vibrant 1.5") << int(ThemeVibrant) << 1.5f << "Rainbow" << "30" << 87;
    QTest::newRow("Light 1.1") << int(ThemeLight) << 1.1f << "Light" << "22" << 80;
}

void TestKitRingEditor::editorParts()
{
    QFETCH(int, theme);
    QFETCH(float, scale);
    QFETCH(QString, folder);
    QFETCH(QString, arrow);
    QFETCH(int, scrollString);
    gApp.Theme = quint8(theme);
    gApp.UiScale = scale;
    // Declared first, so it is destroyed last. The editor then leaves its parent before the parent
    // goes. The other way round, the cell would delete a child that lives on the stack.
    QWidget cell; // outlives the editor it will hold
    EditSizeWidget editor;
    // Takes the sheet by value because replace() changes the string in place. In the Light rows it
    // swaps the folder for itself.
    const auto inFolder = [&](QString sheet) {
        return sheet.replace(QLatin1String(":/images/Res/Light/"), QStringLiteral(":/images/Res/%1/").arg(folder));
    };
    QCOMPARE(editor.m_pEditButton->styleSheet(), inFolder(kEditButtonLight));
    QCOMPARE(editor.m_pCancelButton->styleSheet(), inFolder(kCancelButtonLight));
    QCOMPARE(editor.m_pApplyButton->styleSheet(), inFolder(kApplyButtonLight));
    QCOMPARE(editor.m_pSizeEdit->styleSheet(), kSizeFieldStyle);
    // One tail serves both the normal and the hover rule, including the closing brace. %3 stands
    // twice, so a single argument sets width and height alike: at scale 1.25 both become 25px.
    const QString dropDown =
        QStringLiteral("subcontrol-origin: padding;subcontrol-position: top right;image: url(:/images/Res/%1/%2);"
                       "width: %3px;height: %3px;border-top-right-radius: 2px;border-bottom-right-radius: 2px;}");
    QCOMPARE(editor.m_pUnitBox->styleSheet(),
             QStringLiteral("QComboBox{background-color:transparent;color:#000000;}QComboBox::item{background-color:"
                            "#FFFFFF;color:#000000;}QComboBox {border: 1px solid #2C2C2C;border-radius: 2px;}"
                            "QComboBox::drop-down {")
                 + dropDown.arg(folder, QStringLiteral("img_EditCombo.png"), arrow)
                 + QStringLiteral("QComboBox::drop-down:hover {")
                 + dropDown.arg(folder, QStringLiteral("img_EditComboHover.png"), arrow));

    // The unit list: a frameless popup without shadow, in the list look.
    QAbstractItemView *list = editor.m_pUnitBox->view();
    // Only the Light theme draws a border around the list. In the other themes %1 becomes empty
    // and the rest of the sheet stays the same.
    const QString frame = theme == ThemeLight ? QStringLiteral("border: 1px solid #444444;") : QString();
    QCOMPARE(list->styleSheet(),
             QStringLiteral("QListView{%1border-radius:2px;color:black;selection-background-color: rgb(1,169,255);"
                            "background-color: white;margin: 0px;}")
                     .arg(frame)
                 + gApp.ThemeStyleStrings[size_t(scrollString)]);
    // Without this check an empty string at that index would let the comparison above pass
    // although nothing was appended to the sheet.
    QVERIFY(!gApp.ThemeStyleStrings[size_t(scrollString)].isEmpty());
    const Qt::WindowFlags flags = list->window()->windowFlags();
    // Qt::Popup is made of several bits, one of which is the plain window bit. Testing for any
    // common bit would hold for an ordinary window too, so the whole value is compared.
    QVERIFY((flags & Qt::Popup) == Qt::Popup);
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::NoDropShadowWindowHint);
    QVERIFY(list->window()->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QVERIFY(qobject_cast<PopupItemDelegate *>(editor.m_pUnitBox->itemDelegate()));

    // Sizes, fonts, texts, the rest look.
    const auto s = [scale](int pixels) { return ScaledBy(pixels, scale); };
    QCOMPARE(editor.m_pEditButton->size(), QSize(s(16), s(16)));
    QCOMPARE(editor.m_pEditButton->iconSize(), QSize(s(14), s(14)));
    QVERIFY(editor.m_pEditButton->isFlat());
    QCOMPARE(editor.m_pSizeEdit->minimumWidth(), s(54));
    QCOMPARE(editor.m_pSizeEdit->maximumWidth(), s(54));
    QCOMPARE(editor.m_pSizeEdit->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(editor.m_pSizeEdit->font().pointSize(), 10);
    QCOMPARE(editor.m_pUnitBox->maximumWidth(), s(64));
    QCOMPARE(editor.m_pUnitBox->count(), 2);
    QCOMPARE(editor.m_pUnitBox->itemText(0), QStringLiteral("KB"));
    QCOMPARE(editor.m_pUnitBox->itemText(1), QStringLiteral("MB"));
    QVERIFY(editor.m_pUnitBox->isEditable());
    // lineEdit() is null unless the box is editable, so the check above has to come first.
    // Read-only keeps the user from typing a unit that is not in the list, while the text can
    // still be aligned.
    QVERIFY(editor.m_pUnitBox->lineEdit()->isReadOnly());
    QCOMPARE(editor.m_pUnitBox->lineEdit()->alignment(), Qt::AlignHCenter | Qt::AlignBottom);
    QCOMPARE(editor.m_pUnitBox->lineEdit()->font().family(), QStringLiteral("Roboto"));
    QCOMPARE(editor.m_pUnitBox->lineEdit()->font().pointSize(), 10);
    QCOMPARE(editor.m_pCancelButton->size(), QSize(s(14), s(14)));
    QCOMPARE(editor.m_pApplyButton->size(), QSize(s(14), s(14)));
    QCOMPARE(editor.m_pCancelButton->toolTip(), QStringLiteral("Cancel"));
    QCOMPARE(editor.m_pApplyButton->toolTip(), QStringLiteral("Apply changes"));
    QVERIFY(editor.testAttribute(Qt::WA_TranslucentBackground));
    // isVisible() is true only when the ancestors are shown as well, so the parts at rest can be
    // told apart only after this call.
    editor.show();
    QVERIFY(editor.m_pEditButton->isVisible());
    for (QWidget *part : {static_cast<QWidget *>(editor.m_pSizeEdit), static_cast<QWidget *>(editor.m_pUnitBox),
                          static_cast<QWidget *>(editor.m_pApplyButton),
                          static_cast<QWidget *>(editor.m_pCancelButton)})
        QVERIFY(!part->isVisible());
    // Editing: field, unit, apply, cancel from left to right, 2 apart at the
    // buttons.
    editor.setParent(&cell);
    ShowEditingLook(editor);
    // Asked for after the switch to editing, so that the hint belongs to the four editing parts
    // and not to the pencil.
    editor.resize(editor.sizeHint());
    cell.show();
    QCoreApplication::processEvents();
    const QRect field = editor.m_pSizeEdit->geometry(), unit = editor.m_pUnitBox->geometry();
    const QRect apply = editor.m_pApplyButton->geometry(), cancel = editor.m_pCancelButton->geometry();
    QVERIFY(field.right() < unit.left() && unit.right() < apply.left() && apply.right() < cancel.left());
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. With apply
    // covering 100 to 113 and cancel starting at 116, the gap is 116 - 113 - 1 = 2.
    QCOMPARE(cancel.left() - apply.right() - 1, s(2));
}

void TestKitRingEditor::unitChoiceLeavesNothingSelected()
{
    EditSizeWidget editor;
    EventCounter leaves(QEvent::Leave);
    QComboBox *box = editor.m_pUnitBox;
    QAbstractItemView *list = OpenUnitList(editor, leaves);
    QVERIFY(list);
    // Row 1 is MB, while the box starts on another unit, so the choice really changes the text.
    // visualRect() is given in viewport coordinates, which is why the click goes to the viewport.
    const QRect row = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(box->currentText(), QStringLiteral("MB"));
    QCOMPARE(box->lineEdit()->text(), QStringLiteral("MB"));
    QVERIFY(!box->lineEdit()->hasSelectedText());
    QVERIFY(leaves.count >= 1); // the box drops its hover look after the choice
    // A selection made any other way goes too.
    box->lineEdit()->selectAll();
    // Checked with no turn of the event loop in between, so the selection must be undone within
    // selectAll() itself.
    QVERIFY(!box->lineEdit()->hasSelectedText());
}

void TestKitRingEditor::unitListFocusOut()
{
    EditSizeWidget editor;
    EventCounter leaves(QEvent::Leave);
    QComboBox *box = editor.m_pUnitBox;
    QAbstractItemView *list = OpenUnitList(editor, leaves);
    QVERIFY(list);
    // Sent by hand so that the list loses the focus without another window having to take it.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(list, &out);
    QTRY_VERIFY(!list->isVisible());
    // The count is kept only once the list has closed. The second focus event is then compared
    // with this state and not with the leaves that closing caused.
    const int left = leaves.count;
    QVERIFY(left >= 1);
    // With the list closed a focus change does nothing.
    QCoreApplication::sendEvent(list, &out);
    QCOMPARE(leaves.count, left);
}

void TestKitRingEditor::pressesRaiseFloatingPanels_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("raised");
    for (const char *target : {"size field", "unit box", "unit text"}) {
        QTest::addRow("%s, left", target) << QString::fromLatin1(target) << int(Qt::LeftButton) << true;
        QTest::addRow("%s, right", target) << QString::fromLatin1(target) << int(Qt::RightButton) << true;
        QTest::addRow("%s, middle", target) << QString::fromLatin1(target) << int(Qt::MiddleButton) << false;
    }
    // Shows that a left press is not enough by itself: the pencil must not raise the panels,
    // though the field, the box and its text do.
    QTest::newRow("pencil") << "pencil" << int(Qt::LeftButton) << false;
}

void TestKitRingEditor::pressesRaiseFloatingPanels()
{
    QFETCH(QString, target);
    QFETCH(int, button);
    QFETCH(bool, raised);
    QWidget panel;
    panel.resize(50, 50);
    panel.show();
    gApp.TopWindowList = {{&panel, QPoint(0, 0)}};
    EventCounter raises(QEvent::ZOrderChange);
    // Installed after the panel is shown. Stacking changes from showing it would otherwise be
    // counted as raises.
    panel.installEventFilter(&raises);
    EditSizeWidget editor;
    ShowEditingLook(editor);
    // ShowEditingLook has just hidden the pencil. It is shown again so that all four targets can
    // be pressed in the same editor.
    editor.m_pEditButton->show();
    editor.show();
    QWidget *where = target == QLatin1String("size field") ? static_cast<QWidget *>(editor.m_pSizeEdit)
                     : target == QLatin1String("unit box") ? static_cast<QWidget *>(editor.m_pUnitBox)
                     : target == QLatin1String("unit text") ? static_cast<QWidget *>(editor.m_pUnitBox->lineEdit())
                                                            : editor.m_pEditButton;
    const int before = raises.count;
    QTest::mousePress(where, Qt::MouseButton(button), {}, QPoint(3, 3));
    QTest::mouseRelease(where, Qt::MouseButton(button), {}, QPoint(3, 3));
    // A press on the unit box may have opened its list. It is closed before the comparison,
    // because a failing comparison returns at once and would leave the popup open for the next
    // row.
    editor.m_pUnitBox->hidePopup();
    // Asks only whether the panel was raised at all, since one press may well move it more than
    // once.
    QCOMPARE(raises.count > before, raised);
}

void TestKitRingEditor::popupItemDelegate()
{
    QStringListModel model({"KB", "MB"});
    DelegateOptions delegate;
    QStyleOptionViewItem option;
    option.font = QFont(QStringLiteral("Roboto"), 10);
    const QModelIndex first = model.index(0, 0);
    QCOMPARE(delegate.sizeHint(option, first).height(), 20);
    QStyledItemDelegate plain;
    // The delegate must change the height alone, so the width is measured against Qt's own
    // delegate instead of a number that depends on the font.
    QCOMPARE(delegate.sizeHint(option, first).width(), plain.sizeHint(option, first).width());
    QCOMPARE(delegate.AlignmentFor(first), Qt::AlignLeft | Qt::AlignVCenter);
    // The same delegate object is asked again after the scale has changed. It must read the scale
    // at each call and not keep the one it was made with: 20 * 1.5 = 30.
    gApp.UiScale = 1.5f;
    QCOMPARE(delegate.sizeHint(option, first).height(), 30);
}

// --- Pictures ------------------------------------------------------------------------------------

void TestKitRingEditor::pictures()
{
    // Rings at 0, 37 and 100 % in phases 1 to 6, and at 37 % in every look,
    // per theme; the editor at rest and editing in a table cell. Checked:
    // the ring square at the top left, the value text centred on it within
    // 2 pixels and not clipped, the editor's parts inside their cell.
    const QString folder = ScreenshotFolder();
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir().mkpath(folder));
    const int side = 125;
    const QList<QPair<int, const char *>> themes{{ThemeLight, "Light"}, {ThemeDark, "Dark"}, {ThemeVibrant, "Vibrant"}};
    const QList<int> looks{14, 15, 16, 17, 24, 27, 31};
    for (const auto &theme : themes) {
        gApp.Theme = quint8(theme.first);
        gApp.UiScale = 1.0f; // the editors below leave it at 1.5
        const QColor background = PageBackground(theme.first);
        // Seven by seven fields of 125 pixels. The rows 0 to 5 hold the phases with three values
        // each, and the last row holds the seven looks.
        QImage sheet(side * 7, side * 7, QImage::Format_RGB32);
        sheet.fill(background);
        QPainter sheetPainter(&sheet);
        // A failing check inside this lambda leaves only the lambda. That is why each caller asks
        // currentTestFailed() afterwards and returns on its own.
        const auto drawRing = [&](int phase, int look, double value, int column, int row) {
            gApp.ScanPhase = quint32(phase);
            QRoundProgressBar ring;
            SetUpLikeTheScanBar(ring, look, side);
            ring.resize(side + 40, side); // wider than high: the ring keeps to the left square
            PaintOn(ring, background);
            ring.setValue(value);
            const QImage picture = ring.grab().toImage();
            sheetPainter.drawImage(column * side, row * side, picture.copy(0, 0, side, side));
            QRect ink;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (Differs(picture.pixelColor(x, y), background))
                        ink |= QRect(x, y, 1, 1);
            // The widget is 165 wide, so ink to the right of column 124 would mean that the ring
            // was centred or stretched. An empty ink box fails here as well.
            QVERIFY2(QRect(0, 0, side, side).contains(ink), qPrintable(QStringLiteral("ring ink %1,%2 %3x%4")
                                                                           .arg(ink.x()).arg(ink.y())
                                                                           .arg(ink.width()).arg(ink.height())));
            // For side 125 the ink must be at least 111 pixels each way, which shows that the ring
            // fills its square instead of shrinking into a corner.
            QVERIFY2(ink.width() >= side - 14 && ink.height() >= side - 14,
                     qPrintable(QStringLiteral("%1 phase %2 look %3 value %4: ring ink %5x%6")
                                    .arg(QLatin1String(theme.second))
                                    .arg(phase)
                                    .arg(look)
                                    .arg(value)
                                    .arg(ink.width())
                                    .arg(ink.height())));
            // Inside the ring's inner edge only the text is drawn.
            const double innerEdge = (side - 2) / 2.0 - 7.0 - 5.0;
            const QRect text = TextInk(picture, side, innerEdge, background);
            QVERIFY2(!text.isEmpty(), "no value text");
            const QPointF centre(1.0 + (side - 2) / 2.0, 1.0 + (side - 2) / 2.0);
            // QRectF keeps half pixels, which QRect::center() would cut off. A text from x 50 with
            // width 25 is centred on 62.5, exactly the ring's centre, where the integer version
            // gives 62.
            const QPointF textCentre = QRectF(text).center();
            QVERIFY2(qAbs(textCentre.x() - centre.x()) <= 2.0 && qAbs(textCentre.y() - centre.y()) <= 2.0,
                     qPrintable(QStringLiteral("%1 text centre %2,%3")
                                    .arg(QLatin1String(theme.second))
                                    .arg(textCentre.x())
                                    .arg(textCentre.y())));
            // Not clipped: the whole text lies well inside the ring.
            const double corner = std::hypot(qMax(qAbs(text.left() - centre.x()), qAbs(text.right() + 1 - centre.x())),
                                             qMax(qAbs(text.top() - centre.y()), qAbs(text.bottom() + 1 - centre.y())));
            QVERIFY2(corner < innerEdge, qPrintable(QString::number(corner)));
        };
        for (int phase = 1; phase <= 6; ++phase) {
            const QList<double> values{0.0, 37.0, 100.0};
            for (int column = 0; column < values.size(); ++column) {
                drawRing(phase, ProgressScanResult, values[column], column, phase - 1);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        for (int i = 0; i < looks.size(); ++i) {
            drawRing(2, looks[i], 37.0, i, 6);
            if (QTest::currentTestFailed())
                return;
        }
        // The painter has to let go of the image before the image is saved. On the early returns
        // above its destructor does this, as it is declared after the image.
        sheetPainter.end();
        QVERIFY(sheet.save(folder + QStringLiteral("/rings_%1.png").arg(QLatin1String(theme.second))));

        // The size editor in a file-type table: at rest in a narrow column,
        // editing in a wide one.
        for (float scale : {1.0f, 1.5f}) {
            // Set before the table and the editors are made, since an editor takes its sizes from
            // the scale in force when it is built.
            gApp.UiScale = scale;
            QTableWidget table(2, 2);
            table.setColumnWidth(0, ScaledBy(30, scale));
            table.setColumnWidth(1, ScaledBy(200, scale));
            table.verticalHeader()->setDefaultSectionSize(ScaledBy(30, scale));
            QPalette palette = table.palette();
            palette.setColor(QPalette::Base, theme.first == ThemeLight ? QColor("#FFFFFF") : QColor("#DCDCDC"));
            table.setPalette(palette);
            // The table takes ownership through setCellWidget and deletes both editors with itself
            // at the end of each round.
            auto *rest = new EditSizeWidget;
            auto *editing = new EditSizeWidget;
            table.setCellWidget(0, 0, rest);
            table.setCellWidget(1, 1, editing);
            ShowEditingLook(*editing);
            editing->m_pSizeEdit->setText(QStringLiteral("102400"));
            editing->m_pUnitBox->setCurrentIndex(1);
            table.resize(ScaledBy(300, scale), ScaledBy(120, scale));
            table.show();
            // Lets the table place its cell widgets and the editors lay out their parts. The
            // positions read below are not settled before that.
            QCoreApplication::processEvents();
            const QImage picture = table.grab().toImage();
            QVERIFY(picture.save(folder + QStringLiteral("/size_editor_%1_%2.png")
                                              .arg(QLatin1String(theme.second))
                                              .arg(double(scale))));
            for (EditSizeWidget *editor : {rest, editing}) {
                const QRect cell = editor->geometry();
                // Only direct children, because a part's geometry is given relative to its parent.
                // The line edit inside the unit box would be measured from the box and not from
                // the editor.
                for (QWidget *part : editor->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (!part->isVisible())
                        continue;
                    QVERIFY2(QRect(QPoint(), cell.size()).contains(part->geometry()),
                             qPrintable(part->objectName()));
                }
            }
            // A text of six digits must fit the field without scrolling at both scales.
            QVERIFY2(editing->m_pSizeEdit->fontMetrics().horizontalAdvance(QStringLiteral("102400"))
                         <= editing->m_pSizeEdit->contentsRect().width(),
                     qPrintable(QStringLiteral("%1 in %2")
                                    .arg(editing->m_pSizeEdit->fontMetrics().horizontalAdvance(QStringLiteral("102400")))
                                    .arg(editing->m_pSizeEdit->contentsRect().width())));
        }
    }
}

// The test class is declared in this source file, so its moc output has to be included below the
// class for the signal and slot tables to be built.
QTEST_MAIN(TestKitRingEditor)
#include "tst_kit_ring_editor.moc"
