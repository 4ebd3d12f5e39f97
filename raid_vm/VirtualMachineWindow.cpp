#include "raid_vm/VirtualMachineWindow.h"

#include "ui/kit/PageShell.h"

VirtualMachineWindow::VirtualMachineWindow(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void VirtualMachineWindow::SetThemePalette() {}

void VirtualMachineWindow::SetThemeButtonStyle() {}

void VirtualMachineWindow::SetThemeListStyle() {}

void VirtualMachineWindow::SetThemeIcons() {}

void VirtualMachineWindow::SetThemeItemIcons() {}

void VirtualMachineWindow::ConfirmClose() {}
