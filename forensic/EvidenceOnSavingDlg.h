// The evidence details asked once per scanned source before the first
// recovery of a forensic edition: Case Number, Evidence Number, Examiner
// Name, Unique Description and Notes. Its three buttons are checkable and
// each accepts the dialog; the caller tells them apart by isChecked().
#pragma once

#include "ui/kit/KitDialog.h"

#include <QList>
#include <QPair>

class QCheckBox;
class QLineEdit;

class EvidenceOnSavingDlg : public KitDialog
{
    Q_OBJECT
public:
    EvidenceOnSavingDlg(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    // Ticks DontShowCheckBox when "EvidenceOnSaving" is false; clears the fields.
    void LoadEvidenceSetting();
    // True when all five fields are filled; otherwise warns about the first
    // empty one and returns false.
    bool ValidateEvidenceFields();
    // The five fields' names and texts, in order, into `details` (emptied first).
    void StoreEvidenceDetails(QList<QPair<QString, QString>> &details) const;
    // "EvidenceOnSaving": false when DontShowCheckBox is ticked, else true.
    void SaveEvidenceSetting();

    QLabel *FieldLabels[5] = {};
    QLineEdit *Fields[5] = {};
    QCheckBox *DontShowCheckBox = nullptr;
    QPushButton *SaveContinueButton = nullptr;
    QPushButton *SkipContinueButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;
};

// The setting "EvidenceOnSaving" of the product key (false when missing).
bool EvidenceOnSavingSetting();
