// The evidence details asked before the first recovery of a scanned source
// in the forensic editions: Case Number, Evidence Number, Examiner Name,
// Unique Description and Notes, and "Don't show this message again". Its
// three buttons are checkable and each accepts the dialog; the caller tells
// them apart by isChecked() and then calls, in order, ValidateInput,
// StoreEvidenceDetails and SaveShowSetting (Save & Continue) or only
// SaveShowSetting (Skip & Continue). Only a click on the box writes by itself.
//
// The widgets carry the object names of the form "EvidenceOnSavingWdgt"; its
// texts are translated in that context, the dialog's own texts (caption,
// warnings, the labels of the stored pairs) in "EvidenceOnSavingDlg".
#pragma once

#include "ui/kit/KitDialog.h"

class QCheckBox;
class QLineEdit;
class QTextBrowser;

class EvidenceOnSavingDlg : public KitDialog
{
    Q_OBJECT
public:
    EvidenceOnSavingDlg(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    // DontShowCheckBox ticked when "EvidenceOnSaving" reads false; the four
    // line edits and the notes emptied.
    void ResetFields();
    // True when every field holds at least one character (blanks count);
    // otherwise warns about the first empty one, in field order, and
    // returns false.
    bool ValidateInput();
    // The five (label, value) pairs into the saving run's evidence details
    // (emptied first); the notes trimmed, the other values as typed.
    void StoreEvidenceDetails();
    // "EvidenceOnSaving": false when DontShowCheckBox is ticked, else true.
    void SaveShowSetting();

    // The notes' longest text, in UTF-16 units; the line edits' longest.
    static constexpr int kNotesLimit = 256;
    static constexpr int kFieldLimit = 64;

    QLabel *EnterCaseDetailsLabel = nullptr;
    QLabel *CaseNumberLabel = nullptr;
    QLabel *EvidenceNumberLabel = nullptr;
    QLabel *ExaminerNameLabel = nullptr;
    QLabel *UDLabel = nullptr;
    QLabel *NotesLabel = nullptr;
    QLineEdit *CaseNumberLineEdit = nullptr;
    QLineEdit *EvidenceNumberLineEdit = nullptr;
    QLineEdit *ExaminerNameLineEdit = nullptr;
    QLineEdit *UDLineEdit = nullptr;
    QTextBrowser *NotesLineEdit = nullptr;
    QCheckBox *DontShowCheckBox = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *SkipContinueButton = nullptr;
    QPushButton *SaveContinueButton = nullptr;
    QLabel *PixmapLabel = nullptr;

public slots:
    void OnDontShowMessage(bool checked);
    void OnNotesTextChanged();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ApplyFrameStyle();
    void ApplyInputStyles();
    void ApplyButtonStyles();
    // The window's name: the forensic edition's title, else the product.
    QString EditionTitle() const;
};

// The setting "EvidenceOnSaving" of the product key (false when missing).
bool EvidenceOnSavingSetting();
// Whether a save is to ask for the evidence details first: a forensic
// edition, no details given for this source yet, the setting on.
bool EvidenceQuestionDue();
