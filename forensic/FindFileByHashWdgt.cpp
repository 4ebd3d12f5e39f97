#include "forensic/FindFileByHashWdgt.h"

#include "ui/kit/PageShell.h"

FindFileByHashWdgt::FindFileByHashWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}
