/*
 * Builds the body of a message dialog in two stages. The constructor creates the icon label, the
 * text area and the empty strip; FinishMessageDialog then places and styles them, and is to be
 * called once the derived dialog has added its buttons. The title is kept as a string beside its
 * label.
 */
#include "ui/kit/KitMessageDialog.h"

#include "ui/kit/KitStyles.h"

#include <QLabel>
#include <QTextEdit>

KitMessageDialog::KitMessageDialog(int pageId, const char *formName, int textPoints, QWidget *parent)
    : KitDialog(pageId, DragArea::ScaledDialog, formName, parent)
{
    PixmapLabel = AddLabel(m_pBackgroundFrame, "PixmapLabel");
    PixmapLabel->setAlignment(Qt::AlignCenter);
    textEdit = AddMessageArea(m_pBackgroundFrame, textPoints);
    // The form's content: one empty, justified paragraph.
    textEdit->setAlignment(Qt::AlignJustify);
    frame = new QFrame(m_pBackgroundFrame);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
}

void KitMessageDialog::FinishMessageDialog(int iconKind)
{
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::Tool);
    switch (iconKind) {
    case MsgIconQuestion: SetThemePicture(PixmapLabel, QStringLiteral("img_Question.png")); break;
    case MsgIconWarning: SetThemePicture(PixmapLabel, QStringLiteral("img_Warning.png")); break;
    // A kind that is neither question nor warning gets the information picture.
    default: SetThemePicture(PixmapLabel, QStringLiteral("img_Information.png")); break;
    }
    SetupTitleBar(QString());
    SetTranslucent({frame, PixmapLabel});
    SetBackground(m_pageId);
    textEdit->setStyleSheet(TextAreaStyle(m_pageId));
    FinishFrame();
}

void KitMessageDialog::SetTitle(const QString &title)
{
    // TitleAfterLanguageChange returns this copy; with the label alone, there would be nothing to
    // restore.
    m_title = title;
    TitleTextLabel()->setText(title);
}
