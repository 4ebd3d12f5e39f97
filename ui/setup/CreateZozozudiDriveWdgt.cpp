#include "ui/setup/CreateZozozudiDriveWdgt.h"

#include "ui/kit/PageShell.h"

CreateZozozudiDriveWdgt::CreateZozozudiDriveWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void CreateZozozudiDriveWdgt::ApplyThemePalette() {}

void CreateZozozudiDriveWdgt::ApplyLinkStyle() {}
