#include "forensic/ForensicHashSettingsWdgt.h"

#include "ui/kit/PageShell.h"

ForensicHashSettingsWdgt::ForensicHashSettingsWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void ForensicHashSettingsWdgt::SetThemeCheckBoxStyle() {}

void ForensicHashSettingsWdgt::SetThemePalette() {}

void ForensicHashSettingsWdgt::SetThemeSeparators() {}

void ForensicHashSettingsWdgt::LoadSettings() {}
