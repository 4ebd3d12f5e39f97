/*
 * Each method asks QSysInfo anew and keeps nothing; a release that is empty or "unknown" gives way
 * to the kernel version, while "12" passes unchanged.
 */
#include "platform/SystemInfo.h"

#include <QSysInfo>

namespace platform {

QString LinuxSystemInfo::SystemName() const
{
    return QSysInfo::prettyProductName();
}

QString LinuxSystemInfo::SystemVersion() const
{
    const QString release = QSysInfo::productVersion();
    if (!release.isEmpty() && release != QLatin1String("unknown"))
        return release;
    return QSysInfo::kernelVersion();
}

QString LinuxSystemInfo::ComputerName() const
{
    return QSysInfo::machineHostName();
}

} // namespace platform
