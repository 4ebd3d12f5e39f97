#include "forensic/ForensicFormWdgt.h"

#include "ui/kit/PageShell.h"

ForensicFormWdgt::ForensicFormWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void ForensicFormWdgt::SetThemePalette() {}

void ForensicFormWdgt::SetThemeLabelPalette() {}

void ForensicFormWdgt::SetThemeLineEditStyle() {}

void ForensicFormWdgt::SetThemeButtonStyle() {}

void ForensicFormWdgt::ClearFields() {}

void ForensicFormWdgt::OnBackPage() {}
