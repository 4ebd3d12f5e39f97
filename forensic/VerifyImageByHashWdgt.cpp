/*
 * Builds a title page from fixed texts through its HashTitlePage base, and recolours the labels of
 * whichever HashTitlePage is passed to the static palette method.
 */
#include "forensic/VerifyImageByHashWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitStyles.h"

#include <QLabel>

VerifyImageByHashWdgt::VerifyImageByHashWdgt(QWidget *parent)
    : HashTitlePage("VerifyCaseImageByHashWidget", QT_TR_NOOP("Verify Case Image"),
                    QT_TR_NOOP("Verify case image if we give hash value as input."), parent)
{
    BuildTitleArea();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

void VerifyImageByHashWdgt::SetThemePalette(HashTitlePage *page)
{
    if (!page || !page->TitleLabel())
        return;
    // Light is the fallback: a theme other than Vibrant and Dark gets the dark text colours.
    const bool light = gApp.Theme != ThemeVibrant && gApp.Theme != ThemeDark;
    SetWindowTextColor(page->TitleLabel(), light ? QColor(19, 19, 19) : QColor(255, 255, 255));
    SetWindowTextColor(page->DescriptionLabel(), light ? QColor(0, 0, 0) : QColor(255, 255, 255));
}
