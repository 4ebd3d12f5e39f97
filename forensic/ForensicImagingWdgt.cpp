#include "forensic/ForensicImagingWdgt.h"

#include "ui/kit/PageShell.h"

ForensicImagingWdgt::ForensicImagingWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void ForensicImagingWdgt::SetThemePalette() {}

void ForensicImagingWdgt::SetThemeButtonStyle() {}

void ForensicImagingWdgt::ResetPage() {}

void ForensicImagingWdgt::StartCaseCreation() {}

void ForensicImagingWdgt::ConfirmExit() {}

void ForensicImagingWdgt::OnBackPage() {}
