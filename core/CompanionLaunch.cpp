#include "core/CompanionLaunch.h"

#include "core/GlobalApp.h"

#include "platform/Platform.h"

#include <QDir>

bool LaunchCompanionProgram(int launchType, int toolId)
{
    const QString *exe = nullptr;
    if (launchType == LaunchRepairOrMonitorTool) {
        // The photo edition offers only the two repair programs.
        if (toolId == CompanionDriveMonitor && gApp.Product == ProductDataRecovery)
            exe = &gApp.DriveMonitorExe;
        else if (toolId == CompanionVideoRepair
                 && (gApp.Product == ProductDataRecovery || gApp.Product == ProductPhotoRecovery))
            exe = &gApp.VideoRepairExe;
        else if (toolId == CompanionPhotoRepair
                 && (gApp.Product == ProductDataRecovery || gApp.Product == ProductPhotoRecovery))
            exe = &gApp.PhotoRepairExe;
    } else if (launchType == LaunchRecoveryDriveCreator && toolId == CompanionBootableCreator) {
        exe = &gApp.BootableCreatorExe;
    }
    if (!exe)
        return false;

    const QString appDir = platform::Paths().ApplicationDir();
    QDir::setCurrent(appDir);
    const QString program = QDir(appDir).filePath(platform::SiblingProgramName(*exe));
    return platform::Companions().StartDetached(program, appDir);
}

void GlobalApp::LaunchCompanionTool(int launchType, int toolId)
{
    // A missing sibling is not reported here: its callers go on either way.
    LaunchCompanionProgram(launchType, toolId);
}
