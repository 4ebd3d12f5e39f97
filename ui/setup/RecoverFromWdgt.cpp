#include "ui/setup/RecoverFromWdgt.h"

#include "ui/kit/PageShell.h"

RecoverFromWdgt::RecoverFromWdgt(QWidget *parent) : QMainWindow(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void RecoverFromWdgt::OnDriveRefresh()
{
    if (isVisible())
        m_DriveLoader.start(QThread::InheritPriority);
}

void RecoverFromWdgt::ApplyThemePalette() {}

void RecoverFromWdgt::ApplyScrollBarStyle() {}

void RecoverFromWdgt::RefreshDriveTiles() {}

void RecoverFromWdgt::ResetDeepScanSlider() {}

void RecoverFromWdgt::LoadDeepScanSetting() {}

void RecoverFromWdgt::OnPageSlideFinished() {}

bool RecoverFromWdgt::ValidateSelectionForScan()
{
    return false;
}

bool RecoverFromWdgt::IsAnyLocationChecked()
{
    return false;
}

void RecoverFromWdgt::OnSetSliderImage() {}
