#include "ui/results/SavingSettingsWindow.h"

#include "ui/main/FloatingPanels.h"

void RunSavingSettingsWindow(int, QWidget *parent)
{
    ShowNotAvailableYet(parent);
}
