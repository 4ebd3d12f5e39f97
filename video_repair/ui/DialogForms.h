// The forms of Kinoveld's seven dialogs. Each dialog derives from its form,
// so the widgets are members under their object names; every widget has an
// absolute rectangle (the dialogs' layout tables place them afterwards).
// The title strip label_8 gets no text from a form: its owner sets it.
// Never linked with the photo program's dialogs, whose forms share names.
#pragma once

#include "ui/repair_kit/DialogWidgets.h"

#include <QCoreApplication>

class QCheckBox;
class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTextEdit;

class Ui_AdvancedRepair : public repairforms::AdvancedRepairWidgets
{
    Q_DECLARE_TR_FUNCTIONS(AdvancedRepair)
public:
    QLabel *label_5;
    QPushButton *LearnMoreLink;
    void setupUi(QDialog *AdvancedRepair);
    void retranslateUi(QDialog *AdvancedRepair);
};

class Ui_CloseDlg : public repairforms::QuestionWidgets
{
    Q_DECLARE_TR_FUNCTIONS(CloseDlg)
public:
    QLabel *label;
    QLabel *label_6;
    void setupUi(QDialog *CloseDlg);
    void retranslateUi(QDialog *CloseDlg);
};

class Ui_RefDialog
{
    Q_DECLARE_TR_FUNCTIONS(RefDialog)
public:
    QFrame *frame;
    QLabel *label;
    QPushButton *OkBtn;
    QLabel *label_2;
    QLabel *label_4;
    QLabel *label_5;
    QLabel *label_8;
    QLabel *label_3;
    QLabel *label_6;
    void setupUi(QDialog *RefDialog);
    void retranslateUi(QDialog *RefDialog);
};

class Ui_ReferenceFileDlg : public repairforms::ReferenceFileWidgets
{
    Q_DECLARE_TR_FUNCTIONS(ReferenceFileDlg)
public:
    void setupUi(QDialog *ReferenceFileDlg);
    void retranslateUi(QDialog *ReferenceFileDlg);
};

class Ui_SaveDlg
{
    Q_DECLARE_TR_FUNCTIONS(SaveDlg)
public:
    QPushButton *LocBrowse_Btn;
    QPushButton *cancle;
    QFrame *frame;
    QLabel *label_3;
    QTextEdit *RefPath_Edit;
    QLabel *label_8;
    QLabel *label_4;
    QRadioButton *defaultLoc;
    QRadioButton *customLoc;
    QPushButton *Save;
    QLabel *label;
    void setupUi(QDialog *SaveDlg);
    void retranslateUi(QDialog *SaveDlg);
};

class Ui_StopDialog : public repairforms::StopWidgets
{
    Q_DECLARE_TR_FUNCTIONS(StopDialog)
public:
    QLabel *label_7;
    void setupUi(QDialog *StopDialog);
    void retranslateUi(QDialog *StopDialog);
};

class Ui_repairFinishDialog : public repairforms::RepairFinishWidgets
{
    Q_DECLARE_TR_FUNCTIONS(repairFinishDialog)
public:
    QPushButton *referenceBtn;
    QLabel *label_4;
    void setupUi(QDialog *repairFinishDialog);
    void retranslateUi(QDialog *repairFinishDialog);
};

namespace Ui {
class AdvancedRepair : public Ui_AdvancedRepair {};
class CloseDlg : public Ui_CloseDlg {};
class RefDialog : public Ui_RefDialog {};
class ReferenceFileDlg : public Ui_ReferenceFileDlg {};
class SaveDlg : public Ui_SaveDlg {};
class StopDialog : public Ui_StopDialog {};
class repairFinishDialog : public Ui_repairFinishDialog {};
} // namespace Ui
