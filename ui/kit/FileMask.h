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
    // A close the window system asks for (Alt+F4) is refused: the page
    // closes the dialog when its build ends, and hidden in the middle of
    // one it would leave the page waiting under it with nothing shown.
    void closeEvent(QCloseEvent *event) override;
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;
};
