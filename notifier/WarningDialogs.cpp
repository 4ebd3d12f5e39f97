/*
 * Builds the three warning dialogs on one shared base. A dialog's constructor runs setupUi and
 * then FinishConstruction, which lays the parts out and styles them; optional parts that a form
 * lacks are null and skipped. WarningGeometryFor keeps the sizes unscaled and each layout
 * multiplies them, so a language change can lay out again from the same table. The buttons hide a
 * dialog rather than destroy it, so its texts and check box carry over to the next showing. An
 * answer leaves through gNotifier for the temperature mute and through the settings key for the
 * health warning.
 */
#include "notifier/WarningDialogs.h"

#include "core/StartupChoices.h"
#include "notifier/NotifierLaunch.h"
#include "notifier/NotifierPictures.h"
#include "notifier/NotifierState.h"
#include "platform/PlatformPaths.h"
#include "ui/repair_kit/FormParts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace {

// Only the top rows of the window drag it, whatever the scale.
constexpr int kDragBandLastRow = 26;

const char kBlackLabel[] = "QLabel {color : #000000;}";
const char kWhiteCaption[] = "QPushButton {color : #ffffff;}";

// Cuts the fraction off: 135 at a factor of 1.25 is 168.75 and becomes 168.
int Scaled(int value, float factor)
{
    return int(float(value) * factor);
}

// The four values are cut one by one, so a right edge can fall a pixel short. At 1.25, x 155 and
// width 135 give 193 + 168 = 361, while their sum of 290 would give 362.
QRect Scaled(const QRect &rect, float factor)
{
    return QRect(Scaled(rect.x(), factor), Scaled(rect.y(), factor), Scaled(rect.width(), factor),
                 Scaled(rect.height(), factor));
}

QSize Scaled(const QSize &size, float factor)
{
    return QSize(Scaled(size.width(), factor), Scaled(size.height(), factor));
}

// Accepts null, so one list of calls can lay out three forms with different parts.
void Place(QWidget *widget, const QRect &rect, float factor)
{
    if (!widget)
        return;
    const QRect scaled = Scaled(rect, factor);
    widget->setFixedSize(scaled.size());
    widget->move(scaled.topLeft());
}

// Languages whose texts run longer than the English ones: the DE row.
bool LongTextLanguage(int language)
{
    // A value not listed here, an unknown one included, gets the English widths.
    switch (language) {
    case LanguageDE:
    case LanguageFR:
    case LanguageIT:
    case LanguageES:
    case LanguageDU:
    case LanguageBR:
        return true;
    default:
        return false;
    }
}

// Builds one rule per button state. Pressed has to stand after hover: the rules weigh the same,
// the later one wins, and a button pressed with the mouse is hovered as well. Without a folder the
// result is empty, so no rule names a picture by its bare file name.
QString FourStateStyle(const QString &folder, const QString &normal, const QString &hover)
{
    if (folder.isEmpty())
        return {};
    const QString size = QStringLiteral(";width: 75px; height:32px}");
    const QString image = QStringLiteral("{ border-image: url(") + folder;
    return QStringLiteral("QPushButton{border-image: url(") + folder + normal + QLatin1Char(')') + size
           + QStringLiteral("QPushButton:hover ") + image + hover + QLatin1Char(')') + size
           + QStringLiteral("QPushButton:disabled ") + image + normal + QLatin1Char(')') + size
           + QStringLiteral("QPushButton:pressed ") + image + normal + QLatin1Char(')') + size;
}

QFont TextFont(int points = 10)
{
    return formparts::FormFont("Segoe UI", points);
}

QFont SemiBoldFont(int points)
{
    return formparts::FormFont("Segoe UI SemiBold", points);
}

// Null is accepted for the labels that a form does without.
void MakeBlackText(QLabel *label)
{
    if (!label)
        return;
    label->setStyleSheet(QLatin1String(kBlackLabel));
    label->setFont(TextFont());
}

} // namespace

// The numbers are for a scale of 1; SetDpiGeometry multiplies them. Rectangles that a kind does
// not use stay empty.
WarningGeometry WarningGeometryFor(WarningKind kind, int language)
{
    const bool health = kind == WarningKind::Health;
    const bool longTexts = LongTextLanguage(language);
    WarningGeometry g;
    g.dialog = QSize(636, 321);
    g.frame = QSize(636, 321);
    g.title = QSize(632, 32);
    g.image = QRect(30, 60, 100, 100);
    g.heading = QRect(155, 53, longTexts ? 180 : 135, 50);
    g.mediaName = QRect(155, 102, health ? 470 : 457, 30);
    g.warningText = QRect(155, 131, longTexts ? 465 : (health ? 456 : 457), kind == WarningKind::Smart ? 68 : 64);
    // The button row leaves little room. With long texts the health dialog's buttons end at 395,
    // 524 and 623, just before the next ones start at 400 and 530 and inside the width of 636, so
    // widening one means moving its neighbours.
    g.ok = longTexts ? QRect(530, 260, 93, 32) : QRect(510, 260, 100, 32);
    const QRect second = longTexts ? QRect(400, 260, 124, 32) : QRect(400, 260, 100, 32);
    if (health) {
        g.recoverText = QRect(155, 195, 456, 42);
        g.clone = second;
        g.recoverData = longTexts ? QRect(230, 260, 165, 32) : QRect(280, 260, 110, 32);
    } else {
        g.shutDown = second;
    }
    // The shut-down warning gets no check box, and its OK has no choice to record.
    if (kind != WarningKind::ShutDown) {
        g.checkBox = QRect(30, 267, 20, 23);
        g.dontShow = QRect(50, 266, 200, 24);
    }
    return g;
}

QString BigButtonStyle(const QString &folder)
{
    return FourStateStyle(folder, QStringLiteral("img_BigButton.png"), QStringLiteral("img_BigButtonActive.png"));
}

// Hover uses the normal picture too, so this button does not light up under the mouse.
QString MediumButtonStyle(const QString &folder)
{
    return FourStateStyle(folder, QStringLiteral("img_MediumButton.png"), QStringLiteral("img_MediumButton.png"));
}

WarningDialogBase::WarningDialogBase(QWidget *parent, WarningKind kind) : QDialog(parent), m_kind(kind) {}

// Called by the final class after setupUi, not by the base constructor. InitUi calls SetOwnTexts,
// whose override cannot be reached while the base is being constructed, and the widgets handed
// over in parts must already exist.
void WarningDialogBase::FinishConstruction(Ui_WarningParts *parts)
{
    m_parts = parts;
    setWindowFlags(Qt::FramelessWindowHint);
    QPalette palette = this->palette();
    // The three colour groups are set alike, so the background stays white when the window loses
    // the focus or is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    SetDpiGeometry();
    InitUi();
}

// May be repeated: it starts from the unscaled table, so factors do not pile up. The language is
// read from gNotifier, which must hold the new one before the layout is done for it.
void WarningDialogBase::SetDpiGeometry()
{
    m_DpiGeometry = WarningGeometryFor(m_kind, gNotifier.UiLanguage);
    const float s = ComputeDialogScaleFactor();
    const WarningGeometry &g = m_DpiGeometry;
    setFixedSize(Scaled(g.dialog, s));
    m_parts->CenterTitleLabel->setFixedSize(Scaled(g.title, s));
    m_parts->MainFrame->setFixedSize(Scaled(g.frame, s));
    // The width serves both sides, which keeps the picture square.
    const int side = Scaled(g.image.width(), s);
    m_parts->ImageLbl->setFixedSize(side, side);
    m_parts->ImageLbl->move(Scaled(g.image.x(), s), Scaled(g.image.y(), s));
    Place(m_parts->WarningLbl, g.heading, s);
    Place(m_parts->MediaNameLabel, g.mediaName, s);
    Place(m_parts->WarningTxtLbl, g.warningText, s);
    Place(m_parts->RecoverDataTxtLbl, g.recoverText, s);
    Place(m_parts->OkButton, g.ok, s);
    Place(m_parts->ShutDownButton, g.shutDown, s);
    Place(m_parts->CloneButton, g.clone, s);
    Place(m_parts->RecoverData, g.recoverData, s);
    Place(m_parts->CheckBox, g.checkBox, s);
    Place(m_parts->DontShowLabel, g.dontShow, s);
}

// Runs once, from FinishConstruction. A language change repeats the texts and the layout, but not
// the fonts, styles and pictures set here.
void WarningDialogBase::InitUi()
{
    Ui_WarningParts &p = *m_parts;
    QPalette strip = p.CenterTitleLabel->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        strip.setColor(group, QPalette::Window, QColor(237, 240, 243));
        strip.setColor(group, QPalette::WindowText, Qt::black);
    }
    p.CenterTitleLabel->setPalette(strip);
    p.CenterTitleLabel->setAutoFillBackground(true);
    p.CenterTitleLabel->setFont(SemiBoldFont(10));
    MakeBlackText(p.MediaNameLabel);
    p.WarningLbl->setStyleSheet(QLatin1String(kBlackLabel));
    p.WarningLbl->setFont(SemiBoldFont(24));
    MakeBlackText(p.WarningTxtLbl);
    MakeBlackText(p.DontShowLabel);
    MakeBlackText(p.RecoverDataTxtLbl);

    const QString folder = NotifierPictureFolder(ComputeDialogScaleFactor());
    const QString big = BigButtonStyle(folder) + QLatin1String(kWhiteCaption);
    const QString medium = MediumButtonStyle(folder);
    p.OkButton->setFont(TextFont());
    p.OkButton->setStyleSheet(medium);
    // Either pointer may be null, depending on the form.
    for (QPushButton *highlighted : {p.ShutDownButton, p.RecoverData}) {
        if (highlighted) {
            highlighted->setFont(TextFont());
            highlighted->setStyleSheet(big);
        }
    }
    if (p.CloneButton) {
        p.CloneButton->setFont(TextFont());
        p.CloneButton->setStyleSheet(medium);
    }
    p.ImageLbl->setPixmap(folder.isEmpty() ? QPixmap() : QPixmap(folder + QStringLiteral("img_warning.png")));
    SetOwnTexts();
}

void WarningDialogBase::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    gNotifier.WarningDragActive = true;
    // Where the window was grabbed, measured from its top left corner; it stays the same for the
    // whole drag.
    m_DragOffset = event->globalPos() - frameGeometry().topLeft();
}

// The band is judged by where the press was, not by where the mouse is now: a press at row 26
// drags, one at row 27 does not. With the window at (400, 300) and a press at (500, 310) the
// offset is (100, 10), so a mouse at (520, 330) puts the corner at (420, 320).
void WarningDialogBase::mouseMoveEvent(QMouseEvent *event)
{
    if (m_DragOffset.y() > kDragBandLastRow || !gNotifier.WarningDragActive || !(event->buttons() & Qt::LeftButton))
        return;
    move(event->globalPos() - m_DragOffset);
    event->accept();
}

void WarningDialogBase::mouseReleaseEvent(QMouseEvent *)
{
    gNotifier.WarningDragActive = false;
}

void WarningDialogBase::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && m_parts) {
        // The form puts its placeholder into the disk line: the poll's line
        // stays.
        const QString diskLine = m_parts->MediaNameLabel->text();
        // Resets the form's texts, so the disk line and the dialog's own texts have to be set
        // after it. The layout comes last, as the new language may need the other set of widths.
        RetranslateForm();
        m_parts->MediaNameLabel->setText(diskLine);
        // In the context of the dialog's own class, as its constructor set it.
        setWindowTitle(QCoreApplication::translate(metaObject()->className(), "Healthwisp - Warning"));
        SetOwnTexts();
        SetDpiGeometry();
    }
    QDialog::changeEvent(event);
}

// The form's parts are a second base of the final class, so the cast goes sideways to reach them.
// The sentence takes the place of the warning text until the dialog is hidden; an empty one
// changes nothing.
void TemperatureWarningBase::ShowShutDownProblem(const QString &sentence)
{
    auto *parts = dynamic_cast<Ui_WarningParts *>(this);
    if (parts && !sentence.isEmpty())
        parts->WarningTxtLbl->setText(sentence);
}

// Puts the standard text back, so the reason for a refused power-off is not still there when the
// dialog opens again.
void TemperatureWarningBase::hideEvent(QHideEvent *event)
{
    SetOwnTexts();
    WarningDialogBase::hideEvent(event);
}

// The order is fixed: setupUi creates the widgets that FinishConstruction sizes and connect needs.
// The Shut Down button is connected by QWaitClass, not here.
SmartWarning::SmartWarning(QWidget *parent) : TemperatureWarningBase(parent, WarningKind::Smart)
{
    setupUi(this);
    setWindowTitle(tr("Healthwisp - Warning"));
    FinishConstruction(this);
    connect(OkButton, &QPushButton::clicked, this, &SmartWarning::OnOk);
}

void SmartWarning::SetOwnTexts()
{
    CenterTitleLabel->setText(tr("SMART Warning"));
    WarningLbl->setText(tr("Warning"));
    WarningTxtLbl->setText(tr("Your hard disk's temperature has exceeded threshold value. This may damage hard "
                              "disk. It is advisable to shut down the system immediately."));
    DontShowLabel->setText(tr("Don't show this again"));
}

// The box counts both ways: unchecked, it clears the mute, and the next rebuild that still finds
// the disk too warm can open the dialog again about 30 seconds later.
void SmartWarning::OnOk()
{
    gNotifier.TemperatureWarningMuted = CheckBox->isChecked();
    hide();
}

ShutDownWarning::ShutDownWarning(QWidget *parent) : TemperatureWarningBase(parent, WarningKind::ShutDown)
{
    setupUi(this);
    setWindowTitle(tr("Healthwisp - Warning"));
    FinishConstruction(this);
    connect(OkButton, &QPushButton::clicked, this, &ShutDownWarning::OnOk);
}

void ShutDownWarning::SetOwnTexts()
{
    CenterTitleLabel->setText(tr("Shut Down Warning"));
    WarningLbl->setText(tr("Warning"));
    WarningTxtLbl->setText(tr("Hard Disk's temperature has reached the shut down value. It is advisable to shut "
                              "down the system immediately."));
}

// Nothing is remembered, so a disk still at the limit brings the dialog back with the next rebuild
// unless ShutDownDontShow is set.
void ShutDownWarning::OnOk()
{
    hide();
}

HealthWarning::HealthWarning(QWidget *parent) : WarningDialogBase(parent, WarningKind::Health)
{
    setupUi(this);
    setWindowTitle(tr("Healthwisp - Warning"));
    FinishConstruction(this);
    connect(OkButton, &QPushButton::clicked, this, &HealthWarning::OnOk);
    connect(CloneButton, &QPushButton::clicked, this, &HealthWarning::OnLaunchDriveMonitorApplication);
    connect(RecoverData, &QPushButton::clicked, this, &HealthWarning::OnLaunchDataZozozudiApplication);
}

// The captions of the clone and recovery buttons are set here as well, so they follow a language
// change through changeEvent.
void HealthWarning::SetOwnTexts()
{
    CenterTitleLabel->setText(tr("Health Warning"));
    WarningLbl->setText(tr("Warning"));
    WarningTxtLbl->setText(tr("Hard disk health is declining and may lead to permanent damage to the disk. To "
                              "avoid any data loss, it is advisable to clone the disk."));
    RecoverDataTxtLbl->setText(tr("To recover data from the failing drive, click the 'Recover Data' button."));
    DontShowLabel->setText(tr("Don't show this again"));
    CloneButton->setText(tr("Clone Disk"));
    RecoverData->setText(tr("Recover Data"));
}

// Unlike the temperature mute, the choice goes to the settings key, where
// GetHealthAndPerformanceWarning looks before it shows the dialog. An unchecked box writes
// nothing, so it does not undo a stored true.
void HealthWarning::OnOk()
{
    if (CheckBox->isChecked()) {
        const std::unique_ptr<platform::SettingsStore> key = OpenNotifierSettings();
        key->SetValue(QStringLiteral("HealthDontShow"), true);
        key->Sync(); // a refused write: the warning comes back at the next check
    }
    hide();
}

// The blanks are removed from m_DiskName itself: AB 12 C becomes AB12C before it goes into the
// clone request. The next health warning fills the name in again.
void HealthWarning::OnLaunchDriveMonitorApplication()
{
    hide();
    m_DiskName.remove(QLatin1Char(' '));
    LaunchCompanion(platform::SiblingProgramName(QStringLiteral("Spindlewarde.exe")), {CloneRequestFor(m_DiskName)});
}

// Starts the program without arguments, so the disk's name is not handed over.
void HealthWarning::OnLaunchDataZozozudiApplication()
{
    hide();
    LaunchCompanion(platform::SiblingProgramName(QStringLiteral("Salvorix.exe")));
}
