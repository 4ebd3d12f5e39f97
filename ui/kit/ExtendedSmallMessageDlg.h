// The small information box: a message ("textEdit", written by the caller),
// "OkButton", which closes it (exec() ends Rejected: the box carries no
// answer), and "ViewDetailsButton", which no caller shows.
#pragma once

#include "ui/kit/KitMessageDialog.h"

class ExtendedSmallMessageDlg : public KitMessageDialog
{
    Q_OBJECT
public:
    ExtendedSmallMessageDlg(int pageId, int iconKind, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QPushButton *OkButton = nullptr;
    QPushButton *ViewDetailsButton = nullptr;

public slots:
    // Opens the interface language's "XX/ViewDetails" link of the product
    // key with the desktop's handler; only http and https links open. The
    // dialog stays open.
    void OnViewDetails();

protected:
    void RetranslateForm() override;
};
