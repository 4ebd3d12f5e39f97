#include "platform/CompanionLauncher.h"

#include <QProcess>

namespace platform {

bool LinuxCompanionLauncher::StartDetached(const QString &program, const QString &workingDir)
{
    return QProcess::startDetached(program, {}, workingDir);
}

} // namespace platform
