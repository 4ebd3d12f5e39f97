/*
 * Builds a frameless about dialog: a hand-made title strip above a picture on the left and a panel
 * of text rows on the right. The constructor makes the panel's widgets first, because the text,
 * geometry and picture steps after it reach them through members or by object name. Positions come
 * from a table in unscaled units, adjusted per language and scaled by gMonitor.Scale when applied;
 * the same scale picks the picture folder. A language change repeats the text, system row and
 * geometry steps on the existing widgets.
 */
#include "drive_monitor/AboutDlg.h"

#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/SmallMessageDlg.h"
#include "platform/LinkOpener.h"
#include "platform/Platform.h"
#include "platform/SuiteBuild.h"
#include "platform/SystemInfo.h"
#include "platform/WindowsVersion.h"
#include "ui/about_box/AboutBoxParts.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <vector>

namespace {

// One row of the geometry table. The name must equal the widget's object name, since
// SetLanguageGeometry finds the widget by it, and the rectangle is unscaled and relative to the
// widget's parent.
struct Place
{
    const char *name;
    QRect rect;
};

// Returns a fresh table on each call, so PlacesFor can change its copy without touching the base
// values.
std::vector<Place> EnglishPlaces()
{
    return {
        {"label_18", QRect(24, 15, 310, 20)},   {"label_12", QRect(24, 37, 320, 20)},
        {"label_20", QRect(24, 70, 141, 20)},   {"line1", QRect(162, 80, 200, 1)},
        {"label_7", QRect(24, 95, 90, 16)},     {"label_21", QRect(115, 95, 266, 16)},
        {"label_6", QRect(24, 115, 90, 16)},    {"label_17", QRect(115, 115, 250, 18)},
        {"label_19", QRect(24, 135, 90, 16)},   {"UserLabel", QRect(115, 135, 260, 16)},
        {"label_16", QRect(24, 160, 128, 20)},  {"line2", QRect(162, 170, 200, 1)},
        {"label_22", QRect(24, 185, 90, 16)},   {"OSLabel", QRect(115, 185, 266, 16)},
        {"label_15", QRect(24, 205, 90, 16)},   {"VersionLabel", QRect(115, 205, 180, 16)},
        {"SupportBtn", QRect(24, 239, 181, 22)}, {"LicenseButton", QRect(24, 281, 160, 26)},
        {"CloseButton", QRect(200, 281, 83, 26)}, {"LabelPixmap", QRect(0, 30, 215, 335)},
        {"frame", QRect(216, 30, 385, 335)},
    };
}

// Finds a row by comparing names in order and returns a reference into the caller's vector, valid
// only while that vector lives and isn't resized. The name must be in the table: the end of the
// loop is declared unreachable, so an unknown name is undefined behaviour.
QRect &At(std::vector<Place> &places, const char *name)
{
    for (Place &place : places) {
        if (qstrcmp(place.name, name) == 0)
            return place.rect;
    }
    Q_UNREACHABLE();
}

// The table of a language: the English layout with the value column and the
// rows that language needs moved or widened.
std::vector<Place> PlacesFor(const QString &code)
{
    std::vector<Place> p = EnglishPlaces();
    // moveLeft keeps the width, so the value column shifts as a whole; setWidth below keeps the
    // left edge instead.
    const auto valuesAt = [&](int x) {
        for (const char *value : {"label_21", "label_17", "UserLabel", "OSLabel", "VersionLabel"})
            At(p, value).moveLeft(x);
    };
    const auto linesAt = [&](int x) {
        At(p, "line1").moveLeft(x);
        At(p, "line2").moveLeft(x);
    };
    // The wider licence button pushes the close button along: 24 + 180 ends at 204, so closing
    // starts at 215 and 11 units stay free between them.
    if (code == QLatin1String("DE")) {
        valuesAt(140);
        At(p, "SupportBtn").setWidth(300);
        At(p, "label_7").setWidth(80);
        At(p, "label_6").setWidth(80);
        At(p, "label_22").setWidth(70);
        At(p, "label_15").setWidth(70);
        At(p, "LicenseButton").setWidth(180);
        At(p, "CloseButton").moveLeft(215);
    } else if (code == QLatin1String("FR")) {
        valuesAt(120);
        At(p, "label_16").setWidth(453);
        At(p, "label_20").setWidth(400);
        // The rules start further right to clear a longer heading and are shortened to match: 208
        // + 160 ends at 368, close to the English 162 + 200 = 362.
        linesAt(208);
        At(p, "line1").setWidth(160);
        At(p, "line2").setWidth(160);
        At(p, "LicenseButton").setWidth(190);
        At(p, "CloseButton").moveLeft(225);
    } else if (code == QLatin1String("IT") || code == QLatin1String("DU") || code == QLatin1String("BR")
               || code == QLatin1String("HI")) {
        valuesAt(120);
        At(p, "LicenseButton").setWidth(180);
        At(p, "CloseButton").moveLeft(215);
    } else if (code == QLatin1String("ES")) {
        valuesAt(120);
        // Must follow valuesAt, which would otherwise put this label back at 120.
        At(p, "label_21").moveLeft(119);
        At(p, "LicenseButton").setWidth(180);
        At(p, "CloseButton").moveLeft(215);
    } else if (code == QLatin1String("CN")) {
        valuesAt(133);
        At(p, "SupportBtn") = QRect(20, 239, 65, 30);
        At(p, "label_18").setSize(QSize(311, 25));
    } else if (code == QLatin1String("KO")) {
        valuesAt(133);
    } else if (code == QLatin1String("JA")) {
        linesAt(148);
    }
    // A code without a branch above gets the English table unchanged.
    return p;
}

int ScaledValue(int design)
{
    return aboutbox::Scaled(design, gMonitor.Scale);
}

// The product key of the drive monitor.
std::unique_ptr<platform::SettingsStore> ProductKey()
{
    return platform::Settings().Open(platform::SettingsLocationForRegistryPath(gMonitor.SettingsRegPath));
}

// Values are stored per language under the product key: with the code DE, SupportLink is looked up
// as DE/SupportLink. The store is opened anew for each call, and the string is taken out before
// the temporary store is destroyed.
QString ProductKeyLanguageValue(const QString &name)
{
    return ProductKey()->Value(gMonitor.LanguageCode() + QLatin1Char('/') + name).toString();
}

using aboutbox::BareGrid;
using aboutbox::ButtonStyle;
using aboutbox::SetBlackText;

} // namespace

AboutDlg::AboutDlg(QWidget *parent) : QDialog(parent)
{
    const aboutbox::BoxFrames box = aboutbox::BuildBoxFrames(this);
    MainFrame = box.mainFrame;
    LabelPixmap = box.picture;
    frame = box.panel;

    // The names given here have to match the rows of EnglishPlaces; a widget whose name isn't
    // found there gets no size or position from the table.
    const auto label = [this](const char *name, int points, int weight = QFont::Normal) {
        return aboutbox::PanelLabel(frame, name, points, weight);
    };
    label_18 = label("label_18", 10, QFont::DemiBold);
    label_12 = label("label_12", 10);
    label_20 = label("label_20", 10, QFont::DemiBold);
    line1 = label("line1", 9);
    label_7 = label("label_7", 9);
    label_21 = label("label_21", 10);
    label_6 = label("label_6", 9);
    label_17 = label("label_17", 10);
    label_19 = label("label_19", 9);
    UserLabel = label("UserLabel", 9);
    label_16 = label("label_16", 10, QFont::DemiBold);
    line2 = label("line2", 9);
    label_22 = label("label_22", 9);
    OSLabel = label("OSLabel", 9);
    label_15 = label("label_15", 9);
    VersionLabel = label("VersionLabel", 9);
    SupportBtn = label("SupportBtn", 11);
    line1->setScaledContents(true);
    line2->setScaledContents(true);
    LicenseButton = new QPushButton(frame);
    LicenseButton->setObjectName(QStringLiteral("LicenseButton"));
    CloseButton = new QPushButton(frame);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    for (QPushButton *button : {LicenseButton, CloseButton}) {
        // Keeps both buttons out of the Tab order and stops a click from moving the focus to them.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    }
    // Needs every panel label and both buttons to exist. Caption is made later by BuildTitleBar,
    // which sets its text itself.
    RetranslateForm();
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    SetLanguageGeometry();
    QGridLayout *titleBlock = BuildTitleBar();
    auto *content = BareGrid();
    auto *pictureGrid = BareGrid();
    pictureGrid->addWidget(LabelPixmap, 0, 0);
    auto *frameGrid = BareGrid();
    frameGrid->addWidget(frame, 0, 0);
    content->addLayout(pictureGrid, 0, 0);
    content->addLayout(frameGrid, 0, 1);
    ApplyPictures();
    for (QLabel *text : {label_18, label_20, label_7, label_21, label_6, label_17, label_19, UserLabel, label_16,
                         label_22, OSLabel, label_15, VersionLabel, label_12})
        SetBlackText(text);
    FillSystemRows();

    // The link goes through this dialog's own handler: the label never
    // opens what the settings put into it.
    SupportBtn->setTextFormat(Qt::RichText);
    // QLabel emits linkActivated only while it doesn't open links itself, so the connection below
    // depends on this setting.
    SupportBtn->setOpenExternalLinks(false);
    SupportBtn->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    SupportBtn->setText(SupportLinkText(ProductKeyLanguageValue(QStringLiteral("SupportName")),
                                        ProductKeyLanguageValue(QStringLiteral("SupportLink"))));
    connect(SupportBtn, &QLabel::linkActivated, this, &AboutDlg::OnSupportLinkActivated);
    connect(LicenseButton, &QPushButton::clicked, this, &AboutDlg::OpenLicense);
    // Without a system frame there is no caption bar to drag, so BuildTitleBar and the mouse
    // handlers take over that role.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(tr("Spindlewarde"));

    // The title widgets were created without a parent; adding their layouts to the grid on
    // MainFrame gives them one, and with it an owner.
    auto *main = BareGrid(MainFrame);
    main->addLayout(titleBlock, 0, 0);
    main->addLayout(content, 1, 0);
}

AboutDlg::~AboutDlg() = default;

// Maps the scale's class to a resource folder ending in a slash, so callers can append a file name
// directly. An empty result means there is no picture set for this scale, and callers then skip
// loading.
QString AboutDlg::DpiFolder(float scale)
{
    switch (aboutbox::ClassOfScale(scale)) {
    case aboutbox::DpiClass::Dpi96: return QStringLiteral(":/images/Resources/96-DPI/");
    case aboutbox::DpiClass::Dpi120: return QStringLiteral(":/images/Resources/120-DPI/");
    case aboutbox::DpiClass::Dpi144: return QStringLiteral(":/images/Resources/144-DPI/");
    case aboutbox::DpiClass::None: break;
    }
    return QString();
}

// Codes 0 and 2 share one word, and any code outside 0 to 5, negative ones included, gives Home.
// The word is translated at the time of the call, so it has to be fetched again after a language
// change.
QString AboutDlg::EditionWord(int editionCode)
{
    switch (editionCode) {
    case 0:
    case 2: return tr("Professional");
    case 1: return tr("Standard");
    case 3: return tr("Technician");
    case 4: return tr("ToolKit");
    case 5: return tr("Premium");
    default: return tr("Home");
    }
}

QString AboutDlg::SupportLinkText(const QString &name, const QString &link)
{
    // The namespace is needed: the plain name would find this member again and recurse.
    return aboutbox::SupportLinkText(name, link);
}

// Gives the unscaled rectangle, returned by value because the table is local. For FR and line1 it
// is (208, 80, 160, 1): the English row moved to 208 and narrowed to 160. The name must be one
// from the table, as At requires.
QRect AboutDlg::DesignRect(const QString &languageCode, const char *objectName)
{
    std::vector<Place> places = PlacesFor(languageCode);
    return At(places, objectName);
}

// Can be repeated after a language change, because PlacesFor starts from the English table each
// time and no earlier adjustment adds up.
void AboutDlg::SetLanguageGeometry()
{
    // The outer size just encloses the table: the panel ends at 216 + 385 = 601 across and 30 +
    // 335 = 365 down. At a scale of 1.5 the design size corresponds to 903 by 552.
    const QSize size(ScaledValue(602), ScaledValue(368));
    setFixedSize(size);
    MainFrame->setFixedSize(size);
    for (const Place &place : PlacesFor(gMonitor.LanguageCode())) {
        auto *widget = findChild<QWidget *>(QLatin1String(place.name));
        if (!widget)
            continue;
        widget->setFixedSize(ScaledValue(place.rect.width()), ScaledValue(place.rect.height()));
        widget->move(ScaledValue(place.rect.x()), ScaledValue(place.rect.y()));
    }
}

// Returns a layout that has no parent yet; the caller must add it to the dialog's layout, or its
// widgets never become part of the window.
QGridLayout *AboutDlg::BuildTitleBar()
{
    const float s = gMonitor.Scale;
    const QString folder = DpiFolder(s);
    const auto picture = [&](QLabel *target, const QString &file) {
        // With no picture folder the label stays blank but keeps its fixed size, so the layout
        // doesn't change.
        if (!folder.isEmpty())
            target->setPixmap(Picture(folder + file));
        target->setScaledContents(true);
    };
    TitleIcon = new QLabel;
    TitleIcon->setObjectName(QStringLiteral("TitleIcon"));
    TitleIcon->setFixedSize(int(s * 16.0f), int(s * 16.0f));
    // At 96 DPI the icon comes from the images root and not from the DPI folder.
    if (DpiFolder(s).endsWith(QLatin1String("96-DPI/"))) {
        TitleIcon->setPixmap(Picture(QStringLiteral(":/images/Vorlith-Smart-16.png")));
        TitleIcon->setScaledContents(true);
    } else {
        picture(TitleIcon, QStringLiteral("Vorlith-Smart-16.png"));
    }
    auto *leftBlank = new QLabel;
    auto *rightBlank = new QLabel;
    // Equal blanks on both sides, together with the stretching columns 0 and 4, keep the caption
    // centred. The left one also holds the icon: 16 for the picture plus a 10 wide spacer column
    // fills its 26.
    for (QLabel *blank : {leftBlank, rightBlank}) {
        blank->setFixedSize(int(s * 26.0f), int(s * 30.0f));
        picture(blank, QStringLiteral("img_BlankTitle.png"));
    }
    auto *iconGrid = BareGrid(leftBlank);
    iconGrid->addWidget(TitleIcon, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    iconGrid->setColumnMinimumWidth(1, int(s * 10.0f));

    Caption = new QLabel;
    Caption->setObjectName(QStringLiteral("Caption"));
    // The strip's height of 30 matches the y of 30 that the table gives the picture and panel, and
    // the height mousePressEvent accepts for dragging.
    Caption->setFixedHeight(int(s * 30.0f));
    Caption->setAlignment(Qt::AlignCenter);
    Caption->setText(tr("About"));
    Caption->setFont(QFont(QStringLiteral("Segoe UI Semibold"), 10));
    SetBlackText(Caption);
    auto *line = new QLabel;
    line->setFixedHeight(1);
    picture(line, QStringLiteral("img_Line.png"));
    auto *lineGrid = BareGrid();
    lineGrid->addWidget(line, 0, 0);

    auto *titleGrid = BareGrid();
    titleGrid->setColumnStretch(0, 1);
    titleGrid->addWidget(leftBlank, 0, 1);
    titleGrid->addWidget(Caption, 0, 2);
    titleGrid->addWidget(rightBlank, 0, 3);
    titleGrid->setColumnStretch(4, 1);
    auto *titleBlock = BareGrid();
    titleBlock->addLayout(titleGrid, 0, 0);
    titleBlock->addLayout(lineGrid, 1, 0);
    return titleBlock;
}

void AboutDlg::ApplyPictures()
{
    const QString folder = DpiFolder(gMonitor.Scale);
    if (folder.isEmpty())
        return;
    const bool atOne = folder.endsWith(QLatin1String("96-DPI/"));
    LabelPixmap->setPixmap(Picture(folder + QStringLiteral("img_AboutPixmap.png")));
    line1->setPixmap(Picture(folder + QStringLiteral("img_Dot.png")));
    line2->setPixmap(Picture(folder + QStringLiteral("img_Dot.png")));
    const QString medium = folder + QStringLiteral("img_MediumButton.png");
    // The large button picture has its 96 DPI version in the images root, like the title icon.
    const QString big =
        atOne ? QStringLiteral(":/images/img_BigButtonActive.png") : folder + QStringLiteral("img_BigButtonActive.png");
    // Style sheets load these two by path without going through Picture, so they are recorded by
    // hand.
    PicturePaths << medium << big;
    CloseButton->setStyleSheet(ButtonStyle(medium));
    LicenseButton->setStyleSheet(ButtonStyle(big));
}

// Records the path before loading, so PicturePaths also holds paths that gave a null pixmap, and
// repeats when a picture is used twice.
QPixmap AboutDlg::Picture(const QString &path)
{
    PicturePaths << path;
    return QPixmap(path);
}

// Fills the values RetranslateForm leaves alone. The edition is among them and is a translated
// word, which is why changeEvent calls this too.
void AboutDlg::FillSystemRows()
{
    const platform::SystemInfo &system = platform::System();
    UserLabel->setText(system.ComputerName());
    aboutbox::FillSystemRows(OSLabel, VersionLabel);
    label_21->setText(EditionWord(gMonitor.EditionCode));
}

void AboutDlg::RetranslateForm()
{
    label_18->setText(tr("Spindlewarde"));
    label_12->setText(tr("Copyright © Vorlith Software. All rights reserved."));
    label_20->setText(tr("Product Information"));
    label_7->setText(tr("Edition :"));
    // The colon is added outside the translated text here and in the similar rows; the edition row
    // carries its colon inside the translation.
    label_6->setText(tr("Version") + QStringLiteral("<b> : </b>"));
    label_17->setText(QString::fromLatin1(platform::SuiteVersion()));
    label_19->setText(tr("Licensed to") + QStringLiteral("<b> : </b>"));
    label_16->setText(tr("System Information"));
    label_22->setText(tr("O. S.") + QStringLiteral("<b> : </b>"));
    label_15->setText(tr("Version") + QStringLiteral("<b> : </b>"));
    LicenseButton->setText(tr("View User License"));
    CloseButton->setText(tr("Close"));
}

void AboutDlg::OpenLicense()
{
    aboutbox::OpenLicence(platform::DataDirOf(gMonitor.AppDirPath), gMonitor.LanguageCode());
}

// Reads the link from the settings again and passes it to the same handler a click on the label
// uses.
void AboutDlg::OpenSupport()
{
    OnSupportLinkActivated(ProductKeyLanguageValue(QStringLiteral("SupportLink")));
}

void AboutDlg::OnSupportLinkActivated(const QString &link)
{
    aboutbox::OpenSupportLink(link);
}

void AboutDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const float s = gMonitor.Scale;
        // The strip is 800 units wide, more than the dialog's 602, so only the height of 30 limits
        // where a drag can start. A left press below it clears the flag.
        m_dragActive = QRect(0, 0, int(800.0f * s), int(30.0f * s)).contains(event->pos());
        if (m_dragActive)
            m_dragOffset = event->globalPos() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void AboutDlg::mouseMoveEvent(QMouseEvent *event)
{
    // The base handler runs first because QWidget's version ignores the event, which would undo
    // the accept below.
    QDialog::mouseMoveEvent(event);
    if (m_dragActive && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - m_dragOffset);
        event->accept();
    }
}

void AboutDlg::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    // Releasing any button ends the drag, even if the left one is still held.
    m_dragActive = false;
}

void AboutDlg::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own handler would close the dialog on Escape, so key presses go to this helper
    // instead of straight to the base.
    KeepOpenOnEscape(event);
}

void AboutDlg::changeEvent(QEvent *event)
{
    // Caption is made after all panel widgets, so once it is set the calls below find everything
    // they use; an event arriving earlier is only passed on. LanguageCode must already give the
    // new language, since the geometry is chosen by it.
    if (event->type() == QEvent::LanguageChange && Caption) {
        RetranslateForm();
        FillSystemRows();
        Caption->setText(tr("About"));
        SetLanguageGeometry();
    }
    QDialog::changeEvent(event);
}
