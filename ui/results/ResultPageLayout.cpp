// The widgets of the result page, built once by the constructor: the top bar
// with its menus and find box, the left lists with their list buttons, the
// right details tree and thumbnail list, the progress labels and the bottom
// link pairs, in the three themes and with the per-language sizes.
#include "ui/results/ResultPageLayout.h"
#include "ui/results/ScanResultPageWdgt.h"

#include "core/FileHashing.h"
#include "core/HashAlgorithmTable.h"
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/FileMask.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MacSplitter.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/CustomSearchWidget.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Creates the page's widgets in steps that pass member pointers to one another, so the order of
// calls matters. BuildTopBar and CreateMenuActions come before the two menu builders' use of their
// buttons and actions; BuildResultViews and BuildListButtons come before BuildProgressArea, which
// fills the right pane; BuildLeftPane then puts both panes into m_pSplitter, which must already
// exist. BuildPageBackground stacks the finished areas and InstallCentralWidget puts them on the
// page. Style texts are written for the Vibrant theme and rewritten by Themed, and widgets that
// depend on the page's state start hidden.
constexpr int kPageId = 9;

// Appended to the button sheets because a tooltip takes the style sheet of the widget it belongs
// to. None of the theme swaps touches these two colours, so tooltips are black on white in every
// theme.
const char kToolTipStyle[] = "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}";
// The colour #00D7FF is also the search text that LinkStyle swaps for the dark and light themes.
// If it is changed here alone, the swap finds nothing and those themes show the Vibrant colour.
const char kLinkStyle[] = "QPushButton{background-color: transparent; border: 0px;color:#00D7FF;border-radius: "
                          "0px;}QPushButton:pressed{border:none;}QToolTip{color: #000000;background-color:#FFFFFF;"
                          "border-radius: 0px;}";

// A width, height or gap of the design times the scale, truncated.
int S(int design)
{
    // At a scale of 1.5 a design value of 25 gives 37 and 15 gives 22. Each value is truncated by
    // itself, so a row of scaled parts can be a few pixels narrower than its scaled total.
    return int(float(design) * gApp.UiScale);
}

// The size is in points and is not multiplied by gApp.UiScale, unlike the widths and heights that
// go through S. A longer text or a larger font therefore needs a look at the fixed widths around
// it.
QFont Roboto(int points, bool bold = false, bool underline = false)
{
    QFont font(QStringLiteral("Roboto"), points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// The theme's variant of a Vibrant text: the picture folder, then colours.
QString Themed(QString vibrant, std::initializer_list<std::pair<const char *, const char *>> dark = {},
               std::initializer_list<std::pair<const char *, const char *>> light = {})
{
    // Every occurrence is replaced, so ":/images/Res/Rainbow/img_Help.png" becomes
    // ":/images/Res/Dark/img_Help.png" wherever it stands in a sheet. The colour pairs run one
    // after another on the same text, so a later pair would also match what an earlier one has
    // just written.
    switch (gApp.Theme) {
    case ThemeDark:
        vibrant.replace(QLatin1String("Rainbow"), QLatin1String("Dark"));
        for (const auto &swap : dark)
            vibrant.replace(QLatin1String(swap.first), QLatin1String(swap.second));
        return vibrant;
    case ThemeLight:
        vibrant.replace(QLatin1String("Rainbow"), QLatin1String("Light"));
        for (const auto &swap : light)
            vibrant.replace(QLatin1String(swap.first), QLatin1String(swap.second));
        return vibrant;
    case ThemeVibrant:
        return vibrant;
    default:
        // An unknown theme gives an empty text, which as a style sheet means no styling at all.
        // ThemeColour differs here and falls back to the Vibrant colour.
        return QString();
    }
}

// The arguments stand in the order Vibrant, dark, light, and nothing but their position tells them
// apart at the call.
QColor ThemeColour(QColor vibrant, QColor dark, QColor light)
{
    switch (gApp.Theme) {
    case ThemeDark: return dark;
    case ThemeLight: return light;
    default: return vibrant;
    }
}

void SetTextColour(QWidget *widget, const QColor &colour)
{
    // Starts from the widget's present palette so that its other roles survive. All three groups
    // get the colour, otherwise the text would change its look when the window loses focus or the
    // label is disabled.
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// The image buttons' sheet ("full" with the disabled picture and, unless
// `noMenuRule`, the menu-indicator rule; the short form otherwise).
QString ImageButtonStyle(const QString &image, bool noMenuRule = false)
{
    // The one argument fills every %1, so "Help" asks for four pictures: img_Help.png,
    // img_HelpHover.png, img_HelpPressed.png and img_HelpDisabled.png. A new image name needs all
    // four in each theme folder.
    const QString folder = QStringLiteral(":/images/Res/Rainbow/img_") + image;
    QString sheet = QStringLiteral("QPushButton{background-color: transparent; border: 0px;border-radius:0px;}"
                                   "QPushButton{border-image: url(%1.png)}QPushButton:hover { border-image: "
                                   "url(%1Hover.png)}QPushButton:pressed { border-image: url(%1Pressed.png);}"
                                   "QPushButton:disabled { border-image: url(%1Disabled.png);}")
                        .arg(folder);
    // Qt draws a small arrow on a push button that has a menu; this rule removes it. A button
    // without a menu can leave the rule out, as the Help button does.
    if (!noMenuRule)
        sheet += QStringLiteral("QPushButton::menu-indicator{image:none;}");
    sheet += QLatin1String(kToolTipStyle);
    return Themed(sheet);
}

// Follows the same picture naming as ImageButtonStyle, but the flag has the opposite sense: true
// adds the menu-indicator rule here, while true leaves it out there.
QString ShortButtonStyle(const QString &image, bool menuRule)
{
    const QString folder = QStringLiteral(":/images/Res/Rainbow/img_") + image;
    QString sheet = QStringLiteral("QPushButton{background-color: transparent; border: 0px}QPushButton{border-image: "
                                   "url(%1.png);}QPushButton:hover { border-image: url(%1Hover.png)}"
                                   "QPushButton:pressed { border-image: url(%1Pressed.png);}QPushButton:disabled { "
                                   "border-image: url(%1Disabled.png);}")
                        .arg(folder);
    sheet += QLatin1String(kToolTipStyle);
    if (menuRule)
        sheet += QStringLiteral("QPushButton::menu-indicator{image:none;}");
    return Themed(sheet);
}

QString FindExpandStyle()
{
    // One alternative picture serves hover, pressed and disabled. The "Dark" at the end of its
    // name is part of the file name and not the theme: Themed replaces only "Rainbow", so the
    // light theme asks for Light/img_FindExpandDark.png.
    const QString base = QStringLiteral(":/images/Res/Rainbow/img_FindExpand");
    return Themed(QStringLiteral("QPushButton{background-color: transparent; border: 0px;border-radius:0px;}"
                                 "QPushButton{border-image: url(%1.png)}QPushButton:hover { border-image: "
                                 "url(%1Dark.png)}QPushButton:pressed { border-image: url(%1Dark.png);}"
                                 "QPushButton:disabled { border-image: url(%1Dark.png);}"
                                 "QPushButton::menu-indicator{image:none;}")
                      .arg(base)
                  + QLatin1String(kToolTipStyle));
}

QString LinkStyle()
{
    return Themed(QLatin1String(kLinkStyle), {{"#00D7FF", "#67C2FF"}}, {{"#00D7FF", "#026FF3"}});
}

// Strings of GlobalApp::ThemeStyleStrings: the page header strip, the
// result trees, the list view and the scroll bars, by theme.
QString HeaderStripStyle() { return ThemeStyleString(57, 12, 15); }
QString ScrollStyle() { return ThemeStyleString(82, 77, 79); }
// setStyleSheet replaces a widget's whole sheet, so the scroll-bar rules have to travel in the
// same text as the tree rules. Setting them in a second call would drop the first.
QString TreeStyle() { return ThemeStyleString(103, 101, 100) + ScrollStyle(); }
QString ListStyle() { return ThemeStyleString(111, 112, 113) + ScrollStyle(); }

// A value of a per-language table: `values` in the order of `languages`,
// `others` for the rest.
int ByLanguage(std::initializer_list<std::pair<int, int>> rows, int others)
{
    // The first matching row wins, so a second row for the same language would have no effect.
    // With the rows DE 80 and FR 68 and 70 for the others, LanguageFR gives 68 and LanguageIT
    // gives 70. The result is a design value that the caller still has to scale.
    const int language = ActiveLanguage();
    for (const auto &row : rows) {
        if (row.first == language)
            return row.second;
    }
    return others;
}

QLabel *NewLabel(QWidget *parent, const QString &text, const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    return label;
}

void Translucent(QWidget *widget)
{
    widget->setAttribute(Qt::WA_TranslucentBackground);
}

QGridLayout *BareGrid()
{
    // The grid has no parent yet. Whoever asks for it must hand it to a widget or to another
    // layout, which then owns it. Margins and spacing are zeroed because the style's defaults
    // would add pixels that the design widths don't count.
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

// A column of fixed width in `grid` that holds nothing.
void Gap(QGridLayout *grid, int column, int width)
{
    grid->setColumnMinimumWidth(column, width);
    // Without stretch the column leaves spare width to the columns that ask for it.
    grid->setColumnStretch(column, 0);
}

} // namespace

// --- Top bar --------------------------------------------------------------------------

void ScanResultPageWdgt::BuildTopBar()
{
    // The progress bar and its stop button share one small grid, so they keep their distance of 5
    // from each other wherever the bar places them. Both are hidden further down until items are
    // being loaded.
    m_pItemLoadProgress = new QProgressBar(this);
    m_pItemLoadProgress->setFixedSize(S(50), S(10));
    m_pItemLoadProgress->setTextVisible(false);
    m_pItemLoadProgress->setStyleSheet(QStringLiteral(
        "QProgressBar:horizontal{border: 1px solid gray; border-radius: 2px; background-color:#676767;padding: "
        "0px;}QProgressBar::chunk:horizontal{background-color: rgb(61,158,255);margin-right: 0px;width: 1px}"));

    m_pItemStopButton = new MyButton(this);
    m_pItemStopButton->setObjectName(QStringLiteral("ItemStopButton"));
    m_pItemStopButton->setFixedSize(S(10), S(10));
    m_pItemStopButton->setToolTip(tr("Stop showing items"));
    m_pItemStopButton->setStyleSheet(Themed(QStringLiteral(
        "QPushButton{background-color: transparent; border: 0px}QPushButton{border-image: "
        "url(:/images/Res/Rainbow/img_ClearIcon.png);}QPushButton:hover { border-image: "
        "url(:/images/Res/Rainbow/img_ClearIconHover.png)}QPushButton:pressed { border-image: "
        "url(:/images/Res/Rainbow/img_ClearIconPressed.png);}QPushButton:checked { border-image: "
        "url(:/images/Res/Rainbow/img_ClearIconPressed.png);}QToolTip{color: #000000;background-color:#FFFFFF;"
        "border-radius: 0px;}")));
    connect(m_pItemStopButton, &QPushButton::clicked, this, &ScanResultPageWdgt::OnItemStop);
    connect(m_pItemStopButton, &MyButton::MousePressed, this, &ScanResultPageWdgt::OnMousePressed);
    auto *itemLoading = BareGrid();
    itemLoading->addWidget(m_pItemStopButton, 0, 0);
    Gap(itemLoading, 1, S(5));
    itemLoading->addWidget(m_pItemLoadProgress, 0, 2, Qt::AlignVCenter);

    m_pRecoverAction = new QAction(tr("&Recover..."), this);
    m_pRecoverAction->setFont(Roboto(11));
    connect(m_pRecoverAction, &QAction::triggered, this, &ScanResultPageWdgt::OnRecoverFilesOnRightClick);
    BuildTagMenu();

    // Applies the settings that the tool-bar buttons share. NoFocus keeps the keyboard focus in
    // the list when a button is clicked, and an empty tip leaves the button without a tooltip, as
    // for the find-expand button.
    const auto toolButton = [](MyButton *button, const char *name, int width, int height, const QString &tip,
                               const QString &style) {
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(S(width), S(height));
        if (!tip.isEmpty())
            button->setToolTip(tip);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(style);
        return button;
    };
    // The lambda returns its argument as a MyButton pointer. The cast back is valid because the
    // object was created as a MyOverrideButton in the same statement; with another class here it
    // would be undefined behaviour.
    m_pBackButton = static_cast<MyOverrideButton *>(
        toolButton(new MyOverrideButton(this), "BackButton", 25, 25, tr("Go back"), ImageButtonStyle(QStringLiteral("BackButton"))));
    m_pViewTypeButton = toolButton(new MyButton(this), "ViewTypeButton", 25, 25, tr("Change the item view type"),
                                   ImageButtonStyle(QStringLiteral("ListView")));
    // The Help button opens no menu, so it passes true and goes without the menu-indicator rule.
    // The view button keeps the rule because BuildViewMenu gives it a menu.
    m_pHelpButton = toolButton(new MyButton(this), "HelpButton", 25, 25, tr("Help"),
                               ImageButtonStyle(QStringLiteral("Help"), true));
    m_pMoreOptionsButton = toolButton(new MyButton(this), "MoreOptionsButton", 25, 25, tr("More Options"),
                                      ShortButtonStyle(QStringLiteral("MenuOptions"), true));
    connect(m_pMoreOptionsButton, &MyButton::MousePressed, this, &ScanResultPageWdgt::OnMousePressed);
    m_pLabServicesButton = toolButton(new MyButton(this), "LabServicesButton", 25, 25,
                                      tr("Vorlith Laboratory Services"),
                                      ShortButtonStyle(QStringLiteral("LabServiceIcon"), false));
    connect(m_pLabServicesButton, &QPushButton::clicked, this, &ScanResultPageWdgt::OnLabServices);
    connect(m_pLabServicesButton, &MyButton::MousePressed, this, &ScanResultPageWdgt::OnMousePressed);
    m_pFindButton = toolButton(new MyButton(this), "FindButton", 25, 25, tr("Find"),
                               ImageButtonStyle(QStringLiteral("FindButton")));
    m_pFindExpandButton = toolButton(new MyButton(this), "FindExpandButton", 12, 13, QString(), FindExpandStyle());
    // The two find buttons work as a pair: one opens the find box and the other closes it again.
    // They also share a cell in the bar, so one of them at most should be visible at a time.
    connect(m_pFindButton, &QPushButton::clicked, this, &ScanResultPageWdgt::OnFindExpand);
    connect(m_pFindExpandButton, &QPushButton::clicked, this, &ScanResultPageWdgt::OnFindReduce);

    const std::unique_ptr<platform::SettingsStore> productKey
        = platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    // The pointer is tested first because opening the settings may yield nothing. A missing key
    // and a missing value both count as false, which leaves the lab-service button off the bar.
    const bool labService = productKey && productKey->Value(QStringLiteral("LabService"), false).toBool();

    // This gap is a label and not a Gap column because it has to come and go with the find box. A
    // column with a minimum width would keep its 5 units of room even while the box is hidden.
    m_pFindSpacer = new QLabel(this);
    Translucent(m_pFindSpacer);
    m_pFindSpacer->setFixedWidth(S(5));
    m_pSearchWidget = new CustomSearchWidget(this);
    m_pSearchWidget->setFixedSize(S(160), S(22));
    m_pSearchWidget->setStyleSheet(Themed(QStringLiteral(
        "QLabel{background:transparent;border-image: url(:/images/Res/Rainbow/img_SearchBoundry.png);border: "
        "0px;border-radius:0px;}QLabel:hover { border-image: url(:/images/Res/Rainbow/img_SearchBoundry.png)}"
        "QLabel:pressed { border-image: url(:/images/Res/Rainbow/img_SearchBoundry.png);}QLabel:checked { "
        "border-image: url(:/images/Res/Rainbow/img_SearchBoundry.png);}")));
    // An explicit hide() is needed: a child widget that was never hidden becomes visible together
    // with its parent. These stay out of sight until code calls show() on them.
    for (QWidget *hidden : std::initializer_list<QWidget *>{m_pSearchWidget, m_pFindSpacer, m_pFindButton,
                                                             m_pFindExpandButton, m_pItemLoadProgress,
                                                             m_pItemStopButton})
        hidden->hide();

    auto *bar = BareGrid();
    Gap(bar, 0, S(10));
    auto *moreOptions = BareGrid();
    moreOptions->addWidget(m_pMoreOptionsButton, 0, 0, Qt::AlignCenter);
    bar->addLayout(moreOptions, 0, 1);
    Gap(bar, 2, S(10));
    bar->addWidget(m_pBackButton, 0, 3);
    // The view button lines up with the right edge of the left pane.
    Gap(bar, 4, int(float(255) * gApp.UiScale + float(10) * gApp.UiScale - float(48) * gApp.UiScale));
    bar->addWidget(m_pViewTypeButton, 0, 5);
    // Column 6 is the bar's one stretching column. It takes all spare width, which keeps the
    // buttons before it at the left and pushes the find box, Help and the lab-service button to
    // the right edge.
    bar->setColumnStretch(6, 1);
    bar->addLayout(itemLoading, 0, 7);
    Gap(bar, 8, S(10));
    bar->addWidget(m_pFindButton, 0, 9);
    bar->addWidget(m_pFindExpandButton, 0, 9);
    bar->addWidget(m_pFindSpacer, 0, 10);
    bar->addWidget(m_pSearchWidget, 0, 11);
    Gap(bar, 12, S(20));
    // Columns 13 and 14 hold nothing and, with no spacing in the grid, take no width.
    bar->addWidget(m_pHelpButton, 0, 15);
    if (labService) {
        Gap(bar, 16, S(10));
        bar->addWidget(m_pLabServicesButton, 0, 17, Qt::AlignCenter);
    } else {
        // The button exists in either case, so other code can use the pointer without a test. Here
        // it is in no layout, and without hide() it would appear in the page's top left corner.
        m_pLabServicesButton->hide();
    }
    Gap(bar, 18, S(20));

    m_pTopBar = new QLabel(this);
    m_pTopBar->setObjectName(QStringLiteral("TopBar"));
    m_pTopBar->setScaledContents(true);
    m_pTopBar->setFixedHeight(S(int(m_nTopBarHeight)));
    // Setting the layout makes m_pTopBar the parent of the buttons placed in it, although they
    // were created as children of the page.
    m_pTopBar->setLayout(bar);
    m_pTopBar->setStyleSheet(HeaderStripStyle());
}

void ScanResultPageWdgt::CreateMenuActions()
{
    // Takes the parent as an argument because ownership differs between the actions. Those made
    // with nullptr have no owner until BuildMoreOptionsMenu adopts them, so that method has to
    // follow this one.
    const auto action = [this](const QString &text, void (ScanResultPageWdgt::*slot)(), QObject *parent) {
        auto *made = new QAction(text, parent);
        connect(made, &QAction::triggered, this, slot);
        return made;
    };
    // Only "&About" belongs to the page; the others live with their menu.
    m_pGenerateHashAction = action(tr("Generate Hash"), &ScanResultPageWdgt::OnGetHashOfSelectedFiles, nullptr);
    // This is only the starting state; BuildMoreOptionsMenu decides again from
    // gApp.HashDuringScanningOn. Export File List and Save Scan get no second decision there and
    // stay hidden until other code shows them.
    m_pGenerateHashAction->setVisible(false);
    m_pExportFileListAction = action(tr("Export File List"), &ScanResultPageWdgt::OnSaveInHTMLWindow, nullptr);
    m_pExportFileListAction->setVisible(false);
    m_pSaveScanAction = action(tr("Save Scan"), &ScanResultPageWdgt::OnSaveScanWindow, nullptr);
    m_pSaveScanAction->setVisible(false);
    m_pAboutAction = action(tr("&About"), &ScanResultPageWdgt::OnAbout, this);
    m_pSupportTicketAction = action(tr("Submit Support Ticket"), &ScanResultPageWdgt::OnGenerateTicket, nullptr);
}

void ScanResultPageWdgt::BuildMoreOptionsMenu()
{
    m_pMoreOptionsMenu = new PopupMenu(m_pMoreOptionsButton, kPageId, this);
    m_pMoreOptionsMenu->setObjectName(QStringLiteral("MoreOptionsMenu"));
    m_pMoreOptionsMenu->setFont(Roboto(10));
    // The order of this list is the order of the entries in the menu.
    const QList<QAction *> items{m_pSaveScanAction, m_pExportFileListAction, m_pGenerateHashAction,
                                 m_pSupportTicketAction, m_pAboutAction};
    for (int i = 0; i < items.size(); ++i) {
        // The menu takes the actions made without a parent.
        if (!items[i]->parent())
            items[i]->setParent(m_pMoreOptionsMenu);
        // A separator goes before every entry except the first, so five entries get four. QMenu by
        // default merges separators that follow one another, so hidden entries leave no double
        // lines.
        if (i)
            m_pMoreOptionsMenu->addSeparator();
        m_pMoreOptionsMenu->addAction(items[i]);
    }
    m_pMoreOptionsButton->setMenu(m_pMoreOptionsMenu);
    connect(m_pMoreOptionsButton, &MyButton::MousePressed, this, &ScanResultPageWdgt::OnMenuBtnEventMenuShow);
    // Generating hashes by hand is offered only when the scan doesn't already compute them.
    m_pGenerateHashAction->setVisible(!gApp.HashDuringScanningOn);
}

void ScanResultPageWdgt::BuildViewMenu()
{
    m_pDetailsViewAction = new QAction(tr("Details"), this);
    m_pIconsViewAction = new QAction(tr("Icons"), this);
    m_pListViewAction = new QAction(tr("List"), this);
    m_pViewMenu = new PopupMenu(m_pViewTypeButton, kPageId, this);
    m_pViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    m_pViewMenu->setFont(Roboto(10));
    m_pViewMenu->addAction(m_pDetailsViewAction);
    m_pViewMenu->addAction(m_pIconsViewAction);
    m_pViewMenu->addAction(m_pListViewAction);
    m_pViewMenu->addSeparator();
    // The three actions are not in a QActionGroup, so Qt doesn't clear the other marks when one is
    // picked. The code that switches the view has to keep the marks in step.
    for (QAction *view : {m_pDetailsViewAction, m_pIconsViewAction, m_pListViewAction})
        view->setCheckable(true);
    m_pDetailsViewAction->setChecked(true);
    m_pViewTypeButton->setMenu(m_pViewMenu);
    connect(m_pDetailsViewAction, &QAction::triggered, this, &ScanResultPageWdgt::OnDetailsViewClicked);
    connect(m_pIconsViewAction, &QAction::triggered, this, &ScanResultPageWdgt::OnThumbViewClicked);
    connect(m_pListViewAction, &QAction::triggered, this, &ScanResultPageWdgt::OnColumnViewClicked);
    // The view menu reports its own opening, and the slot then clears the hover look of
    // m_pViewTypeButton. The More Options menu has no such connection and relies on the press of
    // its button.
    connect(m_pViewMenu, &PopupMenu::EventMenuShow, this, &ScanResultPageWdgt::OnEventMenuShow);
}

// --- Result views ---------------------------------------------------------------------

void ScanResultPageWdgt::BuildResultViews()
{
    // Both are children of the page and are hidden at once; otherwise they could come up together
    // with it.
    m_pProgressDlg = new ProgressDlg(kPageId, this);
    m_pProgressDlg->hide();
    m_pFileMask = new FileMask(kPageId, this);
    m_pFileMask->hide();

    // The bottom link pairs.
    const bool spanish = ActiveLanguage() == LanguageES;
    const int linkPoints = spanish ? 9 : 10;
    const QString deepTip
        = tr("If you can't find the desired files in the search result above, click on 'Deep Scan' to run more "
             "thorough scan.");
    const QString detailsTip = tr("Click here to show the complete scanning details");
    m_pDeepScanCaption = NewLabel(this, tr("Deep Scan"), Roboto(linkPoints));
    m_pDeepScanCaption->setObjectName(QStringLiteral("DeepScanCaption"));
    m_pDeepScanCaption->setToolTip(deepTip);
    SetTextColour(m_pDeepScanCaption, ThemeColour(QColor(231, 241, 244), QColor(255, 255, 255), QColor(0, 0, 0)));
    // The || binds tighter than the ?:, so this reads as Spanish or LanguageBR giving 9 and
    // everything else 10.
    const int detailsPoints = spanish || ActiveLanguage() == LanguageBR ? 9 : 10;
    m_pScanDetailsCaption = NewLabel(this, tr("Scanning details"), Roboto(detailsPoints));
    m_pScanDetailsCaption->setObjectName(QStringLiteral("ScanDetailsCaption"));
    m_pScanDetailsCaption->setToolTip(detailsTip);
    SetTextColour(m_pScanDetailsCaption,
                  ThemeColour(QColor(231, 241, 244), QColor(171, 171, 171), QColor(0, 0, 0)));
    for (QLabel *caption : {m_pDeepScanCaption, m_pScanDetailsCaption}) {
        Translucent(caption);
        caption->setStyleSheet(QLatin1String(kToolTipStyle));
    }
    // Design widths of the two links, scaled later in the link lambda. The tables differ only for
    // LanguageFR, with 68 here and 80 below; at a scale of 1.5 the 68 becomes 102.
    const int deepWidth = ByLanguage({{LanguageDE, 80}, {LanguageFR, 68}, {LanguageES, 82}, {LanguageJA, 90},
                                      {LanguageHI, 90}},
                                     70);
    const int detailsWidth = ByLanguage({{LanguageDE, 80}, {LanguageFR, 80}, {LanguageES, 82}, {LanguageJA, 90},
                                         {LanguageHI, 90}},
                                        70);
    const auto link = [&](const char *name, int width, const QString &tip) {
        auto *button = new MyButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(tr("Click here"));
        button->setFont(Roboto(linkPoints, false, true));
        button->setFixedSize(S(width), S(32));
        button->setToolTip(tip);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(LinkStyle());
        return button;
    };
    m_pDeepScanLinkButton = link("DeepScanLinkButton", deepWidth, deepTip);
    m_pScanDetailsLinkButton = link("ScanDetailsLinkButton", detailsWidth, detailsTip);
    connect(m_pScanDetailsLinkButton, &QPushButton::clicked, this, &ScanResultPageWdgt::OpenScanningDetails);
    connect(m_pScanDetailsLinkButton, &MyButton::MousePressed, this, &ScanResultPageWdgt::OnMousePressed);
    // BuildProgressArea puts both pairs into the same cell, so they start hidden and showing both
    // at once would draw one over the other.
    for (QWidget *hidden : std::initializer_list<QWidget *>{m_pDeepScanCaption, m_pDeepScanLinkButton,
                                                             m_pScanDetailsCaption, m_pScanDetailsLinkButton})
        hidden->hide();

    // The four left lists.
    const auto leftTree = [this](const char *name) {
        auto *tree = new MyLeftTreeWidget(this);
        tree->setObjectName(QLatin1String(name));
        return tree;
    };
    m_pNormalListTree = leftTree("NormalListTree");
    m_pFileListTree = leftTree("FileListTree");
    m_pDeletedListTree = leftTree("DeletedListTree");
    m_pTagListTree = leftTree("TagListTree");
    for (MyLeftTreeWidget *tree : {m_pNormalListTree, m_pFileListTree, m_pDeletedListTree, m_pTagListTree}) {
        // Column 0 is the one the user sees. Columns 1 to 8 are hidden below but exist on every
        // item, so code can read and write them by index; a smaller count would take those columns
        // away.
        tree->setColumnCount(9);
        // Column 0 follows its widest caption, and the last section doesn't stretch. A deep or
        // long entry therefore brings up the horizontal scroll bar instead of being squeezed into
        // the pane.
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        tree->header()->setStretchLastSection(false);
        // Every row is one caption line at least 22 pixels high: the view
        // need not ask each row for its height (a folder of many thousand
        // shown folders).
        tree->setUniformRowHeights(true);
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        tree->setFrameShadow(QFrame::Plain);
        tree->setFrameShape(QFrame::NoFrame);
        tree->setAttribute(Qt::WA_MacShowFocusRect, false);
        tree->setAutoFillBackground(true);
        for (int column = 1; column <= 8; ++column)
            tree->setColumnHidden(column, true);
        QStringList emptyLabels;
        for (int column = 0; column < 9; ++column)
            emptyLabels << QString();
        // Nine empty labels replace the column numbers that QTreeWidget uses as default captions,
        // even though the header is hidden as well.
        tree->setHeaderLabels(emptyLabels);
        tree->setHeaderHidden(true);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setFont(Roboto(10));
        tree->setTextElideMode(Qt::ElideMiddle);
        tree->setMinimumWidth(S(255));
        tree->setFocusPolicy(Qt::StrongFocus);
    }

    // Must come before the palette loop below, which also styles m_pRightTree and would otherwise
    // work on a pointer that isn't set.
    BuildRightTree();

    QPalette trees;
    const QColor base = ThemeColour(QColor(70, 125, 168), QColor(50, 49, 49), QColor(70, 125, 168));
    QColor alternate = ThemeColour(QColor(255, 255, 255), QColor(58, 58, 58), QColor(251, 251, 251));
    // Alternate rows are a ten percent tint over the base colour. In the Vibrant theme white over
    // (70, 125, 168) comes out near (89, 138, 177), as long as the style sheet sets no row colour
    // of its own.
    alternate.setAlphaF(0.1);
    trees.setColor(QPalette::Active, QPalette::WindowText,
                   ThemeColour(QColor(255, 255, 255), QColor(191, 191, 191), QColor(60, 60, 60)));
    const QColor highlight = ThemeColour(QColor(1, 169, 255), QColor(20, 146, 230), QColor(1, 169, 255));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        trees.setColor(group, QPalette::Highlight, highlight);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        trees.setColor(group, QPalette::Base, base);
        trees.setColor(group, QPalette::Window, base);
        trees.setColor(group, QPalette::AlternateBase, alternate);
    }
    for (QTreeWidget *tree : std::initializer_list<QTreeWidget *>{m_pNormalListTree, m_pFileListTree,
                                                                  m_pDeletedListTree, m_pTagListTree, m_pRightTree}) {
        tree->setPalette(trees);
        tree->setStyleSheet(TreeStyle());
    }

    // Created without a parent. BuildProgressArea puts it into the right pane's layout, and from
    // then on the pane's frame owns it.
    m_pThumbList = new MyListWidget;
    m_pThumbList->setObjectName(QStringLiteral("ThumbList"));
    m_pThumbList->setViewMode(QListView::IconMode);
    m_pThumbList->setIconSize(QSize(S(120), S(120)));
    m_pThumbList->setSpacing(S(5));
    m_pThumbList->setAutoFillBackground(true);
    m_pThumbList->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_pThumbList->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_pThumbList->setFocusPolicy(Qt::StrongFocus);
    m_pThumbList->setResizeMode(QListView::Adjust);
    // Lets the view measure one item and use that size for all, which keeps long lists fast. It
    // holds only as long as every item really has the same size.
    m_pThumbList->setUniformItemSizes(true);
    m_pThumbList->setSelectionRectVisible(true);
    m_pThumbList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pThumbList->setPalette(trees);
    m_pThumbList->setStyleSheet(ListStyle());

    // The empty-list notices.
    const QColor noticeColour = ThemeColour(QColor(255, 255, 255), QColor(255, 255, 255), QColor(60, 60, 60));
    // Lays a centred, transparent label over a tree by giving the tree itself a layout without
    // margins. The label follows the tree's size and serves as the parent of the notice texts. A
    // widget can have one layout, so this may be called once for a tree.
    const auto panel = [](QWidget *tree, const char *name) {
        auto *label = new QLabel(tree);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        Translucent(label);
        auto *fill = BareGrid();
        fill->addWidget(label, 0, 0);
        tree->setLayout(fill);
        return label;
    };
    const auto notice = [&](QWidget *parent, const QString &text) {
        QLabel *label = NewLabel(parent, text, Roboto(10));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        Translucent(label);
        SetTextColour(label, noticeColour);
        return label;
    };
    m_pDeletedEmptyPanel = panel(m_pDeletedListTree, "DeletedEmptyPanel");
    m_pNoDeletedDataLabel = notice(m_pDeletedEmptyPanel, tr("No deleted data found..."));
    m_pRunLabel = notice(m_pDeletedEmptyPanel, tr("Run"));
    // Word wrap is switched off again because this word stands in one row with the Deep Scan link,
    // and the two read as one sentence.
    m_pRunLabel->setWordWrap(false);
    // The widths of this word and of the link next to it are chosen per language to fit on one
    // line. The widest pair is LanguageFR with 50 + 145 = 195, which is still inside the tree's
    // minimum width of 255.
    m_pRunLabel->setFixedWidth(S(ByLanguage({{LanguageDE, 70}, {LanguageFR, 50}, {LanguageIT, 40}, {LanguageES, 50},
                                             {LanguageJA, 40}, {LanguageDU, 40}, {LanguageBR, 40}},
                                            30)));
    m_pDeletedDeepScanButton = new QPushButton(tr("Deep Scan"), m_pDeletedEmptyPanel);
    m_pDeletedDeepScanButton->setObjectName(QStringLiteral("DeletedDeepScanButton"));
    m_pDeletedDeepScanButton->setFixedWidth(S(ByLanguage({{LanguageDE, 85}, {LanguageFR, 145}, {LanguageIT, 100},
                                                          {LanguageES, 135}, {LanguageJA, 110}, {LanguageDU, 105},
                                                          {LanguageBR, 110}},
                                                         70)));
    m_pDeletedDeepScanButton->setFont(Roboto(10, false, true));
    m_pDeletedDeepScanButton->setCursor(Qt::PointingHandCursor);
    m_pDeletedDeepScanButton->setFlat(true);
    m_pDeletedDeepScanButton->setMouseTracking(true);
    m_pDeletedDeepScanButton->setStyleSheet(LinkStyle());
    connect(m_pDeletedDeepScanButton, &QPushButton::clicked, this, &ScanResultPageWdgt::OnDeepScan);
    auto *deletedGrid = BareGrid();
    // The empty rows 0 and 3 share the spare height equally, which centres the notice vertically.
    // Columns 0 and 3 of runRow do the same for the word and the link horizontally.
    deletedGrid->setRowStretch(0, 1);
    deletedGrid->addWidget(m_pNoDeletedDataLabel, 1, 0);
    auto *runRow = BareGrid();
    runRow->setColumnStretch(0, 1);
    runRow->addWidget(m_pRunLabel, 0, 1);
    runRow->addWidget(m_pDeletedDeepScanButton, 0, 2);
    runRow->setColumnStretch(3, 1);
    deletedGrid->addLayout(runRow, 2, 0);
    deletedGrid->setRowStretch(3, 1);
    m_pDeletedEmptyPanel->setLayout(deletedGrid);

    m_pTagEmptyPanel = panel(m_pTagListTree, "TagEmptyPanel");
    m_pNoTaggedItemsLabel = notice(m_pTagEmptyPanel, tr("No tagged items found..."));
    auto *tagGrid = BareGrid();
    tagGrid->setRowStretch(0, 1);
    tagGrid->addWidget(m_pNoTaggedItemsLabel, 1, 0);
    tagGrid->setRowStretch(2, 1);
    m_pTagEmptyPanel->setLayout(tagGrid);
    // The texts are hidden one by one as well as through their panels. To show a notice, code must
    // therefore show both the panel and the labels in it; showing the panel alone gives an empty
    // overlay.
    for (QWidget *hidden : std::initializer_list<QWidget *>{m_pDeletedEmptyPanel, m_pTagEmptyPanel,
                                                             m_pNoDeletedDataLabel, m_pNoTaggedItemsLabel,
                                                             m_pRunLabel, m_pDeletedDeepScanButton})
        hidden->hide();
}

void ScanResultPageWdgt::BuildRightTree()
{
    m_pRightTree = new MyRightTreeWidget(this);
    m_pRightTree->setObjectName(QStringLiteral("RightTree"));
    // Installed before setSortingEnabled(true), because that call starts a sort at once. The
    // lambda holds the page pointer, which is valid as long as the page owns the tree.
    m_pRightTree->SetRowSorter([this](int column, Qt::SortOrder order) { SortListedRows(column, order); });
    m_pRightTree->setColumnCount(18);
    // The count without hash columns. SetupHashColumns adds two to it when needed and doesn't
    // store the sum, so the number stays 18 and repeated calls don't add up.
    m_nRightTreeColumns = 18;
    m_pRightTreeHeader = new CustomHeader(m_pRightTree);
    Translucent(m_pRightTreeHeader);
    // Replacing the header discards the old one together with its section sizes and hidden flags.
    // It therefore has to happen before widths are set and columns are hidden.
    m_pRightTree->setHeader(m_pRightTreeHeader);
    // Before the widths are applied: the style's larger default would widen
    // the 15-pixel tag column.
    m_pRightTreeHeader->setMinimumSectionSize(S(15));
    m_pRightTree->setFrameShadow(QFrame::Plain);
    m_pRightTree->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_pRightTree->setAutoFillBackground(true);
    m_pRightTree->setAlternatingRowColors(true);
    m_pRightTree->setTextElideMode(Qt::ElideMiddle);
    m_pRightTree->setSortingEnabled(true);
    m_pRightTree->sortByColumn(0, Qt::AscendingOrder);
    // False doesn't rule out hash columns: they still appear when hashes are computed during the
    // scan and both algorithms have names.
    SetupHashColumns(false);
    // Column 17 has an empty label, so this icon is its only heading.
    if (QTreeWidgetItem *header = m_pRightTree->headerItem())
        header->setIcon(17, QIcon(Themed(QStringLiteral(":/images/Forensic/Rainbow/img_HeaderTagList.png"))));
    m_pRightTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pRightTree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // These columns keep data that the user doesn't see. What remains visible is 0, 1, 4, 7, 8 and
    // 17, plus 18 and 19 with hashes, which are the columns that the two width tables list.
    for (int column : {2, 3, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16})
        m_pRightTree->setColumnHidden(column, true);
    // The last visible section takes the width left over, so the size that the tables give it is a
    // starting value and not a fixed one.
    m_pRightTreeHeader->setStretchLastSection(true);
    m_pRightTreeHeader->setCascadingSectionResizes(false);
    m_pRightTreeHeader->setTextElideMode(Qt::ElideRight);
    m_pRightTreeHeader->setMinimumSectionSize(S(15));
    // Styles columns 0 to 14 again and stops there, so what SetupHashColumns may have set for the
    // hash columns is kept.
    SetDetailsHeaderColumns();
}

// Switches the details tree between 18 and 20 columns and refreshes labels, widths and heading
// styles to match. It can be called again at any time after the tree and its header exist, since
// each call sets the whole state and adds nothing to the last one.
void ScanResultPageWdgt::SetupHashColumns(bool showHashes)
{
    // The position in this list is the column index, which the hidden-column list, the width
    // tables and the icon on column 17 all rely on. A label inserted in the middle would shift
    // every later column. The leading spaces only indent the captions.
    QStringList labels{QStringLiteral("       ") + tr("File Name"), QStringLiteral("    ") + tr("Type"),
                       QStringLiteral("ID"), QStringLiteral("ParentID"), QStringLiteral("    ") + tr("Size"),
                       tr("Reserved1"), tr("Reserved2"), QStringLiteral("    ") + tr("Date Created"),
                       QStringLiteral("    ") + tr("Date Modified"), tr("Reserved3"), tr("Reserved4"),
                       tr("Reserved5"), tr("Date Created Data"), tr("Date Modified Data"), tr("Reserved6"),
                       QStringLiteral("FileSystemType"), QStringLiteral("FolderType"), QString()};
    const QList<quint8> &algorithms = gApp.HashAlgorithmList;
    // The size is tested first, so the two indexed reads can't run past the end of a short list.
    // Both algorithms need a display name; with one name missing, neither hash column is shown.
    const bool named = algorithms.size() >= 2 && !HashDisplayName(algorithms[0]).isEmpty()
                       && !HashDisplayName(algorithms[1]).isEmpty();
    // Hash columns appear when the scan computes hashes or the caller asks for them. Without two
    // named algorithms the request is ignored and the details layout is used.
    const bool hashes = named && (gApp.HashDuringScanningOn || showHashes);
    if (hashes) {
        labels << QStringLiteral("    ") + HashDisplayName(algorithms[0])
               << QStringLiteral("    ") + HashDisplayName(algorithms[1]);
        // 18 + 2 = 20 columns, so the hashes get the indexes 18 and 19, matching the two labels
        // just appended.
        m_pRightTree->setColumnCount(int(m_nRightTreeColumns) + 2);
    } else {
        m_pRightTree->setColumnCount(int(m_nRightTreeColumns));
    }
    m_pRightTree->setHeaderLabels(labels);
    if (QTreeWidgetItem *header = m_pRightTree->headerItem())
        header->setIcon(17, QIcon(Themed(QStringLiteral(":/images/Forensic/Rainbow/img_HeaderTagList.png"))));
    if (hashes) {
        // Comes after setColumnCount because resizeSection ignores a section that doesn't exist,
        // and the widths of 18 and 19 would be lost.
        SetHashColumnWidths();
        SetHashHeaderColumns();
    } else {
        SetDetailsColumnWidths();
        SetDetailsHeaderColumns();
    }
}

void ScanResultPageWdgt::SetDetailsColumnWidths()
{
    // Both date columns hold a "MMM dd, yyyy hh:mm AP" text, about 133 pixels
    // wide in Roboto 10 at its widest ("Sep 30, 2026 12:59 PM"); narrower,
    // the date is cut.
    const std::pair<int, int> widths[] = {{0, 300}, {1, 80}, {4, 80}, {7, 145}, {8, 145}, {17, 15}};
    // Each pair is a column index and a design width. The visible columns add up to 765 at scale
    // 1, and hidden columns are left out because their width has no effect.
    for (const auto &width : widths)
        m_pRightTree->header()->resizeSection(width.first, S(width.second));
}

void ScanResultPageWdgt::SetHashColumnWidths()
{
    // Compared with the details layout the name column gives up 145 and the two date columns 55
    // each, while the hash columns add 160. The total goes from 765 to 765 - 145 - 110 + 160 =
    // 670.
    const std::pair<int, int> widths[] = {{0, 155}, {1, 80}, {4, 80}, {7, 90}, {8, 90}, {17, 15}, {18, 80}, {19, 80}};
    for (const auto &width : widths)
        m_pRightTree->header()->resizeSection(width.first, S(width.second));
}

namespace {

void StyleHeaderColumns(QTreeWidget *tree, bool hashes)
{
    QTreeWidgetItem *header = tree->headerItem();
    if (!header)
        return;
    const QColor colour = ThemeColour(QColor(255, 255, 255), QColor(255, 255, 255), QColor(60, 60, 60));
    const int columns = header->columnCount();
    // The upper bound is tested against the real column count, so a tree with fewer columns is not
    // extended by the setters. Columns 15 and 16 are hidden and get no style.
    for (int column = 0; column <= 14 && column < columns; ++column) {
        header->setFont(column, Roboto(10));
        header->setForeground(column, colour);
        header->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // In the details layout the work ends here, and the heading of column 17 keeps what it had.
    if (!hashes)
        return;
    for (int column : {17, 18, 19}) {
        if (column < columns)
            header->setForeground(column, colour);
    }
    // Column 17 shows an icon instead of text, so it is centred while the hash captions line up at
    // the left like the others.
    if (columns > 17)
        header->setTextAlignment(17, Qt::AlignCenter);
    for (int column : {18, 19}) {
        if (column < columns)
            header->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

} // namespace

void ScanResultPageWdgt::SetDetailsHeaderColumns()
{
    StyleHeaderColumns(m_pRightTree, false);
}

void ScanResultPageWdgt::SetHashHeaderColumns()
{
    StyleHeaderColumns(m_pRightTree, true);
}

// --- List buttons --------------------------------------------------------------------

void ScanResultPageWdgt::BuildListButtons()
{
    // Both gradient stops have the same colour, so the line is flat. The swap replaces both
    // occurrences in one go.
    const QString separatorStyle = Themed(
        QStringLiteral("QLabel {border-width: 0;border-radius: 0;background: qlineargradient(x1:0 y1:0, x2:0 y2:1, "
                       "stop:0 #7A8FC4, stop:1 #7A8FC4);}"),
        {{"#7A8FC4", "#3D3D3D"}}, {{"#7A8FC4", "#979797"}});
    // The array holds the addresses of the members, so the loop can store each new label in its
    // own pointer.
    QLabel **separators[] = {&m_pListSeparator1, &m_pListSeparator2, &m_pListSeparator3};
    for (QLabel **separator : separators) {
        *separator = new QLabel(this);
        (*separator)->setFixedSize(S(2), S(27));
        (*separator)->setStyleSheet(separatorStyle);
    }

    const int language = ActiveLanguage();
    const bool smallFont = language == LanguageDE || language == LanguageFR || language == LanguageIT
                           || language == LanguageES || language == LanguageDU || language == LanguageBR;
    struct Widths
    {
        int classic, file, deleted;
    };
    // Called on the spot, which lets the result be const. A language without a case gets 75 for
    // each button; the longer captions of the others get wider buttons, mostly together with the
    // 9-point font above.
    const auto widths = [&]() -> Widths {
        switch (language) {
        case LanguageDE:
        case LanguageFR: return {95, 75, 95};
        case LanguageIT: return {92, 81, 102};
        case LanguageES: return {85, 90, 95};
        case LanguageDU: return {90, 95, 90};
        case LanguageBR: return {90, 100, 85};
        case LanguageHI: return {85, 75, 75};
        default: return {75, 75, 75};
        }
    }();
    const QString style = Themed(
        QStringLiteral(
            "QPushButton{background-color: transparent; border: 0px}QPushButton{border-image: "
            "url(:/images/Res/Rainbow/img_TreeList.png);color:rgb(226,234,255);text-align:center;}QPushButton:hover "
            "{ border-image: url(:/images/Res/Rainbow/img_TreeListHover.png);color:rgb(226,234,255);text-align:"
            "center;}QPushButton:checked { border-image: url(:/images/Res/Rainbow/img_TreeListPressed.png);color:"
            "rgb(0,203,255);text-align:center;}QPushButton:pressed { border-image: url(:/images/Res/Rainbow/"
            "img_TreeListHover.png);color:rgb(226,234,255);text-align:center;}"),
        {{"rgb(226,234,255)", "rgb(154,154,156)"}, {"rgb(0,203,255)", "rgb(255,255,255)"}},
        {{"rgb(226,234,255)", "#D5D5D5"}, {"rgb(0,203,255)", "#FFFFFF"}});
    // The buttons are checkable but are not tied into an exclusive group here, so the code that
    // switches lists has to clear the other ones.
    const auto listButton = [&](const char *name, const QString &text, int width) {
        auto *button = new MyOverrideButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setFixedSize(S(width), S(21));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(Roboto(smallFont ? 9 : 10));
        button->setStyleSheet(style);
        return button;
    };
    m_pClassicListButton = listButton("ClassicListButton", tr("Classic List"), widths.classic);
    m_pFileListButton = listButton("FileListButton", tr("File List"), widths.file);
    m_pDeletedListButton = listButton("DeletedListButton", tr("Deleted List"), widths.deleted);
    // A square of 21 by 21 with an icon in place of a caption, which is why its width needs no
    // language table.
    m_pTagListButton = listButton("TagListButton", QString(), 21);
    m_pTagListButton->setFont(Roboto(10));
    m_pTagListButton->setIcon(QIcon(Themed(QStringLiteral(":/images/Forensic/Rainbow/img_TagList.png"))));

    int gap = 5;
    if (language == LanguageDE || language == LanguageFR || language == LanguageES || language == LanguageDU
        || language == LanguageBR)
        gap = 2;
    else if (language == LanguageIT)
        gap = 1;
    // Scaled once and reused for every gap. At 1.5 a gap of 5 becomes 7 and a gap of 1 stays 1,
    // because the fraction is dropped.
    gap = S(gap);
    m_pListButtonsLayout = BareGrid();
    QWidget *const columns[] = {nullptr, m_pClassicListButton, nullptr, m_pListSeparator1, nullptr, m_pFileListButton,
                                nullptr, m_pListSeparator2,   nullptr, m_pDeletedListButton, nullptr,
                                m_pListSeparator3, m_pTagListButton, nullptr};
    // A null entry stands for a gap. With the default widths at scale 1 the row takes 225 for the
    // three buttons, 21 for the tag button, 35 for seven gaps and 9 for the separator columns, 290
    // in all.
    for (int column = 0; column < 14; ++column) {
        if (columns[column])
            m_pListButtonsLayout->addWidget(columns[column], 0, column, Qt::AlignVCenter);
        else
            Gap(m_pListButtonsLayout, column, gap);
    }
    // No gap column stands between the third separator and the tag button, so the separator's own
    // column is widened to the gap instead.
    m_pListButtonsLayout->setColumnMinimumWidth(11, gap);
    // Column 14 holds nothing and takes the spare width, which keeps the buttons together at the
    // left when the pane is widened.
    m_pListButtonsLayout->setColumnStretch(14, 1);
    auto *outer = BareGrid();
    outer->addLayout(m_pListButtonsLayout, 0, 0);

    const QString stripStyle
        = Themed(QStringLiteral("border-radius: 0px;background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 "
                                "#51669B, stop:1 #51669B);"),
                 {{"#51669B", "#202020"}}, {{"#51669B", "#505050"}});
    m_pThumbHeaderFrame = new QFrame(this);
    m_pListButtonsFrame = new QFrame(this);
    m_pThumbHeaderFrame->setObjectName(QStringLiteral("ThumbHeaderFrame"));
    m_pListButtonsFrame->setObjectName(QStringLiteral("ListButtonsFrame"));
    for (QFrame *frame : {m_pThumbHeaderFrame, m_pListButtonsFrame}) {
        // Both strips have the same height and colour. One stands above the left trees and the
        // other above the thumbnail list, so the contents of the two panes begin at the same
        // level.
        frame->setFixedHeight(S(27));
        frame->setStyleSheet(stripStyle);
    }
    m_pListButtonsFrame->setLayout(outer);
    for (QWidget *button : std::initializer_list<QWidget *>{m_pClassicListButton, m_pFileListButton,
                                                             m_pDeletedListButton, m_pTagListButton})
        button->hide();
}

// --- Progress area, background, left pane ---------------------------------------------

void ScanResultPageWdgt::BuildProgressArea()
{
    m_pRightPaneFrame = new QFrame(this);
    m_pRightPaneFrame->setObjectName(QStringLiteral("RightPaneFrame"));
    m_pRightPaneFrame->setMinimumWidth(S(500));

    // The text is kept in gApp so that the page's label and the one in the Scan Details panel
    // start out the same.
    gApp.PhaseText = tr("Phase 1 of 1");
    const QColor textColour = ThemeColour(QColor(255, 255, 255), QColor(171, 171, 171), QColor(60, 60, 60));
    m_pPhaseLabel = NewLabel(this, gApp.PhaseText, Roboto(10));
    m_pPhaseLabel->setObjectName(QStringLiteral("PhaseLabel"));
    m_pPhaseLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pPhaseLabel->setFixedHeight(S(17));
    // The label is looked up by name and may not be there, so the result is tested before use.
    if (QLabel *panelPhase = ScanDetailsLabel("m_pRightScanningStepText"))
        panelPhase->setText(gApp.PhaseText);

    m_pLookingInLabel = NewLabel(this, tr("Looking In:"), Roboto(10, true));
    m_pLookingInLabel->setFixedHeight(S(24));
    m_pLookingInValue = NewLabel(this, QString(), Roboto(10));
    m_pLookingInValue->setFixedSize(S(350), S(24));
    m_pLookingInValue->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pScanStatusLabel = NewLabel(this, tr("Scanning Status:"), Roboto(10, true));
    m_pScanStatusValue = NewLabel(this, tr("Scanning under progress, please wait..."), Roboto(10));
    m_pScanStatusValue->setFixedSize(240, 30);
    m_pScanStatusValue->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pFilesFoundLabel = NewLabel(this, tr("Files Found:"), Roboto(10, true));
    m_pFilesFoundValue = NewLabel(this, tr("Scanning for files & folders..."), Roboto(10));
    m_pFilesFoundValue->setFixedSize(S(350), S(24));
    m_pFilesFoundValue->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_pTimeValue = NewLabel(this, tr("Calculating..."), Roboto(10));
    m_pTimeValue->setObjectName(QStringLiteral("TimeValue"));
    m_pTimeValue->setFixedSize(S(240), S(30));
    m_pTimeValue->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTimeValue->setStyleSheet(QLatin1String(kToolTipStyle));
    m_pLookingInValue->setObjectName(QStringLiteral("LookingInValue"));
    m_pScanStatusValue->setObjectName(QStringLiteral("ScanStatusValue"));
    m_pFilesFoundValue->setObjectName(QStringLiteral("FilesFoundValue"));
    for (QLabel *label : {m_pLookingInLabel, m_pLookingInValue, m_pScanStatusLabel, m_pScanStatusValue,
                          m_pFilesFoundLabel, m_pFilesFoundValue, m_pTimeValue, m_pPhaseLabel})
        SetTextColour(label, textColour);
    for (QLabel *label : {m_pLookingInValue, m_pScanStatusValue, m_pFilesFoundValue, m_pTimeValue, m_pPhaseLabel})
        Translucent(label);
    // These three captions are placed in no layout. Hidden, they can't appear in the page's
    // corner, and the pointers stay valid for other code.
    for (QLabel *label : {m_pLookingInLabel, m_pScanStatusLabel, m_pFilesFoundLabel})
        label->hide();

    m_pStatusLineLabel = new QLabel(this);
    m_pStatusLineLabel->setObjectName(QStringLiteral("StatusLineLabel"));
    m_pStatusLineLabel->setWordWrap(true);
    m_pStatusLineLabel->setAlignment(Qt::AlignVCenter);
    Translucent(m_pStatusLineLabel);
    m_pStatusLineLabel->setFixedWidth(S(240));
    m_pStatusLineLabel->setFont(Roboto(10));
    SetTextColour(m_pStatusLineLabel, ThemeColour(QColor(216, 222, 233), QColor(171, 171, 171), QColor(108, 108, 108)));

    // Puts a caption and its link side by side with a gap of 2. The grid is returned without an
    // owner, and addLayout further down takes it over.
    const auto pair = [](QLabel *caption, QWidget *link) {
        auto *grid = BareGrid();
        grid->setSpacing(S(2));
        grid->addWidget(caption, 0, 0, Qt::AlignVCenter);
        grid->addWidget(link, 0, 1, Qt::AlignVCenter);
        return grid;
    };
    QGridLayout *deepPair = pair(m_pDeepScanCaption, m_pDeepScanLinkButton);
    QGridLayout *detailsPair = pair(m_pScanDetailsCaption, m_pScanDetailsLinkButton);
    auto *values = BareGrid();
    values->addWidget(m_pFilesFoundValue, 0, 0, Qt::AlignRight);
    values->addWidget(m_pTimeValue, 1, 0, Qt::AlignRight);
    // Texts other code keeps current; shown in the Scan Details panel, so
    // this column is never placed on the page.
    auto *offPage = BareGrid();
    offPage->addWidget(m_pLookingInValue, 0, 0, Qt::AlignLeft);
    offPage->addWidget(m_pScanStatusValue, 1, 0, Qt::AlignLeft);
    offPage->addWidget(m_pPhaseLabel, 2, 0, Qt::AlignLeft);
    // Gives the grid an owner that will delete it. A plain setParent doesn't install it as the
    // page's layout, so it arranges nothing.
    offPage->setParent(this);
    // Files Found shares its grid with the time value, and a hidden widget takes no room there.
    // The time value then has the space to itself.
    m_pFilesFoundValue->hide();
    m_pScanStatusValue->hide();
    m_pTimeValue->show();

    auto *status = BareGrid();
    Gap(status, 0, S(10));
    // The status line and the value grid share column 1, and the two link pairs share column 3.
    // Contents of one cell are drawn over each other, so visibility decides which of them the user
    // sees.
    status->addWidget(m_pStatusLineLabel, 0, 1);
    status->addLayout(values, 0, 1);
    Gap(status, 2, S(30));
    status->addLayout(deepPair, 0, 3);
    status->addLayout(detailsPair, 0, 3);
    status->setColumnStretch(4, 1);
    Gap(status, 5, S(10));

    m_pBottomAreaLayout = BareGrid();
    m_pBottomAreaLayout->addLayout(status, 1, 0);
    // Row 0 is empty and keeps one pixel between the splitter and the status row. Row 1 reserves
    // its height even while everything in it is hidden, so the lists don't jump when a label
    // appears.
    m_pBottomAreaLayout->setRowMinimumHeight(0, 1);
    m_pBottomAreaLayout->setRowMinimumHeight(1, S(82));

    auto *treeBox = new QVBoxLayout;
    treeBox->setContentsMargins(0, 0, 0, 0);
    treeBox->setSpacing(0);
    treeBox->addWidget(m_pRightTree);
    auto *thumbBox = new QVBoxLayout;
    thumbBox->setContentsMargins(0, 0, 0, 0);
    thumbBox->setSpacing(0);
    thumbBox->addWidget(m_pThumbHeaderFrame);
    thumbBox->addWidget(m_pThumbList);
    // The tree and the thumbnail list have a row each instead of sharing a cell. A hidden widget
    // gives up its height, so hiding one view lets the other fill the pane; with both visible they
    // would split it.
    m_pRightPaneLayout = BareGrid();
    m_pRightPaneLayout->addLayout(treeBox, 0, 0);
    m_pRightPaneLayout->addLayout(thumbBox, 1, 0);
    m_pRightPaneFrame->setLayout(m_pRightPaneLayout);
}

// Needs the top bar, the splitter and the bottom layout to be finished, because it takes all three
// into its grid and becomes their parent.
void ScanResultPageWdgt::BuildPageBackground()
{
    m_pPageBackground = new QLabel(this);
    m_pPageBackground->setObjectName(QStringLiteral("PageBackground"));
    m_pPageBackground->setScaledContents(true);
    m_pPageBackground->setAutoFillBackground(true);
    Translucent(m_pPageBackground);
    QPalette palette = m_pPageBackground->palette();
    // Sets the same grey for all three groups, so the background doesn't change when the window
    // loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, QColor(96, 96, 109));
        palette.setColor(group, QPalette::Window, QColor(96, 96, 109));
    }
    m_pPageBackground->setPalette(palette);
    auto *grid = BareGrid();
    grid->addWidget(m_pTopBar, 1, 0);
    grid->addWidget(m_pSplitter, 2, 0);
    // Only the splitter's row stretches. The top bar and the bottom area keep their heights, and a
    // taller window goes entirely to the lists.
    grid->setRowStretch(2, 1);
    grid->addLayout(m_pBottomAreaLayout, 3, 0);
    m_pPageBackground->setLayout(grid);
}

void ScanResultPageWdgt::BuildLeftPane()
{
    m_pLeftPaneFrame = new QFrame(this);
    m_pLeftPaneFrame->setObjectName(QStringLiteral("LeftPaneFrame"));
    m_pLeftPaneFrame->setMinimumWidth(S(285));
    m_pLeftPaneFrame->setFrameShape(QFrame::NoFrame);
    m_pLeftTreesLayout = BareGrid();
    m_pLeftTreesLayout->setColumnMinimumWidth(0, 0);
    m_pLeftTreesLayout->setColumnStretch(0, 0);
    // The four trees lie in the same cell, so switching lists means hiding one and showing
    // another, with no change to the layout. Column 0 stays empty with a width of zero.
    for (QWidget *tree : std::initializer_list<QWidget *>{m_pNormalListTree, m_pFileListTree, m_pDeletedListTree,
                                                           m_pTagListTree})
        m_pLeftTreesLayout->addWidget(tree, 0, 1);
    auto *pane = BareGrid();
    pane->addWidget(m_pListButtonsFrame, 0, 0);
    pane->addLayout(m_pLeftTreesLayout, 1, 0);
    pane->setRowStretch(1, 1);
    m_pLeftPaneFrame->setLayout(pane);
    // The order of these two calls fixes the splitter's indexes: 0 is the left pane and 1 the
    // right. The stretch factors below use those indexes, so extra width goes to the right pane.
    m_pSplitter->addWidget(m_pLeftPaneFrame);
    m_pSplitter->addWidget(m_pRightPaneFrame);
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
    // The whole pane starts hidden, and so do the trees and buttons in it. Showing the frame is
    // not enough: one tree and the buttons must be shown as well.
    for (QWidget *hidden : std::initializer_list<QWidget *>{m_pLeftPaneFrame, m_pNormalListTree, m_pFileListTree,
                                                             m_pDeletedListTree, m_pTagListTree, m_pClassicListButton,
                                                             m_pFileListButton, m_pDeletedListButton,
                                                             m_pTagListButton})
        hidden->hide();
}

void ScanResultPageWdgt::InstallCentralWidget()
{
    // The main window's layout places the central widget; the grid is kept
    // for the code that addresses it by name.
    m_pPageLayout = BareGrid();
    // Ownership only, as with the off-page grid. QMainWindow already has a layout of its own, and
    // Qt refuses a second one through setLayout.
    m_pPageLayout->setParent(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // A sheet without a selector applies to the page and is inherited by every widget in it, so
    // borders are off by default. A child's own sheet can still set one.
    setStyleSheet(QStringLiteral("border: 0px;"));
    // The main window takes ownership of the background here, and through it of the areas laid out
    // inside. Setting another central widget later would delete this one with its children.
    setCentralWidget(m_pPageBackground);
}
