/*
 * Chooses the system name and version to show. A build number other than zero leads through the
 * Windows 10/11 naming rule; zero means the system's own name and version are shown as they are.
 */
#include "platform/WindowsVersion.h"

#include "platform/SystemInfo.h"

namespace platform {

bool GetWindowsVersion(WindowsVersionInfo &)
{
    return false;
}

bool IsWindowsBuildAtLeast(quint32)
{
    return false;
}

SystemRows WindowsSystemRows(quint32 build, const QString &firstKeyProductName, const QString &firstKeyVersion,
                             const QString &secondKeyProductName, const QString &secondKeyVersion)
{
    // One test picks both name and version, so they never come from different keys.
    const bool firstKey = firstKeyProductName.size() > 6;
    const QString productName = firstKey ? firstKeyProductName : secondKeyProductName;
    if (build < 21996)
        return {productName, firstKey ? firstKeyVersion : secondKeyVersion};
    // "Windows 10 Pro" with build 22631 gives "Windows 11 Pro" and "22631". A name without
    // "Windows 10" is appended whole.
    QString remainder = productName;
    remainder.remove(QStringLiteral("Windows 10"), Qt::CaseInsensitive);
    QString version;
    if (build == 22000)
        version = QStringLiteral("21H2");
    else if (build == 22621)
        version = QStringLiteral("22H2");
    else
        version = QString::number(build);
    return {QStringLiteral("Windows 11") + remainder, version};
}

SystemRows CurrentSystemRows(const SystemInfo &system)
{
    if (const quint32 build = system.WindowsBuild())
        return WindowsSystemRows(build, system.SystemName(), system.SystemVersion(), system.SystemName(),
                                 system.SystemVersion());
    return {system.SystemName(), system.SystemVersion()};
}

} // namespace platform
