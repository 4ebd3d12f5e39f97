// The forms of the photo repair program's seven small dialogs: the widgets
// with their object names, parents, rectangles at scale 1, fonts and
// stacking, and the form texts. The dialogs derive from their form, so the
// widgets are members under their object names; no layouts, every widget
// has an absolute rectangle (the dialogs' layout tables replace them).
#pragma once

#include "ui/repair_kit/DialogWidgets.h"

#include <QCoreApplication>

class QCheckBox;
class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

class Ui_AdvancedRepair : public repairforms::AdvancedRepairWidgets
{
    Q_DECLARE_TR_FUNCTIONS(AdvancedRepair)
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

// The back and the exit questions share one shape.
class Ui_QuestionForm : public repairforms::QuestionWidgets
{
protected:
    void SetupQuestion(QDialog *dialog, const char *formName, const QRect &questionRect, bool stripWithoutFrame);
};

class Ui_BackDlg : public Ui_QuestionForm
{
    Q_DECLARE_TR_FUNCTIONS(BackDlg)
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

class Ui_CloseDlg : public Ui_QuestionForm
{
    Q_DECLARE_TR_FUNCTIONS(CloseDlg)
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

class Ui_ReferenceFileDlg : public repairforms::ReferenceFileWidgets
{
    Q_DECLARE_TR_FUNCTIONS(ReferenceFileDlg)
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

class Ui_SavingFinishDlg
{
    Q_DECLARE_TR_FUNCTIONS(SavingFinishDlg)
public:
    QLabel *lower_barlabel, *label, *label_2, *label_8, *label_3, *label_4, *label_5;
    QFrame *frame;
    QPushButton *OkBtn, *ViewSavedFiles;
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

class Ui_StopDialog : public repairforms::StopWidgets
{
    Q_DECLARE_TR_FUNCTIONS(StopDialog)
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

class Ui_repairFinishDialog : public repairforms::RepairFinishWidgets
{
    Q_DECLARE_TR_FUNCTIONS(repairFinishDialog)
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

namespace Ui {
class AdvancedRepair : public Ui_AdvancedRepair {};
class BackDlg : public Ui_BackDlg {};
class CloseDlg : public Ui_CloseDlg {};
class ReferenceFileDlg : public Ui_ReferenceFileDlg {};
class SavingFinishDlg : public Ui_SavingFinishDlg {};
class StopDialog : public Ui_StopDialog {};
class repairFinishDialog : public Ui_repairFinishDialog {};
} // namespace Ui
