// The notifier's process-wide values: how it was started, the drive
// monitor's product key it shares, the interface language, and the state of
// its warning dialogs. Set once by the start-up, read by the rest; the GUI
// thread alone touches them.
#pragma once

#include "platform/SettingsStore.h"

#include <QString>

#include <memory>

struct NotifierState
{
    // The first command-line argument; null when there is none. "Schedular"
    // when the monitor's logon entry started the notifier.
    QString LaunchArgument;
    // The drive monitor's product key: every setting of the notifier but
    // "ResizeAppforDPI" lives there.
    QString SettingsRegPath;
    // Empty on this system: every tool is run by its absolute path.
    QString SystemFolderPath;
    int UiLanguage = 0;

    // The warning dialogs' scale, recomputed by each layout pass.
    float DialogScaleFactor = 1.0f;
    // A left press in a warning dialog armed a drag; any release ends it.
    bool WarningDragActive = false;
    // Ignore with the box checked in the temperature warning: not shown
    // again until the notifier ends. Never stored.
    bool TemperatureWarningMuted = false;

    // The boot disk's temperature as the icon shows it ("36°", "--" without
    // a reading) and why there is none; the boot disk's model for the
    // warnings' disk line. Written by each rebuild.
    QString TrayTemperatureText;
    QString TemperatureProblem;
    QString BootDiskModel;
    // How long one smartctl run may take before it is stopped.
    int SmartctlTimeoutMs = 20000;
};

extern NotifierState gNotifier;

// The drive monitor's product key as the notifier names it.
QString NotifierSettingsRegPath();

// The drive monitor's key (gNotifier.SettingsRegPath), opened afresh.
std::unique_ptr<platform::SettingsStore> OpenNotifierSettings();

// "ResizeAppforDPI" of the main program's user store ("Vorlith" /
// "DiroRavoreroZuzi"); missing reads as false and is not written.
bool ReadNotifierResizeOn();
