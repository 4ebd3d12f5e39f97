// The offer of the maker's laboratory service, opened on request from the
// lab-service buttons: a picture, why software alone may not do, the
// service text of the product key ("XX/LabServiceText", else a sentence
// with "Call Us: " and "XX/LabServiceCall"), "Go to Lab Services" (the
// language's "XX/LabServiceLink"; the dialog stays open) and "Cancel".
// Its openers show it and return; it stores nothing.
#pragma once

#include "lab/LabDialog.h"

class LabServiceDlg : public LabDialog
{
    Q_OBJECT
public:
    LabServiceDlg(int pageId, QWidget *parent = nullptr);

    // The text colour of the two text labels for the theme.
    void ApplyThemeTextColor();

    QLabel *PixmapLabel = nullptr;
    QLabel *label_Msg = nullptr;
    QLabel *ServiceCountryLabel = nullptr;
    QPushButton *GoToLabButton = nullptr;
    QPushButton *CancelButton = nullptr;

public slots:
    void GoToLabServices();

protected:
    void RetranslateForm() override;
};
