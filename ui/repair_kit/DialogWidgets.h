// The widget sets of the dialog forms both repair programs have: the
// widgets under their object names that the photo and the video program's
// forms of the same dialog both hold. Each program's form derives from its
// set, adds the widgets only it has, and builds them in its own setupUi
// (the rectangles, fonts and texts stay the program's).
#pragma once

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

namespace repairforms {

// The advanced-repair note: its text, Next and Cancel.
struct AdvancedRepairWidgets
{
    QLabel *String_label, *label, *label_2, *label_3, *label_4, *label_8;
    QPushButton *NextBtn, *cancle;
    QFrame *frame;
};

// A yes/no question (exit, back).
struct QuestionWidgets
{
    QFrame *frame;
    QPushButton *NoBtn, *YesBtn;
    QLabel *label_2, *label_3, *label_4, *label_5, *label_8;
};

// The sample-file choice: the path box, Browse, Repair and Cancel.
struct ReferenceFileWidgets
{
    QLabel *String_label, *label, *label_2, *label_3, *label_4, *label_8;
    QPushButton *RefBrowse_Btn, *RefRepairBtn, *cancle;
    QFrame *frame;
    QTextEdit *RefPath_Edit;
    QCheckBox *refe_CheckBox;
};

// The stop-repair question.
struct StopWidgets
{
    QFrame *frame;
    QLabel *label, *label_2, *label_3, *label_4, *label_5, *label_6, *label_8;
    QPushButton *OkBtn, *OkBtn_2;
};

// The repair-finished note.
struct RepairFinishWidgets
{
    QLabel *repairedLabl, *lower_barlabel, *label, *label_2, *label_3, *label_8;
    QFrame *frame;
    QPushButton *OkBtn;
};

} // namespace repairforms
