#include "forensic/VerifyImageByHashWdgt.h"

#include "ui/kit/PageShell.h"

VerifyImageByHashWdgt::VerifyImageByHashWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void VerifyImageByHashWdgt::SetThemePalette() {}
