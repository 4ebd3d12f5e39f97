#include "imaging/LostVolumeSearchWdgt.h"

#include "ui/kit/PageShell.h"

LostVolumeSearchWdgt::LostVolumeSearchWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void LostVolumeSearchWdgt::OnDriveRefresh()
{
    if (isVisible())
        m_driveListThread.start(QThread::InheritPriority);
}

void LostVolumeSearchWdgt::ApplyButtonStyle() {}

void LostVolumeSearchWdgt::ApplyThemePalette() {}

void LostVolumeSearchWdgt::ApplyScrollBarStyle() {}

void LostVolumeSearchWdgt::ClearDriveSelection() {}

void LostVolumeSearchWdgt::RefreshDriveList() {}

void LostVolumeSearchWdgt::OnBackPage() {}
