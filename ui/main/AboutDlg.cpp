/*
 * Builds the About box and the licence dialog it can open. The AboutDlg constructor does nearly
 * all the work: it creates the widgets, sets the captions, places them from a rectangle table
 * adjusted to the language, then fills in picture, edition, system rows and colours from gApp and
 * the platform layer. Afterwards two buttons lead further: one opens the support address, the
 * other the licence, as a PDF or, when gApp.PeBuild is set, as plain text in an EulaDialog. The
 * table refers to widgets by name, so its names and those given in the constructor must agree.
 */
#include "ui/main/AboutDlg.h"

#include "core/GlobalApp.h"
#include "core/LanguageValues.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "platform/LinkOpener.h"
#include "platform/Platform.h"
#include "platform/SuiteBuild.h"
#include "platform/SystemInfo.h"
#include "platform/WindowsVersion.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/LinkMessages.h"
#include "ui/main/MainWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QScrollBar>
#include <QTextEdit>
#include <QTextStream>

namespace {

// The English rectangles (unscaled pixels); the other languages change a
// few of them.
QVector<WidgetPlace> EnglishPlaces()
{
    // Entries after "frame" are relative to that frame, their parent, not to the dialog:
    // "SupportBtn" at x 24 lies at 182 + 24 = 206 in the dialog.
    return {
        {"m_pBackgroundFrame", QRect(0, 0, 526, 360), false},
        {"m_pTitleLabel", QRect(0, 0, 526, 30), false},
        {"LabelPixmap", QRect(10, 43, 169, 276), false},
        {"frame", QRect(182, 32, 321, 321), false},
        {"label_18", QRect(24, 15, 251, 20), false},
        {"label_12", QRect(24, 35, 320, 30), true},
        {"label_20", QRect(24, 72, 135, 15), false},
        {"label_16", QRect(24, 157, 128, 16), false},
        {"label_7", QRect(24, 91, 100, 16), false},
        {"label_21", QRect(130, 91, 203, 16), false},
        {"label_6", QRect(24, 111, 100, 16), false},
        {"label_17", QRect(130, 111, 169, 16), false},
        {"label_19", QRect(24, 131, 105, 16), false},
        {"UserLabel", QRect(130, 131, 200, 16), false},
        {"label_22", QRect(24, 176, 100, 16), false},
        {"OSLabel", QRect(130, 177, 181, 16), false},
        {"label_15", QRect(24, 197, 100, 16), false},
        {"VersionLabel", QRect(130, 197, 141, 16), false},
        {"SupportBtn", QRect(24, 225, 105, 32), false},
        {"LicenseButton", QRect(24, 270, 150, 20), false},
        {"CloseButton", QRect(190, 270, 103, 20), false},
    };
}

// Returns a reference into the caller's vector, so a change through it edits the row in place; it
// goes stale once the vector reallocates. The name must be in the table: a miss reaches
// Q_UNREACHABLE, which is undefined behaviour, so renaming an entry means changing the calls that
// look it up.
QRect &Place(QVector<WidgetPlace> &places, const char *name)
{
    for (WidgetPlace &place : places) {
        // Compares characters, not pointers: two equal literals need not share an address.
        if (qstrcmp(place.name, name) == 0)
            return place.rect;
    }
    Q_UNREACHABLE();
}

// Starts from the English table and changes what the language needs, so a language without a case
// gets the English layout. The row is marked AllLanguages because the choice has already been made
// here.
GeometryRow AboutRow(int language)
{
    QVector<WidgetPlace> p = EnglishPlaces();
    // Moves Close to the right, width unchanged, to make room for a wider licence button. In
    // German that button spans 24 to 24 + 170 = 194 and would run into Close at 190; at 210 a gap
    // of 16 pixels remains.
    const auto closeAt210 = [&]() { Place(p, "CloseButton").moveLeft(210); };
    switch (language) {
    case LanguageDE:
        closeAt210();
        Place(p, "LicenseButton").setWidth(170);
        Place(p, "SupportBtn").setWidth(145);
        Place(p, "label_16").setWidth(140);
        break;
    case LanguageFR:
        closeAt210();
        Place(p, "LicenseButton").setWidth(170);
        Place(p, "SupportBtn").setWidth(146);
        Place(p, "label_12").setWidth(330);
        Place(p, "label_16").setWidth(190);
        Place(p, "label_20").setWidth(230);
        break;
    case LanguageIT:
        closeAt210();
        Place(p, "LicenseButton").setWidth(170);
        Place(p, "SupportBtn").setWidth(140);
        Place(p, "label_16").setWidth(181);
        Place(p, "label_20").setWidth(230);
        break;
    // Close can stay at 190 here: the licence button keeps its width of 150 and ends at 174.
    case LanguageES:
        Place(p, "SupportBtn").setWidth(200);
        Place(p, "label_16").setWidth(181);
        Place(p, "label_20").setWidth(230);
        break;
    case LanguageJA:
    case LanguageCN:
        Place(p, "SupportBtn").setWidth(96);
        Place(p, "label_16").setWidth(181);
        Place(p, "label_20").setWidth(230);
        break;
    case LanguageKO: Place(p, "SupportBtn").setWidth(100); break;
    // Close is narrowed as well as moved: the licence button ends at 24 + 180 = 204, and Close
    // then spans 210 to 300 in the 321-pixel frame.
    case LanguageBR:
        closeAt210();
        Place(p, "CloseButton").setWidth(90);
        Place(p, "LicenseButton").setWidth(180);
        Place(p, "SupportBtn").setWidth(130);
        break;
    case LanguageDU:
        closeAt210();
        Place(p, "CloseButton").setWidth(96);
        Place(p, "LicenseButton").setWidth(180);
        Place(p, "SupportBtn").setWidth(120);
        break;
    case LanguageHI:
        // These rows grow in height instead of width. The upper ones start 20 pixels apart (91,
        // 111, 131), so at height 20 they touch without overlapping.
        for (const char *row : {"label_6", "label_7", "label_15", "label_16", "label_17", "label_19", "label_20",
                                "label_21", "label_22", "OSLabel", "UserLabel", "VersionLabel"})
            Place(p, row).setHeight(20);
        Place(p, "SupportBtn").setWidth(90);
        break;
    default: break;
    }
    return {AllLanguages, QSize(526, 360), p};
}

// An unknown theme gives an empty sheet, which leaves the button without a style of its own.
QString SupportButtonStyle()
{
    const char *colour = nullptr;
    switch (gApp.Theme) {
    case ThemeVibrant: colour = "#00D7FF"; break;
    case ThemeDark: colour = "#67C2FF"; break;
    case ThemeLight: colour = "#026FF3"; break;
    default: return QString();
    }
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px;color:%1;border-radius: 0px;}"
                          "QPushButton:pressed{border:none;}")
        .arg(QLatin1String(colour));
}

// Codes 6 and 7 take their titles from gApp as they stand there, without translation. A product
// other than ProductDataRecovery ends at the last line. A free function has no tr(), hence the
// explicit context; both dialogs use the result as window title.
QString AboutProductTitle()
{
    if (gApp.Product == ProductDataRecovery) {
        if (gApp.EditionCode == 6)
            return gApp.ForensicTitle;
        if (gApp.EditionCode == 7)
            return gApp.ForensicToolkitTitle;
        return QCoreApplication::translate("AboutDialog", "Salvorix");
    }
    return QCoreApplication::translate("AboutDialog", "Lumarine");
}

// A language with an empty code falls back to EN: folder "/opt/app", stem "Eula_" and suffix
// ".pdf" then give "/opt/app/Eula_EN.pdf". Whether the file exists is not checked.
QString LanguageFile(const QString &appDir, const char *stem, int language, const char *suffix)
{
    const QString code = LanguageCode(language);
    return appDir + QLatin1Char('/') + QLatin1String(stem) + (code.isEmpty() ? QStringLiteral("EN") : code)
           + QLatin1String(suffix);
}

// Without the fallback an empty AppDirPath would make LanguageFile build a path that starts at the
// file system's root.
QString ProgramFolder()
{
    return gApp.AppDirPath.isEmpty() ? platform::DataDir() : gApp.AppDirPath;
}

} // namespace

AboutDlg::AboutDlg(int pageId, QWidget *parent) : KitDialog(pageId, DragArea::ScaledDialog, "AboutDialog", parent)
{
    // The order below matters: widgets first, then captions, geometry and contents, because the
    // later steps use the pointers set here.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, QColor(254, 254, 254));
    palette.setColor(QPalette::Window, QColor(254, 254, 254));
    setPalette(palette);
    setFocusPolicy(Qt::NoFocus);
    m_pBackgroundFrame->setFont(QFont(QStringLiteral("Helvetica Neue")));
    m_pTitleLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    LabelPixmap = AddLabel(m_pBackgroundFrame, "LabelPixmap");
    LabelPixmap->setMinimumSize(164, 293);
    frame = new QFrame(m_pBackgroundFrame);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setAutoFillBackground(true);
    const auto label = [this](const char *name, int points, bool bold = false) {
        QLabel *made = AddLabel(frame, name);
        made->setFont(QFont(QStringLiteral("Roboto"), points, bold ? QFont::Bold : QFont::Normal));
        return made;
    };
    label_18 = label("label_18", 11, true);
    label_12 = label("label_12", 9);
    // The notice can come from the settings and be of any length, so it wraps and starts at the
    // top of its box.
    label_12->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_12->setWordWrap(true);
    label_20 = label("label_20", 10);
    label_7 = label("label_7", 10);
    label_21 = label("label_21", 10);
    label_6 = label("label_6", 10);
    label_17 = label("label_17", 10);
    label_19 = label("label_19", 10);
    UserLabel = label("UserLabel", 10);
    label_16 = label("label_16", 10);
    label_22 = label("label_22", 10);
    OSLabel = label("OSLabel", 10);
    label_15 = label("label_15", 10);
    VersionLabel = label("VersionLabel", 10);
    SupportBtn = AddButton(frame, "SupportBtn", false);
    SupportBtn->setFlat(true);
    SupportBtn->setAutoFillBackground(false);
    LicenseButton = AddButton(frame, "LicenseButton", false);
    CloseButton = AddButton(frame, "CloseButton", false);
    for (QPushButton *button : {SupportBtn, LicenseButton, CloseButton})
        button->setFocusPolicy(Qt::NoFocus);
    // While the base class is being constructed a virtual call does not reach this override, so
    // the captions are set here, once the labels exist.
    RetranslateForm();
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    SetLanguageGeometry();
    FillPictureAndEdition();
    FillSystemInformation();
    SetupSupportButton();
    connect(LicenseButton, &QPushButton::clicked, this, &AboutDlg::OpenLicense);
    SetWindowKind(WindowKind::TopLevel);
    setWindowTitle(AboutProductTitle());
    LicenseButton->setStyleSheet(ActionButtonStyle());
    CloseButton->setStyleSheet(BackButtonStyle());
    ApplyTextColours();
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(pageId);
    label_18->setText(AboutProductTitle());
    label_17->setText(QStringLiteral(": ") + ProductVersion());
    QString notice;
    {
        // The block releases the settings store as soon as the text has been read.
        const std::unique_ptr<platform::SettingsStore> key =
            platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
        notice = key->Value(QStringLiteral("AboutCopyrightText")).toString();
    }
    // An empty text selects the built-in notice, so the label does not stay blank.
    label_12->setText(notice.isEmpty() ? tr("Copyright © Vorlith Software. All rights reserved.") : notice);
    FinishFrame();
}

QString AboutDlg::EditionWord(int editionCode)
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::EditionWord(editionCode);
}

QString AboutDlg::ProductVersion()
{
    return QString::fromLatin1(platform::SuiteVersion());
}

QString AboutDlg::LicensePdfPath(const QString &appDir, int language)
{
    return LanguageFile(appDir, "Eula_", language, ".pdf");
}

QString AboutDlg::LicenseTextPath(const QString &appDir, int language)
{
    return LanguageFile(appDir, "PE_Eula_", language, ".dat");
}

// Can be run again after a language change: AboutRow starts from the English table each time, so
// the adjustments of two languages do not add up.
void AboutDlg::SetLanguageGeometry()
{
    GeometryRow row = AboutRow(ActiveLanguage());
    ApplyGeometryRow(this, row);
    SupportBtn->move(Scaled(Place(row.places, "SupportBtn")).topLeft());
    SetTranslucent({LabelPixmap, frame, m_pTitleLabel});
    for (QLabel *text : {OSLabel, UserLabel, VersionLabel, label_12, label_15, label_16, label_17, label_18, label_19,
                         label_20, label_21, label_22, label_6, label_7})
        text->setAttribute(Qt::WA_TranslucentBackground);
}

// The Vibrant pictures lie in the "Rainbow" folder. An unknown theme sets no picture, but the
// edition is still filled in.
void AboutDlg::FillPictureAndEdition()
{
    const char *folder = nullptr;
    switch (gApp.Theme) {
    case ThemeLight: folder = "Light"; break;
    case ThemeDark: folder = "Dark"; break;
    case ThemeVibrant: folder = "Rainbow"; break;
    default: break;
    }
    if (folder) {
        const QString picture = gApp.Product == ProductPhotoRecovery ? QStringLiteral("img_PhotoZozozudiAboutPixmap.png")
                                                                     : QStringLiteral("img_DataZozozudiAboutPixmap.png");
        LabelPixmap->setPixmap(QPixmap(QStringLiteral(":/images/Res/%1/").arg(QLatin1String(folder)) + picture));
    }
    // The picture is stretched to the label's size, without regard to its proportions.
    LabelPixmap->setScaledContents(true);
    label_21->setText(QStringLiteral(": ") + EditionWord(gApp.EditionCode));
}

void AboutDlg::FillSystemInformation()
{
    const platform::SystemInfo &system = platform::System();
    // The values carry the ": " because the captions have none; all values start at x 130, so the
    // colons stand in one column.
    UserLabel->setText(QStringLiteral(": ") + system.ComputerName());
    const platform::SystemRows rows = platform::CurrentSystemRows(system);
    OSLabel->setText(QStringLiteral(": ") + rows.system);
    // The label is 181 unscaled pixels wide and can cut off a long name; the tool tip holds it
    // whole, without the colon.
    OSLabel->setToolTip(rows.system);
    VersionLabel->setText(QStringLiteral(": ") + rows.version);
}

void AboutDlg::SetupSupportButton()
{
    // The text comes from the language values, not from tr(), so RetranslateForm does not set it.
    SupportBtn->setText(ReadProductKeyLanguageValue(QStringLiteral("SupportName")));
    SupportBtn->setStyleSheet(SupportButtonStyle());
    QFont font(QStringLiteral("Roboto"), 10);
    font.setUnderline(true);
    SupportBtn->setFont(font);
    SupportBtn->setCursor(Qt::PointingHandCursor);
    SupportBtn->setFlat(true);
    connect(SupportBtn, &QPushButton::clicked, this, &AboutDlg::OpenSupport);
    if (gApp.PeBuild)
        SupportBtn->setEnabled(false);
}

void AboutDlg::ApplyTextColours()
{
    const QColor colour = gApp.Theme == ThemeLight ? QColor(0, 0, 0) : QColor(223, 223, 223);
    // The same labels are listed in SetLanguageGeometry; a new label belongs in both lists to get
    // its colour and its translucent background.
    for (QLabel *text : {OSLabel, UserLabel, VersionLabel, label_12, label_15, label_16, label_17, label_18, label_19,
                         label_20, label_21, label_22, label_6, label_7})
        SetWindowTextColor(text, colour);
}

// Sets the fixed captions. Title, notice, edition, version and system values are filled in
// elsewhere, so running this again leaves them alone.
void AboutDlg::RetranslateForm()
{
    label_20->setText(tr("Product Information"));
    label_7->setText(tr("Edition"));
    label_6->setText(tr("Version"));
    label_19->setText(tr("Licensed to"));
    label_16->setText(tr("System Information"));
    label_22->setText(tr("O.S."));
    label_15->setText(tr("Version"));
    LicenseButton->setText(tr("View User License"));
    CloseButton->setText(tr("Close"));
}

QString AboutDlg::TitleAfterLanguageChange() const
{
    return tr("About");
}

void AboutDlg::OpenSupport()
{
    // Read at the click, not when the dialog is built. Tolerant parsing accepts small slips such
    // as a space in the address; an address that is not a web link is ignored without a message.
    const QUrl link(ReadProductKeyLanguageValue(QStringLiteral("SupportLink")), QUrl::TolerantMode);
    if (platform::IsWebLink(link))
        OpenLinkOrSay(link, this);
}

void AboutDlg::OpenLicense()
{
    const int language = ActiveLanguage();
    if (!gApp.PeBuild) {
        // A file URL of the path as it stands: "#" or "?" in a folder name
        // stay part of the path.
        OpenLinkOrSay(QUrl::fromLocalFile(LicensePdfPath(ProgramFolder(), language)), this);
        return;
    }
    gApp.DialogParent = gApp.MainWnd;
    auto *dialog = new EulaDialog(gApp.GetCurrentPageId(), this);
    // Centring before show() works because the EulaDialog constructor has already fixed the
    // dialog's size.
    if (gApp.MainWnd)
        CenterWidgetOnRect(dialog, gApp.MainWnd->geometry());
    QFile file(LicenseTextPath(ProgramFolder(), language));
    // The text is read whole before the file object goes out of scope. If the file does not open,
    // the dialog still appears, with an empty text area.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&file);
        dialog->textEdit->setPlainText(stream.readAll());
    }
    // No pointer to the dialog is kept, so it deletes itself when closed. Modality has to be set
    // before show() to take effect. show() returns at once, so this method ends while the dialog
    // is still open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

// --- EulaDialog ------------------------------------------------------------------------

EulaDialog::EulaDialog(int pageId, QWidget *parent) : KitDialog(pageId, DragArea::TitleStrip, "EulaDlg", parent)
{
    setWindowIcon(QIcon(QStringLiteral(":/images/img_AboutLogo.png")));
    setAutoFillBackground(true);
    m_pBackgroundFrame->setFrameShape(QFrame::Box);
    m_pTitleLabel->setGeometry(0, 0, 440, 30);
    m_pTitleLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    CentralFrame = new QFrame(m_pBackgroundFrame);
    CentralFrame->setObjectName(QStringLiteral("CentralFrame"));
    CentralFrame->setFrameShape(QFrame::StyledPanel);
    CentralFrame->setFrameShadow(QFrame::Raised);
    CentralFrame->move(1, 36);
    textEdit = AddMessageArea(CentralFrame, 10);
    textEdit->setFrameShape(QFrame::StyledPanel);
    textEdit->setFrameShadow(QFrame::Sunken);
    CloseButton = AddButton(CentralFrame, "CloseButton", false);
    CloseButton->setFocusPolicy(Qt::TabFocus);
    RetranslateForm();
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    SetWindowKind(WindowKind::TopLevel);
    setWindowTitle(AboutProductTitle());
    ApplyLanguageGeometry();
    CloseButton->setStyleSheet(ActionButtonStyle());
    SetWindowTextColor(m_pTitleLabel, gApp.Theme == ThemeLight ? QColor(80, 80, 80) : QColor(255, 255, 255));
    // A sheet without a selector also reaches the child widgets; the text area and the button have
    // sheets of their own for the rest of their look.
    CentralFrame->setStyleSheet(QStringLiteral("border: 0px;"));
    SetTranslucent({m_pTitleLabel});
    textEdit->setStyleSheet(QStringLiteral("QTextEdit{background-color: transparent; border: 0px;color:%1}")
                                .arg(gApp.Theme == ThemeLight ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF")));
    const QString scrollBars = gApp.GetTextEditStyle(pageId);
    // The bars get the page's sheet directly, apart from the sheet of the text area.
    textEdit->verticalScrollBar()->setStyleSheet(scrollBars);
    textEdit->horizontalScrollBar()->setStyleSheet(scrollBars);
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(pageId);
    FinishFrame();
}

// The layout is the same for all languages. In unscaled pixels the text area ends at 10 + 210 =
// 220, which leaves 11 above the button at 231; the button ends at 343 + 88 = 431 and 231 + 21 =
// 252, inside the 438 by 263 frame.
void EulaDialog::ApplyLanguageGeometry()
{
    setFixedSize(Scaled(QSize(440, 300)));
    m_pBackgroundFrame->move(0, 0);
    m_pBackgroundFrame->setFixedSize(Scaled(QSize(440, 300)));
    CentralFrame->setFixedSize(Scaled(QSize(438, 263)));
    textEdit->move(Scaled(10), Scaled(10));
    textEdit->setFixedSize(Scaled(QSize(420, 210)));
    CloseButton->move(Scaled(343), Scaled(231));
    CloseButton->setFixedSize(Scaled(QSize(88, 21)));
}

void EulaDialog::RetranslateForm()
{
    // The context is "EulaDlg", not the class name, so tr() would look the text up in another
    // place.
    CloseButton->setText(QCoreApplication::translate("EulaDlg", "Close"));
}

QString EulaDialog::TitleAfterLanguageChange() const
{
    return QCoreApplication::translate("EulaDlg", "License Agreement");
}
