// The offer of the maker's laboratory services, shown beside the main
// window without blocking it. Its texts, phone number and link come with
// the lab-service dialogs; until then it says the offer is not available.
#pragma once

#include "ui/kit/KitDialog.h"

class LabServiceDlg : public KitDialog
{
    Q_OBJECT
public:
    LabServiceDlg(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;
    // The text colour of the dialog's labels for the theme.
    void ApplyThemeTextColor();

    QLabel *MessageLabel = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void RetranslateForm() override;
};
