/*
 * Works out where the programs find their data, translations and logs, and what sibling programs
 * are called. DataDir and SignatureListPath start at Paths(), so a replaced PlatformPaths moves
 * them too. No folder is created here, and the last fallback of DataDirOf is returned without a
 * check that it holds any data.
 */
#include "platform/PlatformPaths.h"

#include "platform/Platform.h"
#include "platform/SuiteBuild.h"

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

bool InBuildTree(const QString &programDir, const QString &buildDir)
{
    if (buildDir.isEmpty() || programDir.isEmpty())
        return false;
    const QString program = QDir::cleanPath(programDir);
    const QString build = QDir::cleanPath(buildDir);
    // The added slash keeps neighbours out: for the build folder "/src/build", "/src/build/tests"
    // matches but "/src/build2" does not.
    return program == build || program.startsWith(build + QLatin1Char('/'));
}

QString DataDirOf(const QString &programDir, const QString &buildDir)
{
    // The ".." is resolved in the text alone, so "/usr/bin" gives "/usr/share/salvorix". An
    // installed folder wins even for a program of the build tree.
    const QString installed = QDir::cleanPath(programDir + QStringLiteral("/../share/salvorix"));
    if (QFileInfo(installed).isDir())
        return installed;
    if (InBuildTree(programDir, buildDir) && QFileInfo(buildDir).isDir())
        return QDir::cleanPath(buildDir);
    return programDir;
}

QString DataDirOf(const QString &programDir)
{
    return DataDirOf(programDir, QString::fromUtf8(BuildDataDir()));
}

QString DataDir()
{
    return DataDirOf(Paths().ApplicationDir());
}

QString ProgramLogFolder(const QString &program)
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value would make the log folder depend on the current directory.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state) + QLatin1Char('/') + program;
}

QString SignatureListPath()
{
    return DataDir() + QStringLiteral("/HeaderFile64.cfg");
}

QString SiblingProgramName(const QString &windowsName)
{
    if (windowsName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return windowsName.left(windowsName.size() - 4);
    return windowsName;
}

} // namespace platform
