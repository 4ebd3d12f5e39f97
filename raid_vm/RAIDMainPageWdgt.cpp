#include "raid_vm/RAIDMainPageWdgt.h"

#include "ui/kit/PageShell.h"

RAIDMainPageWdgt::RAIDMainPageWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void RAIDMainPageWdgt::SetThemeIcons() {}
