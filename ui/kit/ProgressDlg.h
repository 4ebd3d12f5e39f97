// The generic wait dialog: a title, a message ("InfoLabel"), a busy
// animation ("MovieLabel") and a thin progress bar ("progressBar"), all set
// by the page that shows it. It has no buttons and nothing the user does
// closes it; its owner hides it when the work is done.
#pragma once

#include "ui/kit/KitDialog.h"

class QProgressBar;

class ProgressDlg : public KitDialog
{
    Q_OBJECT
public:
    ProgressDlg(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    // The theme's busy animation in "MovieLabel"; a new start replaces the
    // running one.
    void StartBusyAnimation();
    // Stops the animation and clears the message with it.
    void StopBusyAnimation();
    // The message in the content colour (black in Light).
    void ApplyThemeTextColor();
    // The backgrounds and the title and message colours of page `pageId`;
    // the border keeps the page of construction.
    void SetPageStyle(int pageId);

    QLabel *InfoLabel = nullptr;
    QLabel *MovieLabel = nullptr;
    QProgressBar *progressBar = nullptr;

protected:
    void RetranslateForm() override;
};

// The thin progress bar of the wait dialogs.
extern const char *const kWaitProgressBarStyle;
