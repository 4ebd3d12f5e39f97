/*
 * Offers a scan of removable media and ends in one of two signals: the scan button hides the
 * dialog and emits StartZozozudi, while the link and the title bar's close button both emit
 * ShowAllDrives and then close it. Either way gApp.RemovablePromptHandled is set first. The
 * constructor makes the form's widgets before it applies texts, styles and geometry, and builds
 * the title bar after that, so the methods that touch the title text test it for null. Pictures
 * and colours follow gApp.Theme, the widgets' places the active language.
 */
#include "ui/setup/QRemovableZozozudi.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QGridLayout>

namespace {

// The link's width by language; "Scan Now" sits 4 pixels further left and
// is 4 pixels wider in French.
QVector<WidgetPlace> Places(int linkWidth, bool french)
{
    // The background frame starts at 0,0, so the link, a child of the dialog, and the labels
    // inside the frame can share one set of coordinates. The French button grows to the left only:
    // 426 + 135 and 430 + 131 both end at 561. The link starts at 30, so its widest form, 220 in
    // Italian, ends at 250, well short of the button.
    return {{"m_pBackgroundFrame", QRect(0, 0, 581, 342), false},
            {"m_pTitleLabel", QRect(0, 0, 581, 30), false},
            {"DriveNameLabel", QRect(119, 50, 441, 90), false},
            {"PixmapLabel", QRect(30, 50, 81, 81), false},
            {"label_3", QRect(119, 140, 441, 31), false},
            {"label_2", QRect(119, 170, 441, 80), false},
            {"m_pStartScanButton", french ? QRect(426, 290, 135, 28) : QRect(430, 290, 131, 28), false},
            {"m_pViewAllDrivesButton", QRect(30, 294, linkWidth, 25), false}};
}

const QVector<GeometryRow> &Geometry()
{
    // Built on the first call and kept for later ones. Languages with the same link width share a
    // row by joining their flags, as the 150 row does for four of them.
    static const QVector<GeometryRow> table = {
        {LangEN, QSize(581, 342), Places(114, false)},
        {LangDE, QSize(581, 342), Places(190, false)},
        {LangFR, QSize(581, 342), Places(185, true)},
        {LangIT, QSize(581, 342), Places(220, false)},
        {LangES, QSize(581, 342), Places(180, false)},
        {LangJA, QSize(581, 342), Places(200, false)},
        {LangCN | LangKO | LangDU | LangBR, QSize(581, 342), Places(150, false)},
        {LangHI, QSize(581, 342), Places(140, false)},
    };
    return table;
}

QString ThemeFolderName()
{
    // Any theme other than Vibrant and Dark gets the Light pictures.
    switch (gApp.Theme) {
    case ThemeVibrant: return QStringLiteral("Rainbow");
    case ThemeDark: return QStringLiteral("Dark");
    default: return QStringLiteral("Light");
    }
}

} // namespace

QRemovableZozozudi::QRemovableZozozudi(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::Dialog, "RemovableDlg", parent)
{
    m_pBackgroundFrame->setFont(QFont(QStringLiteral("Roboto")));
    // Takes the member by reference, so the label it makes is stored there directly. The picture
    // label is made without it, as it needs neither font nor word wrap.
    const auto label = [this](QLabel *&made, const char *name, int points) {
        made = AddLabel(m_pBackgroundFrame, name);
        made->setFont(QFont(QStringLiteral("Roboto"), points));
        made->setWordWrap(true);
    };
    label(DriveNameLabel, "DriveNameLabel", 13);
    DriveNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PixmapLabel = AddLabel(m_pBackgroundFrame, "PixmapLabel");
    PixmapLabel->setScaledContents(true);
    PixmapLabel->setPixmap(QPixmap(QStringLiteral(":/images/img_Removable.png")));
    label(label_3, "label_3", 10);
    label(label_2, "label_2", 11);
    m_pStartScanButton = AddButton(m_pBackgroundFrame, "m_pStartScanButton", false);
    m_pStartScanButton->setCursor(Qt::PointingHandCursor);
    m_pStartScanButton->setIconSize(QSize(117, 32));

    // The link: a direct child of the dialog and its default button.
    m_pViewAllDrivesButton = new QPushButton(this);
    m_pViewAllDrivesButton->setObjectName(QStringLiteral("m_pViewAllDrivesButton"));
    QFont link(QStringLiteral("Roboto"), 10);
    link.setUnderline(true);
    m_pViewAllDrivesButton->setFont(link);
    m_pViewAllDrivesButton->setCursor(Qt::PointingHandCursor);
    m_pViewAllDrivesButton->setMouseTracking(true);
    m_pViewAllDrivesButton->setFocusPolicy(Qt::StrongFocus);
    m_pViewAllDrivesButton->setAcceptDrops(false);
    m_pViewAllDrivesButton->setAutoFillBackground(false);
    m_pViewAllDrivesButton->setDefault(true);
    // The title text does not exist yet at this point; RetranslateForm skips it, and
    // CreateTitleBar sets the same string itself.
    RetranslateForm();

    ApplyThemeStyles();
    connect(m_pViewAllDrivesButton, &QPushButton::clicked, this, &QRemovableZozozudi::OnShowDrives);
    ApplyThemePalette();
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::Tool);
    // macOS hides tool windows while the application is inactive; this attribute keeps the dialog
    // visible then.
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    MoveAboveScreenCentre();
    CreateTitleBar();
    // Vibrant: the flat teal of the dialogs, whatever the page.
    SetBackground(m_pageId, 1);
    connect(m_pStartScanButton, &QPushButton::clicked, this, &QRemovableZozozudi::OnStartScan);
    FinishFrame();
}

QRemovableZozozudi::~QRemovableZozozudi() = default;

void QRemovableZozozudi::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void QRemovableZozozudi::RetranslateForm()
{
    // These strings are looked up in the "RemovableDlg" context, the ones through tr() in the
    // context of the class. Moving a string from one form to the other loses its translation until
    // the translation files follow.
    const char *form = "RemovableDlg";
    label_3->setText(QCoreApplication::translate(form, "Media Type : Removable"));
    label_2->setText(QCoreApplication::translate(
        form, "Click 'Scan Now' to recover photo, audio & video files from removable media."));
    m_pStartScanButton->setText(QCoreApplication::translate(form, "Scan Now"));
    m_pViewAllDrivesButton->setText(tr("View all drive list"));
    if (m_pTitleTextLabel)
        m_pTitleTextLabel->setText(tr("Recover Photo, Audio & Video"));
}

void QRemovableZozozudi::CreateTitleBar()
{
    // Made without a parent, like the title text below; adding them to the grid on m_pTitleLabel
    // makes that label their owner.
    auto *holder = new QLabel;
    holder->setFixedSize(Scaled(QSize(45, 30)));
    holder->setAttribute(Qt::WA_TranslucentBackground);
    m_pCloseButton = new CloseTitleButton;
    m_pCloseButton->setObjectName(QStringLiteral("m_pCloseButton"));
    m_pCloseButton->setFixedSize(Scaled(QSize(45, 21)));
    // The title bar pictures of the Vibrant theme are in a folder called "Vibrant", whereas
    // ThemeFolderName returns "Rainbow" for it; the other themes use the same name in both places.
    const QString folder = QStringLiteral(":/images/TitleBar/%1/")
                               .arg(gApp.Theme == ThemeVibrant ? QStringLiteral("Vibrant") : ThemeFolderName());
    m_pCloseButton->setStyleSheet(QStringLiteral("QPushButton{background-color: transparent; border: none;"
                                                 "border-image: url(%1img_Close.png);}"
                                                 "QPushButton:hover{border-image: url(%1img_CloseHover.png);}"
                                                 "QPushButton:pressed{border-image: url(%1img_ClosePressed.png);}")
                                      .arg(folder));
    auto *holderGrid = new QGridLayout(holder);
    holderGrid->setContentsMargins(0, 0, 0, 0);
    holderGrid->setSpacing(0);
    holderGrid->addWidget(m_pCloseButton, 0, 0, Qt::AlignCenter);
    // Closing from the title bar counts as choosing the drive list, so ShowAllDrives is emitted
    // here too.
    connect(m_pCloseButton, &QPushButton::clicked, this, &QRemovableZozozudi::OnShowDrives);

    m_pTitleTextLabel = new QLabel;
    m_pTitleTextLabel->setObjectName(QStringLiteral("m_pTitleTextLabel"));
    m_pTitleTextLabel->setFixedHeight(30);
    m_pTitleTextLabel->setAlignment(Qt::AlignCenter);
    m_pTitleTextLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pTitleTextLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pTitleTextLabel->setText(tr("Recover Photo, Audio & Video"));
    ApplyTitlePalette();

    // The title centred, the close button 6 pixels from the right edge.
    auto *grid = new QGridLayout(m_pTitleLabel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Balances the right side: the 45 wide holder and the 6 wide margin there take 51 together, as
    // does this empty column. With equal stretches in columns 1 and 3 the text is then centred on
    // the whole bar, so a new button width must be changed here as well.
    grid->setColumnMinimumWidth(0, Scaled(6 + 45));
    grid->setColumnStretch(1, 1);
    grid->addWidget(m_pTitleTextLabel, 0, 2);
    grid->setColumnStretch(3, 1);
    grid->addWidget(holder, 0, 4);
    grid->setColumnMinimumWidth(5, Scaled(6));
    m_pTitleLabel->setScaledContents(true);
}

void QRemovableZozozudi::ApplyThemeStyles()
{
    const QString folder = ThemeFolderName();
    const QString res = QStringLiteral(":/images/Res/%1/").arg(folder);
    const char *linkColour = gApp.Theme == ThemeVibrant ? "#00D7FF" : gApp.Theme == ThemeDark ? "#67C2FF" : "#026FF3";
    m_pViewAllDrivesButton->setStyleSheet(
        QStringLiteral("QPushButton{color: %1; background-color: transparent; border: none;}"
                       "QPushButton:pressed{border: none;}")
            .arg(QLatin1String(linkColour)));
    // Both %1 markers take the picture folder and %2 the text colour, which is white in the Light
    // theme and black in the other two.
    m_pStartScanButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color: transparent; border: none; border-image: url(%1img_ActiveButton.png);"
                       "color: %2;}"
                       "QPushButton:hover, QPushButton:pressed, QPushButton:checked"
                       "{border-image: url(%1img_ActiveButtonHover.png);}")
            .arg(res, gApp.Theme == ThemeLight ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000")));
    PixmapLabel->setPixmap(QPixmap(res + QStringLiteral("img_ExternalDrive.png")));
}

void QRemovableZozozudi::ApplyThemePalette()
{
    // The starting colour is the one Vibrant keeps. The fallback differs from ThemeFolderName,
    // which falls back to Light, so a further theme would need a case in both.
    QColor text(231, 241, 244);
    if (gApp.Theme == ThemeDark)
        text = Qt::white;
    else if (gApp.Theme == ThemeLight)
        text = Qt::black;
    for (QLabel *label : {DriveNameLabel, label_3, label_2}) {
        SetWindowTextColor(label, text);
        label->setAttribute(Qt::WA_TranslucentBackground);
    }
    PixmapLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pTitleLabel->setAttribute(Qt::WA_TranslucentBackground);
}

void QRemovableZozozudi::ApplyTitlePalette()
{
    // Lets the method be called before CreateTitleBar has made the label; CreateTitleBar calls it
    // again for the first colouring.
    if (!m_pTitleTextLabel)
        return;
    const int grey = gApp.Theme == ThemeLight ? 60 : 255;
    SetWindowTextColor(m_pTitleTextLabel, QColor(grey, grey, grey));
}

void QRemovableZozozudi::OnStartScan()
{
    // Set before the signal, so a directly connected slot already finds the prompt marked as
    // handled. The dialog is hidden first too, and is off the screen while such a slot runs.
    gApp.RemovablePromptHandled = 1;
    hide();
    emit StartZozozudi();
}

void QRemovableZozozudi::OnShowDrives()
{
    gApp.RemovablePromptHandled = 1;
    // Here the signal comes before close(), so directly connected slots run while the dialog is
    // still open.
    emit ShowAllDrives();
    close();
}
