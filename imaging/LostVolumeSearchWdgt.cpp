#include "imaging/LostVolumeSearchWdgt.h"

LostVolumeSearchWdgt::LostVolumeSearchWdgt(QWidget *parent) : QWidget(parent) {}

void LostVolumeSearchWdgt::OnDriveRefresh()
{
    if (isVisible())
        m_driveListThread.start(QThread::InheritPriority);
}
