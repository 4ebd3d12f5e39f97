#include "ui/setup/ResumeZozozudiWdgt.h"

#include "core/GlobalApp.h"
#include "core/widgets/QWaitClass.h"

ResumeZozozudiWdgt::ResumeZozozudiWdgt(QWidget *parent) : QWidget(parent)
{
    if (gApp.Splash)
        connect(gApp.Splash, SIGNAL(WidgetDisable()), this, SLOT(OnWidgetDisable()));
}

void ResumeZozozudiWdgt::RefreshDrivesIfVisible()
{
    if (isVisible())
        m_driveListThread.start(QThread::InheritPriority);
}

void ResumeZozozudiWdgt::OnWidgetDisable()
{
    // The page's own controls and busy animation arrive with the page.
}
