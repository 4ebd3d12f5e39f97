#include "forensic/ForensicHashResultWdgt.h"

#include "ui/kit/PageShell.h"

ForensicHashResultWdgt::ForensicHashResultWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void ForensicHashResultWdgt::SetThemePalette() {}

void ForensicHashResultWdgt::SetThemeTableStyle() {}

void ForensicHashResultWdgt::SetThemeListStyle() {}

void ForensicHashResultWdgt::ClearResults() {}

void ForensicHashResultWdgt::StartHashing() {}

void ForensicHashResultWdgt::ConfirmClose() {}

void ForensicHashResultWdgt::OnBackPage() {}
