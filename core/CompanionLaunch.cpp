#include "core/GlobalApp.h"

#include "platform/Platform.h"

#include <QDir>

bool GlobalApp::LaunchCompanionTool(int launchType, int toolId)
{
    const QString *exe = nullptr;
    if (launchType == LaunchRepairOrMonitorTool) {
        // The photo edition offers only the two repair programs.
        if (toolId == CompanionDriveMonitor && Product == ProductDataRecovery)
            exe = &DriveMonitorExe;
        else if (toolId == CompanionVideoRepair
                 && (Product == ProductDataRecovery || Product == ProductPhotoRecovery))
            exe = &VideoRepairExe;
        else if (toolId == CompanionPhotoRepair
                 && (Product == ProductDataRecovery || Product == ProductPhotoRecovery))
            exe = &PhotoRepairExe;
    } else if (launchType == LaunchRecoveryDriveCreator && toolId == CompanionBootableCreator) {
        exe = &BootableCreatorExe;
    }
    if (!exe)
        return false;

    const QString appDir = platform::Paths().ApplicationDir();
    QDir::setCurrent(appDir);
    const QString program = QDir(appDir).filePath(platform::SiblingProgramName(*exe));
    return platform::Companions().StartDetached(program, appDir);
}
