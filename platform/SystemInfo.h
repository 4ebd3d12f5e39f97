// What the programs show and report about the computer they run on: the
// system's name and version and the computer's name. On Windows these came
// from the registry's "ProductName" and "CurrentVersion", RtlGetVersion and
// GetComputerNameW; here from the system's own release data.
#pragma once

#include "platform/Platform.h"

#include <QString>
#include <QtGlobal>

namespace platform {

class SystemInfo
{
public:
    virtual ~SystemInfo() = default;
    // "Debian GNU/Linux 12 (bookworm)"; empty when the system does not say.
    virtual QString SystemName() const = 0;
    // The release ("12"), else the kernel version.
    virtual QString SystemVersion() const = 0;
    virtual QString ComputerName() const = 0;
    // The Windows build number; 0 on every other system, where the Windows
    // version rules do not apply.
    virtual quint32 WindowsBuild() const { return 0; }
};

class LinuxSystemInfo final : public SystemInfo
{
public:
    QString SystemName() const override;
    QString SystemVersion() const override;
    QString ComputerName() const override;
};

// The service of this system, or the one a test installed.
SystemInfo &System();
void SetSystem(SystemInfo *system);
using ScopedSystem = ScopedService<SystemInfo, SetSystem>;

} // namespace platform
