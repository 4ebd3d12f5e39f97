#include "forensic/ForensicCalculateHashWdgt.h"

#include "ui/kit/PageShell.h"

ForensicCalculateHashWdgt::ForensicCalculateHashWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void ForensicCalculateHashWdgt::SetThemePalette() {}

void ForensicCalculateHashWdgt::SetThemeIcons() {}

void ForensicCalculateHashWdgt::SetThemeListStyle() {}

void ForensicCalculateHashWdgt::SetThemeBrowseButtons() {}

void ForensicCalculateHashWdgt::ClearFileList() {}
