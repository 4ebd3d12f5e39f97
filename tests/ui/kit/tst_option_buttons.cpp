// The option menu's entry buttons: their scaled sizes, the signals they
// give, the double click that also reaches the widgets behind an option,
// and the text grey of the More entry and the drop-down tiles.
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/OptionButtons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Records the double clicks that reach it.
class Backdrop : public QWidget
{
public:
    int doubleClicks = 0;

protected:
    // Accepting the event ends its travel here, so one double click adds one to the count.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        ++doubleClicks;
        event->accept();
    }
};

void Send(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestOptionButtons : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void sizes_data();
    void sizes();
    void entrySignals_data();
    void entrySignals();
    void doubleClickReachesTheBackdrop();
    void textGrey_data();
    void textGrey();
};

void TestOptionButtons::cleanup()
{
    // Scale and theme live in the global gApp and outlast the widgets. Qt Test calls cleanup()
    // after each data row, also a failed one, so no row hands its scale or theme to the next.
    gApp.UiScale = 1.0f;
    gApp.Theme = ThemeDark;
}

void TestOptionButtons::sizes_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("option");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<QSize>("tileText");
    // Sizes are the base times the scale, cut and not rounded: at 1.25 the option height is 26 *
    // 1.25 = 32.5, hence 32, and the tile width 146 * 1.25 = 182.5, hence 182.
    QTest::newRow("1.0") << 1.0f << QSize(224, 26) << QSize(146, 64) << QSize(140, 25);
    QTest::newRow("1.25") << 1.25f << QSize(280, 32) << QSize(182, 80) << QSize(175, 31);
    QTest::newRow("1.5") << 1.5f << QSize(336, 39) << QSize(219, 96) << QSize(210, 37);
}

void TestOptionButtons::sizes()
{
    QFETCH(float, scale);
    QFETCH(QSize, option);
    QFETCH(QSize, tile);
    QFETCH(QSize, tileText);
    // The scale must be set before the buttons are built: nothing below asks them to resize.
    gApp.UiScale = scale;
    CustomOptionButton entry;
    OtherMenuButton more;
    MenuItemsButton item;
    QCOMPARE(entry.size(), option);
    QCOMPARE(more.size(), option);
    QCOMPARE(item.size(), tile);
    QCOMPARE(item.m_pTextLabel->size(), tileText);
    QVERIFY(entry.isFlat() && entry.isCheckable() && !entry.isChecked());
    QVERIFY(item.isFlat() && item.isCheckable() && item.hasMouseTracking());
    // The picture sits after the 5-pixel margin and the 5-pixel first
    // column (both scaled), the text right of it.
    entry.m_pTextLabel->setText(QStringLiteral("What To Recover"));
    // Showing the button runs its layout; before that the labels have no final position to
    // compare.
    entry.show();
    // Margin and column are cut one by one: at 1.5 each is int(7.5) = 7, so the picture starts at
    // 14, not at 15.
    QCOMPARE(entry.m_pIconLabel->x(), 2 * int(5.0f * scale));
    QCOMPARE(entry.m_pIconLabel->size(), QSize(int(24.0f * scale), int(24.0f * scale)));
    // right() is the last pixel inside the picture: at 1.0 the picture covers 10 to 33, so the
    // text must start at 38 or later.
    QVERIFY(entry.m_pTextLabel->x() >= entry.m_pIconLabel->geometry().right() + int(5.0f * scale));
    item.show();
    QVERIFY(item.m_pIconLabel->y() < item.m_pTextLabel->y());
}

void TestOptionButtons::entrySignals_data()
{
    QTest::addColumn<int>("kind"); // 0 option, 1 More, 2 tile
    QTest::newRow("option") << 0;
    QTest::newRow("More") << 1;
    QTest::newRow("drop-down tile") << 2;
}

namespace {

// The spies on an entry's enter, leave and click signals.
struct EntrySpies
{
    // QSignalSpy can be neither copied nor moved; pointers let a filled EntrySpies be assigned to
    // an empty one.
    std::unique_ptr<QSignalSpy> entered, left, clicked;
};

template <class Button>
EntrySpies SpiesOn(Button *button)
{
    return {std::make_unique<QSignalSpy>(button, &Button::OnMouseEnter),
            std::make_unique<QSignalSpy>(button, &Button::OnMouseLeave),
            std::make_unique<QSignalSpy>(button, &Button::OnItemClicked)};
}

} // namespace

void TestOptionButtons::entrySignals()
{
    QFETCH(int, kind);
    // Declared before the spies, so it is destroyed after them.
    std::unique_ptr<QPushButton> button;
    EntrySpies spies;
    // The tile's signals carry its tool id; the entries' carry nothing.
    const bool tile = kind == 2;
    if (kind == 0) {
        auto option = std::make_unique<CustomOptionButton>();
        spies = SpiesOn(option.get());
        button = std::move(option);
    } else if (kind == 1) {
        auto more = std::make_unique<OtherMenuButton>();
        spies = SpiesOn(more.get());
        button = std::move(more);
    } else {
        auto item = std::make_unique<MenuItemsButton>();
        item->SetItemId(30);
        spies = SpiesOn(item.get());
        button = std::move(item);
    }
    QSignalSpy &entered = *spies.entered, &left = *spies.left, &clicked = *spies.clicked;
    button->show();
    Send(button.get(), QEvent::Enter);
    Send(button.get(), QEvent::Leave);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    QCOMPARE(entered.size(), 1);
    QCOMPARE(left.size(), 1);
    QCOMPARE(clicked.size(), 1);
    if (tile) {
        // A spy entry lists the arguments of one signal, here the id set above. The counts are
        // checked before this because first() needs a list that is not empty.
        QCOMPARE(entered.first().first().toUInt(), 30u);
        QCOMPARE(left.first().first().toUInt(), 30u);
        QCOMPARE(clicked.first().first().toUInt(), 30u);
    }
}

void TestOptionButtons::doubleClickReachesTheBackdrop()
{
    Backdrop backdrop;
    auto *entry = new CustomOptionButton(&backdrop);
    QSignalSpy pressed(entry, &QPushButton::pressed);
    backdrop.show();
    // A lone double-click event, with no press or release around it, so the pressed() counted
    // below comes from the double click itself.
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(10, 10), entry->mapToGlobal(QPoint(10, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(entry, &event);
    QCOMPARE(pressed.size(), 1);
    // No release was sent, so the button is still held down.
    QVERIFY(entry->isDown());
    QCOMPARE(backdrop.doubleClicks, 1);
}

void TestOptionButtons::textGrey_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("grey");
    QTest::newRow("Vibrant") << int(ThemeVibrant) << 255;
    QTest::newRow("Dark") << int(ThemeDark) << 255;
    QTest::newRow("Light") << int(ThemeLight) << 67;
    QTest::newRow("none") << int(ThemeNone) << 0;
}

void TestOptionButtons::textGrey()
{
    QFETCH(int, theme);
    QFETCH(int, grey);
    // The theme comes before the buttons because the first comparisons test the palette their
    // constructors left.
    gApp.Theme = quint8(theme);
    OtherMenuButton more;
    MenuItemsButton item;
    for (QLabel *label : {more.m_pTextLabel, item.m_pTextLabel}) {
        // A palette keeps separate colours per group, so a grey set for one group alone would fail
        // here.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(label->palette().color(group, QPalette::WindowText), QColor(grey, grey, grey));
            QCOMPARE(label->palette().color(group, QPalette::ButtonText), QColor(grey, grey, grey));
        }
    }
    // The palette follows a theme change when asked again.
    gApp.Theme = ThemeLight;
    // In the Light row the theme is Light already; the other three rows show the palette being
    // replaced.
    more.ApplyTextPalette();
    QCOMPARE(more.m_pTextLabel->palette().color(QPalette::Active, QPalette::WindowText), QColor(67, 67, 67));
}

QTEST_MAIN(TestOptionButtons)
#include "tst_option_buttons.moc"
