#include "ui/setup/ResumeZozozudiWdgt.h"

#include "ui/kit/PageShell.h"

#include "core/GlobalApp.h"
#include "core/widgets/QWaitClass.h"

ResumeZozozudiWdgt::ResumeZozozudiWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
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

void ResumeZozozudiWdgt::LoadSavedScanList() {}

void ResumeZozozudiWdgt::ApplyThemePalette() {}

void ResumeZozozudiWdgt::ApplyButtonStyle() {}

void ResumeZozozudiWdgt::ApplyScrollBarStyle() {}

void ResumeZozozudiWdgt::OnContinue() {}

void ResumeZozozudiWdgt::OnRefreshedShow() {}
