// The services of this system that the programs reach through the platform
// layer. Each has a Linux implementation installed by default; tests put a
// fake in its place with ScopedService.
#pragma once

#include "platform/CompanionLauncher.h"
#include "platform/DeviceEnumerators.h"
#include "platform/PlatformPaths.h"
#include "platform/ProcessRunner.h"
#include "platform/SettingsStore.h"
#include "platform/SmartQuery.h"

namespace platform {

PlatformPaths &Paths();
ProcessRunner &Processes();
CompanionLauncher &Companions();
SettingsProvider &Settings();
SmartQuery &Smart();
DiskEnumerator &Disks();
VolumeEnumerator &Volumes();

// Replaces a service for the lifetime of the guard (nullptr restores the
// Linux one). Not thread-safe: install before workers start.
void SetPaths(PlatformPaths *paths);
void SetProcesses(ProcessRunner *runner);
void SetCompanions(CompanionLauncher *launcher);
void SetSettings(SettingsProvider *provider);
void SetSmart(SmartQuery *query);
void SetDisks(DiskEnumerator *disks);
void SetVolumes(VolumeEnumerator *volumes);

template <typename Service, void (*Install)(Service *)>
class ScopedService
{
public:
    explicit ScopedService(Service *service) { Install(service); }
    ~ScopedService() { Install(nullptr); }
    ScopedService(const ScopedService &) = delete;
    ScopedService &operator=(const ScopedService &) = delete;
};

using ScopedPaths = ScopedService<PlatformPaths, SetPaths>;
using ScopedProcesses = ScopedService<ProcessRunner, SetProcesses>;
using ScopedCompanions = ScopedService<CompanionLauncher, SetCompanions>;
using ScopedSettings = ScopedService<SettingsProvider, SetSettings>;
using ScopedSmart = ScopedService<SmartQuery, SetSmart>;
using ScopedDisks = ScopedService<DiskEnumerator, SetDisks>;
using ScopedVolumes = ScopedService<VolumeEnumerator, SetVolumes>;

} // namespace platform
