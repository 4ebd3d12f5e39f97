/*
 * Builds the widgets of seven dialogs in code and fills in their texts. Each setupUi takes the
 * same path: BeginDialog prepares the dialog, widgets are created at fixed rectangles as children
 * of the dialog or of its frame, the list given to RaiseInOrder settles which overlapping sibling
 * lies on top, then retranslateUi sets the texts and EndDialog finishes the form. The widget
 * pointers have no usable value before setupUi, so retranslateUi may run only after it; it creates
 * nothing and can be repeated.
 */
#include "video_repair/ui/DialogForms.h"

#include "video_repair/ui/FormLooks.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

using namespace videoforms;

namespace {

// In Qt AlignLeading and AlignLeft are the same bit, so this is plain top-left. Without it a
// QLabel centres its text vertically.
const Qt::Alignment kTopLeft = Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop;

// The start of every dialog form: its name, fixed size and near-white
// palette.
void BeginDialog(QDialog *dialog, const char *formName, const QSize &size)
{
    formparts::BeginForm(dialog, formName, size);
    // Set before the dialog has children from the form; Qt passes the palette on to children that
    // set no colours of their own.
    SetPlainBackground(dialog, QColor(250, 250, 250));
}

// Comes last in each setupUi, when the widgets exist, are stacked and have their texts.
void EndDialog(QDialog *dialog)
{
    formparts::EndForm(dialog);
}

// The frame comes straight from formparts and not through Place, so the fixed size policy has to
// be set here. Rectangles of widgets inside it count from the frame's corner: in a frame at x = 1,
// a label at x = 10 stands at x = 11 of the dialog.
QFrame *PanelFrame(QWidget *dialog, const QRect &rect, QFrame::Shape shape = QFrame::StyledPanel)
{
    QFrame *frame = formparts::BorderFrame(dialog, rect, shape);
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return frame;
}

// The title strip: its owner gives it the title.
QLabel *TitleStrip(QWidget *frame, const QRect &rect)
{
    return Place<QLabel>(frame, "label_8", rect, FormFont("Segoe UI Light", 10, Weight::Regular));
}

// Returns the label it was given, so it can be wrapped round a Place call. The default alignment
// has no bit set, which the test reads as false, and the label then keeps the alignment it already
// has.
QLabel *Unframed(QLabel *label, Qt::Alignment alignment = Qt::Alignment())
{
    label->setFrameShape(QFrame::NoFrame);
    if (alignment)
        label->setAlignment(alignment);
    return label;
}

// Like PanelFrame, this bypasses Place and so sets the size policy itself.
QTextEdit *PathBox(QWidget *frame, const QRect &rect)
{
    QTextEdit *box = formparts::PathBox(frame, rect, FormFont("Segoe UI Semibold", 10, Weight::Bold));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

QFont Semibold10()
{
    return FormFont("Segoe UI Semibold", 10, Weight::Bold);
}

} // namespace

// The text, the buttons and the link are children of the dialog, while the title strip, icon and
// lower bar are children of the frame. The two groups overlap, which makes the stacking list near
// the end necessary.
void Ui_AdvancedRepair::setupUi(QDialog *AdvancedRepair)
{
    BeginDialog(AdvancedRepair, "AdvancedRepair", QSize(530, 275));
    String_label = Place<QLabel>(AdvancedRepair, "String_label", QRect(24, 45, 381, 21),
                                 FormFont("Segoe UI Light", 0, Weight::Bold));
    NextBtn = Place<QPushButton>(AdvancedRepair, "NextBtn", QRect(290, 240, 90, 26),
                                 FormFont("Segoe UI Semilight", 0, Weight::Bold));
    cancle = Place<QPushButton>(AdvancedRepair, "cancle", QRect(393, 240, 90, 26),
                                FormFont("Segoe UI Light", 0, Weight::Bold));
    label = Place<QLabel>(AdvancedRepair, "label", QRect(64, 55, 391, 151), FormFont("Segoe UI", 11, Weight::Regular));
    // The maximum equals the rectangle's size, so a later resize can shrink this label but not
    // enlarge it past 391 by 151 unless the maximum is changed too.
    label->setMaximumSize(391, 151);
    label->setWordWrap(true);
    frame = PanelFrame(AdvancedRepair, QRect(1, 0, 533, 275));
    label_3 = Unframed(Place<QLabel>(frame, "label_3", QRect(1, 232, 498, 40)));
    label_8 = TitleStrip(frame, QRect(1, 1, 498, 25));
    label_4 = Place<QLabel>(frame, "label_4", QRect(13, 2, 24, 24));
    label_2 = Place<QLabel>(frame, "label_2", QRect(10, 110, 46, 13));
    label_5 = Place<QLabel>(frame, "label_5", QRect(10, 30, 361, 19));
    LearnMoreLink = Place<QPushButton>(AdvancedRepair, "LearnMoreLink", QRect(230, 140, 161, 23));
    // Neither Tab nor a click moves the keyboard focus to the link.
    LearnMoreLink->setFocusPolicy(Qt::NoFocus);
    LearnMoreLink->setContextMenuPolicy(Qt::NoContextMenu);
    // A push button in a QDialog is auto-default unless told otherwise; switched off, Enter cannot
    // pick the link as the dialog's default button.
    LearnMoreLink->setAutoDefault(false);
    LearnMoreLink->setFlat(true);
    // Qt puts a newer sibling on top, and the frame, created after the first widgets, covers
    // nearly the whole dialog. It therefore stands first in the list, with its former neighbours
    // above it. LearnMoreLink must follow label: it spans x 230 to 391 and y 140 to 163, inside
    // the label's 64 to 455 and 55 to 206, and would otherwise lie under it.
    formparts::RaiseInOrder({frame, String_label, NextBtn, cancle, label, LearnMoreLink});
    retranslateUi(AdvancedRepair);
    EndDialog(AdvancedRepair);
}

// The texts are looked up under the context AdvancedRepair, which the class declares for tr.
// Changing a source text here without changing the catalogues makes its translation disappear.
void Ui_AdvancedRepair::retranslateUi(QDialog *AdvancedRepair)
{
    AdvancedRepair->setWindowTitle(tr("Kinoveld - Advance Repair"));
    String_label->setText(tr(""));
    NextBtn->setText(tr(""));
    cancle->setText(tr(""));
    // The adjacent literals join into one string before tr sees it, so the whole markup, spaces
    // included, is a single catalogue key. The label shows it as rich text.
    label->setText(tr("<html><head/><body><p><span style=\" font-family:'Calibri Light,sans-serif'; "
                      "font-weight:600;\">Advance Repair</span></p><p><span style=\" font-family:'Calibri "
                      "Light,sans-serif';\">Use this option to repair severely damaged videos. </span></p><p><span "
                      "style=\" font-family:'Calibri Light,sans-serif';\">Click &quot;Next&quot; to add a 'sample "
                      "video' of the same format, shot using the same device.<br/></span></p><p><span style=\" "
                      "font-family:'Calibri Light,sans-serif';\">The sample and the damaged video remain unchanged "
                      "during repair process.</span></p></body></html>"));
    label_3->setText(tr(""));
    label_4->setText(tr(""));
    label_2->setText(tr(""));
    label_5->setText(tr(""));
    LearnMoreLink->setText(tr(""));
}

// Here each widget is a child of the frame, so the frame itself is not in the stacking list.
void Ui_CloseDlg::setupUi(QDialog *CloseDlg)
{
    BeginDialog(CloseDlg, "CloseDlg", QSize(494, 176));
    frame = PanelFrame(CloseDlg, QRect(1, 0, 493, 175), QFrame::Box);
    SetPlainBackground(frame, QColor(255, 255, 255));
    // With auto-fill off, Qt does not paint the white behind the frame; the palette still reaches
    // the labels and buttons inside it.
    frame->setAutoFillBackground(false);
    // The object names of the two buttons matter outside the form: the exit question's answer is
    // kept as "YesBtn" or "NoBtn".
    NoBtn = Place<QPushButton>(frame, "NoBtn", QRect(389, 140, 88, 25));
    label_2 = Unframed(Place<QLabel>(frame, "label_2", QRect(120, 60, 261, 41), Semibold10()), kTopLeft);
    label_2->setWordWrap(true);
    label_4 = Unframed(Place<QLabel>(frame, "label_4", QRect(1, 125, 491, 48)));
    label_5 = Unframed(Place<QLabel>(frame, "label_5", QRect(20, 40, 66, 66)));
    YesBtn = Place<QPushButton>(frame, "YesBtn", QRect(289, 140, 88, 25));
    label_8 = Unframed(TitleStrip(frame, QRect(1, 2, 491, 25)));
    label_3 = Place<QLabel>(frame, "label_3", QRect(10, 4, 24, 24));
    label_3->setFrameShape(QFrame::NoFrame); // the title icon, no square round it
    label = Place<QLabel>(frame, "label", QRect(10, 30, 471, 20));
    label_6 = Place<QLabel>(frame, "label_6", QRect(140, 70, 341, 16));
    // The lower bar label_4 covers y 125 to 173 and the buttons y 140 to 165, so the bar comes
    // before both. NoBtn was created earlier than the bar and would be hidden by it without this
    // list. In the same way the icon label_3 follows the title strip, and label_6 follows label_2,
    // whose area it crosses.
    formparts::RaiseInOrder({label, label_2, label_4, NoBtn, label_5, YesBtn, label_8, label_3, label_6});
    retranslateUi(CloseDlg);
    EndDialog(CloseDlg);
}

void Ui_CloseDlg::retranslateUi(QDialog *CloseDlg)
{
    CloseDlg->setWindowTitle(tr("Kinoveld - Exit"));
    NoBtn->setText(tr(""));
    label_2->setText(tr(""));
    label_4->setText(tr(""));
    label_5->setText(tr(""));
    YesBtn->setText(tr(""));
    label_3->setText(tr(""));
    label->setText(tr(""));
    // The line label: the owner puts its picture back after every call.
    label_6->setText(tr("TextLabel"));
}

// This form has no shared base class and declares its widgets itself. As in the exit question,
// they are all children of the frame.
void Ui_RefDialog::setupUi(QDialog *RefDialog)
{
    BeginDialog(RefDialog, "RefDialog", QSize(498, 174));
    frame = PanelFrame(RefDialog, QRect(0, 0, 497, 173));
    label = Place<QLabel>(frame, "label", QRect(90, 40, 381, 71));
    OkBtn = Place<QPushButton>(frame, "OkBtn", QRect(390, 140, 90, 26));
    label_2 = Place<QLabel>(frame, "label_2", QRect(130, 60, 321, 61), Semibold10());
    // The text starts at the top edge of its 61-pixel box, so one line and several wrapped lines
    // begin at the same height.
    label_2->setAlignment(kTopLeft);
    label_2->setWordWrap(true);
    label_4 = Place<QLabel>(frame, "label_4", QRect(1, 125, 495, 47));
    label_5 = Place<QLabel>(frame, "label_5", QRect(30, 45, 66, 66));
    label_8 = TitleStrip(frame, QRect(1, 2, 495, 25));
    label_3 = Place<QLabel>(frame, "label_3", QRect(13, 2, 24, 24));
    label_6 = Place<QLabel>(frame, "label_6", QRect(20, 30, 331, 19));
    // label_4 goes first because OkBtn, created before it, lies within its area. label_2 follows
    // label because their rectangles share y 60 to 111.
    formparts::RaiseInOrder({label_4, label, OkBtn, label_2, label_5, label_8, label_3, label_6});
    retranslateUi(RefDialog);
    EndDialog(RefDialog);
}

void Ui_RefDialog::retranslateUi(QDialog *RefDialog)
{
    RefDialog->setWindowTitle(tr("Kinoveld - Sample Repaired"));
    label->setText(tr(""));
    OkBtn->setText(tr(""));
    label_2->setText(tr(""));
    label_4->setText(tr(""));
    label_5->setText(tr(""));
    label_3->setText(tr(""));
    label_6->setText(tr(""));
}

// The buttons and the two upper labels belong to the dialog; the path box and the check box belong
// to the frame. Moving a widget from one parent to the other shifts it by the frame's offset of
// one pixel and changes what it is stacked against.
void Ui_ReferenceFileDlg::setupUi(QDialog *ReferenceFileDlg)
{
    BeginDialog(ReferenceFileDlg, "ReferenceFileDlg", QSize(514, 232));
    String_label = Place<QLabel>(ReferenceFileDlg, "String_label", QRect(24, 45, 381, 21),
                                 FormFont("Segoe UI Light", 0, Weight::Bold));
    RefBrowse_Btn = Place<QPushButton>(ReferenceFileDlg, "RefBrowse_Btn", QRect(401, 80, 101, 25),
                                       FormFont("Segoe UI Semilight", 0, Weight::Bold));
    RefRepairBtn = Place<QPushButton>(ReferenceFileDlg, "RefRepairBtn", QRect(296, 193, 96, 29),
                                      FormFont("Segoe UI Semilight", 0, Weight::Bold));
    cancle = Place<QPushButton>(ReferenceFileDlg, "cancle", QRect(404, 193, 96, 29),
                                FormFont("Segoe UI Light", 0, Weight::Bold));
    label = Place<QLabel>(ReferenceFileDlg, "label", QRect(30, 43, 321, 21), Semibold10());
    frame = PanelFrame(ReferenceFileDlg, QRect(1, 0, 513, 231));
    label_3 = Unframed(Place<QLabel>(frame, "label_3", QRect(1, 185, 510, 45)));
    // In dialog coordinates the box runs from x 31 to 382, which leaves 19 pixels before
    // RefBrowse_Btn at 401.
    RefPath_Edit = PathBox(frame, QRect(30, 80, 351, 22));
    label_8 = TitleStrip(frame, QRect(1, 1, 511, 25));
    label_4 = Place<QLabel>(frame, "label_4", QRect(10, 2, 24, 24));
    // A QCheckBox starts unchecked, which agrees with ApplyReferenceToAll starting as false.
    refe_CheckBox = Place<QCheckBox>(frame, "refe_CheckBox", QRect(30, 140, 401, 27), Semibold10());
    label_2 = Place<QLabel>(frame, "label_2", QRect(90, 30, 411, 19));
    // With the frame lowest, the buttons at y 193 stay above the frame's lower bar, which begins
    // at y 185. label comes last, so it lies over String_label where the two overlap.
    formparts::RaiseInOrder({frame, String_label, RefBrowse_Btn, RefRepairBtn, cancle, label});
    retranslateUi(ReferenceFileDlg);
    EndDialog(ReferenceFileDlg);
}

// The file path in RefPath_Edit is not touched here, so a language change keeps what the box
// holds.
void Ui_ReferenceFileDlg::retranslateUi(QDialog *ReferenceFileDlg)
{
    ReferenceFileDlg->setWindowTitle(tr("Kinoveld - Sample Video"));
    String_label->setText(tr(""));
    RefBrowse_Btn->setText(tr(""));
    RefRepairBtn->setText(tr(""));
    cancle->setText(tr(""));
    label->setText(tr("<html><head/><body><p>Add a sample video:</p></body></html>"));
    label_3->setText(tr(""));
    label_4->setText(tr(""));
    refe_CheckBox->setText(tr("Apply to all files of same format."));
    label_2->setText(tr(""));
}

// Cancel and Save sit side by side but have different parents: cancle is a child of the dialog and
// Save of the frame.
void Ui_SaveDlg::setupUi(QDialog *SaveDlg)
{
    BeginDialog(SaveDlg, "SaveDlg", QSize(494, 177));
    LocBrowse_Btn = Place<QPushButton>(SaveDlg, "LocBrowse_Btn", QRect(380, 100, 101, 25),
                                       FormFont("Segoe UI Semilight", 0, Weight::Bold));
    cancle = Place<QPushButton>(SaveDlg, "cancle", QRect(383, 136, 96, 29), FormFont("Segoe UI Light", 0, Weight::Bold));
    frame = PanelFrame(SaveDlg, QRect(1, 0, 492, 176));
    label_3 = Unframed(Place<QLabel>(frame, "label_3", QRect(1, 134, 490, 41)));
    RefPath_Edit = PathBox(frame, QRect(110, 100, 261, 25));
    label_8 = TitleStrip(frame, QRect(1, 1, 490, 25));
    label_4 = Place<QLabel>(frame, "label_4", QRect(14, 2, 24, 24));
    // Siblings under one frame, so the two choices exclude each other.
    defaultLoc = Place<QRadioButton>(frame, "defaultLoc", QRect(90, 40, 281, 21), FormFont("Segoe UI", 10));
    // One choice is set from the start. Checking customLoc later clears this one, as radio buttons
    // with the same parent are exclusive by default.
    defaultLoc->setChecked(true);
    customLoc = Place<QRadioButton>(frame, "customLoc", QRect(90, 70, 241, 17), FormFont("Segoe UI", 10));
    // Created after the lower bar label_3 in the same frame, so it is above the bar without being
    // raised. Its left edge is at 276 in the dialog and its right edge at 372, 11 pixels before
    // cancle.
    Save = Place<QPushButton>(frame, "Save", QRect(275, 136, 96, 29), FormFont("Segoe UI Light", 0, Weight::Bold));
    label = Place<QLabel>(frame, "label", QRect(10, 20, 551, 19));
    // Only children of the dialog are listed. The frame's own children keep their order of
    // creation, so a new one that overlaps others must be created after them.
    formparts::RaiseInOrder({frame, LocBrowse_Btn, cancle});
    retranslateUi(SaveDlg);
    EndDialog(SaveDlg);
}

void Ui_SaveDlg::retranslateUi(QDialog *SaveDlg)
{
    SaveDlg->setWindowTitle(tr("Kinoveld - Save"));
    LocBrowse_Btn->setText(tr(""));
    cancle->setText(tr(""));
    label_3->setText(tr(""));
    label_4->setText(tr(""));
    defaultLoc->setText(tr("Save repaired file at source location."));
    customLoc->setText(tr("Save file at custom location."));
    Save->setText(tr(""));
    label->setText(tr(""));
}

// The two buttons share one row: OkBtn_2 is the left one at x 290 and OkBtn the right one at x
// 390.
void Ui_StopDialog::setupUi(QDialog *StopDialog)
{
    BeginDialog(StopDialog, "StopDialog", QSize(498, 174));
    frame = PanelFrame(StopDialog, QRect(0, 1, 497, 173));
    label = Unframed(Place<QLabel>(frame, "label", QRect(160, 40, 281, 41)));
    OkBtn = Place<QPushButton>(frame, "OkBtn", QRect(390, 135, 90, 26),
                               FormFont("Segoe UI Semibold", 10, Weight::Regular));
    label_2 = Unframed(Place<QLabel>(frame, "label_2", QRect(130, 30, 301, 41),
                                     FormFont("Segoe UI Semilight", 10, Weight::Bold)));
    label_2->setWordWrap(true);
    label_4 = Unframed(Place<QLabel>(frame, "label_4", QRect(1, 123, 494, 48)));
    label_5 = Unframed(Place<QLabel>(frame, "label_5", QRect(20, 35, 66, 66)));
    OkBtn_2 = Place<QPushButton>(frame, "OkBtn_2", QRect(290, 135, 90, 26), FormFont("Segoe UI Light", 10, Weight::Regular));
    label_6 = Unframed(Place<QLabel>(frame, "label_6", QRect(130, 80, 341, 41), Semibold10()), kTopLeft);
    label_6->setWordWrap(true);
    label_8 = Unframed(TitleStrip(frame, QRect(1, 2, 495, 25)));
    label_3 = Unframed(Place<QLabel>(frame, "label_3", QRect(10, 2, 24, 24)));
    label_7 = Place<QLabel>(frame, "label_7", QRect(50, 40, 171, 19));
    // The bar label_4 starts at y 123 and the buttons at y 135, so it is listed first. The icon
    // label_3 has to follow the strip label_8 it stands on.
    formparts::RaiseInOrder({label_4, label, OkBtn, label_2, label_5, OkBtn_2, label_6, label_8, label_3, label_7});
    retranslateUi(StopDialog);
    EndDialog(StopDialog);
}

void Ui_StopDialog::retranslateUi(QDialog *StopDialog)
{
    StopDialog->setWindowTitle(tr("Kinoveld - Stop Repair"));
    label->setText(tr(""));
    OkBtn->setText(tr(""));
    label_2->setText(tr(""));
    label_4->setText(tr(""));
    label_5->setText(tr(""));
    OkBtn_2->setText(tr(""));
    label_6->setText(tr(""));
    label_3->setText(tr(""));
    label_7->setText(tr(""));
}

void Ui_repairFinishDialog::setupUi(QDialog *repairFinishDialog)
{
    BeginDialog(repairFinishDialog, "repairFinishDialog", QSize(498, 174));
    // When opened with show(), the dialog leaves the program's other windows usable; exec() would
    // still make it modal while it runs.
    repairFinishDialog->setWindowModality(Qt::NonModal);
    repairedLabl = Unframed(Place<QLabel>(repairFinishDialog, "repairedLabl", QRect(130, 70, 261, 21), Semibold10()),
                            kTopLeft);
    repairedLabl->setWordWrap(true);
    // Keeps the text 2 pixels away from the label's edges on all sides.
    repairedLabl->setMargin(2);
    referenceBtn = Place<QPushButton>(repairFinishDialog, "referenceBtn", QRect(128, 107, 151, 28),
                                      FormFont("Segoe UI Semibold", 10, Weight::Bold, true));
    // false leaves the button face out: an invalid colour is passed for it, and just the link's
    // text colours are given.
    SetLinkPalette(referenceBtn, false);
    referenceBtn->setCursor(Qt::PointingHandCursor);
    // Drawn without a raised button face, so with the link colours and the hand cursor it looks
    // like text.
    referenceBtn->setFlat(true);
    lower_barlabel = Unframed(Place<QLabel>(repairFinishDialog, "lower_barlabel", QRect(2, 135, 494, 37)), kTopLeft);
    lower_barlabel->setAutoFillBackground(false);
    frame = PanelFrame(repairFinishDialog, QRect(1, 0, 497, 173));
    frame->setAutoFillBackground(false);
    label = Unframed(Place<QLabel>(frame, "label", QRect(130, 80, 261, 31), Semibold10()), kTopLeft);
    label->setWordWrap(true);
    label_2 = Unframed(Place<QLabel>(frame, "label_2", QRect(20, 50, 66, 66)), kTopLeft);
    label_8 = Unframed(TitleStrip(frame, QRect(2, 2, 493, 25)), kTopLeft);
    label_3 = Place<QLabel>(frame, "label_3", QRect(10, 2, 24, 24));
    label_3->setFrameShape(QFrame::NoFrame); // the title icon, no square round it
    label_3->setAlignment(kTopLeft);
    label_4 = Place<QLabel>(frame, "label_4", QRect(110, 20, 301, 19));
    OkBtn = Place<QPushButton>(repairFinishDialog, "OkBtn", QRect(395, 140, 90, 26));
    // The frame spans the dialog and was created before OkBtn but after the others, so it goes to
    // the bottom. OkBtn, at y 140 to 166, must stay above lower_barlabel, which covers y 135 to
    // 172. referenceBtn ends at y 135, exactly where that bar begins.
    formparts::RaiseInOrder({frame, repairedLabl, referenceBtn, lower_barlabel, OkBtn});
    retranslateUi(repairFinishDialog);
    EndDialog(repairFinishDialog);
}

void Ui_repairFinishDialog::retranslateUi(QDialog *repairFinishDialog)
{
    repairFinishDialog->setWindowTitle(tr("Kinoveld - Repair Finished"));
    repairedLabl->setText(tr(""));
    referenceBtn->setText(tr("What is a reference file?"));
    lower_barlabel->setText(tr(""));
    label->setText(tr(""));
    label_2->setText(tr(""));
    label_3->setText(tr(""));
    label_4->setText(tr(""));
    OkBtn->setText(tr(""));
}
