#include "forensic/ForensicDriveListWdgt.h"

ForensicDriveListWdgt::ForensicDriveListWdgt(QWidget *parent) : QWidget(parent) {}

void ForensicDriveListWdgt::OnDriveRefresh()
{
    if (isVisible())
        m_driveListThread.start(QThread::InheritPriority);
}
