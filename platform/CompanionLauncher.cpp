/*
 * Hands the launch to QProcess's static startDetached, so the child keeps running after this
 * process exits.
 */
#include "platform/CompanionLauncher.h"

#include <QProcess>

namespace platform {

bool LinuxCompanionLauncher::StartDetached(const QString &program, const QStringList &arguments,
                                           const QString &workingDir)
{
    return QProcess::startDetached(program, arguments, workingDir);
}

} // namespace platform
