/*
 * Builds and runs the frameless preview window: a title bar, a preview area and a bottom row with
 * two links and the Recover button. The preview area stacks a label, a text browser, a PDF viewer,
 * an archive tree and a media player made on first use in one column, and only the label starts
 * out visible. The constructor creates the parts first and BuildBackground lays them out last,
 * giving the parentless ones their owner. Paging and recovery are passed on to the current result
 * page, if there is one. While gApp.PreviewExtractBusy is set, the window refuses to close.
 */
#include "ui/preview/QPreviewWindow.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "platform/HelpManual.h"
#include "platform/LinkOpener.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/LinkMessages.h"
#include "ui/kit/ResultPageServices.h"
#include "ui/preview/player/Player.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <array>

#ifndef SX_PREVIEW_HELP_PREFIX
// A build can define the prefix itself, and the guard then keeps that value.
// SupportedFormatsAddress puts the product folder and the page name behind it.
#define SX_PREVIEW_HELP_PREFIX ""
#endif

namespace {

// Design sizes at scale 1. They go through Scaled() wherever the final geometry is set, and
// TitleLabelWidth and CentrePreviewWindow rely on the same width.
constexpr int kWindowWidth = 650;
constexpr int kWindowHeight = 400;
constexpr int kTitleHeight = 30;
// The empty cell beside the title text and the button box, each side.
constexpr int kTitleMargin = 6;
// Holds the two title buttons exactly: 2 x 45 pixels, as BuildTitleBar sizes them.
constexpr int kButtonBoxWidth = 90;

// The first language whose flag is set, in the order the preview tests
// them (DE, FR, IT, ES, CN, KO, JA, DU, BR, HI); -1 for English. The
// values index GlobalApp::LanguageFlags.
constexpr std::array<int, 10> kLanguageOrder = {0, 1, 2, 3, 5, 6, 4, 8, 7, 9};

// Returns a slot, that is a place in kLanguageOrder, and not the flag's own index. If flag 4 is
// set the result is slot 6, because the value 4 stands there. With several flags set the earliest
// slot wins: flags 4 and 6 together give slot 5.
int PreviewLanguageSlot()
{
    for (size_t slot = 0; slot < kLanguageOrder.size(); ++slot) {
        if (gApp.LanguageFlags[size_t(kLanguageOrder[slot])])
            return int(slot);
    }
    return -1;
}

// Design widths of the two links, fixed per language instead of measured from the text.
struct LinkWidths
{
    int formats;
    int knowMore;
};
// By slot of kLanguageOrder; English last.
constexpr std::array<LinkWidths, 11> kLinkWidths = {{
    {175, 100}, {190, 100}, {170, 120}, {200, 100}, {150, 75}, {150, 95},
    {150, 75},  {365, 95},  {290, 90},  {280, 90},  {172, 75},
}};
constexpr int kLinkHeight = 24;

// The help site's language codes, by slot; English last.
constexpr std::array<const char *, 11> kHelpCodes = {"de", "fr", "it", "es", "cn", "ko",
                                                     "jp", "nl", "pt", "hi", "en"};

// Turns the slot into an index that is valid for both tables of 11. With no flag set, -1 becomes
// 11 - 1 = 10, the English entry. A new language therefore has to be put before the last entry of
// kLinkWidths and kHelpCodes, at the same slot as in kLanguageOrder.
size_t SlotOrEnglish()
{
    const int slot = PreviewLanguageSlot();
    return slot < 0 ? kLinkWidths.size() - 1 : size_t(slot);
}

// The caller names the folder for the Vibrant theme; a theme that is neither Vibrant nor Dark
// falls back to "Light". LightLook draws the same line, so pictures and text colours agree.
const char *ThemeFolder(const char *vibrant)
{
    switch (gApp.Theme) {
    case ThemeVibrant: return vibrant;
    case ThemeDark: return "Dark";
    default: return "Light";
    }
}

bool LightLook()
{
    return gApp.Theme != ThemeVibrant && gApp.Theme != ThemeDark;
}

// With an owner the grid becomes that widget's layout at once. Without one it has no parent until
// addLayout puts it into another grid.
QGridLayout *BareGrid(QWidget *owner = nullptr)
{
    auto *grid = owner ? new QGridLayout(owner) : new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

// Sets the colour for the three groups alike, so the text does not change when the window loses
// focus or the widget is disabled.
void SetTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// A title button's sheet: the picture, its hover and its pressed forms.
QString TitleButtonStyle(const QString &picture)
{
    const QString base = QStringLiteral(":/images/TitleBar/%1/%2").arg(QLatin1String(ThemeFolder("Vibrant")), picture);
    return QStringLiteral("QPushButton{border-image: url(%1.png);}QPushButton:hover{border-image: url(%1Hover.png);}"
                          "QPushButton:pressed{border:none;border-image: url(%1Pressed.png);}")
        .arg(base);
}

// Hover and pressed reuse the normal picture; only the disabled state has a file of its own, with
// the ending Disabled.png.
QString PagingButtonStyle(const QString &picture)
{
    const QString base = QStringLiteral(":/images/Player/%1/%2").arg(QLatin1String(ThemeFolder("Vibrant")), picture);
    return QStringLiteral("QPushButton{background-color: transparent; border: none;border-image: url(%1.png);}"
                          "QPushButton:hover{border-image: url(%1.png);}QPushButton:pressed{border-image: url(%1.png);}"
                          "QPushButton:disabled{border-image: url(%1Disabled.png);}")
        .arg(base);
}

} // namespace

QPreviewWindow::QPreviewWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    // The window is still hidden, and Qt holds a hidden widget's resize event back until it is
    // about to be shown. resizeEvent, which uses the title label, therefore does not run before
    // BuildTitleBar has made that label.
    resize(kWindowWidth, kWindowHeight);
    auto *centralwidget = new QWidget(this);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(centralwidget);
    setWindowTitle(gApp.Product == ProductPhotoRecovery ? tr("Lumarine - Preview") : tr("Salvorix - Preview"));
    // A dialog: shown, it is transient for the main window (ui/screen_place).
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Closing a preview never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The order matters. BuildBackground lays out the links, the preview frame, the Recover button
    // and the title bar, so all four must exist by then. It also replaces the central widget set
    // above, which QMainWindow then deletes.
    BuildLinks();
    BuildPreviewArea();
    BuildRecoverButton();
    QLabel *titleBar = BuildTitleBar();
    BuildBackground(titleBar);
    resize(Scaled(kWindowWidth), Scaled(kWindowHeight));

    // The theme background of m_pBackgroundFrame shows through these.
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_pTitleTextLabel, m_pPreviewFrame, m_pPreviewLabel, m_pPdfFrame, m_pPdfPageLabel, m_pPdfPageImage,
             m_pPdfScrollArea, m_pMaximizeButton, m_pCloseButton, m_pMaximizeButton->parentWidget()})
        widget->setAttribute(Qt::WA_TranslucentBackground);
}

QPreviewWindow::~QPreviewWindow() = default;

// --- Construction -----------------------------------------------------------------------------

void QPreviewWindow::BuildLinks()
{
    // Made without a parent; the layouts in BuildBackground hand both links to the background
    // frame.
    m_pFormatsLink = new QPushButton;
    m_pFormatsLink->setObjectName(QStringLiteral("FormatsLink"));
    m_pKnowMoreLink = new QPushButton;
    m_pKnowMoreLink->setObjectName(QStringLiteral("KnowMoreLink"));
    TranslateLinks();
    QFont font(QStringLiteral("Roboto"), 9);
    font.setUnderline(true);
    const QString colour = LightLook() ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    const QString sheet = QStringLiteral("QPushButton{background-color: transparent; border: none;color:%1;}"
                                         "QPushButton:hover{color:%1;}QPushButton:pressed{color:%1;}"
                                         "QToolTip{color: #000000;background-color:#FFFFFF;}")
                              .arg(colour);
    for (QPushButton *link : {m_pFormatsLink, m_pKnowMoreLink}) {
        link->setFlat(true);
        link->setFocusPolicy(Qt::NoFocus);
        link->setCursor(Qt::PointingHandCursor);
        link->setFont(font);
        link->setStyleSheet(sheet);
    }
    // The design sizes are kept unscaled in members so that ApplyLinkSizes can scale them again
    // later. English, for example, gets 172 x 24 and 75 x 24.
    const LinkWidths widths = kLinkWidths[SlotOrEnglish()];
    m_FormatsLinkSize = QSize(widths.formats, kLinkHeight);
    m_KnowMoreLinkSize = QSize(widths.knowMore, kLinkHeight);
    ApplyLinkSizes();
    setMouseTracking(true);
    // An explicit hide() outlasts the showing of the window: the links stay hidden until something
    // calls show() on them, while siblings without it appear with their parent.
    m_pFormatsLink->hide();
    m_pKnowMoreLink->hide();
    connect(m_pFormatsLink, &QPushButton::clicked, this, &QPreviewWindow::OnSupportedFormats);
    connect(m_pKnowMoreLink, &QPushButton::clicked, this, &QPreviewWindow::OnKnowMore);
}

// The full text is also the tool tip, which keeps it readable where the fixed link width cuts it
// off.
void QPreviewWindow::TranslateLinks()
{
    m_pFormatsLink->setText(tr("List of files you can preview"));
    m_pFormatsLink->setToolTip(m_pFormatsLink->text());
    m_pKnowMoreLink->setText(tr("Know More"));
    m_pKnowMoreLink->setToolTip(m_pKnowMoreLink->text());
}

void QPreviewWindow::ApplyLinkSizes()
{
    m_pFormatsLink->setFixedSize(Scaled(m_FormatsLinkSize));
    m_pKnowMoreLink->setFixedSize(Scaled(m_KnowMoreLinkSize));
}

// The viewers share one column without spacing, so the visible one gets the whole area and hidden
// ones take no room. Code that shows one of them has to hide the one before, or the two will
// divide the height.
void QPreviewWindow::BuildPreviewArea()
{
    m_pPreviewFrame = new QFrame;
    m_pPreviewFrame->setObjectName(QStringLiteral("PreviewArea"));
    m_pLoadingMovie = new QMovie(this);
    // Only the file is set here; the movie is neither started nor attached to a label yet.
    m_pLoadingMovie->setFileName(
        QStringLiteral(":/images/Preview/%1/img_Loading.gif").arg(QLatin1String(ThemeFolder("Vibrant"))));
    m_pPreviewLabel = new CustomPreviewLabel(m_pPreviewFrame);
    m_pPreviewLabel->setObjectName(QStringLiteral("PreviewLabel"));
    m_pPreviewLabel->setAlignment(Qt::AlignCenter);
    BuildPdfViewer();

    m_pTextBrowser = new QTextBrowser(m_pPreviewFrame);
    m_pTextBrowser->setObjectName(QStringLiteral("PreviewTextBrowser"));
    m_pTextBrowser->setReadOnly(true);
    m_pTextBrowser->setFrameShape(QFrame::NoFrame);
    // The colour rule is appended after the shared text style, so it wins where both set the same
    // property with equal weight.
    m_pTextBrowser->setStyleSheet(
        gApp.GetTextEditStyle(9)
        + QStringLiteral("QTextEdit{background-color: transparent; border: 0px;color:%1}")
              .arg(LightLook() ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF")));
    BuildArchiveTree();

    auto *column = new QVBoxLayout(m_pPreviewFrame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pPreviewLabel);
    column->addWidget(m_pTextBrowser);
    column->addWidget(m_pPdfFrame);
    column->addWidget(m_pArchiveTree);
    m_pTextBrowser->hide();
    m_pPdfFrame->hide();
    m_pArchiveTree->hide();
}

void QPreviewWindow::BuildPdfViewer()
{
    m_pPdfFrame = new QFrame(m_pPreviewFrame);
    m_pPdfFrame->setObjectName(QStringLiteral("PdfFrame"));
    m_pPdfPreviousButton = new QPushButton(m_pPdfFrame);
    m_pPdfPreviousButton->setObjectName(QStringLiteral("PdfPreviousButton"));
    m_pPdfNextButton = new QPushButton(m_pPdfFrame);
    m_pPdfNextButton->setObjectName(QStringLiteral("PdfNextButton"));
    m_pPdfPreviousButton->setStyleSheet(PagingButtonStyle(QStringLiteral("img_Backward")));
    m_pPdfNextButton->setStyleSheet(PagingButtonStyle(QStringLiteral("img_Forward")));
    for (QPushButton *button : {m_pPdfPreviousButton, m_pPdfNextButton})
        button->setFixedSize(Scaled(QSize(24, 24)));
    connect(m_pPdfPreviousButton, &QPushButton::clicked, this, &QPreviewWindow::ShowPDFPreviousPage);
    connect(m_pPdfNextButton, &QPushButton::clicked, this, &QPreviewWindow::ShowPDFNextPage);

    m_pPdfPageLabel = new QLabel(m_pPdfFrame);
    m_pPdfPageLabel->setObjectName(QStringLiteral("PdfPageLabel"));
    m_pPdfPageLabel->setFixedSize(Scaled(QSize(60, 24)));
    m_pPdfPageLabel->setFont(QFont(QStringLiteral("Roboto"), 9));
    m_pPdfPageLabel->setAlignment(Qt::AlignCenter);
    SetTextColour(m_pPdfPageLabel, LightLook() ? QColor(80, 80, 80) : QColor(Qt::white));

    m_pPdfScrollArea = new QScrollArea(m_pPdfFrame);
    m_pPdfScrollArea->setObjectName(QStringLiteral("PdfScrollArea"));
    m_pPdfScrollArea->setFrameShape(QFrame::NoFrame);
    m_pPdfScrollArea->setFrameShadow(QFrame::Plain);
    m_pPdfScrollArea->setAutoFillBackground(true);
    m_pPdfScrollArea->setStyleSheet(ThemeStyleString(82, 77, 79));
    m_pPdfPageImage = new QLabel;
    m_pPdfPageImage->setObjectName(QStringLiteral("PdfPageImage"));
    // The scroll area takes ownership of the page label. With setWidgetResizable the label grows
    // to fill the view when its picture is smaller, and scroll bars appear when it cannot shrink
    // enough.
    m_pPdfScrollArea->setWidget(m_pPdfPageImage);
    m_pPdfScrollArea->setWidgetResizable(true);

    auto *paging = BareGrid();
    // Columns 0 and 6 share the spare width equally, which keeps the buttons and the page number
    // centred. Below, only row 0 of the viewer stretches, so extra height goes to the page and not
    // to the paging row.
    paging->setColumnStretch(0, 1);
    paging->addWidget(m_pPdfPreviousButton, 0, 1);
    paging->setColumnMinimumWidth(2, Scaled(5));
    paging->addWidget(m_pPdfPageLabel, 0, 3);
    paging->setColumnMinimumWidth(4, Scaled(5));
    paging->addWidget(m_pPdfNextButton, 0, 5);
    paging->setColumnStretch(6, 1);

    auto *grid = BareGrid(m_pPdfFrame);
    grid->addWidget(m_pPdfScrollArea, 0, 0);
    grid->setRowMinimumHeight(1, Scaled(5));
    grid->addLayout(paging, 2, 0);
    grid->setRowMinimumHeight(3, Scaled(5));
    grid->setRowStretch(0, 1);
}

void QPreviewWindow::BuildArchiveTree()
{
    m_pArchiveTree = new MyZipTreeWidget(m_pPreviewFrame);
    m_pArchiveTree->setObjectName(QStringLiteral("ArchiveTree"));
    m_pArchiveTree->setColumnCount(5);
    m_pArchiveTree->setHeaderLabels({QStringLiteral("           ") + tr("Archive Name"), QStringLiteral(" ") + tr("Type"),
                                     tr("Size"), tr("Packed Size"), tr("Modification Date")});
    // The widths add up to 570. At scale 1 the preview area is 650 - 2 x 10 = 630 wide, and the
    // stretched last section takes the spare 60, which makes the date column 180 wide as long as
    // no vertical scroll bar shows.
    const int widths[] = {250, 60, 70, 70, 120};
    for (int column = 0; column < 5; ++column)
        m_pArchiveTree->setColumnWidth(column, Scaled(widths[column]));
    QHeaderView *header = m_pArchiveTree->header();
    header->setStretchLastSection(true);
    header->setCascadingSectionResizes(false);
    m_pArchiveTree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pArchiveTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pArchiveTree->setFrameShape(QFrame::NoFrame);
    m_pArchiveTree->setFrameShadow(QFrame::Plain);
    m_pArchiveTree->setAutoFillBackground(true);
    m_pArchiveTree->setTextElideMode(Qt::ElideMiddle);
    // With sorting on, the tree orders its rows itself, so a row's index can change after it is
    // added. The explicit sortByColumn sets the starting order to the name, ascending.
    m_pArchiveTree->setSortingEnabled(true);
    m_pArchiveTree->sortByColumn(0, Qt::AscendingOrder);
    const QColor headerText = LightLook() ? QColor(60, 60, 60) : QColor(Qt::white);
    for (int column = 0; column < 5; ++column) {
        m_pArchiveTree->headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
        m_pArchiveTree->headerItem()->setForeground(column, headerText);
    }
    m_pArchiveTree->setStyleSheet(ThemeStyleString(103, 101, 100) + ThemeStyleString(82, 77, 79));

    // Gathers the palette per theme, so that the loops below can write it to the colour groups in
    // one place.
    struct Colours
    {
        QColor windowText, highlight, base, alternate;
    };
    Colours c;
    switch (gApp.Theme) {
    case ThemeVibrant: c = {{255, 255, 255}, {1, 169, 255}, {70, 125, 168}, {255, 255, 255}}; break;
    case ThemeDark: c = {{191, 191, 191}, {20, 146, 230}, {50, 49, 49}, {58, 58, 58}}; break;
    default: c = {{60, 60, 60}, {1, 169, 255}, {70, 125, 168}, {251, 251, 251}}; break;
    }
    // An opacity of 0.1 turns the alternate colour into a faint tint over the base, so the
    // near-white values above do not show as solid stripes.
    c.alternate.setAlphaF(0.1);
    QPalette palette = m_pArchiveTree->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, c.windowText);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, c.highlight);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, c.base);
        palette.setColor(group, QPalette::Window, c.base);
        palette.setColor(group, QPalette::AlternateBase, c.alternate);
    }
    m_pArchiveTree->setPalette(palette);
}

void QPreviewWindow::BuildRecoverButton()
{
    m_pRecoverButton = new MyButton;
    m_pRecoverButton->setObjectName(QStringLiteral("PreviewRecoverButton"));
    m_pRecoverButton->setText(tr("Recover"));
    m_pRecoverButton->setFixedSize(Scaled(QSize(103, 20)));
    m_pRecoverButton->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pRecoverButton->setStyleSheet(ActionButtonStyle());
    connect(m_pRecoverButton, &QPushButton::clicked, this, &QPreviewWindow::OnRecoverSelectedFile);
}

// Returns the bar so that BuildBackground can place and style it. The title is centred in the
// whole bar, not in the space left of the buttons: column 0 reserves 6 + 90 pixels, the same as
// the button box and margin on the right, and columns 1 and 3 stretch equally.
QLabel *QPreviewWindow::BuildTitleBar()
{
    auto *buttonBox = new QLabel;
    buttonBox->setObjectName(QStringLiteral("TitleButtonBox"));
    buttonBox->setFixedSize(Scaled(QSize(kButtonBoxWidth, kTitleHeight)));
    m_pMaximizeButton = new MaximizeButton(buttonBox);
    m_pMaximizeButton->setObjectName(QStringLiteral("PreviewMaximizeButton"));
    m_pCloseButton = new CloseTitleButton(buttonBox);
    m_pCloseButton->setObjectName(QStringLiteral("PreviewCloseButton"));
    m_pMaximizeButton->setStyleSheet(TitleButtonStyle(QStringLiteral("img_Maximize")));
    m_pCloseButton->setStyleSheet(TitleButtonStyle(QStringLiteral("img_Close")));
    // The list type is spelled out because the two pointers have different classes, from which no
    // common type could be deduced.
    for (MyButton *button : std::initializer_list<MyButton *>{m_pMaximizeButton, m_pCloseButton}) {
        button->setFixedSize(Scaled(QSize(45, 21)));
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_pCloseButton->setFlat(true);
    auto *boxGrid = BareGrid(buttonBox);
    boxGrid->addWidget(m_pMaximizeButton, 0, 0, Qt::AlignCenter);
    boxGrid->addWidget(m_pCloseButton, 0, 1, Qt::AlignCenter);
    connect(m_pMaximizeButton, &QPushButton::clicked, this, &QPreviewWindow::OnMaximized);
    connect(m_pCloseButton, &QPushButton::clicked, this, &QPreviewWindow::OnClose);

    m_pTitleTextLabel = new QLabel;
    m_pTitleTextLabel->setObjectName(QStringLiteral("PreviewTitleText"));
    // The window is not maximised yet, so this is the normal width. resizeEvent sets the width
    // again whenever the window changes size.
    m_pTitleTextLabel->setFixedSize(TitleLabelWidth(), Scaled(kTitleHeight));
    m_pTitleTextLabel->setAlignment(Qt::AlignCenter);
    m_pTitleTextLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    QColor titleColour = Qt::black;
    if (gApp.Theme == ThemeVibrant)
        titleColour = Qt::white;
    else if (gApp.Theme == ThemeDark)
        titleColour = QColor(239, 239, 239);
    SetTextColour(m_pTitleTextLabel, titleColour);

    m_pTitleLabel = new MyTitleLabel;
    m_pTitleLabel->setObjectName(QStringLiteral("PreviewTitleBar"));
    m_pTitleLabel->setFixedHeight(Scaled(kTitleHeight));
    auto *grid = BareGrid(m_pTitleLabel);
    grid->setColumnMinimumWidth(0, Scaled(kTitleMargin) + Scaled(kButtonBoxWidth));
    grid->setColumnStretch(1, 1);
    grid->addWidget(m_pTitleTextLabel, 0, 2, Qt::AlignCenter);
    grid->setColumnStretch(3, 1);
    grid->addWidget(buttonBox, 0, 6);
    grid->setColumnMinimumWidth(7, Scaled(kTitleMargin));
    connect(m_pTitleLabel, &MyTitleLabel::MouseDoubleClicked, this, &QPreviewWindow::OnDoubleClickedTitle);
    return m_pTitleLabel;
}

void QPreviewWindow::BuildBackground(QLabel *titleBar)
{
    m_pBackgroundFrame = new QFrame;
    m_pBackgroundFrame->setObjectName(QStringLiteral("PreviewBackground"));
    m_pBackgroundFrame->setFrameShape(QFrame::NoFrame);
    m_pBackgroundFrame->setFrameShadow(QFrame::Plain);
    SetTextColour(m_pBackgroundFrame, QColor(37, 37, 57));

    // At scale 1 the rows are 30 for the title, 10 of gap and 50 at the bottom, which leaves 400 -
    // 90 = 310 for the preview. Row 2 alone stretches, so a maximised window gives all its extra
    // height to the preview.
    auto *previewRow = BareGrid();
    previewRow->setColumnMinimumWidth(0, Scaled(10));
    previewRow->addWidget(m_pPreviewFrame, 0, 1);
    previewRow->setColumnMinimumWidth(2, Scaled(10));

    auto *links = BareGrid();
    links->addWidget(m_pFormatsLink, 0, 1, Qt::AlignCenter);
    links->addWidget(m_pKnowMoreLink, 0, 2, Qt::AlignCenter);
    auto *bottom = BareGrid();
    bottom->setRowMinimumHeight(0, Scaled(50));
    bottom->setColumnStretch(0, 1);
    bottom->addLayout(links, 0, 1);
    bottom->setColumnMinimumWidth(2, Scaled(20));
    bottom->addWidget(m_pRecoverButton, 0, 3, Qt::AlignCenter);
    bottom->setColumnMinimumWidth(4, Scaled(10));

    auto *grid = BareGrid(m_pBackgroundFrame);
    grid->addWidget(titleBar, 0, 0);
    grid->setRowMinimumHeight(1, Scaled(10));
    grid->addLayout(previewRow, 2, 0);
    grid->setRowStretch(2, 1);
    grid->addLayout(bottom, 3, 0);

    m_pBackgroundFrame->setStyleSheet(ThemeStyleString(2, 4, 5));
    titleBar->setStyleSheet(ThemeStyleString(7, 8, 9));
    setCentralWidget(m_pBackgroundFrame);
}

// --- Title ------------------------------------------------------------------------------------

void QPreviewWindow::SetTitleText(const QString &text)
{
    m_TitleText = text;
}

// The room between two equal side areas. At scale 1 a normal window gives 650 - 2 x (6 + 90) = 458
// pixels, and one maximised to 1920 gives 1728. Unless maximised, the design width counts and not
// width().
int QPreviewWindow::TitleLabelWidth() const
{
    const int room = isMaximized() ? width() : Scaled(kWindowWidth);
    return room - 2 * (Scaled(kTitleMargin) + Scaled(kButtonBoxWidth));
}

// Cuts in the middle, so that both the start and the end of the text, such as a file's extension,
// stay readable. Text exactly as wide as the label is left whole.
void QPreviewWindow::FitTitleText(const QString &text)
{
    const QFontMetrics metrics(m_pTitleTextLabel->font());
    const int room = m_pTitleTextLabel->width();
    m_pTitleTextLabel->setText(metrics.horizontalAdvance(text) > room
                                   ? metrics.elidedText(text, Qt::ElideMiddle, room)
                                   : text);
}

void QPreviewWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The label is widened first because FitTitleText measures against its current width. It
    // starts from the full m_TitleText: fitting the label's own shortened text would never bring
    // the lost part back after maximising.
    m_pTitleTextLabel->setFixedSize(TitleLabelWidth(), Scaled(kTitleHeight));
    FitTitleText(m_TitleText);
}

// --- Moving, maximising, closing --------------------------------------------------------------

void QPreviewWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    // Keeps the distance from the window's corner to the pointer. Pressed at (500, 310) with the
    // window at (400, 300) it is (100, 10); with the pointer at (620, 350), mouseMoveEvent then
    // moves the window to (520, 340). Global coordinates are needed because local ones shift with
    // the window.
    m_DragOffset = event->globalPos() - frameGeometry().topLeft();
    event->accept();
}

void QPreviewWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QMainWindow::mouseMoveEvent(event);
        return;
    }
    move(event->globalPos() - m_DragOffset);
    event->accept();
}

void QPreviewWindow::ToggleMaximized()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void QPreviewWindow::OnMaximized()
{
    // The window is about to change size and carry the button away from the pointer. Delivering
    // Leave by hand makes Qt drop the button's under-mouse mark, so the hover picture does not
    // stay. sendEvent works synchronously, which is why the event can live on the stack.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_pMaximizeButton, &leave);
    m_pMaximizeButton->update();
    ToggleMaximized();
}

void QPreviewWindow::OnDoubleClickedTitle()
{
    // Hiding does not clear the window state, so ToggleMaximized still sees whether the window was
    // maximised. Both of its branches show the window again.
    hide();
    ToggleMaximized();
}

void QPreviewWindow::OnClose()
{
    // Checked before anything else, because stopping the player and hiding the window below could
    // not be undone by closeEvent's refusal.
    if (gApp.PreviewExtractBusy)
        return;
    if (CurrentResultPage())
        StopAndHidePlayer();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_pCloseButton, &leave);
    m_pCloseButton->update();
    // Leaves the maximised state before hiding, so that the next plain show() starts from a normal
    // window. close() still delivers a close event to the hidden window.
    showNormal();
    hide();
    close();
}

// Closing by the keyboard or the window system and direct calls of close() end here without
// passing through OnClose, so the busy check has to be repeated.
void QPreviewWindow::closeEvent(QCloseEvent *event)
{
    if (gApp.PreviewExtractBusy) {
        event->ignore();
        return;
    }
    event->accept();
    QMainWindow::closeEvent(event);
}

void QPreviewWindow::OnRecoverSelectedFile()
{
    close();
    // The recovery starts whether or not a busy preview kept the window.
    if (ResultPageServices *page = CurrentResultPage())
        page->OnRecoverSelectedFiles();
}

// The window keeps no page number or document of its own. The result page does the paging, and
// without a current one the click has no effect; the same holds for the next page.
void QPreviewWindow::ShowPDFPreviousPage()
{
    if (ResultPageServices *page = CurrentResultPage())
        page->ShowPDFPreviousPage();
}

void QPreviewWindow::ShowPDFNextPage()
{
    if (ResultPageServices *page = CurrentResultPage())
        page->ShowPDFNextPage();
}

// --- Language and help ------------------------------------------------------------------------

void QPreviewWindow::changeEvent(QEvent *event)
{
    // Other change events arrive as well, some before the links exist: setWindowTitle in the
    // constructor already raises one. The type check keeps those away from the link pointers.
    if (event->type() == QEvent::LanguageChange) {
        TranslateLinks();
        ApplyLinkSizes();
    }
    QMainWindow::changeEvent(event);
}

// An empty result means that no help site is set, and OnSupportedFormats then goes on to its
// message. The language part comes from the same slot as the link widths: Japanese, slot 6, gives
// "jp", and English, slot 10, gives "en".
QString QPreviewWindow::SupportedFormatsAddress()
{
    const QString prefix = QStringLiteral(SX_PREVIEW_HELP_PREFIX);
    if (prefix.isEmpty())
        return QString();
    const QString product =
        gApp.Product == ProductPhotoRecovery ? QStringLiteral("lumarine/") : QStringLiteral("salvorix/");
    return prefix + product + QLatin1String(kHelpCodes[SlotOrEnglish()])
           + QStringLiteral("-supported-file-formats-for-previewing.html");
}

// The installed manual's section first, else the help site's page.
void QPreviewWindow::OnSupportedFormats()
{
    const QString page = gApp.Product == ProductPhotoRecovery ? QStringLiteral("lumarine") : QStringLiteral("salvorix");
    const QUrl manual = platform::ManualPageUrl(page, QStringLiteral("previewable-files"));
    const QString address = SupportedFormatsAddress();
    // Three steps: the manual if it has a URL, then the site's page if an address could be built,
    // and last a message that the manual is missing. One click therefore leads to just one of
    // them.
    if (!manual.isEmpty())
        OpenLinkOrSay(manual, this);
    else if (!address.isEmpty())
        platform::Links().Open(QUrl(address));
    else
        SayLinkMissing(platform::ManualMissingText(), this);
}

void QPreviewWindow::OnKnowMore()
{
    OnSupportedFormats();
}

// --- Media player ----------------------------------------------------------------------------

void QPreviewWindow::StopAndHidePlayer()
{
    if (!m_pPlayer)
        return;
    m_pPlayer->mediaPlayer()->stop();
    m_pPlayer->hide();
}

// Asking already creates the player, hidden, since only a real media player can tell whether
// playback is available.
bool QPreviewWindow::CanPlayMedia()
{
    return EnsurePlayer()->mediaPlayer()->isAvailable();
}

// The file is loaded before the player is shown. EnsurePlayer has set m_pPlayer by then, so the
// second line can use it directly.
void QPreviewWindow::ShowPlayerWith(const QString &path)
{
    EnsurePlayer()->loadFile(path);
    m_pPlayer->show();
}

void QPreviewWindow::StartPlayer()
{
    EnsurePlayer()->mediaPlayer()->play();
}

// Creates the player on the first call and returns the same one afterwards. The preview frame owns
// it, so it lives as long as the window's widgets.
Player *QPreviewWindow::EnsurePlayer()
{
    if (m_pPlayer)
        return m_pPlayer;
    m_pPlayer = new Player(m_pPreviewFrame);
    m_pPlayer->setObjectName(QStringLiteral("PreviewPlayer"));
    // Hidden before it enters the layout: a layout shows a new widget in a visible parent unless
    // it was explicitly hidden.
    m_pPlayer->hide();
    // Where it always stood: right below the preview label.
    auto *column = static_cast<QVBoxLayout *>(m_pPreviewFrame->layout());
    // The label is at index 0, so the player goes in at 1 and pushes the text browser, PDF frame
    // and archive tree down by one.
    column->insertWidget(column->indexOf(m_pPreviewLabel) + 1, m_pPlayer);
    return m_pPlayer;
}

void CentrePreviewWindow(QPreviewWindow *window, const QRect &area)
{
    // The size is set first because centring depends on it. This also replaces whatever size the
    // window had before with the scaled design size.
    window->resize(Scaled(kWindowWidth), Scaled(kWindowHeight));
    CenterWidgetOnRect(window, area);
}
