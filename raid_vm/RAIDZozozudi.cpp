#include "raid_vm/RAIDZozozudi.h"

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

void RAIDZozozudi::ConfirmClose() {}

void RAIDZozozudi::OnBackPage() {}
