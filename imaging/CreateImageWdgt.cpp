#include "imaging/CreateImageWdgt.h"

#include "ui/kit/PageShell.h"

CreateImageWdgt::CreateImageWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void CreateImageWdgt::OnDriveRefresh()
{
    if (isVisible())
        m_driveListThread.start(QThread::InheritPriority);
}

void CreateImageWdgt::ApplyThemePalette() {}

void CreateImageWdgt::ApplyScrollBarStyle() {}

void CreateImageWdgt::ApplyThemeImages() {}

QString CreateImageWdgt::GetImageDestinationPath()
{
    return QString();
}

bool CreateImageWdgt::IsSourceSelected()
{
    return false;
}

void CreateImageWdgt::RefreshDriveList() {}

void CreateImageWdgt::ResetSelection() {}
