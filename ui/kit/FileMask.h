// The wait dialog "Deleted List" that the result page shows while it builds
// the deleted or the tagged list: a busy animation ("MovieLabel"), a phase
// text ("SearchLabel") and a progress bar ("progressBar"), all driven by the
// page. Unlike the other kit dialogs it is not scaled.
#pragma once

#include "ui/kit/KitDialog.h"

class QProgressBar;

class FileMask : public KitDialog
{
    Q_OBJECT
public:
    FileMask(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    // The theme's busy animation; a new start replaces the running one.
    void StartBusyAnimation();
    // Stops it and clears the picture and the phase text.
    void StopBusyAnimation();

    QLabel *MovieLabel = nullptr;
    QLabel *SearchLabel = nullptr;
    QProgressBar *progressBar = nullptr;

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;
};
