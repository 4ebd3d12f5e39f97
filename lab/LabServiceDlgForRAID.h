// The offer of the maker's laboratory service for a RAID set, opened from
// the RAID search dialog when a search found nothing: a picture, a fixed
// description, the service text of the product key
// ("XX/LabServiceTextForRAID", else a sentence with "Call Us: " and
// "XX/LabServiceCallForRAID"), "Go to Lab Service" (the language's
// "XX/LabServiceLinkForRAID"; the dialog stays open) and "Cancel". The
// strip's title is "XX/LabTitleForRAID". It stores nothing.
#pragma once

#include "lab/LabDialog.h"

class LabServiceDlgForRAID : public LabDialog
{
    Q_OBJECT
public:
    LabServiceDlgForRAID(int pageId, QWidget *parent = nullptr);

    QLabel *PixmapLabel = nullptr;
    QLabel *TopDescLabel = nullptr;
    QLabel *ServiceCountryLabel = nullptr;
    QPushButton *GoToLabButton = nullptr;
    QPushButton *CancelButton = nullptr;

public slots:
    void GoToLabServices();

protected:
    void RetranslateForm() override;
};
