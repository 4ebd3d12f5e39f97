/*
 * Lays out the repair dialogs in code, with fixed sizes and absolute rectangles instead of
 * layouts. Each setupUi opens the form, creates the widgets, puts them in stacking order, fills in
 * the texts through retranslateUi and then closes the form. The two yes/no questions share one
 * builder and differ in the question's rectangle, the title strip and the window title.
 * retranslateUi may be called again for a language change, but only after setupUi, because it can
 * use widgets created there.
 */
#include "photo_repair/ui/DialogForms.h"

#include "photo_repair/ui/FormParts.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

using namespace formparts;

// The form texts: the window title and the texts the designer gave. The
// widgets the designer left empty are not set again, so a language change
// keeps the pictures the dialogs put into their icon labels.

void Ui_AdvancedRepair::setupUi(QDialog *dialog)
{
    BeginForm(dialog, "AdvancedRepair", QSize(502, 275));
    // A rectangle is relative to the widget's parent, here the dialog. Widgets made with frame as
    // parent are shifted by the frame's own position: label_8 at (1, 1) in a frame at (1, 0)
    // appears at (2, 1) in the dialog.
    String_label = Make<QLabel>(dialog, "String_label", QRect(24, 45, 381, 21), PhotoFont("Segoe UI Light", 0, true));
    NextBtn = Make<QPushButton>(dialog, "NextBtn", QRect(290, 240, 90, 26), PhotoFont("Segoe UI Semilight", 0, true));
    cancle = Make<QPushButton>(dialog, "cancle", QRect(393, 240, 90, 26), PhotoFont("Segoe UI Light", 0, true));
    label = Make<QLabel>(dialog, "label", QRect(64, 55, 391, 151), PhotoFont("Segoe UI", 11));
    // The advice from OnClickAddReference is several sentences long and needs to wrap. The label
    // ends at y 55 + 151 = 206, above the bottom strip that starts at 232.
    label->setWordWrap(true);
    // The message body: the caller's, kept across language changes.
    label->setText(QStringLiteral("<html><head/><body><p><br/></p></body></html>"));
    frame = MakeBorder(dialog, QRect(1, 0, 501, 275));
    label_3 = Make<QLabel>(frame, "label_3", QRect(1, 232, 498, 40));
    label_3->setFrameShape(QFrame::NoFrame);
    label_8 = Make<QLabel>(frame, "label_8", QRect(1, 1, 498, 25), StripFont());
    label_4 = Make<QLabel>(frame, "label_4", QRect(13, 2, 24, 24));
    label_2 = Make<QLabel>(frame, "label_2", QRect(30, 50, 46, 13));
    // The frame covers nearly the whole dialog and was created after the buttons, so it would lie
    // over them and take their clicks. Raising it first and the others after it brings them back
    // to the front; the frame's own children move with it.
    RaiseInOrder({frame, String_label, NextBtn, cancle, label});
    retranslateUi(dialog);
    EndForm(dialog);
}

void Ui_AdvancedRepair::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Mendolith - Advance Repair"));
}

// Builds what the back and exit questions have in common. questionRect is relative to the frame.
// The caller still has to call retranslateUi and EndForm, in that order.
void Ui_QuestionForm::SetupQuestion(QDialog *dialog, const char *formName, const QRect &questionRect,
                                    bool stripWithoutFrame)
{
    BeginForm(dialog, formName, QSize(494, 176));
    frame = MakeBorder(dialog, QRect(1, 0, 493, 175));
    // Created before YesBtn, so No comes first in Qt's default tab order although it stands to the
    // right. Yes ends at 289 + 88 = 377, which leaves a gap of 12 before No at 389.
    NoBtn = Make<QPushButton>(frame, "NoBtn", QRect(389, 140, 88, 25));
    label_2 = Make<QLabel>(frame, "label_2", questionRect, PhotoFont("Segoe UI Semibold", 10, true));
    label_2->setWordWrap(true);
    label_4 = Make<QLabel>(frame, "label_4", QRect(1, 125, 491, 48));
    label_5 = Make<QLabel>(frame, "label_5", QRect(20, 40, 66, 66));
    YesBtn = Make<QPushButton>(frame, "YesBtn", QRect(289, 140, 88, 25));
    label_8 = Make<QLabel>(frame, "label_8", QRect(1, 2, 491, 25), StripFont());
    // Requested by the exit question alone; the back question keeps the strip as Make created it.
    if (stripWithoutFrame) {
        label_8->setFrameShape(QFrame::NoFrame);
        label_8->setFrameShadow(QFrame::Sunken);
    }
    label_3 = Make<QLabel>(frame, "label_3", QRect(10, 2, 24, 24));
    // The designer's relative picture path: found only when the program runs
    // from its build folder; the dialog's own title icon style covers it.
    label_3->setPixmap(QPixmap(QStringLiteral("../images/96-DPI/16.png")));
    // These are all children of the frame, so the frame itself is not listed. The two strips go
    // first because the buttons and the small icon lie on top of them.
    RaiseInOrder({label_8, label_4, NoBtn, label_2, label_5, YesBtn, label_3});
}

void Ui_BackDlg::setupUi(QDialog *dialog)
{
    // The question area ends at y 60 + 61 = 121, just above the bottom strip at 125; a taller one
    // would run into the strip.
    SetupQuestion(dialog, "BackDlg", QRect(120, 60, 331, 61), false);
    retranslateUi(dialog);
    EndForm(dialog);
}

void Ui_BackDlg::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Mendolith - Back"));
}

void Ui_CloseDlg::setupUi(QDialog *dialog)
{
    // A smaller area than in the back question, 261 by 41, so a long translation has less room to
    // wrap.
    SetupQuestion(dialog, "CloseDlg", QRect(120, 60, 261, 41), true);
    retranslateUi(dialog);
    EndForm(dialog);
}

void Ui_CloseDlg::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Mendolith - Exit"));
}

// The form for choosing the sample. OnClickAddReference clears its path box and tick before the
// advice dialog opens, so the instance is filled once and used for many photos.
void Ui_ReferenceFileDlg::setupUi(QDialog *dialog)
{
    BeginForm(dialog, "ReferenceFileDlg", QSize(514, 232));
    String_label = Make<QLabel>(dialog, "String_label", QRect(24, 45, 381, 21), PhotoFont("Segoe UI Light", 0, true));
    RefBrowse_Btn =
        Make<QPushButton>(dialog, "RefBrowse_Btn", QRect(401, 80, 101, 25), PhotoFont("Segoe UI Semilight", 0, true));
    RefRepairBtn =
        Make<QPushButton>(dialog, "RefRepairBtn", QRect(296, 193, 96, 29), PhotoFont("Segoe UI Semilight", 0, true));
    cancle = Make<QPushButton>(dialog, "cancle", QRect(404, 193, 96, 29), PhotoFont("Segoe UI Light", 0, true));
    label = Make<QLabel>(dialog, "label", QRect(30, 43, 321, 21), PhotoFont("Segoe UI Semibold", 10, true));
    frame = MakeBorder(dialog, QRect(1, 0, 513, 231));
    label_3 = Make<QLabel>(frame, "label_3", QRect(1, 185, 510, 45));
    label_3->setFrameShape(QFrame::NoFrame);
    // Lives in the frame, so it spans 31 to 382 in dialog coordinates and stays clear of the
    // browse button, which is a child of the dialog and starts at 401.
    RefPath_Edit = PathBox(frame, QRect(30, 80, 351, 22), PhotoFont("Segoe UI Semibold", 10, true));
    label_8 = Make<QLabel>(frame, "label_8", QRect(1, 1, 511, 25), StripFont());
    label_4 = Make<QLabel>(frame, "label_4", QRect(10, 2, 24, 24));
    // The tick that OnRefe_CheckBoxClicked turns into ApplySampleToAll. The box is 41 wide, with
    // room for the mark alone; label_2 stands beside it at x 70.
    refe_CheckBox =
        Make<QCheckBox>(frame, "refe_CheckBox", QRect(20, 140, 41, 27), PhotoFont("Segoe UI Semibold", 10, true));
    refe_CheckBox->setCheckable(true);
    label_2 = Make<QLabel>(frame, "label_2", QRect(70, 140, 53, 16));
    RaiseInOrder({frame, String_label, RefBrowse_Btn, RefRepairBtn, cancle, label});
    retranslateUi(dialog);
    EndForm(dialog);
}

void Ui_ReferenceFileDlg::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Mendolith - Sample Photo"));
    // Written on each call, so a different text that a dialog puts into this label has to be set
    // again after a language change.
    label->setText(tr("<html><head/><body><p>Add a sample JPEG:</p></body></html>"));
}

void Ui_SavingFinishDlg::setupUi(QDialog *dialog)
{
    BeginForm(dialog, "SavingFinishDlg", QSize(498, 174));
    // SaveImage opens this dialog with exec(), which makes it modal while it runs in spite of this
    // setting.
    dialog->setWindowModality(Qt::NonModal);
    // A child of the dialog, not of the frame, so it needs its own place in the stacking order: in
    // front of the frame and behind OkBtn, which lies on it.
    lower_barlabel = Make<QLabel>(dialog, "lower_barlabel", QRect(2, 135, 494, 37));
    lower_barlabel->setAutoFillBackground(false);
    frame = MakeBorder(dialog, QRect(1, 0, 497, 173));
    frame->setAutoFillBackground(false);
    label = Make<QLabel>(frame, "label", QRect(130, 80, 261, 31), PhotoFont("Segoe UI Semibold", 10, true));
    label->setWordWrap(true);
    label_2 = Make<QLabel>(frame, "label_2", QRect(20, 50, 66, 66));
    label_8 = Make<QLabel>(frame, "label_8", QRect(2, 2, 493, 25), StripFont());
    label_3 = Make<QLabel>(frame, "label_3", QRect(10, 2, 24, 24));
    OkBtn = Make<QPushButton>(dialog, "OkBtn", QRect(395, 140, 90, 26));
    QFont linkFont = PhotoFont("Segoe UI Semibold", 12, true);
    // Set before the button is made, because the font is handed over at creation.
    linkFont.setUnderline(true);
    ViewSavedFiles = Make<QPushButton>(dialog, "ViewSavedFiles", QRect(120, 84, 111, 31), linkFont);
    SetLinkColours(ViewSavedFiles, QColor(20, 41, 255), QColor(106, 104, 100));
    ViewSavedFiles->setCursor(Qt::PointingHandCursor);
    // Without its raised border, and with the underline and hand cursor, the push button reads as
    // a link.
    ViewSavedFiles->setFlat(true);
    // Continues the link's sentence: the button ends at 120 + 111 = 231 and this text starts at
    // 230. Changing the width of one means moving the other.
    label_4 = Make<QLabel>(dialog, "label_4", QRect(230, 80, 231, 50), PhotoFont("Segoe UI Light", 10, true));
    label_4->setWordWrap(true);
    label_5 = Make<QLabel>(dialog, "label_5", QRect(150, 60, 241, 31), PhotoFont("Segoe UI", 9, true));
    label_5->setText(QStringLiteral("<html><head/><body><p><br/></p></body></html>"));
    RaiseInOrder({frame, lower_barlabel, OkBtn, ViewSavedFiles, label_4, label_5});
    retranslateUi(dialog);
    EndForm(dialog);
}

// The sentence is translated in two pieces, "Click here" and the rest, and is always shown in that
// order. label_5 is not touched, so a text placed there survives.
void Ui_SavingFinishDlg::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Mendolith - Saved"));
    ViewSavedFiles->setText(tr("Click here"));
    label_4->setText(tr("<html><head/><body><p><span style=\" font-family:'Lucida Grande';\">to open containing "
                        "folder.</span></p></body></html>"));
}

void Ui_StopDialog::setupUi(QDialog *dialog)
{
    BeginForm(dialog, "StopDialog", QSize(498, 174));
    // This frame sits at (0, 1), while the other forms use (1, 0), so its children are moved down
    // by one pixel and not to the right.
    frame = MakeBorder(dialog, QRect(0, 1, 497, 173));
    label = Make<QLabel>(frame, "label", QRect(160, 40, 281, 41));
    // The right-hand button, created before OkBtn_2 and therefore earlier in the default tab
    // order. OkBtn_2 ends at 290 + 90 = 380, ten pixels before it.
    OkBtn = Make<QPushButton>(frame, "OkBtn", QRect(390, 135, 90, 26), PhotoFont("Segoe UI Semibold", 10));
    label_2 = Make<QLabel>(frame, "label_2", QRect(130, 30, 301, 31), PhotoFont("Segoe UI", 10));
    label_2->setWordWrap(true);
    label_4 = Make<QLabel>(frame, "label_4", QRect(1, 123, 494, 48));
    label_5 = Make<QLabel>(frame, "label_5", QRect(20, 35, 66, 66));
    OkBtn_2 = Make<QPushButton>(frame, "OkBtn_2", QRect(290, 135, 90, 26), PhotoFont("Segoe UI Light", 10));
    label_6 = Make<QLabel>(frame, "label_6", QRect(130, 60, 341, 61), PhotoFont("Segoe UI Semibold", 10, true));
    label_6->setWordWrap(true);
    label_8 = Make<QLabel>(frame, "label_8", QRect(1, 2, 495, 25), StripFont());
    label_3 = Make<QLabel>(frame, "label_3", QRect(10, 2, 24, 24));
    // The rectangle of label overlaps those of label_2 and label_6, so it is raised before them
    // and stays behind their text. label_4 is at the very back, under both buttons.
    RaiseInOrder({label_4, label, OkBtn, label_2, label_5, OkBtn_2, label_6, label_8, label_3});
    retranslateUi(dialog);
    EndForm(dialog);
}

void Ui_StopDialog::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Mendolith - Stop Repair"));
}

void Ui_repairFinishDialog::setupUi(QDialog *dialog)
{
    BeginForm(dialog, "repairFinishDialog", QSize(498, 174));
    dialog->setWindowModality(Qt::NonModal);
    // Begins at x 110, to the right of the icon label, which ends at 87 in dialog coordinates, and
    // ends at y 127, above the lower bar at 135. A longer summary has to wrap within these 349 by
    // 89 pixels.
    repairedLabl = Make<QLabel>(dialog, "repairedLabl", QRect(110, 38, 349, 89), PhotoFont("Segoe UI", 10));
    repairedLabl->setWordWrap(true);
    lower_barlabel = Make<QLabel>(dialog, "lower_barlabel", QRect(2, 135, 494, 37));
    lower_barlabel->setAutoFillBackground(false);
    frame = MakeBorder(dialog, QRect(1, 0, 497, 173));
    frame->setAutoFillBackground(false);
    label = Make<QLabel>(frame, "label", QRect(130, 80, 261, 31), PhotoFont("Segoe UI Semibold", 10, true));
    label->setWordWrap(true);
    label_2 = Make<QLabel>(frame, "label_2", QRect(20, 50, 66, 66));
    label_8 = Make<QLabel>(frame, "label_8", QRect(2, 2, 493, 25), StripFont());
    label_3 = Make<QLabel>(frame, "label_3", QRect(10, 2, 24, 24));
    OkBtn = Make<QPushButton>(dialog, "OkBtn", QRect(395, 140, 90, 26));
    // repairedLabl was created before the frame and would be hidden behind it. Raised afterwards,
    // it also lies in front of the frame's label, whose area it overlaps.
    RaiseInOrder({frame, repairedLabl, lower_barlabel, OkBtn});
    retranslateUi(dialog);
    EndForm(dialog);
}

void Ui_repairFinishDialog::retranslateUi(QDialog *dialog)
{
    // Just the title is set, so the summary in repairedLabl is kept when the language changes.
    dialog->setWindowTitle(tr("Mendolith - Repair Finished"));
}
