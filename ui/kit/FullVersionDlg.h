// The question before a large file is previewed: "Proceed" or "Cancel",
// both ending exec() Accepted (the caller reads isChecked()), and "Do not
// show this message again" ("MessageCheck").
#pragma once

#include "ui/kit/KitDialog.h"

#include <QtGlobal>

class QCheckBox;

class FullVersionDlg : public KitDialog
{
    Q_OBJECT
public:
    FullVersionDlg(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QLabel *PixmapLabel = nullptr;
    QLabel *label = nullptr;
    QCheckBox *MessageCheck = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *ProceedButton = nullptr;

protected:
    void RetranslateForm() override;
};

// Whether a found file of `fileSize` bytes is previewed: files above 25 MB
// and below 100 MB ask first, unless the user's "FullDonotAskAgain" is set;
// "Proceed" stores the check box as that setting, anything else refuses and
// stores nothing. The question is centred on the main window, over `page`.
bool ConfirmLargePreview(quint64 fileSize, QWidget *page);
