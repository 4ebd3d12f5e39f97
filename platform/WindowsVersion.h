// The system rows of the About dialogs: the system's name and version. On
// Windows the rows follow the build number and the registry's product
// names (the rule below); here the system's own release data fills them.
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

class SystemInfo;

struct WindowsVersionInfo
{
    quint32 major = 0;
    quint32 minor = 0;
    quint32 build = 0;
};

// Windows' own version report: not available on this system, so false and
// the record unchanged.
bool GetWindowsVersion(WindowsVersionInfo &info);
// False on this system: there is no Windows build to compare.
bool IsWindowsBuildAtLeast(quint32 build);

struct SystemRows
{
    QString system;
    QString version;
};

// The Windows rule: from build 21996 on the system is Windows 11, named
// "Windows 11" plus what follows "Windows 10" in the product name (the
// first key's name, or the second key's when the first has 6 characters or
// fewer), and the version is "21H2" for build 22000, "22H2" for 22621, the
// build number otherwise. Below that build the name and current version of
// the key the same length test picks.
SystemRows WindowsSystemRows(quint32 build, const QString &firstKeyProductName, const QString &firstKeyVersion,
                             const QString &secondKeyProductName, const QString &secondKeyVersion);

// The rows of this computer: the Windows rule where the layer reports a
// Windows build, else the system's name and version.
SystemRows CurrentSystemRows(const SystemInfo &system);

} // namespace platform
