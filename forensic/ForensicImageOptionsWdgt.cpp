#include "forensic/ForensicImageOptionsWdgt.h"

#include "ui/kit/PageShell.h"

ForensicImageOptionsWdgt::ForensicImageOptionsWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void ForensicImageOptionsWdgt::SetThemePalette() {}

void ForensicImageOptionsWdgt::SetThemeButtonStyle() {}

void ForensicImageOptionsWdgt::SetThemeLineEditStyle() {}

void ForensicImageOptionsWdgt::ResetOptions() {}

void ForensicImageOptionsWdgt::OnBackPage() {}
