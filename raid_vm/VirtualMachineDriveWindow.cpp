#include "raid_vm/VirtualMachineDriveWindow.h"

#include "ui/kit/PageShell.h"

VirtualMachineDriveWindow::VirtualMachineDriveWindow(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void VirtualMachineDriveWindow::SetThemePalette() {}

void VirtualMachineDriveWindow::SetThemeButtonStyle() {}

void VirtualMachineDriveWindow::SetThemeListStyle() {}

void VirtualMachineDriveWindow::SetPageIndex(int) {}

void VirtualMachineDriveWindow::LoadImagePartitions() {}

void VirtualMachineDriveWindow::ClearSelection() {}

void VirtualMachineDriveWindow::ConfirmClose() {}

void VirtualMachineDriveWindow::OnBackPage() {}
