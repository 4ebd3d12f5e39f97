// The scan bar: the idle look of every mode in the three themes, the
// running looks with their gradients and the ring's set-up, hover
// pictures, theme and language changes, keys, the stay-on-top switch and
// the round frame of the ring; a click reaches the action of its id.
#include "MainTestSupport.h"
#include "MenuStepLog.h"

#include "ui/kit/KitButtons.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/ScanBarActions.h"

#include <QApplication>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTranslator>

#include <memory>

namespace {

// One row holds one mode that has an idle look. idleLooks, languageChange and roundPictures all
// walk this table, so a new row adds cases to all three at once.
struct ModeRow
{
    int mode;
    const char *text;
    const char *german;
    // Stored without the ":/images/" prefix and the ".png" ending, which idleLooks_data adds: mode
    // 2 becomes ":/images/Res/Rainbow/img_RecoverFromStyledButton.png". Several modes may share
    // one picture.
    const char *vibrant; // picture base name and folder of the Vibrant theme
};

// Written out from the product's table, not from the code under test.
const ModeRow kModes[] = {
    {1, "Next", "Weiter", "Res/Rainbow/img_WhatsToRecoverStyledButton"},
    {2, "Scan", "Scannen", "Res/Rainbow/img_RecoverFromStyledButton"},
    {3, "Create", "Erstellen", "Res/Rainbow/img_CreateImageStyledButton"},
    {4, "Recover", "Wiederherstellen", "Res/Rainbow/img_ZozozudiStyledButton"},
    {5, "Search", "Suchen", "Res/Rainbow/img_RecoverFromStyledButton"},
    {6, "Scan", "Scannen", "Res/Rainbow/img_RecoverFromStyledButton"},
    {7, "Scan", "Scannen", "Res/Rainbow/img_ZozozudiFromImageStyledButton"},
    {8, "Resume", "Fortsetzen", "Res/Rainbow/img_ResumeZozozudiStyledButton"},
    {10, "Scan", "Scannen", "Res/Rainbow/img_CreateImageStyledButton"},
    {11, "Scan", "Scannen", "Res/Rainbow/img_ResumeZozozudiStyledButton"},
    {12, "Mount", "Einbinden", "Res/Rainbow/img_VMStyledButton"},
    {13, "Scan", "Scannen", "Res/Rainbow/img_VMStyledButton"},
    {18, "Next", "Weiter", "Res/Rainbow/img_RAIDStyledButton"},
    {19, "Scan", "Scannen", "Res/Rainbow/img_RAIDStyledButton"},
    {20, "Scan", "Scannen", "Forensic/Rainbow/img_LoadForensicImageStyledButton"},
    {22, "Continue", "Fortfahren", "Forensic/Rainbow/img_HashViewerStyledButton"},
    {23, "Save", "Speichern", "Forensic/Rainbow/img_HashViewerStyledButton"},
    {25, "Scan", "Scannen", "Forensic/Rainbow/img_LoadForensicImageStyledButton"},
    {26, "Scan", "Scannen", "Forensic/Rainbow/img_LoadForensicImageStyledButton"},
    {28, "Next", "Weiter", "Forensic/Rainbow/img_CreateCaseStyledButton"},
    {29, "Next", "Weiter", "Forensic/Rainbow/img_CreateCaseStyledButton"},
    {30, "Next", "Weiter", "Forensic/Rainbow/img_CreateCaseStyledButton"},
};

// The round button's sheet: the mode's picture and text colour, and the
// theme's grey face with dim text while disabled.
QString ExpectedSheet(int mode, const QString &picture, const QString &colour)
{
    // The theme is read from the folder in the picture's path, with slashes on both sides, so a
    // file name that merely ends in "Dark" does not count. Anything else falls to Rainbow,
    // including the Forensic/Rainbow pictures, whose disabled face still comes from Res/Rainbow.
    const QString folder = picture.contains(QLatin1String("/Light/"))  ? QStringLiteral("Light")
                           : picture.contains(QLatin1String("/Dark/")) ? QStringLiteral("Dark")
                                                                       : QStringLiteral("Rainbow");
    // Dark and Vibrant share one dim text colour; only Light has its own.
    const QString dimmed = folder == QLatin1String("Light") ? QStringLiteral("#9A9EA5") : QStringLiteral("#8E8E8E");
    // The tests compare the whole sheet for equality, so spacing and order matter here. Only mode
    // 1 has a semicolon after the colour, giving "color:#FFFFFF;}" where mode 2 gives
    // "color:#FFFFFF}". Filling all five places in one arg call keeps inserted text from being
    // scanned for further place markers.
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px}"
                          "QPushButton{border-image: url(%1);color:%2%3}"
                          "QPushButton:disabled{border-image: url(:/images/Res/%4/img_StyledButtonDisabled.png);"
                          "color:%5}")
        .arg(picture, colour, mode == 1 ? QStringLiteral(";") : QString(), folder, dimmed);
}

// sendEvent delivers at once, so the caller can check the new look on the next line without
// running the event loop.
void SendHover(QWidget *widget, QEvent::Type type)
{
    QHoverEvent event(type, QPointF(10, 10), QPointF(5, 5));
    QApplication::sendEvent(widget, &event);
}

// grab paints the widget into a picture even when it is not on screen, so a test need not show the
// bar to read its colours.
QColor Pixel(QWidget *widget, int x, int y)
{
    return widget->grab().toImage().pixelColor(x, y);
}

// Each channel is compared on its own and alpha is left out. With a tolerance of 8, a red of 50
// matches 42 to 58.
bool Near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}


} // namespace

// Qt Test calls init and cleanup around every data row, so each row builds its own bar while the
// environment lives on across them. The bar is driven through its public members, and the global
// gApp settings it depends on are set by the test beforehand.
class TestScanBar : public QObject
{
    Q_OBJECT

private slots:
    // Slots run in the order they are declared here, and a slot ending in _data supplies the rows
    // of the test with the same name.
    void enabledAndDisabledLookApart_data();
    void enabledAndDisabledLookApart();
    void init();
    void cleanup();
    void construction_data();
    void construction();
    void idleLooks_data();
    void idleLooks();
    void modesWithoutLook();
    void languageChange();
    void runningLooks_data();
    void runningLooks();
    void ringSetUp();
    void themeChangeWhileRunning();
    void hoverPictures();
    void roundPictures();
    void windowShape_data();
    void windowShape();
    void keys_data();
    void keys();
    void alwaysOnTop();
    void pictures();

private:
    // The returned pointer does not own the bar. It goes stale at the next Build and at cleanup.
    CustomScanWidget *Build();

    // Declared before m_bar so that it is destroyed after it: a bar left over at the end never
    // outlives its environment.
    std::unique_ptr<MainWindowEnvironment> m_env;
    std::unique_ptr<CustomScanWidget> m_bar;
};

void TestScanBar::init()
{
    // Made on the first call only; later rows reuse the same environment.
    if (!m_env)
        m_env = std::make_unique<MainWindowEnvironment>();
    // Set again for every row, because construction switches the edition and the next test must
    // not inherit that.
    m_env->UseEdition(ProductDataRecovery, 0, false);
}

void TestScanBar::cleanup()
{
    // The bar goes before the scale changes, so no living bar sees a scale other than its own.
    // After alwaysOnTop the pointer is already empty and this does nothing.
    m_bar.reset();
    // Restored here and not at the end of a test, because a failing QCOMPARE returns from the test
    // function early while cleanup still runs.
    gApp.UiScale = 1.0f;
}

CustomScanWidget *TestScanBar::Build()
{
    // The new bar is complete before the old one is deleted, so a second Build in one test has two
    // bars alive for a moment. Theme and scale belong before this call when a test checks what the
    // constructor made of them.
    m_bar = std::make_unique<CustomScanWidget>();
    return m_bar.get();
}

void TestScanBar::construction_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("title");
    QTest::newRow("data product, 1.0") << int(ProductDataRecovery) << 1.0f << "Salvorix";
    // This row changes edition and scale together. 1.25 gives fractions, which shows that sizes
    // are cut and not rounded: 95 * 1.25 = 118.75 becomes 118.
    QTest::newRow("photo product, 1.25") << int(ProductPhotoRecovery) << 1.25f << "Lumarine";
}

void TestScanBar::construction()
{
    QFETCH(int, product);
    QFETCH(float, scale);
    QFETCH(QString, title);
    // Replaces the edition chosen by init. It has to come before Build, since the title is checked
    // with no further step in between.
    m_env->UseEdition(quint8(product), 0, false);
    gApp.UiScale = scale;
    CustomScanWidget *bar = Build();
    QCOMPARE(bar->objectName(), QStringLiteral("CustomScanWdgt"));
    QCOMPARE(bar->windowTitle(), title);
    // A part of the window it is given, not a window of its own.
    {
        // The window is declared first so that the part is destroyed first and detaches itself; in
        // the other order the window would try to delete a child that lives on the stack.
        QWidget window;
        CustomScanWidget part(&window);
        QVERIFY(!part.isWindow());
    }
    QVERIFY(bar->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(bar->focusPolicy(), Qt::StrongFocus);
    // Every number is scaled and cut on its own: at 1.25 the x of 129 gives 161.25 and so 161,
    // while 24 gives exactly 30.
    const auto at = [scale](int x, int y, int w, int h) {
        return QRect(int(float(x) * scale), int(float(y) * scale), int(float(w) * scale), int(float(h) * scale));
    };
    QCOMPARE(bar->size(), at(0, 0, 95, 95).size());
    QCOMPARE(bar->PauseButton->geometry(), at(100, 36, 24, 24));
    // Pause and this Stop button share one place, so only one of them can be on show at a time.
    // Both lie to the right of the idle width of 95 and come into the bar only when a running look
    // widens it.
    QCOMPARE(bar->StopButtonOnOther->geometry(), at(100, 36, 24, 24));
    QCOMPARE(bar->StopButtonOnResult->geometry(), at(129, 36, 24, 24));
    QCOMPARE(bar->ProgressFrame->geometry(), at(0, 0, 95, 95));
    // The ring is a child of the frame, so hiding or masking the frame covers the ring too.
    QCOMPARE(bar->m_pProgressBar->parentWidget(), bar->ProgressFrame);
    QCOMPARE(bar->m_pActionButton->size(), at(0, 0, 95, 95).size());
    QVERIFY(bar->PauseButton->isCheckable());
    // The bar itself is never shown here, so isVisible would be false for every child. isVisibleTo
    // asks whether the button would appear if the bar did.
    for (QPushButton *button : {bar->PauseButton, bar->StopButtonOnResult, bar->StopButtonOnOther})
        QVERIFY(!button->isVisibleTo(bar));
    QCOMPARE(bar->PauseButton->toolTip(), QStringLiteral("Pause/Resume"));
    QCOMPARE(bar->StopButtonOnOther->toolTip(), QStringLiteral("Stop"));
    QVERIFY(bar->PauseButton->styleSheet().contains(QLatin1String(":/images/Res/Dark/img_PauseDisable.png")));
    QVERIFY(bar->StopButtonOnResult->styleSheet().endsWith(
        QLatin1String("QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}")));

    // The ring's frame is round: its corners are cut away, its middle kept.
    const QRegion mask = bar->ProgressFrame->mask();
    const QRect frame = bar->ProgressFrame->rect();
    // The mask is probed at points and not compared with an exact circle. In a frame of 95 the far
    // corner probe is (93, 93), well outside a circle that touches the edges.
    QVERIFY(mask.contains(frame.center()));
    QVERIFY(!mask.contains(QPoint(1, 1)));
    QVERIFY(!mask.contains(QPoint(frame.width() - 2, frame.height() - 2)));

    // A click on the round button runs the action of its id: Next of What
    // To Recover asks the option menu for Recover From.
    MenuStepLog menu;
    ScanBarTargets targets;
    targets.menu = &menu;
    // The lambda copies the targets, but the copy still points at the local menu log. The source
    // must therefore be cleared before this function ends.
    SetScanBarTargetSource([targets] { return targets; });
    bar->SetMode(1);
    // The id is given by hand, so this part checks the way from an id to its action, whatever id
    // the button had before.
    bar->m_pActionButton->SetItemId(1);
    bar->m_pActionButton->click();
    // Cleared before the comparison, because a failing QCOMPARE would return at once and leave the
    // source pointing at a dead menu log.
    SetScanBarTargetSource(nullptr);
    QCOMPARE(menu.steps, QStringList{QStringLiteral("OnRecoverFromClicked")});
}

void TestScanBar::idleLooks_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("colour");
    // The 22 modes in three themes make 66 rows. In Vibrant the picture depends on the mode; in
    // Dark and Light all modes share one picture and only the text differs.
    for (const ModeRow &row : kModes) {
        QTest::addRow("Vibrant, mode %d", row.mode)
            << int(ThemeVibrant) << row.mode << row.text
            << QStringLiteral(":/images/%1.png").arg(QLatin1String(row.vibrant)) << "#FFFFFF";
        QTest::addRow("Dark, mode %d", row.mode) << int(ThemeDark) << row.mode << row.text
                                                 << ":/images/Res/Dark/img_StyledButton.png" << "#FFFFFF";
        QTest::addRow("Light, mode %d", row.mode) << int(ThemeLight) << row.mode << row.text
                                                  << ":/images/Res/Light/img_StyledButton.png" << "#FFFFFF";
    }
}

void TestScanBar::idleLooks()
{
    QFETCH(int, theme);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, picture);
    QFETCH(QString, colour);
    gApp.Theme = quint8(theme);
    // Must be set before Build. At 1.5 the side of 95 gives 142.5, which is cut to the 142
    // expected below.
    gApp.UiScale = 1.5f;
    CustomScanWidget *bar = Build();
    // From a running look back to the idle one.
    bar->PauseButton->show();
    bar->StopButtonOnResult->show();
    // Widens the bar and, with the small buttons shown, gives SetMode something to undo; on a
    // fresh bar the size and visibility checks would pass without any work done.
    bar->SetProgressMode(15, 9);
    bar->SetMode(mode);
    QCOMPARE(bar->GetMode(), mode);
    QCOMPARE(bar->m_pActionButton->text(), text);
    QCOMPARE(bar->m_pActionButton->styleSheet(), ExpectedSheet(mode, picture, colour));
    QCOMPARE(bar->m_pActionButton->font().family(), QStringLiteral("Roboto"));
    // The point size is 12 although the scale is 1.5: the font does not follow UiScale.
    QCOMPARE(bar->m_pActionButton->font().pointSize(), 12);
    QCOMPARE(bar->size(), QSize(142, 142));
    QCOMPARE(bar->m_pActionButton->size(), QSize(142, 142));
    for (QPushButton *button : {bar->PauseButton, bar->StopButtonOnResult, bar->StopButtonOnOther})
        QVERIFY(!button->isVisibleTo(bar));
}

void TestScanBar::modesWithoutLook()
{
    // Online NAS, Find File by Hash and Verify Image by Hash: the idle size
    // and no small buttons; the button keeps what it had.
    gApp.Theme = ThemeVibrant;
    CustomScanWidget *bar = Build();
    // Gives the button a known text and sheet, which the modes below must leave untouched.
    bar->SetMode(2);
    const QString sheet = bar->m_pActionButton->styleSheet();
    // None of these numbers is in kModes; 99 covers any number the bar does not know. Each pass
    // starts from a running look, so the return to 95 by 95 is tested for every one.
    for (int mode : {21, 32, 33, 99}) {
        bar->SetProgressMode(15, 9);
        bar->StopButtonOnOther->show();
        bar->SetMode(mode);
        QCOMPARE(bar->GetMode(), mode);
        QCOMPARE(bar->size(), QSize(95, 95));
        QVERIFY(!bar->StopButtonOnOther->isVisibleTo(bar));
        QCOMPARE(bar->m_pActionButton->text(), QStringLiteral("Scan"));
        QCOMPARE(bar->m_pActionButton->styleSheet(), sheet);
        // Called directly as well, since a theme change restyles through this method without going
        // through SetMode.
        bar->ApplyModeStyle(mode);
        QCOMPARE(bar->m_pActionButton->styleSheet(), sheet);
    }
}

void TestScanBar::languageChange()
{
    CustomScanWidget *bar = Build();
    bar->SetMode(22);
    QTranslator german;
    // The path of the translation comes from an environment variable that the test run has to set;
    // if loading fails, the test ends here with nothing installed.
    QVERIFY(german.load(qEnvironmentVariable("SX_PANELS_TRANSLATION")));
    QCoreApplication::installTranslator(&german);
    // Lets any change event still waiting in the queue reach the bar before its texts are read.
    QCoreApplication::processEvents();
    // The change event re-texts the current mode and the tool tips.
    QCOMPARE(bar->m_pActionButton->text(), QStringLiteral("Fortfahren"));
    QCOMPARE(bar->PauseButton->toolTip(), QStringLiteral("Anhalten/Fortsetzen"));
    QCOMPARE(bar->StopButtonOnResult->toolTip(), QStringLiteral("Beenden"));
    QCOMPARE(bar->StopButtonOnOther->toolTip(), QStringLiteral("Beenden"));
    // Mismatches are gathered and compared only after the translator is removed, so one run names
    // every wrong mode.
    QStringList wrong;
    for (const ModeRow &row : kModes) {
        bar->SetMode(row.mode);
        if (bar->m_pActionButton->text() != QLatin1String(row.german))
            wrong << QString::number(row.mode);
    }
    // A mode without a text keeps the translated text it had.
    bar->SetMode(32);
    QCoreApplication::removeTranslator(&german);
    QCoreApplication::processEvents();
    // "Weiter" comes from mode 30, the last row of kModes, and mode 32 has no text to put in its
    // place, even after the translator is gone. A new last row with another German text changes
    // what is expected here.
    QCOMPARE(bar->m_pActionButton->text(), QStringLiteral("Weiter"));
    QCOMPARE(wrong, QStringList());
    // A mode that has a text takes it afresh, so the English word is back.
    bar->SetMode(4);
    QCOMPARE(bar->m_pActionButton->text(), QStringLiteral("Recover"));
    QCOMPARE(bar->PauseButton->toolTip(), QStringLiteral("Pause/Resume"));
}

void TestScanBar::runningLooks_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("bottom");
    // The page passed to SetProgressMode matters for mode 16, whose colours differ with where the
    // search came from: page 6 and page 10 have different gradients under the same mode.
    const int vibrant = ThemeVibrant;
    QTest::newRow("image creation") << vibrant << 14 << 12 << 125 << "#32658D" << "#6EAFE1";
    // Only mode 15 is 155 wide, which fits two small buttons: the second ends at 129 + 24 = 153.
    // The others are 125 wide and fit one, ending at 100 + 24 = 124.
    QTest::newRow("scan") << vibrant << 15 << 9 << 155 << "#3B4172" << "#6A8CC4";
    QTest::newRow("volume search from the VM drive") << vibrant << 16 << 14 << 125 << "#243905" << "#84A15A";
    QTest::newRow("volume search from an image file") << vibrant << 16 << 6 << 125 << "#3D4274" << "#8079B9";
    QTest::newRow("volume search of a created image") << vibrant << 16 << 12 << 125 << "#32658D" << "#6EAFE1";
    QTest::newRow("volume search of a RAID") << vibrant << 16 << 16 << 125 << "#194769" << "#4790C5";
    QTest::newRow("volume search from the lost search") << vibrant << 16 << 10 << 125 << "#29475B" << "#3D759C";
    QTest::newRow("VM image search") << vibrant << 17 << 13 << 125 << "#243905" << "#84A15A";
    QTest::newRow("hashing") << vibrant << 24 << 21 << 125 << "#908CBD" << "#446FB1";
    // Page 14 also appears with mode 16 above but with other colours, so mode and page decide
    // together.
    QTest::newRow("forensic volume search") << vibrant << 27 << 14 << 125 << "#235B4F" << "#85AD7D";
    QTest::newRow("imaging") << vibrant << 31 << 26 << 125 << "#075858" << "#96CBCB";
    // Dark uses one gradient for modes 15 and 16, and the page brings no colour of its own.
    QTest::newRow("Dark scan") << int(ThemeDark) << 15 << 9 << 155 << "#1D1D1D" << "#646464";
    QTest::newRow("Dark volume search") << int(ThemeDark) << 16 << 14 << 125 << "#1D1D1D" << "#646464";
    QTest::newRow("Light volume search") << int(ThemeLight) << 16 << 14 << 125 << "#F6F7F9" << "#C5C8CF";
}

void TestScanBar::runningLooks()
{
    QFETCH(int, theme);
    QFETCH(int, mode);
    QFETCH(int, page);
    QFETCH(int, width);
    QFETCH(QString, top);
    QFETCH(QString, bottom);
    gApp.Theme = quint8(theme);
    CustomScanWidget *bar = Build();
    bar->SetMode(4);
    // The round button and the ring's frame take up the same place, so the test hides one and
    // shows the other itself.
    bar->m_pActionButton->hide();
    bar->SetProgressMode(mode, page);
    bar->ProgressFrame->show();
    QCOMPARE(bar->size(), QSize(width, 95));
    // The running mode is kept apart from the idle one: GetMode still answers 4, so the idle look
    // can be restored later.
    QCOMPARE(bar->GetMode(), 4);
    QVERIFY2(bar->ProgressFrame->styleSheet().contains(QStringLiteral("stop:0 %1, stop:1 %2").arg(top, bottom)),
             qPrintable(bar->ProgressFrame->styleSheet()));
    // Qt takes the sheet: the round frame's top and bottom, outside the
    // ring's line, show the two ends of the gradient.
    QVERIFY(Near(Pixel(bar->ProgressFrame, 47, 3), QColor(top), 8));
    QVERIFY(Near(Pixel(bar->ProgressFrame, 47, 91), QColor(bottom), 8));
}

void TestScanBar::ringSetUp()
{
    gApp.Theme = ThemeVibrant;
    gApp.UiScale = 1.25f;
    // Any value other than 2 would do; it shows that SetProgressMode writes the phase itself. The
    // maximum of 500 and the value of 300 below serve the same end.
    gApp.ScanPhase = 5;
    CustomScanWidget *bar = Build();
    QRoundProgressBar *ring = bar->m_pProgressBar;
    ring->setMaximum(500);
    ring->setValue(300);
    bar->SetProgressMode(27, 14);
    // Despite its name, PageId holds the mode, 27, and not the page, 14.
    QCOMPARE(ring->PageId(), 27);
    QCOMPARE(ring->DecimalCount(), 0);
    QCOMPARE(ring->BarStyle(), 2);
    // Pen widths keep their fraction at this scale, unlike the geometry, which is cut to whole
    // pixels.
    QCOMPARE(ring->OutlinePenWidth(), 17.5);
    QCOMPARE(ring->DataPenWidth(), 10.0);
    QCOMPARE(gApp.ScanPhase.load(), 2u);
    QCOMPARE(ring->geometry(), QRect(0, 0, 118, 118));
    QCOMPARE(ring->maximum(), 100.0);
    QCOMPARE(ring->value(), 0.0);
    // 125 * 1.25 = 156.25 gives 156, and for the scan look below 155 * 1.25 = 193.75 gives 193.
    QCOMPARE(bar->size(), QSize(156, 118));
    bar->SetProgressMode(15, 9);
    QCOMPARE(bar->size(), QSize(193, 118));

    // A mode that is no running look changes nothing.
    ring->setValue(40);
    // 18 is an idle mode. Had it been taken as a running look, the value of 40 would have gone
    // back to 0, as it did above.
    bar->SetProgressMode(18, 9);
    QCOMPARE(ring->PageId(), 15);
    QCOMPARE(ring->value(), 40.0);
    QCOMPARE(bar->size(), QSize(193, 118));
}

void TestScanBar::themeChangeWhileRunning()
{
    gApp.Theme = ThemeVibrant;
    CustomScanWidget *bar = Build();
    bar->SetMode(2);
    bar->m_pActionButton->hide();
    bar->SetProgressMode(15, 9);
    // Kept to show that the two restyling calls below leave the running frame alone.
    const QString gradient = bar->ProgressFrame->styleSheet();
    const QRegion mask = bar->ProgressFrame->mask();
    gApp.Theme = ThemeLight;
    bar->ApplyControlIcons();
    // The round button is hidden at this point but is restyled all the same, so it has the new
    // theme when it comes back.
    bar->ApplyModeStyle(bar->GetMode());
    QVERIFY(bar->PauseButton->styleSheet().contains(QLatin1String(":/images/Res/Light/img_Resume.png")));
    // Nothing of the old theme may stay in the sheet, which names several pictures for the
    // button's states.
    QVERIFY(!bar->PauseButton->styleSheet().contains(QLatin1String("Rainbow")));
    QVERIFY(bar->StopButtonOnOther->styleSheet().contains(QLatin1String(":/images/Res/Light/img_StopHover.png")));
    QCOMPARE(bar->m_pActionButton->styleSheet(),
             ExpectedSheet(2, QStringLiteral(":/images/Res/Light/img_StyledButton.png"), QStringLiteral("#FFFFFF")));
    QCOMPARE(bar->ProgressFrame->styleSheet(), gradient);
    QCOMPARE(bar->ProgressFrame->mask(), mask);
    // The next running look takes the new theme.
    bar->SetProgressMode(15, 9);
    QVERIFY(bar->ProgressFrame->styleSheet().contains(QLatin1String("stop:0 #F6F7F9, stop:1 #C5C8CF")));
}

void TestScanBar::hoverPictures()
{
    gApp.Theme = ThemeVibrant;
    CustomScanWidget *bar = Build();
    bar->SetMode(7);
    bar->show();
    const QString normal = ExpectedSheet(7, QStringLiteral(":/images/Res/Rainbow/img_ZozozudiFromImageStyledButton.png"),
                                         QStringLiteral("#FFFFFF"));
    // The hover picture is the normal name with "Dark" added. That ending is not the Dark theme's
    // folder, so ExpectedSheet still picks the Rainbow disabled face.
    const QString hover = ExpectedSheet(
        7, QStringLiteral(":/images/Res/Rainbow/img_ZozozudiFromImageStyledButtonDark.png"), QStringLiteral("#FFFFFF"));
    // The event goes to the bar, while the picture that changes is on the round button inside it.
    SendHover(bar, QEvent::HoverEnter);
    QCOMPARE(bar->m_pActionButton->styleSheet(), hover);
    SendHover(bar, QEvent::HoverLeave);
    QCOMPARE(bar->m_pActionButton->styleSheet(), normal);
    // A move alone also brings the hover picture, with no enter event before it.
    SendHover(bar, QEvent::HoverMove);
    QCOMPARE(bar->m_pActionButton->styleSheet(), hover);
    SendHover(bar, QEvent::HoverLeave);

    // Dark: the shared picture's highlighted twin.
    gApp.Theme = ThemeDark;
    // Setting the mode after the theme loads the new theme's picture; assigning gApp.Theme alone
    // sends the bar nothing.
    bar->SetMode(3);
    SendHover(bar, QEvent::HoverEnter);
    QCOMPARE(bar->m_pActionButton->styleSheet(),
             ExpectedSheet(3, QStringLiteral(":/images/Res/Dark/img_StyledButtonDark.png"), QStringLiteral("#FFFFFF")));
    SendHover(bar, QEvent::HoverLeave);

    // Running: the round button is hidden and keeps its picture.
    bar->m_pActionButton->hide();
    const QString before = bar->m_pActionButton->styleSheet();
    SendHover(bar, QEvent::HoverEnter);
    QCOMPARE(bar->m_pActionButton->styleSheet(), before);
    // A mode without a look has no hover picture.
    bar->m_pActionButton->show();
    // The button still wears the sheet of mode 3, which mode 21 does not replace, so the same
    // saved sheet is expected again.
    bar->SetMode(21);
    SendHover(bar, QEvent::HoverEnter);
    QCOMPARE(bar->m_pActionButton->styleSheet(), before);
}

void TestScanBar::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    // Space is the one key the bar leaves unaccepted; the others stop at the bar.
    QTest::newRow("space") << int(Qt::Key_Space) << false;
    QTest::newRow("return") << int(Qt::Key_Return) << true;
    QTest::newRow("escape") << int(Qt::Key_Escape) << true;
    QTest::newRow("letter") << int(Qt::Key_A) << true;
}

void TestScanBar::keys()
{
    QFETCH(int, key);
    QFETCH(bool, accepted);
    CustomScanWidget *bar = Build();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // A key event starts out accepted. Ignoring it first means that a true result can only come
    // from the bar, which has no parent to take the key instead.
    press.ignore();
    QApplication::sendEvent(bar, &press);
    QCOMPARE(press.isAccepted(), accepted);
}

void TestScanBar::alwaysOnTop()
{
    // A part of a window never becomes a window of its own: the
    // application's active state leaves its flags and place as they are.
    QWidget host;
    host.resize(600, 500);
    CustomScanWidget *bar = Build();
    bar->setParent(&host);
    // The host deletes its children when this function ends. Without the release, cleanup would
    // delete the bar a second time.
    m_bar.release(); // the host owns it now
    // First with the bar still hidden: the call must not bring it up.
    bar->changeAlwaysOnTop(Qt::ApplicationActive);
    QVERIFY(!(bar->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!bar->isVisible());
    bar->SetMode(1);
    bar->move(140, 300);
    host.show();
    bar->show();
    // In Qt, changing window flags hides a widget and may move it, so visibility and position are
    // checked after each state along with the flags.
    for (Qt::ApplicationState state : {Qt::ApplicationActive, Qt::ApplicationInactive}) {
        bar->changeAlwaysOnTop(state);
        QVERIFY(!bar->isWindow());
        QVERIFY(!(bar->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->pos(), QPoint(140, 300));
        QVERIFY(bar->updatesEnabled());
    }
}

// Every idle picture and its hover look, in every theme, is there and is
// round: the corners are clear, the middle and the edge midpoints painted.
void TestScanBar::roundPictures()
{
    QStringList wrong;
    for (const quint8 theme : {ThemeVibrant, ThemeDark, ThemeLight}) {
        gApp.Theme = theme;
        for (const ModeRow &row : kModes) {
            for (const bool hover : {false, true}) {
                // ModePicture is static and has no theme argument; it goes by gApp.Theme, which is
                // why the outer loop sets it.
                const QString path = CustomScanWidget::ModePicture(row.mode, hover);
                const QImage image(path);
                const auto alpha = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };
                const int w = image.width(), h = image.height();
                // isNull stands first so that no pixel is read from a picture that failed to load.
                // The middle must be fully opaque, while the points two pixels inside the edge
                // need only some paint, since a smooth rim is partly transparent.
                if (image.isNull() || w != h || alpha(w / 2, h / 2) != 255 || alpha(2, h / 2) == 0
                    || alpha(w / 2, 2) == 0 || alpha(1, 1) != 0 || alpha(w - 2, h - 2) != 0)
                    wrong << path;
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
    // The normal and the hover look differ.
    gApp.Theme = ThemeVibrant;
    QVERIFY(QImage(CustomScanWidget::ModePicture(1, false)) != QImage(CustomScanWidget::ModePicture(1, true)));
}

void TestScanBar::windowShape_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<float>("scale");
    for (const quint8 theme : {ThemeVibrant, ThemeDark, ThemeLight}) {
        // Three themes at two scales make six rows.
        for (const float scale : {1.0f, 1.5f})
            QTest::addRow("theme %d at %.1f", theme, double(scale)) << int(theme) << scale;
    }
}

// The bar's window keeps only what it draws, so that a plain X server
// shows the page, not black, around the round button, the ring and the
// small buttons; the shape follows what the pages show and hide.
void TestScanBar::windowShape()
{
    QFETCH(int, theme);
    QFETCH(float, scale);
    gApp.Theme = quint8(theme);
    gApp.UiScale = scale;
    CustomScanWidget *bar = Build();
    const auto clearCorners = [](const QRegion &shape, const QRect &square) {
        // The probes move in with the size: 4 pixels for a side of 95 and 7 for 142. That is still
        // well outside the circle.
        const int in = qMax(2, square.width() / 20);
        for (const QPoint &corner : {square.topLeft() + QPoint(in, in), square.topRight() + QPoint(-in, in),
                                     square.bottomLeft() + QPoint(in, -in), square.bottomRight() + QPoint(-in, -in)}) {
            if (shape.contains(corner))
                return false;
        }
        return true;
    };

    // Idle: the round button alone.
    bar->SetMode(2);
    bar->m_pActionButton->show();
    bar->ProgressFrame->hide();
    const QRect button = bar->m_pActionButton->geometry();
    // The bar is never shown in this test, so its mask has to follow the show and hide of its
    // children without the window being on screen.
    QRegion shape = bar->mask();
    QVERIFY(shape.contains(button.center()));
    // Three pixels inside the rim must still belong to the shape, so a mask cut too tight fails
    // here.
    QVERIFY(shape.contains(QPoint(button.center().x(), button.top() + 3)));
    QVERIFY(shape.contains(QPoint(button.left() + 3, button.center().y())));
    QVERIFY(clearCorners(shape, button));
    // Nothing may reach beyond the button, so the hidden small buttons add nothing.
    QVERIFY(button.contains(shape.boundingRect()));

    // Running: the ring and the buttons the page shows, nothing between.
    bar->m_pActionButton->hide();
    bar->SetProgressMode(15, 9);
    bar->ProgressFrame->show();
    bar->PauseButton->show();
    bar->StopButtonOnResult->show();
    shape = bar->mask();
    const QRect ring = bar->ProgressFrame->geometry();
    QVERIFY(shape.contains(ring.center()));
    QVERIFY(clearCorners(shape, ring));
    // The probe is halfway across the gap: at scale 1.0 the ring ends at 94 and Pause starts at
    // 100, giving x 97.
    QVERIFY(!shape.contains(QPoint((ring.right() + bar->PauseButton->x()) / 2, ring.center().y())));
    // Only an overlap is asked for, because the shape follows the button's picture and need not
    // fill its rectangle.
    QVERIFY(shape.intersects(bar->PauseButton->geometry()));
    QVERIFY(shape.intersects(bar->StopButtonOnResult->geometry()));
    // Paused, the button shows the Resume picture, of another shape.
    bar->PauseButton->setChecked(true);
    QVERIFY(bar->mask() != shape);
    bar->PauseButton->setChecked(false);
    // Unchecking must give exactly the former shape, so nothing of the Resume picture is left in
    // the mask.
    QCOMPARE(bar->mask(), shape);
    // A page that leaves only Stop beside the ring.
    bar->PauseButton->hide();
    bar->StopButtonOnResult->hide();
    bar->StopButtonOnOther->show();
    shape = bar->mask();
    // The place of the second button is free again. Pause cannot be tested this way, since Stop
    // now stands in the same spot.
    QVERIFY(!shape.intersects(bar->StopButtonOnResult->geometry()));
    QVERIFY(shape.intersects(bar->StopButtonOnOther->geometry()));

    // Back to idle, the shape is the button's again.
    bar->ProgressFrame->hide();
    bar->StopButtonOnOther->hide();
    bar->SetMode(1);
    bar->m_pActionButton->show();
    // This is the rectangle saved at the start, so the button must also be back at its first size
    // and place.
    QVERIFY(button.contains(bar->mask().boundingRect()));
    QVERIFY(bar->mask().contains(button.center()));
}

void TestScanBar::pictures()
{
    // The bar in a few looks per theme, for a person to look at.
    for (const quint8 theme : {ThemeVibrant, ThemeDark, ThemeLight}) {
        gApp.Theme = theme;
        // Each theme gets a new bar, and the pointer from the round before is no longer valid.
        CustomScanWidget *bar = Build();
        bar->SetMode(2);
        bar->show();
        // Apart from this wait nothing is asserted here: the pictures are kept but not compared.
        QVERIFY(QTest::qWaitForWindowExposed(bar));
        KeepPicture(bar->grab().toImage(), QStringLiteral("scan_bar_idle_%1").arg(theme));
        bar->m_pActionButton->hide();
        bar->SetProgressMode(15, 9);
        bar->ProgressFrame->show();
        bar->PauseButton->show();
        bar->StopButtonOnResult->show();
        // Set after SetProgressMode, which puts the value back to 0; the later call for mode 16
        // does so again, so the last picture shows no progress.
        bar->m_pProgressBar->setValue(40);
        KeepPicture(bar->grab().toImage(), QStringLiteral("scan_bar_scan_%1").arg(theme));
        bar->PauseButton->hide();
        bar->StopButtonOnResult->hide();
        bar->StopButtonOnOther->show();
        bar->SetProgressMode(16, 10);
        KeepPicture(bar->grab().toImage(), QStringLiteral("scan_bar_volume_search_%1").arg(theme));
    }
}

void TestScanBar::enabledAndDisabledLookApart_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("Light") << int(ThemeLight);
    QTest::newRow("Dark") << int(ThemeDark);
    QTest::newRow("Vibrant") << int(ThemeVibrant);
}

// The round Next button looks disabled only when it is: its face, enabled,
// stands well apart from the disabled grey.
void TestScanBar::enabledAndDisabledLookApart()
{
    QFETCH(int, theme);
    gApp.Theme = quint8(theme);
    CustomScanWidget *bar = Build();
    bar->SetMode(1);
    bar->show();
    // The face's mean colour on a ring between the text and the rim.
    const auto face = [bar] {
        // Grabbed anew on each call, so the result reflects the enabled state at that moment.
        const QImage drawn = bar->m_pActionButton->grab().toImage();
        const QPointF centre = QRectF(drawn.rect()).center();
        // On a button 95 pixels wide this is about 34 pixels from the centre, with the rim at
        // about 47.
        const double radius = drawn.width() * 0.36;
        double r = 0, g = 0, b = 0;
        int n = 0;
        // Steps of 10 degrees give 36 samples, enough to even out shading across the face.
        for (int degrees = 0; degrees < 360; degrees += 10) {
            const double angle = qDegreesToRadians(double(degrees));
            const QColor c = drawn.pixelColor(int(centre.x() + radius * std::cos(angle)),
                                              int(centre.y() + radius * std::sin(angle)));
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
        return QColor(int(r / n), int(g / n), int(b / n));
    };
    bar->m_pActionButton->setEnabled(true);
    const QColor enabled = face();
    bar->m_pActionButton->setEnabled(false);
    const QColor disabled = face();
    // The differences of the three channels are added up, so the limit of 90 below corresponds to
    // about 30 per channel.
    const int apart = qAbs(enabled.red() - disabled.red()) + qAbs(enabled.green() - disabled.green())
                      + qAbs(enabled.blue() - disabled.blue());
    QVERIFY2(apart > 90, qPrintable(QStringLiteral("%1 enabled, %2 disabled").arg(enabled.name(), disabled.name())));
    // Enabled it is blue, as the program's other working buttons are.
    QVERIFY2(enabled.blue() > enabled.red() + 60, qPrintable(enabled.name()));
}

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestScanBar)
#include "tst_scan_bar.moc"
