// The information box with a heading and a body ("textEdit", written by the
// caller) and one "OkButton", which ends exec() Accepted.
#pragma once

#include "ui/kit/KitMessageDialog.h"

class ExtendedMediumMessageDlg : public KitMessageDialog
{
    Q_OBJECT
public:
    ExtendedMediumMessageDlg(int pageId, int iconKind, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QPushButton *OkButton = nullptr;

protected:
    void RetranslateForm() override;
};
