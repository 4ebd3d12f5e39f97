#include "raid_vm/RAIDZozozudi.h"

#include "raid_vm/VirtualSourceClose.h"
#include "ui/kit/PageShell.h"

RAIDZozozudi::RAIDZozozudi(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void RAIDZozozudi::SetThemeBackButtonStyle() {}

void RAIDZozozudi::SetThemeListStyle() {}

void RAIDZozozudi::SetThemeButtonStyle() {}

void RAIDZozozudi::ClearSelection() {}

void RAIDZozozudi::RefreshDiskList() {}

void RAIDZozozudi::ConfirmClose()
{
    ConfirmVirtualSourceClose(this, true);
}

void RAIDZozozudi::OnBackPage() {}
