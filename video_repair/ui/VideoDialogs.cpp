/*
 * Gives the video repair dialogs a common frame: scaled layouts, pictures from a folder, dragging
 * by the mouse, and answers left in shared state. A derived dialog builds its widgets first and
 * then calls SetUpFrame, which stores the base size and has the dialog choose its layout for the
 * current language. The closing slots write the answer to gKinoveld before closing, and the code
 * that opened the dialog reads it there. When the language changes, the dialog's texts and layout
 * are applied again. InfoDlgClass is one such dialog, with a message and an OK button.
 */
#include "video_repair/ui/VideoDialogs.h"

#include "ui/repair_kit/RepairProgram.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoLayouts.h"
#include "video_repair/ui/VideoPictures.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

QFont TitleFont()
{
    QFont font(QStringLiteral("Segoe UI Semibold"), 10);
    font.setWeight(QFont::Bold);
    return font;
}

// Folder and picture are joined without a separator, so the folder has to end with one: "p/" and
// "24.png" give url(p/24.png).
QString Url(const QString &folder, const char *picture)
{
    return QStringLiteral("url(") + folder + QLatin1String(picture) + QLatin1Char(')');
}

} // namespace

VideoDialog::VideoDialog(QWidget *parent) : QDialog(parent)
{
    InitVideoRepairPictures();
}

QString VideoDialog::PictureFolder()
{
    return RepairProgram::PictureFolderOf(gRepairProgram.Scale, RepairProduct::Kinoveld);
}

// Only the normal picture is required; a null hover, pressed or disabled name simply leaves out
// that rule. With no picture folder the result is empty, which SetPictureButton takes as a sign to
// leave the button's style alone.
QString VideoDialog::PictureButtonStyle(const char *normal, const char *hover, const char *pressed,
                                        const char *disabled)
{
    const QString folder = PictureFolder();
    if (folder.isEmpty())
        return QString();
    QString style = QStringLiteral("QPushButton{min-height: 20px;min-width: 20px; border-image: ")
                    + Url(folder, normal) + QLatin1Char('}');
    if (hover)
        style += QStringLiteral("QPushButton:hover { border-image: ") + Url(folder, hover) + QLatin1Char('}');
    if (pressed)
        style += QStringLiteral("QPushButton:pressed { border-image: ") + Url(folder, pressed) + QStringLiteral(";}");
    if (disabled)
        style += QStringLiteral("QPushButton:disabled { border-image: ") + Url(folder, disabled) + QStringLiteral(";}");
    return style;
}

// The order counts: SetLanguageGeometry leads to ApplyLayout, which reads the base size and the
// scale, so both must be set before. The widgets to be placed must exist by then as well.
void VideoDialog::SetUpFrame(Qt::WindowFlags flags, int baseWidth, int baseHeight)
{
    setWindowFlags(flags);
    m_baseWidth = baseWidth;
    m_baseHeight = baseHeight;
    TakeLayoutScale();
    SetLanguageGeometry();
}

void VideoDialog::ApplyLayout(LayoutTable table)
{
    // The dialog's base size replaces the size that came with the table, and the adjusted table is
    // kept in m_layout.
    table.size = QSize(m_baseWidth, m_baseHeight);
    m_layout = table;
    ApplyLayoutTable(this, m_layout, gRepairProgram.Scale);
}

void VideoDialog::StyleTitle(QLabel *title, QLabel *bottomStrip, const QString &text)
{
    title->setStyleSheet(QStringLiteral("background-color:white;"));
    title->setFont(TitleFont());
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    title->setText(text);
    if (bottomStrip)
        bottomStrip->setStyleSheet(QStringLiteral("background-color:white;"));
}

void VideoDialog::StyleTextButton(QPushButton *button, const QString &text, const QColor &colour)
{
    button->setFont(TitleFont());
    QPalette palette = button->palette();
    // All three groups get the colour, so the text does not change when the window loses focus or
    // the button is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ButtonText, colour);
    button->setPalette(palette);
    button->setText(text);
}

void VideoDialog::SetTitleIcon(QLabel *label)
{
    SetPictureLabel(label, "24.png");
}

void VideoDialog::SetSeparator(QLabel *label)
{
    const QString folder = PictureFolder();
    if (!folder.isEmpty())
        label->setPixmap(QPixmap(folder + QStringLiteral("img_Line.png")));
}

void VideoDialog::SetPictureLabel(QLabel *label, const char *picture)
{
    const QString folder = PictureFolder();
    if (!folder.isEmpty())
        label->setStyleSheet(QStringLiteral("border-image:") + Url(folder, picture) + QLatin1Char(';'));
}

void VideoDialog::SetPictureButton(QPushButton *button, const char *normal, const char *hover, const char *pressed,
                                   const char *disabled)
{
    const QString style = PictureButtonStyle(normal, hover, pressed, disabled);
    if (!style.isEmpty())
        button->setStyleSheet(style);
}

// sender() is set only while a signal is being delivered. Called directly, this leaves the
// previous choice in place and just closes.
void VideoDialog::CloseWithSenderChoice()
{
    if (const QObject *button = sender())
        gKinoveld.CloseDialogChoice = button->objectName();
    close();
}

// The answer is stored before close(), because the caller, such as OnBackBtnClicked, reads it as
// soon as exec() returns.
void VideoDialog::CloseAnsweringYes()
{
    gKinoveld.QuestionAnswerYes = true;
    close();
}

void VideoDialog::CloseAnsweringNo()
{
    gKinoveld.QuestionAnswerYes = false;
    close();
}

void VideoDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(event);
}

// Dragged from any spot that passes the press on: labels, frames, the
// background; buttons keep their presses.
void VideoDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Keeps the distance from the window's corner to the cursor. With the corner at (100, 100)
        // and a press at (130, 110) it is (30, 10); moving the cursor to (200, 150) then puts the
        // corner at (170, 140).
        m_dragOffset = event->globalPos() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void VideoDialog::mouseMoveEvent(QMouseEvent *event)
{
    // A move event reports no single button, so the held buttons are tested here instead of
    // button().
    if (event->buttons() & Qt::LeftButton) {
        move(event->globalPos() - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void VideoDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        move(pos() + event->pos() - m_dragOffset);
        m_dragOffset = event->pos();
        m_dragging = false;
    }
    QDialog::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------

InfoDlgClass::InfoDlgClass(QWidget *parent) : VideoDialog(parent)
{
    setObjectName(QStringLiteral("InfoDlgClass"));
    // setupUi creates the widgets that the calls below style and place, so it comes first. The
    // splash screen flag gives a window without a title bar, which leaves dragging to the base
    // class.
    setupUi(this);
    SetUpFrame(Qt::SplashScreen, 498, 174);
    connect(OkBtn, &QPushButton::clicked, this, &InfoDlgClass::OnOk);
    StyleFrame();
    SetTitleIcon(label_3);
    SetSeparator(label_6);
    SetPictureLabel(label_5, "Info.png");
    SetPictureButton(OkBtn, "OK- Normal.png", "OK- Hot.png", "OK _select.png");
}

void InfoDlgClass::StyleFrame()
{
    StyleTitle(label_8, label_4, tr("Kinoveld "));
    StyleTextButton(OkBtn, tr("OK"));
    label_2->setText(m_message);
}

void InfoDlgClass::SetLanguageGeometry()
{
    ApplyLayout(videolayouts::ReferenceRepairedDlg(KinoveldLanguage(gRepairProgram.LanguageIndex())));
}

// The text is also kept in m_message, because retranslateUi can put the form's own text back into
// the label; StyleFrame then restores the message from there.
void InfoDlgClass::SetMessage(const QString &text)
{
    m_message = text;
    label_2->setText(text);
}

void InfoDlgClass::OnOk()
{
    close();
}

void InfoDlgClass::Retranslate()
{
    // Must run before StyleFrame: it overwrites the texts with those of the form, and StyleFrame
    // sets title, button and message again. The geometry follows because the layout depends on the
    // language.
    retranslateUi(this);
    StyleFrame();
    SetLanguageGeometry();
    SetSeparator(label_6);
}
