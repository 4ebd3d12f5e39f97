// The Scan Details panel: its layout by language and scale, its looks by
// theme and page, and what a press or a click on Close does.
#include "MainTestSupport.h"

#include "core/StartupChoices.h"
#include "ui/main/ScanDetailsWdgt.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

#include <memory>

namespace {

// Raises of a panel reach it as a ZOrderChange.
class RaiseWatch : public QObject
{
public:
    // Compared only as above zero, so it does not matter how many events one raise sends.
    int raises = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            ++raises;
        // False lets the event go on to the watched widget, so counting changes nothing for it.
        return false;
    }
};

// The group is explicit because a palette can hold a different text colour for active, inactive
// and disabled widgets.
QColor LabelGrey(const QLabel *label, QPalette::ColorGroup group)
{
    return label->palette().color(group, QPalette::WindowText);
}

// Samples the middle column three rows above the bottom edge. For a frame of 382 x 100 that is
// pixel (191, 97), below the last label, which ends at 94, so text cannot cover the background.
QColor Middle(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() - 3);
}

} // namespace

// QtTest runs init and cleanup around every data row. The rows share the process-wide gApp, so a
// test sets what it needs there before it builds its panel.
class TestScanDetails : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void looks_data();
    void looks();
    void themeSwitchKeepsBackground();
    void closeButton_data();
    void closeButton();
    void keys();

private:
    // m_panel owns the result; the pointer is good until the next Build or cleanup.
    ScanDetailsWdgt *Build();

    // Kept for the whole run, and declared before m_panel so that it is destroyed after the panel.
    std::unique_ptr<MainWindowEnvironment> m_env;
    std::unique_ptr<ScanDetailsWdgt> m_panel;
};

void TestScanDetails::init()
{
    if (!m_env)
        m_env = std::make_unique<MainWindowEnvironment>();
    m_env->UseEdition(ProductDataRecovery, 0, false);
}

// A failed QCOMPARE returns from the test at once, so resetting belongs here and not at the end of
// each test.
void TestScanDetails::cleanup()
{
    m_panel.reset();
    gApp.UiScale = 1.0f;
    SetLanguageFlags(LanguageEN);
    // closeButton puts the address of a local widget in this list; the entry must not outlast its
    // test.
    gApp.TopWindowList.clear();
}

ScanDetailsWdgt *TestScanDetails::Build()
{
    // Set gApp.UiScale first: layout expects the frame to have its scaled height as soon as this
    // returns.
    m_panel = std::make_unique<ScanDetailsWdgt>();
    return m_panel.get();
}

void TestScanDetails::layout_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<float>("scale");
    // In final pixels, scale included: the Brazilian Portuguese frame is 96 high at 1.0 and 96 *
    // 1.25 = 120 at 1.25.
    QTest::addColumn<int>("frameHeight");
    QTest::newRow("English, 1.0") << int(LanguageEN) << 1.0f << 100;
    QTest::newRow("German, 1.0") << int(LanguageDE) << 1.0f << 100;
    QTest::newRow("Brazilian Portuguese, 1.0") << int(LanguageBR) << 1.0f << 96;
    QTest::newRow("Brazilian Portuguese, 1.25") << int(LanguageBR) << 1.25f << 120;
    QTest::newRow("English, 1.25") << int(LanguageEN) << 1.25f << 125;
}

void TestScanDetails::layout()
{
    QFETCH(int, language);
    QFETCH(float, scale);
    QFETCH(int, frameHeight);
    gApp.UiScale = scale;
    ScanDetailsWdgt *panel = Build();
    // Scales each number by itself and drops the fraction. At 1.25 the Close button's 363, 6, 14,
    // 14 become 453, 7, 17, 17; rounding instead of truncating would give 454 and 18.
    const auto at = [scale](int x, int y, int w, int h) {
        return QRect(int(float(x) * scale), int(float(y) * scale), int(float(w) * scale), int(float(h) * scale));
    };
    // Every row starts from the 100-based height, so a Brazilian Portuguese frame can get its
    // lower height only from the language change below.
    QCOMPARE(panel->OptionsFrame->height(), at(0, 0, 0, 100).height());
    // The language changes while the panel exists.
    SetLanguageFlags(language);
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers before it returns, so the new layout can be checked at once.
    QApplication::sendEvent(panel, &change);
    // The panel keeps its full height in every language; only the frame inside it gets shorter.
    QCOMPARE(panel->size(), at(0, 0, 382, 100).size());
    QCOMPARE(panel->OptionsFrame->geometry(), QRect(0, 0, at(0, 0, 382, 0).width(), frameHeight));
    QCOMPARE(panel->CloseButton->geometry(), at(363, 6, 14, 14));
    // Four lines, 20 high and 22 apart. The last ends at 94, still within the 96-high frame, and
    // their right edge at 360 stays clear of the button at 363.
    QCOMPARE(panel->m_pDrivePathValueLabel->geometry(), at(10, 8, 350, 20));
    QCOMPARE(panel->m_pRightScanningStepText->geometry(), at(10, 30, 350, 20));
    QCOMPARE(panel->m_pFileFoundValueLabel->geometry(), at(10, 52, 350, 20));
    QCOMPARE(panel->m_pReadingSectorValueLabel->geometry(), at(10, 74, 350, 20));
    for (QLabel *label : {panel->m_pDrivePathValueLabel, panel->m_pRightScanningStepText,
                          panel->m_pFileFoundValueLabel, panel->m_pReadingSectorValueLabel}) {
        QCOMPARE(label->font().family(), QStringLiteral("Roboto"));
        // The point size stays 9 at scale 1.25 too; only the geometry follows UiScale.
        QCOMPARE(label->font().pointSize(), 9);
        QVERIFY(label->text().isEmpty());
    }
    // A part of the window it is given, not a window of its own.
    {
        QWidget window;
        // Declared after its parent, so it is destroyed first; otherwise the parent would try to
        // delete an object on the stack.
        ScanDetailsWdgt part(&window);
        QVERIFY(!part.isWindow());
    }
    QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));
}

void TestScanDetails::looks_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("page");
    // One number for red, green and blue: 171 means QColor(171, 171, 171).
    QTest::addColumn<int>("grey");
    QTest::addColumn<QString>("background"); // empty: none set
    QTest::addColumn<QString>("folder");
    QTest::newRow("Vibrant, scan result page") << int(ThemeVibrant) << 9 << 255 << "#596B9F" << "Rainbow";
    QTest::newRow("Vibrant, another page") << int(ThemeVibrant) << 2 << 255 << "" << "Rainbow";
    QTest::newRow("Dark") << int(ThemeDark) << 9 << 171 << "#404345" << "Dark";
    QTest::newRow("Dark, another page") << int(ThemeDark) << 4 << 171 << "#404345" << "Dark";
    QTest::newRow("Light") << int(ThemeLight) << 9 << 0 << "#DCD6D6" << "Light";
}

void TestScanDetails::looks()
{
    QFETCH(int, theme);
    QFETCH(int, page);
    QFETCH(int, grey);
    QFETCH(QString, background);
    QFETCH(QString, folder);
    gApp.Theme = quint8(theme);
    ScanDetailsWdgt *panel = Build();
    panel->ApplyPageBackground(page);
    panel->ApplyThemePalette();
    for (QLabel *label : {panel->m_pDrivePathValueLabel, panel->m_pRightScanningStepText,
                          panel->m_pFileFoundValueLabel, panel->m_pReadingSectorValueLabel}) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(LabelGrey(label, group), QColor(grey, grey, grey));
    }
    const QString close = panel->CloseButton->styleSheet();
    QVERIFY(close.contains(QStringLiteral("border-image: url(:/images/Res/%1/img_CloseDetails.png)").arg(folder)));
    // Matched as literal text, so even an added space after the brace in the panel's style sheet
    // fails here.
    QVERIFY(close.contains(QStringLiteral("hover{border-image: url(:/images/Res/%1/img_CloseDetailsHover.png)").arg(folder)));
    if (background.isEmpty()) {
        QVERIFY(panel->OptionsFrame->styleSheet().isEmpty());
        return;
    }
    // Both gradient stops have the same colour, which makes the frame flat and one sampled pixel
    // enough.
    QVERIFY(panel->OptionsFrame->styleSheet().contains(QStringLiteral("stop:0 %1, stop:1 %1").arg(background)));
    // Qt takes the sheet: the frame shows the colour.
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QCOMPARE(Middle(panel->OptionsFrame), QColor(background));
    panel->m_pDrivePathValueLabel->setText(QStringLiteral("Scanning Local Disk (C:)"));
    panel->m_pRightScanningStepText->setText(QStringLiteral("Phase 1 of 1"));
    panel->m_pFileFoundValueLabel->setText(QStringLiteral("1,024 files and 32 folders found"));
    panel->m_pReadingSectorValueLabel->setText(QStringLiteral("Scanning under progress, please wait..."));
    // Named by folder and not by row, so both Dark rows use the same name.
    KeepPicture(panel->grab().toImage(), QStringLiteral("scan_details_%1").arg(folder));
}

void TestScanDetails::themeSwitchKeepsBackground()
{
    gApp.Theme = ThemeVibrant;
    ScanDetailsWdgt *panel = Build();
    panel->ApplyPageBackground(9);
    panel->ApplyThemePalette();
    const QString background = panel->OptionsFrame->styleSheet();
    // What the main window's theme switch calls.
    gApp.Theme = ThemeLight;
    // Neither call is given a page, so the background chosen for page 9 under Vibrant has to stay
    // as it was.
    panel->ApplyThemePalette();
    panel->ApplyButtonStyles();
    QCOMPARE(LabelGrey(panel->m_pFileFoundValueLabel, QPalette::Active), QColor(0, 0, 0));
    QVERIFY(panel->CloseButton->styleSheet().contains(QLatin1String(":/images/Res/Light/img_CloseDetails.png")));
    QCOMPARE(panel->OptionsFrame->styleSheet(), background);
    // Without this, two empty sheets would pass the comparison above.
    QVERIFY(background.contains(QLatin1String("#596B9F")));
}

void TestScanDetails::closeButton_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("raises");
    QTest::addColumn<bool>("closes");
    QTest::newRow("left click") << int(Qt::LeftButton) << true << true;
    QTest::newRow("right press") << int(Qt::RightButton) << true << false;
    QTest::newRow("middle press") << int(Qt::MiddleButton) << false << false;
}

void TestScanDetails::closeButton()
{
    QFETCH(int, button);
    QFETCH(bool, raises);
    QFETCH(bool, closes);
    ScanDetailsWdgt *panel = Build();
    // Another floating panel that the press keeps on top.
    QWidget other;
    other.show();
    gApp.TopWindowList.append({&other, QPoint()});
    RaiseWatch watch;
    // Installed once the widget is already shown, so its own first showing is not counted.
    other.installEventFilter(&watch);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // Sends a press and a release for every button; the right one must raise the other panel yet
    // leave this one open.
    QTest::mouseClick(panel->CloseButton, Qt::MouseButton(button));
    QCOMPARE(watch.raises > 0, raises);
    QCOMPARE(!panel->isVisible(), closes);
}

void TestScanDetails::keys()
{
    ScanDetailsWdgt *panel = Build();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(panel, &space);
    // A key event starts out accepted, so this shows that the panel itself refused the space.
    QVERIFY(!space.isAccepted());
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier);
    // Refused beforehand, so that only the panel can turn it into an accepted one.
    letter.ignore();
    QApplication::sendEvent(panel, &letter);
    QVERIFY(letter.isAccepted());
    // Hidden, the stay-on-top switch leaves the panel alone.
    panel->changeAlwaysOnTop(Qt::ApplicationActive);
    QVERIFY(!(panel->windowFlags() & Qt::WindowStaysOnTopHint));
    panel->show();
    panel->changeAlwaysOnTop(Qt::ApplicationActive);
    QVERIFY(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt hides a widget when setWindowFlags changes its flags, so a visible panel must be showing
    // again after the switch.
    QVERIFY(panel->isVisible());
}

QTEST_MAIN(TestScanDetails)
#include "tst_scan_details.moc"
