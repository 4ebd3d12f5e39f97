// The Verify Case Image page of the main window: its title and description.
#pragma once

#include "forensic/HashTitlePage.h"

class VerifyImageByHashWdgt : public HashTitlePage
{
    Q_OBJECT
public:
    explicit VerifyImageByHashWdgt(QWidget *parent = nullptr);

    // The text colours of either title page for the theme: the title white
    // in Vibrant and Dark, (19, 19, 19) in Light; the description white,
    // black in Light.
    static void SetThemePalette(HashTitlePage *page);
};
