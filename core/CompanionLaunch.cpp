/*
 * Starts sibling programs from the program folder and carries the name of the main program to
 * return to. StartCompanionTool maps the launch type, tool and product to an executable name held
 * in gApp, and GlobalApp's method merely forwards to it. ReturnToArguments writes the option pair
 * that ReturnProgramOf reads back in the started program, so both share one option constant.
 */
#include "core/CompanionLaunch.h"

#include "core/GlobalApp.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const char kReturnToOption[] = "--return-to";

} // namespace

QStringList ReturnToArguments(const QString &programName)
{
    return {QLatin1String(kReturnToOption), programName};
}

QString ReturnProgramOf(const QStringList &arguments)
{
    // The search starts at index 1 because entry 0 is the program's own name. An option that comes
    // last, with no name after it, counts as absent.
    const int at = arguments.indexOf(QLatin1String(kReturnToOption), 1);
    if (at < 0 || at + 1 >= arguments.size())
        return QString();
    // A name from the command line picks what is started: only the main
    // programs, never a path or another program.
    const QString name = arguments.at(at + 1);
    static const QStringList kMainPrograms{QStringLiteral("Salvorix"), QStringLiteral("Lumarine"),
                                           QStringLiteral("SalvorixForensic")};
    return kMainPrograms.contains(name) ? name : QString();
}

bool StartCompanionTool(int launchType, int toolId)
{
    const GlobalApp &app = gApp;
    const QString *exe = nullptr;
    if (launchType == LaunchRepairOrMonitorTool) {
        // The photo edition offers only the two repair programs.
        if (toolId == CompanionDriveMonitor && app.Product == ProductDataRecovery)
            exe = &app.DriveMonitorExe;
        else if (toolId == CompanionVideoRepair
                 && (app.Product == ProductDataRecovery || app.Product == ProductPhotoRecovery))
            exe = &app.VideoRepairExe;
        else if (toolId == CompanionPhotoRepair
                 && (app.Product == ProductDataRecovery || app.Product == ProductPhotoRecovery))
            exe = &app.PhotoRepairExe;
    } else if (launchType == LaunchRecoveryDriveCreator && toolId == CompanionBootableCreator) {
        exe = &app.BootableCreatorExe;
    }
    // Still null when no branch matched the type, tool and product; leaving here keeps the current
    // folder unchanged.
    if (!exe)
        return false;

    const QString appDir = platform::Paths().ApplicationDir();
    // This changes the folder for the whole process, and it stays changed even if the start below
    // fails.
    QDir::setCurrent(appDir);
    const QString program = QDir(appDir).filePath(platform::SiblingProgramName(*exe));
    // The creator comes back to this program on its Cancel.
    const QStringList arguments = exe == &app.BootableCreatorExe
                                      ? ReturnToArguments(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName())
                                      : QStringList();
    return platform::Companions().StartDetached(program, arguments, appDir);
}

bool GlobalApp::LaunchCompanionTool(int launchType, int toolId)
{
    return StartCompanionTool(launchType, toolId);
}
