/*
 * Holds one slot per service, pairing an optional replacement with a Linux implementation. The
 * accessors return the replacement while one is set and the native object otherwise. The setters
 * only store a pointer, so the caller keeps ownership and must keep the object alive until it is
 * taken out again.
 */
#include "platform/Platform.h"

#include "platform/SystemInfo.h"

namespace platform {

namespace {

template <typename Service, typename Linux>
struct Slot
{
    Service *override = nullptr;
    Service &get()
    {
        // Built on the first call, even if a replacement is set by then.
        static Linux native;
        return override ? *override : native;
    }
};

Slot<PlatformPaths, LinuxPlatformPaths> pathsSlot;
Slot<ProcessRunner, LinuxProcessRunner> processSlot;
Slot<CompanionLauncher, LinuxCompanionLauncher> companionSlot;
Slot<SettingsProvider, IniSettingsProvider> settingsSlot;
Slot<SmartQuery, LinuxSmartQuery> smartSlot;
Slot<DiskEnumerator, LinuxDiskEnumerator> diskSlot;
Slot<VolumeEnumerator, LinuxVolumeEnumerator> volumeSlot;
Slot<SystemInfo, LinuxSystemInfo> systemSlot;

} // namespace

PlatformPaths &Paths() { return pathsSlot.get(); }
ProcessRunner &Processes() { return processSlot.get(); }
CompanionLauncher &Companions() { return companionSlot.get(); }
SettingsProvider &Settings() { return settingsSlot.get(); }
SmartQuery &Smart() { return smartSlot.get(); }
DiskEnumerator &Disks() { return diskSlot.get(); }
VolumeEnumerator &Volumes() { return volumeSlot.get(); }
SystemInfo &System() { return systemSlot.get(); }

// Earlier replacements are not remembered: after setting a, then b, then null, the Linux service
// answers, not a.
void SetPaths(PlatformPaths *paths) { pathsSlot.override = paths; }
void SetProcesses(ProcessRunner *runner) { processSlot.override = runner; }
void SetCompanions(CompanionLauncher *launcher) { companionSlot.override = launcher; }
void SetSettings(SettingsProvider *provider) { settingsSlot.override = provider; }
void SetSmart(SmartQuery *query) { smartSlot.override = query; }
void SetDisks(DiskEnumerator *disks) { diskSlot.override = disks; }
void SetVolumes(VolumeEnumerator *volumes) { volumeSlot.override = volumes; }
void SetSystem(SystemInfo *system) { systemSlot.override = system; }

} // namespace platform
