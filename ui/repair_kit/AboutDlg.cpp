/*
 * Builds the About form of both repair programs from one set of widgets; the running product
 * decides the order of the setup steps, the pictures and how the box is dragged. The constructor
 * creates the widgets, then fills them, places them by a per-language table of rectangles and
 * nests them in grids. gRepairProgram supplies product, scale, language and picture folder, so it
 * has to be set up before a box is built. A later language change runs texts and geometry again
 * over the same widgets. Mouse handlers stand in for the title bar that a frameless window lacks.
 */
#include "ui/repair_kit/AboutDlg.h"

#include "core/window/WindowHelpers.h"
#include "platform/SuiteBuild.h"
#include "ui/about_box/AboutBoxParts.h"
#include "ui/repair_kit/RepairProgram.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <array>

namespace {

using aboutbox::Scaled;

// One row of a language table: a value per language, English first, then
// DE, FR, IT, ES, JA, CN, KO, DU, BR, HI.
using Row = std::array<int, 11>;

// The two tables below fill these members by position, not by name. A member added, removed or
// moved here needs the same change at the same place in both tables, or every row after it lands
// in the wrong member.
struct LanguageRows
{
    Row closeX, licenceWidth, titleWidth, titleHeight, productHeadingWidth, productHeadingHeight, versionCaptionWidth,
        versionX, versionWidth, versionHeight, systemHeadingWidth, systemHeadingHeight, systemCaptionWidth, systemX,
        systemWidth, systemVersionCaptionWidth, systemVersionX, systemVersionWidth, supportX, supportWidth,
        supportHeight, line1X, line1Width, line2X, line2Width;
};

// The licence button starts at x 24, and in every column closeX leaves 16 units after it: English
// 24 + 160 + 16 = 200, DE 24 + 170 + 16 = 210. Change licenceWidth and closeX together, or the two
// buttons drift apart or overlap.
const LanguageRows kPhotoRows = {
    {200, 210, 211, 211, 204, 210, 200, 200, 230, 230, 190}, {160, 170, 171, 171, 164, 170, 160, 160, 190, 190, 150},
    {310, 310, 310, 310, 310, 310, 311, 311, 310, 310, 310}, {20, 20, 20, 20, 20, 20, 25, 25, 20, 20, 20},
    {145, 155, 480, 180, 220, 145, 141, 141, 145, 150, 145}, {16, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20},
    {90, 80, 90, 90, 90, 80, 90, 90, 80, 80, 80},            {115, 140, 120, 120, 120, 140, 133, 133, 145, 145, 145},
    {250, 220, 250, 250, 250, 220, 250, 250, 220, 220, 220}, {18, 16, 18, 16, 16, 16, 16, 16, 16, 16, 16},
    {135, 155, 480, 180, 270, 145, 128, 128, 145, 145, 145}, {20, 20, 20, 16, 16, 20, 20, 20, 20, 20, 20},
    {90, 70, 90, 90, 90, 70, 90, 90, 70, 70, 70},            {115, 140, 120, 120, 120, 140, 133, 133, 140, 140, 140},
    {266, 235, 255, 250, 250, 235, 211, 211, 235, 235, 235}, {90, 70, 90, 90, 90, 70, 90, 90, 70, 70, 70},
    {115, 140, 120, 120, 120, 140, 133, 133, 140, 140, 140}, {180, 150, 210, 250, 250, 150, 180, 180, 150, 150, 150},
    {24, 24, 24, 24, 24, 24, 24, 20, 24, 24, 24},            {181, 300, 270, 300, 215, 181, 160, 190, 181, 181, 181},
    {22, 22, 22, 22, 22, 22, 31, 22, 22, 22, 22},            {166, 178, 210, 145, 190, 120, 95, 95, 170, 180, 170},
    {200, 190, 160, 210, 175, 190, 260, 260, 190, 190, 190}, {166, 178, 215, 145, 190, 120, 95, 95, 170, 170, 170},
    {200, 190, 160, 210, 175, 190, 260, 260, 190, 190, 190},
};

// Both rule lines have the same start and width in every column here, unlike in the photo table.
// Each ends at 375 or less, inside the panel's width of 385; English ends at 162 + 200 = 362.
const LanguageRows kVideoRows = {
    {200, 210, 211, 211, 204, 200, 200, 200, 210, 220, 200}, {160, 170, 171, 171, 164, 160, 160, 160, 180, 180, 160},
    {310, 310, 310, 310, 310, 310, 311, 310, 310, 310, 310}, {20, 20, 20, 20, 20, 20, 25, 20, 20, 20, 20},
    {141, 160, 450, 180, 220, 141, 141, 141, 160, 215, 141}, {16, 20, 20, 20, 20, 16, 20, 24, 16, 20, 16},
    {92, 80, 90, 90, 90, 90, 90, 90, 90, 94, 90},            {115, 120, 120, 120, 120, 115, 133, 115, 115, 145, 115},
    {250, 220, 250, 250, 250, 250, 250, 250, 250, 220, 250}, {16, 16, 18, 16, 16, 18, 16, 18, 18, 18, 18},
    {141, 145, 453, 180, 270, 128, 128, 128, 160, 165, 128}, {20, 20, 20, 20, 20, 20, 20, 24, 20, 20, 20},
    {92, 70, 90, 90, 90, 90, 90, 90, 90, 90, 90},            {115, 120, 120, 120, 120, 115, 133, 115, 115, 140, 115},
    {266, 235, 255, 250, 250, 266, 211, 266, 266, 235, 266}, {92, 70, 90, 90, 90, 90, 90, 90, 90, 94, 90},
    {115, 120, 120, 120, 120, 115, 133, 115, 115, 140, 115}, {180, 150, 210, 250, 250, 180, 180, 180, 180, 150, 180},
    {24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24},            {181, 300, 270, 300, 215, 181, 160, 190, 181, 181, 181},
    {22, 22, 22, 22, 22, 22, 31, 22, 22, 22, 22},            {162, 175, 215, 160, 195, 112, 95, 110, 155, 190, 150},
    {200, 190, 160, 210, 180, 200, 260, 200, 200, 140, 200}, {162, 175, 215, 160, 195, 112, 95, 110, 155, 190, 150},
    {200, 190, 160, 210, 180, 200, 260, 200, 200, 140, 200},
};

// The one drag flag of the photo program's About boxes.
bool gAboutDragActive = false;

// Sizes are in points and are not multiplied by gRepairProgram.Scale, unlike the pixel rectangles
// of the layout table.
QFont SegoeFont(int points, int weight = QFont::Normal)
{
    return QFont(QStringLiteral("Segoe UI"), points, weight);
}

} // namespace

AboutDlg::AboutDlg(QWidget *parent) : QDialog(parent)
{
    // The form: the border frame, the picture, the text panel and its rows.
    const aboutbox::BoxFrames box = aboutbox::BuildBoxFrames(this);
    MainFrame = box.mainFrame;
    LabelPixmap = box.picture;
    // A lower bound in plain pixels, not scaled; the layout table asks for 215 by 335 times the
    // scale.
    LabelPixmap->setMinimumSize(196, 293);
    frame = box.panel;
    // Placed by the layout table alone and put into no grid, so it can lie over the title bar.
    m_pPixmapLabel = new QLabel(MainFrame);
    m_pPixmapLabel->setObjectName(QStringLiteral("m_pPixmapLabel"));

    using aboutbox::PanelLabel;
    label_18 = PanelLabel(frame, "label_18", 10, QFont::DemiBold);
    label_12 = PanelLabel(frame, "label_12", 10);
    label_20 = PanelLabel(frame, "label_20", 10, QFont::DemiBold);
    line1 = PanelLabel(frame, "line1", 9);
    label_6 = PanelLabel(frame, "label_6", 9);
    label_17 = PanelLabel(frame, "label_17", 10);
    label_16 = PanelLabel(frame, "label_16", 10, QFont::DemiBold);
    line2 = PanelLabel(frame, "line2", 9);
    label_22 = PanelLabel(frame, "label_22", 9);
    OSLabel = PanelLabel(frame, "OSLabel", 9);
    label_15 = PanelLabel(frame, "label_15", 9);
    VersionLabel = PanelLabel(frame, "VersionLabel", 9);
    SupportBtn = PanelLabel(frame, "SupportBtn", 11);
    // The line labels are one unit high in the table; scaled contents stretch whatever picture
    // they get to that strip.
    line1->setScaledContents(true);
    line2->setScaledContents(true);
    SupportLinkBtn = new QPushButton(frame);
    SupportLinkBtn->setObjectName(QStringLiteral("SupportLinkBtn"));
    LicenseButton = new QPushButton(frame);
    LicenseButton->setObjectName(QStringLiteral("LicenseButton"));
    CloseButton = new QPushButton(frame);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // Without a focus policy neither Tab nor a click gives these two buttons the keyboard focus.
    for (QPushButton *button : {LicenseButton, CloseButton}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(SegoeFont(10));
    }
    MainFrame->raise();
    LabelPixmap->raise();
    frame->raise();
    // Needs every label and button above to exist. The title label does not exist yet, so its text
    // is set in SetupTitleBar and again in changeEvent.
    RetranslateForm();
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // The text link and the button share one rectangle in the layout table, so just one of them
    // may be visible.
    SupportBtn->show();
    SupportLinkBtn->hide();

    // The photo program lays out first and links last; the video program
    // links first and lays out once its title bar and row exist.
    const auto contentRow = [this] {
        // Picture on the left, text panel on the right. Both branches below have to run this
        // before the frame layout takes in m_contentRow, which is null until then.
        auto *pictureGrid = aboutbox::BareGrid();
        pictureGrid->addWidget(LabelPixmap, 0, 0);
        auto *frameGrid = aboutbox::BareGrid();
        frameGrid->addWidget(frame, 0, 0);
        m_contentRow = aboutbox::BareGrid();
        m_contentRow->addLayout(pictureGrid, 0, 0);
        m_contentRow->addLayout(frameGrid, 0, 1);
    };
    if (!IsVideo()) {
        ApplyLanguageGeometry();
        SetupTitleBar();
        contentRow();
        SetupPictures();
        SetupSupportLink();
    } else {
        FillCopyright();
        SetupSupportLink();
        SetupTitleBar();
        contentRow();
        ApplyLanguageGeometry();
        SetupPictures();
    }
    connect(LicenseButton, &QPushButton::clicked, this, &AboutDlg::OpenLicense);
    connect(SupportLinkBtn, &QPushButton::clicked, this, &AboutDlg::OpenSupport);
    // Changing the flags hides a window that is already visible, so this belongs here, before
    // OpenFrom shows the box.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(IsVideo() ? tr("Kinoveld") : tr("Mendolith"));

    // Title bar above, content below. The title label and the line were created without a parent;
    // they become children of the frame when their grid joins this layout.
    auto *frameLayout = aboutbox::BareGrid(MainFrame);
    frameLayout->addLayout(m_titleBar, 0, 0);
    frameLayout->addLayout(m_contentRow, 1, 0);
    // The title widgets join the frame after this icon was created and would be stacked above it,
    // so it is raised last.
    m_pPixmapLabel->raise();
}

AboutDlg::~AboutDlg() = default;

// Looks for an existing box by type among the direct children of the main window, which works
// because each box is created with that window as its parent. A null main window skips both the
// search and the centring.
AboutDlg *AboutDlg::OpenFrom(QWidget *mainWindow)
{
    AboutDlg *box = nullptr;
    if (gRepairProgram.Product == RepairProduct::Kinoveld && mainWindow)
        box = mainWindow->findChild<AboutDlg *>(QString(), Qt::FindDirectChildrenOnly);
    if (!box)
        box = new AboutDlg(mainWindow);
    // Centred on each call, so a reused box returns to the middle of the main window even if it
    // was dragged away earlier.
    if (mainWindow)
        CenterWidgetOnRect(box, mainWindow->geometry());
    if (gRepairProgram.Product == RepairProduct::Kinoveld)
        box->exec();
    else
        box->show();
    return box;
}

// Read from the global each time and not remembered, so the product must not change during the
// life of a box: the title bar and grids are built for one product only. The static methods make
// the same comparison themselves, having no object to ask.
bool AboutDlg::IsVideo() const
{
    return gRepairProgram.Product == RepairProduct::Kinoveld;
}

bool AboutDlg::IsOnTitleBar(const QPoint &point)
{
    // 602 is the unscaled width of the box and has to stay equal to the width of table.size in
    // LanguageTable; the scale is passed separately.
    return IsPointInTitleStrip(nullptr, point, gRepairProgram.Scale, 602);
}

LayoutTable AboutDlg::LanguageTable(int languageIndex)
{
    const bool video = gRepairProgram.Product == RepairProduct::Kinoveld;
    const LanguageRows &r = video ? kVideoRows : kPhotoRows;
    // The range is tested before the cast: -1 or 11 gives column 0 and never reads past the 11
    // entries of a row.
    const size_t i = languageIndex >= 0 && languageIndex <= 10 ? size_t(languageIndex) : 0;
    LayoutTable table;
    table.size = QSize(602, 368);
    // The names match the object names given in the constructor. Rectangles count from the
    // parent's corner: label_18 at (24, 15) in the panel, which itself starts at (216, 30),
    // appears at (240, 45) of the box.
    table.places = {
        {"LabelPixmap", QRect(0, 30, 215, 335)},
        {"frame", QRect(216, 30, 385, 335)},
        {"MainFrame", QRect(0, 0, 602, 368)},
        {"CloseButton", QRect(r.closeX[i], 281, 83, 26)},
        {"LicenseButton", QRect(24, 281, r.licenceWidth[i], 26)},
        {"label_18", QRect(24, 15, r.titleWidth[i], r.titleHeight[i])},
        {"label_20", QRect(24, 70, r.productHeadingWidth[i], r.productHeadingHeight[i])},
        {"label_6", QRect(24, 115, r.versionCaptionWidth[i], 16)},
        {"label_17", QRect(r.versionX[i], 115, r.versionWidth[i], r.versionHeight[i])},
        {"label_16", QRect(24, 160, r.systemHeadingWidth[i], r.systemHeadingHeight[i])},
        {"label_22", QRect(24, 185, r.systemCaptionWidth[i], 16)},
        {"OSLabel", QRect(r.systemX[i], 185, r.systemWidth[i], 16)},
        {"label_15", QRect(24, 205, r.systemVersionCaptionWidth[i], 16)},
        {"VersionLabel", QRect(r.systemVersionX[i], 205, r.systemVersionWidth[i], 16)},
        {"SupportBtn", QRect(r.supportX[i], 239, r.supportWidth[i], r.supportHeight[i])},
        {"SupportLinkBtn", QRect(r.supportX[i], 239, r.supportWidth[i], r.supportHeight[i])},
        {"label_12", QRect(24, 37, 350, 20)},
        {"line1", QRect(r.line1X[i], 80, r.line1Width[i], 1)},
        {"line2", QRect(r.line2X[i], 170, r.line2Width[i], 1)},
        {"m_pPixmapLabel", video ? QRect(10, 5, 24, 24) : QRect(6, 5, 41, 24)},
    };
    return table;
}

// Can be run again at any time after the widgets exist, and changeEvent relies on that. Besides
// the rectangles it refreshes the texts that do not come from RetranslateForm, with a different
// set for each product.
void AboutDlg::ApplyLanguageGeometry()
{
    ApplyLayoutTable(this, LanguageTable(gRepairProgram.LanguageIndex()), gRepairProgram.Scale);
    for (QLabel *text : {label_18, label_20, label_6, label_17, label_16, label_22, OSLabel, label_15, VersionLabel,
                         label_12})
        aboutbox::SetBlackText(text);
    if (IsVideo()) {
        FillSystemInformation();
        // The link follows every language change.
        SetupSupportLink();
    } else {
        FillCopyright();
        FillSystemInformation();
    }
}

void AboutDlg::FillCopyright()
{
    QString text = gRepairProgram.ProductKeyText(QStringLiteral("CopyrightText"));
    // An empty settings text falls back to the translated notice, so the line is never blank for
    // lack of a setting.
    if (text.isEmpty())
        text = tr("Copyright © Vorlith Software. All rights reserved.");
    label_12->setFont(SegoeFont(10));
    label_12->setText(text);
}

void AboutDlg::FillSystemInformation()
{
    aboutbox::FillSystemRows(OSLabel, VersionLabel);
}

// Creates m_titleBar and TitleLabel, so it has to run once, before the constructor assembles the
// frame layout.
void AboutDlg::SetupTitleBar()
{
    const float s = gRepairProgram.Scale;
    const QString folder = gRepairProgram.PictureFolder();
    TitleLabel = new QLabel;
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setFixedHeight(int(30.0f * s));
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setText(tr("About"));
    TitleLabel->setFont(QFont(QStringLiteral("Segoe UI Semibold"), 10));
    aboutbox::SetBlackText(TitleLabel);
    auto *line = new QLabel;
    line->setObjectName(QStringLiteral("TitleLine"));
    line->setScaledContents(true);
    if (!folder.isEmpty())
        line->setPixmap(Picture(folder + QStringLiteral("img_Line.png")));
    // Truncated to whole pixels: at scale 1.25 this is 18.75 + 20 = 38.75, so 38.
    const int sideWidth = int(15.0f * s + 16.0f * s);

    m_titleBar = aboutbox::BareGrid();
    if (!IsVideo()) {
        if (!folder.isEmpty()) {
            m_pPixmapLabel->setPixmap(Picture(folder + QStringLiteral("16.png")));
            m_pPixmapLabel->setScaledContents(false);
        }
        auto *leftPiece = new QLabel;
        leftPiece->setFixedSize(sideWidth, int(30.0f * s));
        leftPiece->setScaledContents(true);
        auto *leftGrid = aboutbox::BareGrid(leftPiece);
        leftGrid->setColumnMinimumWidth(0, int(15.0f * s));
        leftGrid->setColumnStretch(0, 0);
        line->setFixedHeight(1);
        auto *lineRow = aboutbox::BareGrid();
        lineRow->addWidget(line, 0, 0);
        auto *titleRow = aboutbox::BareGrid();
        titleRow->addWidget(leftPiece, 0, 0);
        titleRow->addWidget(TitleLabel, 0, 1);
        titleRow->setColumnStretch(1, 1);
        // An empty column as wide as the left piece balances it, which keeps the title centred
        // over the full width of the box.
        titleRow->setColumnMinimumWidth(2, sideWidth);
        titleRow->setColumnStretch(2, 0);
        m_titleBar->addLayout(titleRow, 0, 0);
        m_titleBar->addLayout(lineRow, 1, 0);
        return;
    }
    if (!folder.isEmpty()) {
        // The style sheet stretches the icon over the label, where the photo program draws its
        // pixmap at its own size. The file is loaded without Picture(), so its path is recorded by
        // hand on the next line.
        m_pPixmapLabel->setStyleSheet(QStringLiteral("border-image:url(%1);").arg(folder + QStringLiteral("24.png")));
        PicturePaths << folder + QStringLiteral("24.png");
    }
    auto *titleBox = new QHBoxLayout;
    titleBox->setContentsMargins(0, 0, 0, 0);
    titleBox->addWidget(TitleLabel, 2);
    // The line runs under the whole title bar, inside the border.
    line->setFixedHeight(qMax(1, int(s)));
    // The box is 602 wide, so 600 leaves one unit for the border on each side; at scale 1.25 this
    // gives 750 pixels.
    line->setFixedWidth(int(600.0f * s));
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(titleBox, 10);
    column->addWidget(line, 0, Qt::AlignBottom);
    auto *grid = aboutbox::BareGrid();
    grid->addLayout(column, 0, 1, Qt::AlignCenter);
    grid->setColumnStretch(1, 1);
    m_titleBar->addLayout(grid, 0, 0);
}

// File names are appended directly, so the folder has to end with a slash. Without a folder the
// buttons drop their style sheets and keep the plain look, and the picture labels are left as they
// are.
void AboutDlg::SetupPictures()
{
    const QString folder = gRepairProgram.PictureFolder();
    if (folder.isEmpty()) {
        CloseButton->setStyleSheet(QString());
        LicenseButton->setStyleSheet(QString());
        return;
    }
    if (IsVideo()) {
        // The large picture has a different file name in the 125-DPI folder than in the others.
        const bool at125 = folder.endsWith(QLatin1String("125-DPI/"));
        LabelPixmap->setPixmap(Picture(folder + (at125 ? QStringLiteral("about.png") : QStringLiteral("img_About.png"))));
        line1->setPixmap(Picture(folder + QStringLiteral("img_Line.png")));
        line2->setPixmap(Picture(folder + QStringLiteral("img_Line.png")));
    } else {
        LabelPixmap->setPixmap(Picture(folder + QStringLiteral("About small.png")));
        line1->setPixmap(Picture(folder + QStringLiteral("img_Dot.png")));
        line2->setPixmap(Picture(folder + QStringLiteral("img_Dot.png")));
    }
    const QString medium = folder + QStringLiteral("img_MediumButton.png");
    const QString big = folder + QStringLiteral("img_BigButtonActive.png");
    // These two are loaded through style sheets and not through Picture(), so they are added to
    // the record here.
    PicturePaths << medium << big;
    CloseButton->setStyleSheet(aboutbox::ButtonStyle(medium));
    LicenseButton->setStyleSheet(aboutbox::ButtonStyle(big));
}

void AboutDlg::SetupSupportLink()
{
    const QString code = gRepairProgram.LanguageCode();
    // The label never opens what the settings put into it: its links come
    // to this box's handler, which opens web addresses only.
    SupportBtn->setTextFormat(Qt::RichText);
    SupportBtn->setOpenExternalLinks(false);
    SupportBtn->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    SupportBtn->setText(aboutbox::SupportLinkText(gRepairProgram.ProductKeyText(code + QStringLiteral("/SupportName")),
                                                  gRepairProgram.ProductKeyText(code + QStringLiteral("/SupportLink"))));
    // This method runs more than once on the same box: the video program's constructor reaches it
    // directly and again through ApplyLanguageGeometry. Without the disconnect, connections would
    // pile up and one click would call the handler several times.
    disconnect(SupportBtn, &QLabel::linkActivated, this, &AboutDlg::OnSupportLinkActivated);
    connect(SupportBtn, &QLabel::linkActivated, this, &AboutDlg::OnSupportLinkActivated);
}

QPixmap AboutDlg::Picture(const QString &path)
{
    // Recorded before loading, so a file that cannot be read, which yields a null pixmap, is
    // listed too. Nothing removes repeats: a language change in the video program adds the line
    // picture twice more.
    PicturePaths << path;
    return QPixmap(path);
}

void AboutDlg::RetranslateForm()
{
    label_18->setText(IsVideo() ? tr("Kinoveld") : tr("Mendolith"));
    label_20->setText(tr("Product Information"));
    label_6->setText(tr("Version") + QStringLiteral("<b> : </b>"));
    label_17->setText(QString::fromLatin1(platform::SuiteVersion()));
    label_16->setText(tr("System Information"));
    label_22->setText(tr("O. S.") + QStringLiteral("<b> : </b>"));
    label_15->setText(tr("Version") + QStringLiteral("<b> : </b>"));
    LicenseButton->setText(tr("View User License"));
    CloseButton->setText(tr("Close"));
}

void AboutDlg::OpenLicense()
{
    // Folder and language are read at the click, so the agreement follows a language change made
    // while the box is open.
    aboutbox::OpenLicence(gRepairProgram.DataFolder(), gRepairProgram.LanguageCode());
}

void AboutDlg::OpenSupport() {}

void AboutDlg::OnSupportLinkActivated(const QString &link)
{
    aboutbox::OpenSupportLink(link);
}

void AboutDlg::mousePressEvent(QMouseEvent *event)
{
    if (IsVideo()) {
        if (event->button() == Qt::LeftButton) {
            m_videoDragActive = true;
            // The distance from the box's corner to the cursor stays fixed during the drag.
            // Pressed at (500, 300) with the box at (400, 250) it is (100, 50); moving the cursor
            // to (520, 310) puts the box at (420, 260).
            m_dragOffset = event->globalPos() - frameGeometry().topLeft();
        }
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The flag is shared by all photo boxes, so it is cleared first: a press outside the title
        // strip must not carry on an earlier drag.
        gAboutDragActive = false;
        if (IsOnTitleBar(event->pos())) {
            gAboutDragActive = true;
            m_dragOffset = event->globalPos() - frameGeometry().topLeft();
        }
    }
    QDialog::mousePressEvent(event);
}

void AboutDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (IsVideo()) {
        // A move event reports no single button, so the held ones are read from buttons(). The
        // test also stops the box from following the cursor if the release never arrived.
        if (m_videoDragActive && (event->buttons() & Qt::LeftButton))
            move(event->globalPos() - m_dragOffset);
        return;
    }
    QDialog::mouseMoveEvent(event);
    if (gAboutDragActive && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - m_dragOffset);
        // Has to follow the base handler, which marks the event as ignored.
        event->accept();
    }
}

void AboutDlg::mouseReleaseEvent(QMouseEvent *event)
{
    if (IsVideo()) {
        if (event->button() == Qt::LeftButton && m_videoDragActive) {
            // A last move to the point of release, so the box ends up exactly under the cursor
            // even if the final move event was skipped.
            move(event->globalPos() - m_dragOffset);
            m_videoDragActive = false;
        }
        return;
    }
    QDialog::mouseReleaseEvent(event);
    gAboutDragActive = false;
}

void AboutDlg::changeEvent(QEvent *event)
{
    // TitleLabel is created after all widgets of the form, so a non-null pointer means that
    // everything touched below exists. A language change that arrives earlier is left to the
    // constructor, which sets the texts itself.
    if (event->type() == QEvent::LanguageChange && TitleLabel) {
        RetranslateForm();
        TitleLabel->setText(tr("About"));
        if (IsVideo()) {
            FillCopyright();
            const QString folder = gRepairProgram.PictureFolder();
            if (!folder.isEmpty()) {
                line1->setPixmap(Picture(folder + QStringLiteral("img_Line.png")));
                line2->setPixmap(Picture(folder + QStringLiteral("img_Line.png")));
            }
        }
        ApplyLanguageGeometry();
    }
    QWidget::changeEvent(event);
}
