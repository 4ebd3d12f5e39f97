// The offer of the maker's laboratory service for a RAID set, opened from
// the RAID search dialog: the title, the text and the call line come from
// the product key's "XX/LabTitleForRAID", "XX/LabServiceTextForRAID" and
// "XX/LabServiceCallForRAID" of the active language; "Learn More" opens
// "XX/LabServiceLinkForRAID" (web addresses only) and leaves the dialog
// open; "Close" ends it. Escape does nothing.
#pragma once

#include "ui/kit/KitDialog.h"

class QTextEdit;

class LabServiceDlgForRAID : public KitDialog
{
    Q_OBJECT
public:
    LabServiceDlgForRAID(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QTextEdit *textEdit = nullptr;
    QLabel *CallLabel = nullptr;
    QPushButton *LearnMoreButton = nullptr;
    QPushButton *CloseButton = nullptr;

public slots:
    void OnLearnMore();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    void FillTexts();
};
