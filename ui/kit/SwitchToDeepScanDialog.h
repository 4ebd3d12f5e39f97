// The notice shown while a quick scan hands over to a deep scan: a busy
// animation ("ProgressLabel") and a text the result page sets
// ("DetailsLabel"); no buttons, shown and closed by the page.
#pragma once

#include "ui/kit/KitDialog.h"

class SwitchToDeepScanDialog : public KitDialog
{
    Q_OBJECT
public:
    explicit SwitchToDeepScanDialog(QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    // The theme's busy animation; a new start replaces the running one.
    void StartBusyAnimation();
    // Stops it and clears the picture; the text stays.
    void StopBusyAnimation();

    QLabel *ProgressLabel = nullptr;
    QLabel *DetailsLabel = nullptr;

protected:
    void RetranslateForm() override {}
    QString TitleAfterLanguageChange() const override;
};
