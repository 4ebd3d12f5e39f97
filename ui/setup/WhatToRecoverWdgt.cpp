#include "ui/setup/WhatToRecoverWdgt.h"

#include "ui/kit/PageShell.h"

WhatToRecoverWdgt::WhatToRecoverWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void WhatToRecoverWdgt::OnDriveRefresh()
{
    if (isVisible())
        m_driveListThread.start(QThread::InheritPriority);
}

void WhatToRecoverWdgt::ApplyThemeSelectionIcons() {}

void WhatToRecoverWdgt::ApplyThemeTileImages() {}

void WhatToRecoverWdgt::ApplyThemePalette() {}
