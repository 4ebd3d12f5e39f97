#include "imaging/ZozozudiFromImage.h"

#include "ui/kit/PageShell.h"

ZozozudiFromImage::ZozozudiFromImage(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void ZozozudiFromImage::ApplyScrollBarStyle() {}

void ZozozudiFromImage::ApplyThemePalette() {}

void ZozozudiFromImage::ApplyButtonStyle() {}

void ZozozudiFromImage::ReloadImageList() {}

void ZozozudiFromImage::HideVolumeArea() {}

void ZozozudiFromImage::ResetDeepScanSlider() {}

void ZozozudiFromImage::OnSetSliderImage() {}
