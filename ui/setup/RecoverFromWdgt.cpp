#include "ui/setup/RecoverFromWdgt.h"

RecoverFromWdgt::RecoverFromWdgt(QWidget *parent) : QMainWindow(parent) {}

void RecoverFromWdgt::OnDriveRefresh()
{
    if (isVisible())
        m_DriveLoader.start(QThread::InheritPriority);
}
