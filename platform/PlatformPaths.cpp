#include "platform/PlatformPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

QString LinuxPlatformPaths::ApplicationDir() const
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (static initialisers, tools).
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString LinuxPlatformPaths::TempDir() const
{
    return QDir::tempPath();
}

QString LinuxPlatformPaths::TranslationDir() const
{
    return ApplicationDir() + QStringLiteral("/Translation");
}

QString SiblingProgramName(const QString &windowsName)
{
    if (windowsName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return windowsName.left(windowsName.size() - 4);
    return windowsName;
}

} // namespace platform
