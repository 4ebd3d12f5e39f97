#include "imaging/CreateImageWdgt.h"

CreateImageWdgt::CreateImageWdgt(QWidget *parent) : QWidget(parent) {}

void CreateImageWdgt::OnDriveRefresh()
{
    if (isVisible())
        m_driveListThread.start(QThread::InheritPriority);
}
