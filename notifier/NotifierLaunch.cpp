/*
 * Builds the paths and argument texts for starting sibling programs, and leaves process lookup,
 * starting and power off to the platform layer.
 */
#include "notifier/NotifierLaunch.h"

#include "platform/Platform.h"
#include "platform/ProcessList.h"
#include "platform/SystemPower.h"

#include <QDir>
#include <QFileInfo>

QString CompanionProgramPath(const QString &name)
{
    return QDir(platform::Paths().ApplicationDir()).absoluteFilePath(name);
}

bool IsCompanionRunning(const QString &programPath)
{
    return platform::ProcessList::IsRunning(programPath);
}

bool LaunchCompanion(const QString &name, const QStringList &arguments)
{
    const QString program = CompanionProgramPath(name);
    const QFileInfo file(program);
    // False covers a program that already runs as well as one that could not be started, so
    // callers can't tell the two apart by the result.
    if (!file.isAbsolute() || IsCompanionRunning(program))
        return false;
    return platform::Companions().StartDetached(program, arguments, file.absolutePath());
}

QString CloneRequestFor(const QString &diskName)
{
    QString name = diskName;
    // "WDC WD10EZEX " becomes "CloneDisk####WDCWD10EZEX".
    name.remove(QLatin1Char(' '));
    return QStringLiteral("CloneDisk####") + name;
}

QString RequestPowerOff()
{
    return platform::Power().PowerOff();
}
