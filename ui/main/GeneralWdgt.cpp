#include "ui/main/GeneralWdgt.h"

#include "ui/kit/PageShell.h"

GeneralWdgt::GeneralWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void GeneralWdgt::StartAutoUpdateCheck() {}

void GeneralWdgt::LoadSettings() {}

void GeneralWdgt::ApplyThemePalette() {}

void GeneralWdgt::ApplyThemeSeparators() {}

void GeneralWdgt::ApplyThemeStyleSheets() {}

void GeneralWdgt::OnCurrentIndexChanged(int) {}
