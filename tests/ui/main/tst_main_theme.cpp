// The main window's and option menu's themes: the chrome, border, logos,
// title colour and button sheets of each theme, the restyle of a page by
// window state, the pages reached by a theme change, the lock of the option
// menu, and pictures of pages 1, 2 and 7 with the menu beside them in the
// three themes.
#include "MainTestSupport.h"

#include "forensic/ForensicDiskImageWdgt.h"
#include "forensic/ForensicLoadImageWdgt.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/OptionButtons.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ThemedMenuStyle.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/ThemeChrome.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>

namespace {

// Tail of the window's border sheet. The tests compare whole strings, so the order of the corners
// and the missing spaces after the semicolons matter: "border:1px solid #7789B7;" plus this must
// equal the sheet exactly.
const char kCorners[] = "border-top-left-radius: 10px;border-top-right-radius: 10px;"
                        "border-bottom-left-radius: 10px;border-bottom-right-radius: 10px;";

// Shows `pageId` alone in the page area, as a switch would leave it.
void ShowOnly(MainWindow *window, int pageId)
{
    // An id without a page is skipped. Only visibility is changed here, so a test that needs the
    // chrome of the page it shows has to apply it afterwards.
    for (int id = 1; id <= 28; ++id) {
        if (QWidget *page = window->PageWidget(id))
            page->setVisible(id == pageId);
    }
}

// QLabel::pixmap() returns null while the label has no picture, and the result is then a null
// image. Two null images compare equal, so a caller should check isNull() before it trusts a
// match. The conversion to ARGB32 is needed because QImage's comparison also fails on different
// formats.
QImage PixmapImage(const QLabel *label)
{
    const QPixmap *pixmap = label->pixmap();
    return pixmap ? pixmap->toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
}

// Converts to the same format as PixmapImage, so that the two can be compared. A path that names
// no picture gives a null image, which entrySheetAndPalette uses to prove that a picture is
// absent.
QImage ResourceImage(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

// Reads one colour group only. A palette keeps separate colours for active, inactive and disabled
// widgets, so the callers loop over all three.
QColor WindowTextIn(const QWidget *widget, QPalette::ColorGroup group)
{
    return widget->palette().brush(group, QPalette::WindowText).color();
}

// The top colour of a "stop:0 #RRGGBB" gradient sheet.
QColor TopColour(const QString &sheet)
{
    // The marker "stop:0 " is seven characters long and "#RRGGBB" is seven more, so "stop:0
    // #6D8DBD, stop:1 #3B4172" gives #6D8DBD. The first match is used, and a sheet without the
    // marker gives an invalid colour.
    const int at = sheet.indexOf(QLatin1String("stop:0 "));
    return at < 0 ? QColor() : QColor(sheet.mid(at + 7, 7));
}

// Compares channel by channel and ignores alpha. A sampled pixel lies a little way down a
// gradient, so it may differ slightly from the top colour: #6D8DBD and #6F8BBF differ by 2 in each
// channel and pass, while a difference of 7 in a single channel fails at the default tolerance.
bool Near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// Builds a new main window for each test or data row, sets gApp.Theme, has the window restyle
// itself, and then compares style sheets, palettes, label pictures or grabbed pixels with fixed
// values. The theme and edition live in the global gApp and the shared environment, so a test
// inherits whatever is set there. darkToVibrantOnGeneral and buttonSheets set no theme before
// their first checks and expect Dark, so Dark must be in force again whenever a test begins.
class TestMainTheme : public QObject
{
    Q_OBJECT

private:
    // Created once before the first test and deleted after the last, so it outlives every window
    // built here.
    MainWindowEnvironment *m_env = nullptr;
    // The window of the running test, kept as a member so that cleanup() can reach it.
    MainWindow *m_window = nullptr;

    // Stores the pointer before returning it, because a failed QVERIFY leaves the test function at
    // once and cleanup() must still find the window. Call it once per test: a second call would
    // overwrite the only pointer to the first window.
    MainWindow *Build()
    {
        m_window = new MainWindow;
        return m_window;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void darkToVibrantOnGeneral();
    void borderAndTitleByTheme_data();
    void borderAndTitleByTheme();
    void productLogo_data();
    void productLogo();
    void buttonSheets();
    void restyleSpacerByWindowState();
    void themeChangeReachesPages();
    void lockedMenu();
    void unlockedMenu();
    void entrySheetAndPalette_data();
    void entrySheetAndPalette();
    void pictures_data();
    void pictures();
};

void TestMainTheme::initTestCase()
{
    m_env = new MainWindowEnvironment;
}

void TestMainTheme::cleanupTestCase()
{
    // Qt Test has run cleanup() for the last test by now, so no test window still needs the
    // environment.
    delete m_env;
}

// Qt Test calls this after each test function and after each data row, also when one fails. The
// window is let go first, then the standard edition is set again, so that a photo or forensic row
// does not decide what the next window looks like.
void TestMainTheme::cleanup()
{
    MainWindowEnvironment::Forget(m_window);
    m_env->UseEdition(ProductDataRecovery, 0, false);
}

void TestMainTheme::darkToVibrantOnGeneral()
{
    MainWindow *window = Build();
    // Qt counts a child as visible only while its parents are shown too, so the window comes
    // before the page.
    window->show();
    ShowOnly(window, PageGeneral);
    window->ApplyTheme();
    // The Dark gradient is the starting point; without this check the Vibrant values below would
    // not prove a change.
    QVERIFY(window->CentralFrame->styleSheet().contains(QLatin1String("stop:0 #393939, stop:1 #2A2A2A")));

    gApp.Theme = ThemeVibrant;
    window->ApplyTheme();
    QCOMPARE(window->CentralFrame->styleSheet(),
             QStringLiteral("background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 #6D8DBD, stop:1 #3B4172);"));
    // Both stops are the same, so the bar is flat, and they equal the top stop of the central
    // frame, so the bar runs into the frame without an edge.
    QCOMPARE(window->TitleBar->styleSheet(),
             QStringLiteral("background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 #6D8DBD, stop:1 #6D8DBD);"));
    QCOMPARE(window->ToolbarStrip->styleSheet(),
             QStringLiteral("QLabel {border-width: 0;border-radius: 0;background: qlineargradient(x1:0 y1:0, x2:0 "
                            "y2:1, stop:0 #6481AE, stop:1 #6481AE);}"));
    // The colour depends on the visible page as well as the theme: Vibrant gives #7789B7 here with
    // General shown, but #9494BC on page 1 in borderAndTitleByTheme.
    QCOMPARE(window->styleSheet(), QStringLiteral("border:1px solid #7789B7;") + QLatin1String(kCorners));
    QCOMPARE(window->OptionMenu->OptionsFrame->styleSheet(),
             QStringLiteral("background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 #7E9BCA, stop:1 #515B89);"));
    // Two throwaway menus supply the expected sheets. They are first shown to differ, since
    // otherwise the last comparison would also pass for a menu styled for page 1.
    QMenu general;
    SetThemedMenuStyle(&general, PageGeneral);
    QMenu firstPage;
    SetThemedMenuStyle(&firstPage, PageWhatToRecover);
    QVERIFY(general.styleSheet() != firstPage.styleSheet());
    QCOMPARE(window->MoreOptionsMenu->styleSheet(), general.styleSheet());
}

// One grey value stands for red, green and blue alike, so 239 means the colour (239, 239, 239).
// The Vibrant row names its page because that border changes from page to page.
void TestMainTheme::borderAndTitleByTheme_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("border");
    QTest::addColumn<int>("grey");
    QTest::newRow("Light") << int(ThemeLight) << "border:1px solid #D5D5D5;" << 0;
    QTest::newRow("Dark") << int(ThemeDark) << "border:1px solid #505050;" << 239;
    QTest::newRow("Vibrant, page 1") << int(ThemeVibrant) << "border:1px solid #9494BC;" << 255;
}

void TestMainTheme::borderAndTitleByTheme()
{
    QFETCH(int, theme);
    QFETCH(QString, border);
    QFETCH(int, grey);
    MainWindow *window = Build();
    window->show();
    gApp.Theme = quint8(theme);
    window->ApplyTheme();
    QCOMPARE(window->styleSheet(), border + QLatin1String(kCorners));
    // All three groups must hold the same colour, or the title would change its shade when the
    // window loses focus or is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(WindowTextIn(window->TitleText, group), QColor(grey, grey, grey, 255));
}

void TestMainTheme::productLogo_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("picture");
    const struct
    {
        int theme;
        const char *folder;
    } themes[] = {{ThemeLight, "Light"}, {ThemeDark, "Dark"}, {ThemeVibrant, "Rainbow"}};
    // Three themes with two products each make six rows. The folder for Vibrant is called
    // "Rainbow", so the path can't be built from the theme's name.
    for (const auto &theme : themes) {
        QTest::addRow("photo, %s", theme.folder)
            << int(ProductPhotoRecovery) << theme.theme
            << QStringLiteral(":/images/Res/%1/img_PhotoZozozudiSmallLogo.png").arg(QLatin1String(theme.folder));
        QTest::addRow("data, %s", theme.folder)
            << int(ProductDataRecovery) << theme.theme
            << QStringLiteral(":/images/Res/%1/img_DataZozozudiSmallLogo.png").arg(QLatin1String(theme.folder));
    }
}

void TestMainTheme::productLogo()
{
    QFETCH(int, product);
    QFETCH(int, theme);
    QFETCH(QString, picture);
    // The product is set before the window is built and the theme after it, so the logo has to
    // follow both the edition at construction and a later ApplyTheme.
    m_env->UseEdition(quint8(product), 0, false);
    MainWindow *window = Build();
    gApp.Theme = quint8(theme);
    window->ApplyTheme();
    const QImage expected = ResourceImage(picture);
    // A missing resource would give a null image, and that would match a label without a picture.
    QVERIFY(!expected.isNull());
    QCOMPARE(PixmapImage(window->ProductLogo), expected);
    QVERIFY(window->ProductLogo->hasScaledContents());
    // Keeps the first four parts between slashes:
    // ":/images/Res/Light/img_PhotoZozozudiSmallLogo.png" becomes ":/images/Res/Light". The
    // company logo is therefore looked up in the same theme folder, whatever the product.
    const QImage company = ResourceImage(picture.section(QLatin1Char('/'), 0, 3) + QStringLiteral("/img_CompanyLogo.png"));
    QVERIFY(!company.isNull());
    QCOMPARE(PixmapImage(window->CompanyLogo), company);
}

void TestMainTheme::buttonSheets()
{
    MainWindow *window = Build();
    window->ApplyTheme();
    // The tool tip rule that ends the toolbar buttons' sheets. It carries its own colours, so tips
    // stay black on white in Dark too.
    const QString tip = QStringLiteral("QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}");
    QCOMPARE(window->MoreToolsButton->styleSheet(),
             QStringLiteral("QPushButton{background-color: transparent; border: 0px}QPushButton{border-image: "
                            "url(:/images/Res/Dark/img_MoreOptions.png);}QPushButton:hover { border-image: "
                            "url(:/images/Res/Dark/img_MoreOptionsHover.png)}QPushButton:pressed { border-image: "
                            "url(:/images/Res/Dark/img_MoreOptionsPressed.png);}QPushButton:disabled { border-image: "
                            "url(:/images/Res/Dark/img_MoreOptionsDisabled.png);}")
                 + tip);
    // Qt draws a small arrow on a button that has a menu; the last rule removes it. It stands
    // after the tool tip rule, so the order of the two is checked as well.
    QVERIFY(window->MoreOptionsButton->styleSheet().endsWith(tip + QStringLiteral("QPushButton::menu-indicator{image:none;}")));
    QVERIFY(window->MoreOptionsButton->styleSheet().contains(QLatin1String("Res/Dark/img_MenuOptionsDisabled.png")));
    QCOMPARE(window->HelpButton->styleSheet(),
             QStringLiteral("QPushButton{background-color: transparent; border: 0px;border-radius:0px;}QPushButton{"
                            "border-image: url(:/images/Res/Dark/img_Help.png)}QPushButton:hover { border-image: "
                            "url(:/images/Res/Dark/img_HelpHover.png)}QPushButton:pressed { border-image: "
                            "url(:/images/Res/Dark/img_HelpPressed.png);}QPushButton:disabled { border-image: "
                            "url(:/images/Res/Dark/img_HelpDisabled.png);}")
                 + tip);
    // The window buttons take their pictures from the TitleBar folder, and their sheet has neither
    // a disabled state nor a tool tip rule.
    QCOMPARE(window->MinimizeWindowButton->styleSheet(),
             QStringLiteral("QPushButton{background-color: transparent; border: 0px;border-radius: 0px;}QPushButton{"
                            "border-image: url(:/images/TitleBar/Dark/img_Minimize.png)}QPushButton:hover { "
                            "border-image: url(:/images/TitleBar/Dark/img_MinimizeHover.png)}QPushButton:pressed { "
                            "border-image: url(:/images/TitleBar/Dark/img_MinimizePressed.png);}"));

    // Vibrant: "Rainbow" for the toolbar, "Vibrant" for the window buttons.
    gApp.Theme = ThemeVibrant;
    window->ApplyTheme();
    QVERIFY(window->RecoverNonBootButton->styleSheet().contains(
        QLatin1String("url(:/images/Res/Rainbow/img_CreateZozozudiDriveHover.png)")));
    QVERIFY(window->LabServicesButton->styleSheet().contains(QLatin1String("Res/Rainbow/img_LabServiceIcon.png")));
    QVERIFY(window->CloseWindowButton->styleSheet().contains(QLatin1String("TitleBar/Vibrant/img_ClosePressed.png")));
    QVERIFY(!window->CloseWindowButton->styleSheet().contains(QLatin1String("disabled")));
}

void TestMainTheme::restyleSpacerByWindowState()
{
    MainWindow *window = Build();
    window->show();
    QLabel *spacer = window->PageSpacer(PageRecoverFrom);
    QVERIFY(spacer);
    // The product is cut to a whole number, not rounded: 30 at scale 1.0, 45 at 1.5, but 37 at
    // 1.25.
    QCOMPARE(spacer->width(), int(30.0f * gApp.UiScale));
    window->showMaximized();
    // The window system may report the new state later, so the check is repeated until it holds.
    // RestylePage goes by the window's state and must not run before that.
    QTRY_VERIFY(window->isMaximized());
    window->RestylePage(PageRecoverFrom);
    // isHidden() reads the spacer's own flag. isVisible() would be of no use, since the page
    // around it is not the one being shown.
    QVERIFY(!spacer->isHidden());
    // Restyling must leave painting switched on, because a widget with updates disabled no longer
    // repaints.
    QVERIFY(window->PageWidget(PageRecoverFrom)->updatesEnabled());
    window->showNormal();
    QTRY_VERIFY(!window->isMaximized());
    window->RestylePage(PageRecoverFrom);
    QVERIFY(spacer->isHidden());
    // The result page has no spacer, so callers of PageSpacer must be ready for null.
    QVERIFY(!window->PageSpacer(PageScanResult));
}

void TestMainTheme::themeChangeReachesPages()
{
    MainWindow *window = Build();
    // The Load Case switch is redrawn in the state it stands in.
    window->ForensicLoadImagePage->SetDeepScanSliderImage(0);
    // -1 is no state the switch can be drawn in, so it serves as a marker. If the theme change
    // passed this page by, the marker would still be there, and the 0 below shows that the picture
    // was set again.
    window->ForensicLoadImagePage->DeepScanSliderState = -1;
    window->ForensicDiskImagePage->SetDeepScanSliderImage(0);
    window->ForensicDiskImagePage->DeepScanSliderState = -1;
    gApp.Theme = ThemeLight;
    window->ApplyTheme();
    QCOMPARE(window->ForensicLoadImagePage->DeepScanSliderState, 0);
    QCOMPARE(window->ForensicDiskImagePage->DeepScanSliderState, 0);
    // Redrawing must not alter the choice itself, which was set to 0 above.
    QCOMPARE(gApp.DeepScanSelected, quint8(0));
    // The option menu went with it: the Light frame and entry sheet.
    QCOMPARE(window->OptionMenu->OptionsFrame->styleSheet(), gApp.ThemeStyleStrings[17]);
    QVERIFY(window->OptionMenu->m_pGeneral->styleSheet().contains(QLatin1String("Res/Light/img_ButtonBoundary.png")));
}

void TestMainTheme::lockedMenu()
{
    MainWindow *window = Build();
    CustomZozozudiOptionWidget *menu = window->OptionMenu;
    menu->show();
    // Selecting one entry gives both kinds of picture to compare with later: Recover From in its
    // selected look and General in its normal one.
    menu->OnRecoverFromClicked();
    const QImage selected = PixmapImage(menu->m_pRecoverFrom->m_pIconLabel);
    const QImage normal = PixmapImage(menu->m_pGeneral->m_pIconLabel);
    // Both pictures must exist, since two null images would make the later comparisons pass
    // without showing anything.
    QVERIFY(!selected.isNull());
    QVERIFY(!normal.isNull());

    menu->DisableOptions();
    QVERIFY(!gApp.HomeOptionsEnabled);
    // Sixteen entries, held as QPushButton so that More can stand in the same list as the options.
    const QList<QPushButton *> entries{menu->m_pWhatToRecover,  menu->m_pRecoverFrom,      menu->m_pRecoverNonBootPC,
                                       menu->m_pResumeZozozudi, menu->m_pCreateImage,      menu->m_pRecoverFromImage,
                                       menu->m_pGeneral,        menu->m_pAddRawFileFormats, menu->m_pForensicTool,
                                       menu->m_pMore,           menu->m_pVirtualMachineZozozudi, menu->m_pRAIDZozozudi,
                                       menu->m_pRecoverNASOnline, menu->m_pCreateNewCase, menu->m_pLoadCase,
                                       menu->m_pForensicSettings};
    for (QPushButton *entry : entries)
        QVERIFY2(!entry->isEnabled(), qPrintable(entry->objectName()));
    // The lock fades the text through an opacity effect on the label, not through its colour. The
    // cast gives null if the label has no effect or one of another kind.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(menu->m_pGeneral->m_pTextLabel->graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->opacity(), 0.6);

    // Hovering changes no picture; a click selects nothing.
    QEvent enter(QEvent::Enter);
    // sendEvent delivers at once, so the picture can be checked on the next line, and the real
    // mouse pointer plays no part.
    QCoreApplication::sendEvent(menu->m_pGeneral, &enter);
    QCOMPARE(PixmapImage(menu->m_pGeneral->m_pIconLabel), normal);
    QTest::mouseClick(menu->m_pGeneral, Qt::LeftButton);
    QVERIFY(!menu->m_pGeneral->isChecked());
    // It is not enough that General stays unchecked: the earlier selection must survive the click,
    // in both its checked state and its picture.
    QVERIFY(menu->m_pRecoverFrom->isChecked());
    QCOMPARE(PixmapImage(menu->m_pRecoverFrom->m_pIconLabel), selected);
}

void TestMainTheme::unlockedMenu()
{
    // The forensic edition shows Recover Non Boot PC in its title bar; the
    // lock reaches it.
    m_env->UseEdition(ProductDataRecovery, 6, false);
    MainWindow *window = Build();
    CustomZozozudiOptionWidget *menu = window->OptionMenu;
    // The window is never shown in this test, so isHidden() is used: it tells whether the button
    // itself was hidden.
    QVERIFY(!window->RecoverNonBootButton->isHidden());
    // The selection is made before the lock, so that the end of the test can show that locking and
    // unlocking leave it alone.
    menu->OnForensicLoadImageClicked();
    const QImage selected = PixmapImage(menu->m_pLoadCase->m_pIconLabel);

    menu->DisableOptions();
    QVERIFY(!window->RecoverNonBootButton->isEnabled());
    menu->EnableOptions();
    QVERIFY(gApp.HomeOptionsEnabled);
    QVERIFY(window->RecoverNonBootButton->isEnabled());
    QVERIFY(menu->m_pMore->isEnabled());
    // Qt lets a graphics effect belong to one widget at a time and takes it from the old one when
    // it is set on another. Each label therefore needs its own effect, and the set counts how many
    // different ones there are.
    QSet<QGraphicsEffect *> effects;
    const QList<CustomOptionButton *> options{
        menu->m_pWhatToRecover,  menu->m_pRecoverFrom,       menu->m_pRecoverNonBootPC,      menu->m_pResumeZozozudi,
        menu->m_pCreateImage,    menu->m_pRecoverFromImage,  menu->m_pGeneral,               menu->m_pAddRawFileFormats,
        menu->m_pForensicTool,   menu->m_pRecoverNASOnline,  menu->m_pVirtualMachineZozozudi, menu->m_pRAIDZozozudi,
        menu->m_pCreateNewCase,  menu->m_pLoadCase,          menu->m_pForensicSettings};
    for (CustomOptionButton *option : options) {
        QVERIFY(option->isEnabled());
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(option->m_pTextLabel->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 1.0);
        effects.insert(effect);
    }
    effects.insert(menu->m_pMore->m_pTextLabel->graphicsEffect());
    // Fifteen options and More. A shared effect would make the number smaller.
    QCOMPARE(effects.size(), 16);
    QVERIFY(menu->m_pLoadCase->isChecked());
    QCOMPARE(PixmapImage(menu->m_pLoadCase->m_pIconLabel), selected);
}

void TestMainTheme::entrySheetAndPalette_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("entryGrey");
    QTest::addColumn<int>("headingGrey");
    // In Light the entries are darker than their headings, 30 against 80; in the other two themes
    // both are white.
    QTest::newRow("Light") << int(ThemeLight) << "Light" << 30 << 80;
    QTest::newRow("Dark") << int(ThemeDark) << "Dark" << 255 << 255;
    QTest::newRow("Vibrant") << int(ThemeVibrant) << "Rainbow" << 255 << 255;
}

void TestMainTheme::entrySheetAndPalette()
{
    QFETCH(int, theme);
    QFETCH(QString, folder);
    QFETCH(int, entryGrey);
    QFETCH(int, headingGrey);
    MainWindow *window = Build();
    CustomZozozudiOptionWidget *menu = window->OptionMenu;
    gApp.Theme = quint8(theme);
    window->ApplyTheme();
    const QString sheet = menu->m_pLoadCase->styleSheet();
    QVERIFY(sheet.contains(QStringLiteral("QPushButton:pressed { border-image: url(:/images/Res/%1/img_ButtonBoundary.png);}")
                               .arg(folder)));
    // Checked and pressed use the same boundary picture, so a selected entry keeps the frame it
    // showed while being pressed.
    QVERIFY(sheet.contains(QStringLiteral("QPushButton:checked { border-image: url(:/images/Res/%1/img_ButtonBoundary.png);}")
                               .arg(folder)));
    // The normal and hover frame names no picture that exists.
    QVERIFY(sheet.contains(QStringLiteral("url(:/images/Res/%1/img_.png)").arg(folder)));
    // Guards the empty frame: adding a picture under this name would put a border on all entries
    // at rest.
    QVERIFY(QImage(QStringLiteral(":/images/Res/%1/img_.png").arg(folder)).isNull());
    QVERIFY(!QImage(QStringLiteral(":/images/Res/%1/img_ButtonBoundary.png").arg(folder)).isNull());
    // The disabled group matters most for the entries, because locking disables them and must fade
    // the text without changing its colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(WindowTextIn(menu->m_pLoadCase->m_pTextLabel, group), QColor(entryGrey, entryGrey, entryGrey));
        QCOMPARE(WindowTextIn(menu->m_pRecoverNASOnline->m_pTextLabel, group), QColor(entryGrey, entryGrey, entryGrey));
        QCOMPARE(WindowTextIn(menu->m_pSettingsHeading, group), QColor(headingGrey, headingGrey, headingGrey));
        QCOMPARE(WindowTextIn(menu->m_pForensicCaseHeading, group), QColor(headingGrey, headingGrey, headingGrey));
    }
}

void TestMainTheme::pictures_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("page");
    const struct
    {
        int theme;
        const char *name;
    } themes[] = {{ThemeLight, "light"}, {ThemeDark, "dark"}, {ThemeVibrant, "vibrant"}};
    for (const auto &theme : themes) {
        // Nine rows in all. The tag also becomes part of the kept picture's name, so "dark_page7"
        // is stored as "theme_dark_page7".
        for (int page : {PageWhatToRecover, PageRecoverFrom, PageGeneral})
            QTest::addRow("%s_page%d", theme.name, page) << theme.theme << page;
    }
}

// The window and the option menu beside it, composed into one picture as
// they stand on screen; the colours of the chrome are checked on it.
void TestMainTheme::pictures()
{
    QFETCH(int, theme);
    QFETCH(int, page);
    // Set before the window is built, so construction already runs in the theme under test.
    gApp.Theme = quint8(theme);
    MainWindow *window = Build();
    window->move(100, 60);
    window->show();
    // The page is shown before ApplyTheme, which goes by the visible page. The option menu's frame
    // is styled after it, so that this page's background is the one that stays.
    ShowOnly(window, page);
    window->ApplyChromeSheets(page);
    window->ApplyTheme();
    window->OptionMenu->OptionsFrame->setStyleSheet(OptionMenuBackgroundFor(page));
    window->RestylePage(page);
    window->OptionMenu->move(window->x() - 30, window->y() + window->TitleBar->height()
                                                     + window->ToolbarStrip->height() + 10);
    window->OptionMenu->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const QImage frame = window->grab().toImage();
    const QImage menu = window->OptionMenu->grab().toImage();
    // The frame is drawn 30 pixels from the left, which leaves room for the menu to stick out
    // there and 10 black pixels at the right.
    QImage picture(frame.width() + 40, frame.height() + 20, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    {
        // The inner block ends the painter before the picture is kept, so all drawing is finished
        // by then.
        QPainter painter(&picture);
        painter.drawImage(30, 0, frame);
        // Taking off the window's y leaves the menu's distance from the top edge: with bars of 40
        // and 28 pixels and a gap of 10 that is 78.
        painter.drawImage(0, window->OptionMenu->y() - window->y(), menu);
    }
    // Kept before the colour checks, so that a failing row still leaves its picture to look at.
    KeepPicture(picture, QStringLiteral("theme_%1").arg(QLatin1String(QTest::currentDataTag())));

    const ChromeSheets chrome = ChromeSheetsFor(page);
    const int middle = frame.width() / 2;
    // The title bar under its middle, the toolbar strip at its left.
    QVERIFY2(Near(frame.pixelColor(middle, 3), TopColour(chrome.title)),
             qPrintable(frame.pixelColor(middle, 3).name()));
    // Half-way down the strip: 40 + 28 / 2 = 54.
    const int stripY = window->TitleBar->height() + window->ToolbarStrip->height() / 2;
    QVERIFY2(Near(frame.pixelColor(window->ToolbarStrip->width() / 3, stripY), TopColour(chrome.strip)),
             qPrintable(frame.pixelColor(window->ToolbarStrip->width() / 3, stripY).name()));
    // The border on the left edge, half-way down.
    const QString border = gApp.GetDialogBorderStyle(gApp.GetCurrentPageId(), true);
    // Cuts the seven characters from the '#', so "border:1px solid #7789B7;" gives #7789B7.
    const QColor borderColour(border.mid(border.indexOf(QLatin1Char('#')), 7));
    // The border is one pixel wide, so column 0 is the only one to sample, and half the height
    // keeps clear of the rounded corners.
    QVERIFY2(Near(frame.pixelColor(0, frame.height() / 2), borderColour),
             qPrintable(frame.pixelColor(0, frame.height() / 2).name()));
    // The option menu's top below its rounded corners.
    const QColor menuTop = menu.pixelColor(menu.width() / 2, 1);
    QVERIFY2(Near(menuTop, TopColour(OptionMenuBackgroundFor(page)), 10), qPrintable(menuTop.name()));

    CustomZozozudiOptionWidget *options = window->OptionMenu;
    for (QLabel *label : options->findChildren<QLabel *>()) {
        // isVisibleTo() leaves out labels hidden inside the menu, and labels without text, such as
        // the icons, have nothing to fit.
        if (label->isVisibleTo(options) && !label->text().isEmpty())
            QVERIFY2(TextFits(label), qPrintable(label->text()));
    }
}

// The class has Q_OBJECT and is defined in a .cpp, so its moc file must be included after the
// definition.
QTEST_MAIN(TestMainTheme)
#include "tst_main_theme.moc"
