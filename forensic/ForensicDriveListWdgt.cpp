#include "forensic/ForensicDriveListWdgt.h"

#include "ui/kit/PageShell.h"

ForensicDriveListWdgt::ForensicDriveListWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void ForensicDriveListWdgt::OnDriveRefresh()
{
    if (isVisible())
        m_driveListThread.start(QThread::InheritPriority);
}

void ForensicDriveListWdgt::SetThemePalette() {}

void ForensicDriveListWdgt::SetThemeScrollBarStyle() {}

void ForensicDriveListWdgt::SetThemeIcons() {}

void ForensicDriveListWdgt::ReloadDrives() {}

void ForensicDriveListWdgt::ResetSelection() {}
