#include "signatures/editor/RawFileFormatsWdgt.h"

#include "ui/kit/PageShell.h"

RawFileFormatsWdgt::RawFileFormatsWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void RawFileFormatsWdgt::ShowSelectFileType() {}

void RawFileFormatsWdgt::ApplyThemeTabButtons() {}

void RawFileFormatsWdgt::ApplyThemeTitleColor() {}
