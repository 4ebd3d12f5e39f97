#include "notifier/QWaitClass.h"

#include "notifier/NotifierLaunch.h"
#include "notifier/WarningDialogs.h"
#include "platform/PlatformPaths.h"

#include <QCoreApplication>
#include <QPushButton>

QWaitClass::QWaitClass(QObject *parent) : QObject(parent)
{
    m_smartWarning = new SmartWarning;
    m_smartWarning->hide();
    m_shutDownWarning = new ShutDownWarning;
    m_shutDownWarning->hide();
    m_healthWarning = new HealthWarning;
    m_healthWarning->hide();
    connect(m_smartWarning->ShutDownButton, &QPushButton::clicked, this, &QWaitClass::OnSystemShutDown);
    connect(m_shutDownWarning->ShutDownButton, &QPushButton::clicked, this, &QWaitClass::OnSystemShutDown);
}

QWaitClass::~QWaitClass()
{
    delete m_smartWarning;
    delete m_shutDownWarning;
    delete m_healthWarning;
}

void QWaitClass::OnLaunchApplication()
{
    LaunchCompanion(platform::SiblingProgramName(QStringLiteral("Spindlewarde.exe")));
}

void QWaitClass::OnSystemShutDown()
{
    const QString problem = RequestPowerOff();
    if (problem.isEmpty())
        return;
    // The button's dialog says why; the other one is not on the screen.
    const QObject *button = sender();
    for (TemperatureWarningBase *dialog : {static_cast<TemperatureWarningBase *>(m_smartWarning),
                                           static_cast<TemperatureWarningBase *>(m_shutDownWarning)}) {
        if (button && dialog->isAncestorOf(qobject_cast<const QWidget *>(button)))
            dialog->ShowShutDownProblem(problem);
    }
}

void QWaitClass::Stop()
{
    QCoreApplication::quit();
}
