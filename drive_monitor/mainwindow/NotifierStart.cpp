/*
 * Builds the notifier's path from the application folder and starts a program detached when its
 * path is absolute and no process runs it; false covers refusal and failure alike.
 */
#include "drive_monitor/mainwindow/NotifierStart.h"

#include "drive_monitor/MonitorState.h"
#include "platform/Platform.h"
#include "platform/ProcessList.h"

#include <QFileInfo>

QString NotifierProgramPath()
{
    return gMonitor.AppDirPath + QStringLiteral("/Healthwisp");
}

bool StartNotifierWhenAbsent(const QString &program)
{
    const QFileInfo file(program);
    if (program.isEmpty() || !file.isAbsolute() || platform::ProcessList::IsRunning(program))
        return false;
    return platform::Companions().StartDetached(file.absoluteFilePath(), file.absolutePath());
}
