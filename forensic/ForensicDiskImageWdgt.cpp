#include "forensic/ForensicDiskImageWdgt.h"

#include "ui/kit/PageShell.h"

ForensicDiskImageWdgt::ForensicDiskImageWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void ForensicDiskImageWdgt::SetThemePalette() {}

void ForensicDiskImageWdgt::SetThemeListStyle() {}

void ForensicDiskImageWdgt::SetThemeRadioStyle() {}

void ForensicDiskImageWdgt::SetDeepScanSliderImage(int on)
{
    DeepScanSliderState = on;
}

void ForensicDiskImageWdgt::LoadDeepScanSetting() {}

void ForensicDiskImageWdgt::SelectCurrentItem() {}

void ForensicDiskImageWdgt::OnBackPage() {}
