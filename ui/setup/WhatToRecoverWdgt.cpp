#include "ui/setup/WhatToRecoverWdgt.h"

WhatToRecoverWdgt::WhatToRecoverWdgt(QWidget *parent) : QWidget(parent) {}

void WhatToRecoverWdgt::OnDriveRefresh()
{
    if (isVisible())
        m_driveListThread.start(QThread::InheritPriority);
}
