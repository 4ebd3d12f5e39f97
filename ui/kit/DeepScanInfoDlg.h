// The question when the deleted list of a quick scan comes out empty:
// "Yes" (run a deep scan) or "No", both ending exec() Accepted; the caller
// reads isChecked() of "YesButton".
#pragma once

#include "ui/kit/KitDialog.h"

class DeepScanInfoDlg : public KitDialog
{
    Q_OBJECT
public:
    DeepScanInfoDlg(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QLabel *PixmapLabel = nullptr;
    QLabel *label = nullptr;
    QPushButton *YesButton = nullptr;
    QPushButton *NoButton = nullptr;

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;
};
