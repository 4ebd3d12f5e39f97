/*
 * Draws the round action button of the main window and, while a task runs, a progress ring with
 * small pause and stop buttons beside it. SetMode dresses the round button for an idle mode, and
 * SetProgressMode widens the widget and colours the ring for a running one; both look their number
 * up in tables. The widget is cut to the outline of its visible parts: an event filter on those
 * parts calls UpdateWindowShape when one is shown, hidden, moved or resized. That outline and the
 * hover pictures depend on m_nBarMode, which SetMode stores, and the pictures on gApp.Theme.
 */
#include "ui/main/CustomScanWidget.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/main/FloatingPanelEvents.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/MainWindow.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>

namespace {

// The idle looks: the button text and the Vibrant picture of each mode
// (the Dark and Light themes share one picture for every mode).
struct IdleLook
{
    // Idle and running modes share one set of numbers: a number in this table does not occur in
    // kRunningLooks, and 9 and 21 are in neither.
    int mode;
    // Kept untranslated; ModeText translates it on use, so a change of language needs no new
    // table.
    const char *text;
    const char *vibrantPicture;
};

constexpr const char *kRecoverFromPicture = ":/images/Res/Rainbow/img_RecoverFromStyledButton.png";
constexpr const char *kCreateImagePicture = ":/images/Res/Rainbow/img_CreateImageStyledButton.png";
constexpr const char *kFromImagePicture = ":/images/Res/Rainbow/img_ZozozudiFromImageStyledButton.png";
constexpr const char *kResumePicture = ":/images/Res/Rainbow/img_ResumeZozozudiStyledButton.png";
constexpr const char *kVmPicture = ":/images/Res/Rainbow/img_VMStyledButton.png";
constexpr const char *kRaidPicture = ":/images/Res/Rainbow/img_RAIDStyledButton.png";
constexpr const char *kLoadImagePicture = ":/images/Forensic/Rainbow/img_LoadForensicImageStyledButton.png";
constexpr const char *kHashPicture = ":/images/Forensic/Rainbow/img_HashViewerStyledButton.png";
constexpr const char *kCreateCasePicture = ":/images/Forensic/Rainbow/img_CreateCaseStyledButton.png";

// QT_TRANSLATE_NOOP marks a text for the translation tools and leaves it as it is. Its context
// must match the one ModeText passes, or the lookup finds nothing.
const IdleLook kIdleLooks[] = {
    {1, QT_TRANSLATE_NOOP("CustomScanWidget", "Next"), ":/images/Res/Rainbow/img_WhatsToRecoverStyledButton.png"},
    {2, QT_TRANSLATE_NOOP("CustomScanWidget", "Scan"), kRecoverFromPicture},
    {3, QT_TRANSLATE_NOOP("CustomScanWidget", "Create"), kCreateImagePicture},
    {4, QT_TRANSLATE_NOOP("CustomScanWidget", "Recover"), ":/images/Res/Rainbow/img_ZozozudiStyledButton.png"},
    {5, QT_TRANSLATE_NOOP("CustomScanWidget", "Search"), kRecoverFromPicture},
    {6, QT_TRANSLATE_NOOP("CustomScanWidget", "Scan"), kRecoverFromPicture},
    {7, QT_TRANSLATE_NOOP("CustomScanWidget", "Scan"), kFromImagePicture},
    {8, QT_TRANSLATE_NOOP("CustomScanWidget", "Resume"), kResumePicture},
    {10, QT_TRANSLATE_NOOP("CustomScanWidget", "Scan"), kCreateImagePicture},
    {11, QT_TRANSLATE_NOOP("CustomScanWidget", "Scan"), kResumePicture},
    {12, QT_TRANSLATE_NOOP("CustomScanWidget", "Mount"), kVmPicture},
    {13, QT_TRANSLATE_NOOP("CustomScanWidget", "Scan"), kVmPicture},
    {18, QT_TRANSLATE_NOOP("CustomScanWidget", "Next"), kRaidPicture},
    {19, QT_TRANSLATE_NOOP("CustomScanWidget", "Scan"), kRaidPicture},
    {20, QT_TRANSLATE_NOOP("CustomScanWidget", "Scan"), kLoadImagePicture},
    {22, QT_TRANSLATE_NOOP("CustomScanWidget", "Continue"), kHashPicture},
    {23, QT_TRANSLATE_NOOP("CustomScanWidget", "Save"), kHashPicture},
    {25, QT_TRANSLATE_NOOP("CustomScanWidget", "Scan"), kLoadImagePicture},
    {26, QT_TRANSLATE_NOOP("CustomScanWidget", "Scan"), kLoadImagePicture},
    {28, QT_TRANSLATE_NOOP("CustomScanWidget", "Next"), kCreateCasePicture},
    {29, QT_TRANSLATE_NOOP("CustomScanWidget", "Next"), kCreateCasePicture},
    {30, QT_TRANSLATE_NOOP("CustomScanWidget", "Next"), kCreateCasePicture},
};

// Returns null for a number without an idle look, such as 9 or the running mode 14. Callers use
// this both to find a look and to ask whether there is one.
const IdleLook *IdleLookOf(int mode)
{
    for (const IdleLook &look : kIdleLooks) {
        if (look.mode == mode)
            return &look;
    }
    return nullptr;
}

// The running looks: the bar's width and the Vibrant gradient of the ring's
// frame, top to bottom.
struct RunningLook
{
    int mode;
    // Unscaled pixels. The ring takes 95; 125 leaves room for one small button (x 100 to 124) and
    // 155 for a second one (129 to 153).
    int width;
    const char *top;
    const char *bottom;
};

const RunningLook kRunningLooks[] = {
    {14, 125, "#32658D", "#6EAFE1"}, {15, 155, "#3B4172", "#6A8CC4"}, {16, 125, "#29475B", "#3D759C"},
    {17, 125, "#243905", "#84A15A"}, {24, 125, "#908CBD", "#446FB1"}, {27, 125, "#235B4F", "#85AD7D"},
    {31, 125, "#075858", "#96CBCB"},
};

// The volume search takes the colours of the flow it serves: the page it
// came from, in this order.
struct VolumeSearchLook
{
    // The page the search was started from. A page that is not listed keeps the colours of the
    // progress mode in kRunningLooks.
    int pageId;
    const char *top;
    const char *bottom;
};

const VolumeSearchLook kVolumeSearchLooks[] = {
    {PageVirtualMachineDrive, "#243905", "#84A15A"},
    {PageZozozudiFromImage, "#3D4274", "#8079B9"},
    {PageImageCreation, "#32658D", "#6EAFE1"},
    {PageRAIDZozozudi, "#194769", "#4790C5"},
};

// Added to each small button's sheet because a tool tip is styled by the sheet of the widget it
// belongs to.
const char *kToolTipStyle = "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}";

// The single argument replaces every %1. Among rules of equal weight the later one wins, so
// :checked overrides :hover and :disabled overrides both; a checked button under the mouse needs
// the :checked:hover rule to show its own hover picture.
QString PauseStyle(const QString &folder)
{
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px;"
                          "border-image: url(%1img_Pause.png);}"
                          "QPushButton:hover{border-image: url(%1img_PauseHover.png);}"
                          "QPushButton:pressed{border-image: url(%1img_PauseHover.png);}"
                          "QPushButton:checked{border-image: url(%1img_Resume.png);}"
                          "QPushButton:checked:hover{border-image: url(%1img_ResumeHover.png);}"
                          "QPushButton:disabled{border-image: url(%1img_PauseDisable.png);}")
               .arg(folder)
           + QLatin1String(kToolTipStyle);
}

// Has no :checked rules, as the stop buttons are not checkable.
QString StopStyle(const QString &folder)
{
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px;"
                          "border-image: url(%1img_Stop.png);}"
                          "QPushButton:hover{border-image: url(%1img_StopHover.png);}"
                          "QPushButton:pressed{border-image: url(%1img_StopHover.png);}"
                          "QPushButton:disabled{border-image: url(%1img_StopDisable.png);}")
               .arg(folder)
           + QLatin1String(kToolTipStyle);
}

// The parent owns the button.
QPushButton *SmallButton(QWidget *parent, const char *name, bool checkable)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(checkable);
    return button;
}

// Where the picture covers `area` (scaled to it) at least half opaque: the
// anti-aliased rim stays out of the window, where a plain X server would
// darken it. Empty when the picture does not load.
QRegion PictureRegion(const QString &path, const QRect &area)
{
    // An empty region also stands for "no picture", so callers must bring an outline of their own
    // for that case.
    if (path.isEmpty() || area.isEmpty())
        return QRegion();
    const QImage picture(path);
    if (picture.isNull())
        return QRegion();
    // The conversion gives the picture an alpha channel for the mask to be taken from; a fully
    // opaque picture then yields the whole rectangle.
    const QImage scaled = picture.convertToFormat(QImage::Format_ARGB32)
                              .scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The mask starts at 0,0, so it is moved to the place of the area: for the pause button at
    // 100,36 the outline begins there as well.
    return QRegion(QBitmap::fromImage(scaled.createAlphaMask(Qt::ThresholdAlphaDither))).translated(area.topLeft());
}

} // namespace

CustomScanWidget::CustomScanWidget(QWidget *parent) : QMainWindow(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CustomScanWdgt"));
    resize(155, 95);
    centralwidget = new QWidget(this);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    ProgressFrame = new QWidget(centralwidget);
    ProgressFrame->setObjectName(QStringLiteral("ProgressFrame"));
    PauseButton = SmallButton(centralwidget, "PauseButton", true);
    StopButtonOnResult = SmallButton(centralwidget, "StopButtonOnResult", false);
    StopButtonOnOther = SmallButton(centralwidget, "StopButtonOnOther", false);
    setCentralWidget(centralwidget);

    // A sibling of centralwidget made after it, so it lies above the ring, which takes up the same
    // 95 by 95 square.
    m_pActionButton = new CustomRoundButton(this);
    m_pActionButton->move(0, 0);
    connect(m_pActionButton, &CustomRoundButton::OnItemClicked, this, &CustomScanWidget::SetItemClicked);

    setMouseTracking(true);
    // Hover events drive the round button's highlighted picture.
    setAttribute(Qt::WA_Hover);
    // A part of the main window (a QMainWindow is a window of its own unless told).
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_TranslucentBackground);
    if (gApp.Product == ProductDataRecovery)
        setWindowTitle(tr("Salvorix"));
    else if (gApp.Product == ProductPhotoRecovery)
        setWindowTitle(tr("Lumarine"));

    // Runs after the round button is made, since it ends in UpdateWindowShape, which reads that
    // button.
    ApplyControlIcons();
    // Hidden explicitly, or they would appear together with the widget and count in its outline.
    PauseButton->hide();
    StopButtonOnResult->hide();
    StopButtonOnOther->hide();

    // At a width of 95 the small buttons lie outside the widget; SetProgressMode widens it.
    // PauseButton and StopButtonOnOther share one rectangle, so they would cover each other if
    // both were shown, while StopButtonOnResult has its place beside PauseButton.
    setFixedSize(Scaled(QSize(95, 95)));
    PauseButton->setGeometry(Scaled(QRect(100, 36, 24, 24)));
    ProgressFrame->setGeometry(Scaled(QRect(0, 0, 95, 95)));
    StopButtonOnOther->setGeometry(Scaled(QRect(100, 36, 24, 24)));
    StopButtonOnResult->setGeometry(Scaled(QRect(129, 36, 24, 24)));

    // Has to follow the geometry above, because the ring's mask is scaled to the size of
    // ProgressFrame.
    CreateProgressRing();

    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("border: 0px;border-top-left-radius: 10px;border-top-right-radius: 10px;"
                                 "border-bottom-left-radius: 10px;border-bottom-right-radius: 10px;"));

    // Installed after the parts have been placed, so the outline is not worked out again for each
    // step above; the call at the end does it once.
    for (QWidget *part : {static_cast<QWidget *>(m_pActionButton), ProgressFrame, static_cast<QWidget *>(PauseButton),
                          static_cast<QWidget *>(StopButtonOnResult), static_cast<QWidget *>(StopButtonOnOther)})
        part->installEventFilter(this);
    // Paused, the button shows the Resume picture.
    connect(PauseButton, &QPushButton::toggled, this, &CustomScanWidget::UpdateWindowShape);
    UpdateWindowShape();
}

CustomScanWidget::~CustomScanWidget() = default;

// Cuts ProgressFrame to the round shape of the theme's picture. The ring itself gets its size
// later, in SetProgressMode. An unknown theme leaves the path empty, which leads to the drawn
// circle below.
void CustomScanWidget::CreateProgressRing()
{
    m_pProgressBar = new QRoundProgressBar(ProgressFrame);
    m_pProgressBar->setObjectName(QStringLiteral("m_pProgressBar"));
    ProgressFrame->setAttribute(Qt::WA_TranslucentBackground);
    QString round;
    switch (gApp.Theme) {
    case ThemeVibrant:
        round = QStringLiteral(":/images/Res/Rainbow/img_ZozozudiStyledButtonDark.png");
        break;
    case ThemeDark:
        round = QStringLiteral(":/images/Res/Dark/img_StyledButtonDark.png");
        break;
    case ThemeLight:
        round = QStringLiteral(":/images/Res/Light/img_StyledButtonDark.png");
        break;
    default:
        break;
    }
    const QPixmap picture(round);
    QBitmap mask;
    if (!picture.isNull())
        mask = picture.scaled(ProgressFrame->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation).mask();
    // Without the picture (or without transparency in it) the frame is cut
    // to the circle the picture would draw.
    if (!mask.isNull())
        ProgressFrame->setMask(mask);
    else
        ProgressFrame->setMask(QRegion(ProgressFrame->rect(), QRegion::Ellipse));
}

// Gives an empty text for a mode without an idle look.
QString CustomScanWidget::ModeText(int mode)
{
    const IdleLook *look = IdleLookOf(mode);
    return look ? QCoreApplication::translate("CustomScanWidget", look->text) : QString();
}

// Gives an empty path for a mode without an idle look or an unknown theme; ApplyRoundButtonStyle
// then keeps the current sheet and UpdateWindowShape falls back to an ellipse.
QString CustomScanWidget::ModePicture(int mode, bool hover)
{
    const IdleLook *look = IdleLookOf(mode);
    if (!look)
        return QString();
    QString picture;
    switch (gApp.Theme) {
    case ThemeVibrant:
        picture = QLatin1String(look->vibrantPicture);
        break;
    case ThemeDark:
        picture = QStringLiteral(":/images/Res/Dark/img_StyledButton.png");
        break;
    case ThemeLight:
        picture = QStringLiteral(":/images/Res/Light/img_StyledButton.png");
        break;
    default:
        return QString();
    }
    return hover ? HoverPicturePath(picture) : picture;
}

void CustomScanWidget::ApplyRoundButtonStyle(int mode, bool hover)
{
    const QString picture = ModePicture(mode, hover);
    if (picture.isEmpty())
        return;
    // White on the blue face in every theme: pale, it would look disabled.
    const QLatin1String colour("#FFFFFF");
    // A page that has nothing to go on with disables the button (What To
    // Recover with no group ticked): it then shows a grey face and dim text.
    const QLatin1String dimmed(gApp.Theme == ThemeLight ? "#9A9EA5" : "#8E8E8E");
    // All values go in with one arg() call, so a percent sign inside one of them is not taken for
    // a placeholder.
    m_pActionButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color: transparent; border: 0px}"
                       "QPushButton{border-image: url(%1);color:%2%3}"
                       "QPushButton:disabled{border-image: url(:/images/Res/%4/img_StyledButtonDisabled.png);"
                       "color:%5}")
            .arg(picture, colour, mode == 1 ? QStringLiteral(";") : QString(), QLatin1String(ThemeFolderName()),
                 dimmed));
    // The outline is taken from the plain picture, so hovering does not change it and the costly
    // loading and scaling is skipped. It is worked out for m_nBarMode, not for the mode passed in.
    if (!hover)
        UpdateWindowShape();
}

// Joins the outlines of the visible parts into one mask. What lies outside, such as the 5 pixels
// between ring and pause button, is neither drawn nor takes mouse clicks.
void CustomScanWidget::UpdateWindowShape()
{
    QRegion shape;
    // isVisibleTo tells whether the part would show if this widget did, so the outline is right
    // even before the widget is on screen; isVisible would be false then.
    if (m_pActionButton->isVisibleTo(this)) {
        const QRect button = m_pActionButton->geometry();
        // A mode without a look of its own keeps the last picture; the
        // button is round in every theme.
        QRegion round = PictureRegion(ModePicture(m_nBarMode, false), button);
        if (round.isEmpty())
            round = QRegion(button, QRegion::Ellipse);
        shape += round;
    }
    // The small buttons count only together with the ring. Their positions are relative to
    // centralwidget but used as positions in this widget, so the two must share their origin.
    if (ProgressFrame->isVisibleTo(this)) {
        const QRegion frame = ProgressFrame->mask();
        // The mask is in the frame's own coordinates and has to be moved to the frame's position.
        shape += frame.isEmpty() ? QRegion(ProgressFrame->geometry(), QRegion::Ellipse)
                                 : frame.translated(ProgressFrame->pos());
        const QString folder = QStringLiteral(":/images/Res/%1/").arg(QLatin1String(ThemeFolderName()));
        const struct {
            QPushButton *button;
            const char *picture;
        } small[] = {
            {PauseButton, PauseButton->isChecked() ? "img_Resume.png" : "img_Pause.png"},
            {StopButtonOnResult, "img_Stop.png"},
            {StopButtonOnOther, "img_Stop.png"},
        };
        for (const auto &entry : small) {
            if (!entry.button->isVisibleTo(this))
                continue;
            const QRegion drawn = PictureRegion(folder + QLatin1String(entry.picture), entry.button->geometry());
            shape += drawn.isEmpty() ? QRegion(entry.button->geometry()) : drawn;
        }
    }
    // With no part visible the mask is removed instead of being set to an empty region.
    if (shape.isEmpty())
        clearMask();
    else
        setMask(shape);
}

bool CustomScanWidget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // Unlike Show and Hide, these two are also sent while the parent is hidden, so the outline
    // follows parts that are switched in advance.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Resize:
    case QEvent::Move:
        UpdateWindowShape();
        break;
    default:
        break;
    }
    // The event is passed on, so the parts still handle it themselves.
    return QMainWindow::eventFilter(watched, event);
}

void CustomScanWidget::SetMode(int mode)
{
    // Stored first, because the hiding and resizing below can run the event filter, and
    // UpdateWindowShape reads this mode.
    m_nBarMode = mode;
    StopButtonOnResult->hide();
    StopButtonOnOther->hide();
    PauseButton->hide();
    setFixedSize(Scaled(QSize(95, 95)));
    m_pActionButton->setFixedSize(Scaled(QSize(95, 95)));
    // A mode without an idle look still gets the size and hides the small buttons, but the round
    // button keeps its last picture and text. Whether the round button and the ring are visible is
    // not changed here.
    if (!IdleLookOf(mode))
        return;
    ApplyRoundButtonStyle(mode, false);
    m_pActionButton->setText(ModeText(mode));
    m_pActionButton->setFont(QFont(QStringLiteral("Roboto"), 12));
}

// Prepares the running look and puts the ring back to 0. An unknown mode returns before anything
// is changed. m_nBarMode stays as it was, so the round button keeps its idle mode.
void CustomScanWidget::SetProgressMode(int progressMode, int pageId)
{
    const RunningLook *look = nullptr;
    for (const RunningLook &entry : kRunningLooks) {
        if (entry.mode == progressMode)
            look = &entry;
    }
    if (!look)
        return;

    // Mode 15, for example, gives 155 unscaled pixels, room for the ring and two small buttons;
    // the other modes give 125.
    setFixedSize(Scaled(QSize(look->width, 95)));
    QLatin1String top(look->top);
    QLatin1String bottom(look->bottom);
    // Dark and Light use one gradient for all modes, so pageId matters in neither; it is looked at
    // for the volume search in the remaining case.
    if (gApp.Theme == ThemeDark) {
        top = QLatin1String("#1D1D1D");
        bottom = QLatin1String("#646464");
    } else if (gApp.Theme == ThemeLight) {
        top = QLatin1String("#F6F7F9");
        bottom = QLatin1String("#C5C8CF");
    } else if (progressMode == ProgressVolumeSearch) {
        for (const VolumeSearchLook &flow : kVolumeSearchLooks) {
            if (flow.pageId == pageId) {
                top = QLatin1String(flow.top);
                bottom = QLatin1String(flow.bottom);
                break;
            }
        }
    }
    ProgressFrame->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 %1, stop:1 %2);").arg(top, bottom));

    m_pProgressBar->SetPageId(progressMode);
    m_pProgressBar->SetDecimalCount(0);
    m_pProgressBar->SetBarStyle(2);
    // Pen widths follow the interface scale: at 1.5 they are 21 and 12.
    m_pProgressBar->SetOutlinePenWidth(14.0 * double(gApp.UiScale));
    m_pProgressBar->SetDataPenWidth(8.0 * double(gApp.UiScale));
    // Program-wide state, so this call does more than change the look.
    gApp.ScanPhase = 2;
    // ProgressFrame is already scaled, so its size is taken as it is.
    m_pProgressBar->setGeometry(0, 0, ProgressFrame->width(), ProgressFrame->height());
    m_pProgressBar->setMaximum(100);
    m_pProgressBar->setValue(0);
}

// Reads the current theme, so it can be called again after a change of theme. The outline is
// worked out anew because the pictures of another folder may have another shape.
void CustomScanWidget::ApplyControlIcons()
{
    const QString folder = QStringLiteral(":/images/Res/%1/").arg(QLatin1String(ThemeFolderName()));
    StopButtonOnResult->setStyleSheet(StopStyle(folder));
    StopButtonOnOther->setStyleSheet(StopStyle(folder));
    PauseButton->setStyleSheet(PauseStyle(folder));
    PauseButton->setToolTip(tr("Pause/Resume"));
    StopButtonOnResult->setToolTip(tr("Stop"));
    StopButtonOnOther->setToolTip(tr("Stop"));
    if (m_pActionButton)
        UpdateWindowShape();
}

// Changes the sheet without storing the mode. The outline still follows m_nBarMode, so picture and
// outline match when the current mode is passed.
void CustomScanWidget::ApplyModeStyle(int mode)
{
    ApplyRoundButtonStyle(mode, false);
}

bool CustomScanWidget::event(QEvent *event)
{
    const bool result = QMainWindow::event(event);
    // Events arrive while the constructor is still adding children, before the round button
    // exists, hence the null test. Modes without an idle look have no hover picture.
    if (m_pActionButton && m_pActionButton->isVisible() && IdleLookOf(m_nBarMode)) {
        switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            ApplyRoundButtonStyle(m_nBarMode, true);
            break;
        case QEvent::HoverLeave:
            ApplyRoundButtonStyle(m_nBarMode, false);
            break;
        default:
            break;
        }
    }
    return result;
}

void CustomScanWidget::keyPressEvent(QKeyEvent *event)
{
    // The base class goes first, so it cannot undo what the helper does to the event.
    QMainWindow::keyPressEvent(event);
    KeepOnlySpaceBarIgnored(event);
}

void CustomScanWidget::RetranslateTexts()
{
    PauseButton->setToolTip(tr("Pause/Resume"));
    StopButtonOnResult->setToolTip(tr("Stop"));
    StopButtonOnOther->setToolTip(tr("Stop"));
    // A mode without an idle look keeps its old text, as ModeText would return an empty one.
    if (IdleLookOf(m_nBarMode))
        m_pActionButton->setText(ModeText(m_nBarMode));
}

void CustomScanWidget::changeEvent(QEvent *event)
{
    // Other changes, such as those of style or font, go straight to the base class.
    if (event->type() == QEvent::LanguageChange)
        RetranslateTexts();
    QMainWindow::changeEvent(event);
}

void CustomScanWidget::changeAlwaysOnTop(Qt::ApplicationState state)
{
    // The position is read before the call and put back after it, so the widget stays in place
    // whatever the call does to it. If the call returns false, nothing more is done.
    const QPoint place = pos();
    if (!ChangeAlwaysOnTop(this, state))
        return;
    for (QPushButton *button : {PauseButton, StopButtonOnResult, StopButtonOnOther}) {
        if (button->isVisible())
            button->repaint();
    }
    move(place);
}

// Starts the ring again at 0 with a maximum of the caller's choice. SetProgressMode puts the
// maximum back to 100, so call this after it when another one is needed.
void CustomScanWidget::ResetRing(double maximum)
{
    m_pProgressBar->SetStartAngle(-90);
    m_pProgressBar->SetDecimalCount(0);
    m_pProgressBar->setMaximum(maximum);
    m_pProgressBar->setValue(0);
}
