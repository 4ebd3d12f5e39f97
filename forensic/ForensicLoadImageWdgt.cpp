#include "forensic/ForensicLoadImageWdgt.h"

#include "ui/kit/PageShell.h"

ForensicLoadImageWdgt::ForensicLoadImageWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void ForensicLoadImageWdgt::SetThemeListStyle() {}

void ForensicLoadImageWdgt::SetThemeItemColours() {}

void ForensicLoadImageWdgt::SetThemePalette() {}

void ForensicLoadImageWdgt::SetThemeTableStyle() {}

void ForensicLoadImageWdgt::SetThemeIcons() {}

void ForensicLoadImageWdgt::SetThemeTextPalette() {}

void ForensicLoadImageWdgt::SetDeepScanSliderImage(int on)
{
    DeepScanSliderState = on;
}

void ForensicLoadImageWdgt::OnFinishImageParse() {}
