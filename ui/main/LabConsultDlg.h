// The offer of the maker's in-lab recovery service when the program is
// closed: a text the caller fills ("textEdit"), "Learn More" (the
// consultation page in the browser; the dialog stays open), "Do not show
// this message again" ("checkBox") and a checkable "Close" ("CloseButton")
// whose click accepts the dialog. Escape does nothing.
#pragma once

#include "ui/kit/KitDialog.h"

class QCheckBox;
class QTextEdit;

class LabConsultDlg : public KitDialog
{
    Q_OBJECT
public:
    LabConsultDlg(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QTextEdit *textEdit = nullptr;
    QPushButton *LearnMoreButton = nullptr;
    QCheckBox *checkBox = nullptr;
    QPushButton *CloseButton = nullptr;

public slots:
    // "XX/LabConsultationLink" of the active language, web addresses only.
    void OnLearnMore();

protected:
    void RetranslateForm() override;
};
