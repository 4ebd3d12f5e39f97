#include "platform/PlatformPaths.h"

#include "platform/Platform.h"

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
    return DataDirOf(ApplicationDir()) + QStringLiteral("/Translation");
}

QString DataDirOf(const QString &programDir)
{
    const QString installed = QDir::cleanPath(programDir + QStringLiteral("/../share/salvorix"));
    return QFileInfo(installed).isDir() ? installed : programDir;
}

QString DataDir()
{
    return DataDirOf(Paths().ApplicationDir());
}

QString ProgramLogFolder(const QString &program)
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state) + QLatin1Char('/') + program;
}

QString SiblingProgramName(const QString &windowsName)
{
    if (windowsName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return windowsName.left(windowsName.size() - 4);
    return windowsName;
}

} // namespace platform
