#include "core/CompanionLaunch.h"

#include "core/GlobalApp.h"

#include "platform/Platform.h"

#include <QDir>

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
    if (!exe)
        return false;

    const QString appDir = platform::Paths().ApplicationDir();
    QDir::setCurrent(appDir);
    const QString program = QDir(appDir).filePath(platform::SiblingProgramName(*exe));
    return platform::Companions().StartDetached(program, appDir);
}

bool GlobalApp::LaunchCompanionTool(int launchType, int toolId)
{
    return StartCompanionTool(launchType, toolId);
}
