// The alert a scan raises when too many reads of its source failed: the
// drive may be failing, "Go to lab Service" opens the language's
// "XX/LabServiceLink" (the dialog stays open), the laboratory's number
// ("XX/CallUsNo") follows when the installation has one, and the user
// answers: "Continue Scan" writes 2 into the reader's int, "Abort Scan" 1,
// each closing the alert; any other end leaves the int as it was.
#pragma once

#include "lab/LabDialog.h"

class LabConsultDlgForBadSectorData : public LabDialog
{
    Q_OBJECT
public:
    // `answer` may be null.
    LabConsultDlgForBadSectorData(int pageId, int *answer, QWidget *parent = nullptr);

    QLabel *LabBigPixmapLabel = nullptr;
    QLabel *TopDescLabel = nullptr;
    QPushButton *GoToLabButton = nullptr;
    QLabel *OrLabel = nullptr;
    QLabel *PhoneLabel = nullptr;
    QLabel *PhoneNoLabel = nullptr;
    QLabel *LineLabel = nullptr;
    QLabel *RiskLabel = nullptr;
    QPushButton *ContinueBtn = nullptr;
    QPushButton *AbortBtn = nullptr;

public slots:
    void onContinueScanBtnClick();
    void onAbortImmediatlyBtnClick();
    void OnGotoLabButton();

protected:
    void RetranslateForm() override;

private:
    void ShowPhoneLine();
    void Answer(int value);

    int *m_answer;
};
