// What the Bootwright tests share: the screen DPI and the main program's
// stores they set up before a window is built.
#pragma once

#include "bootable/BootableProgram.h"
#include "core/GlobalApp.h"

#include "FakePlatform.h"

namespace bootabletest {

inline double &InjectedDpi()
{
    static double dpi = 96.0;
    return dpi;
}

inline double InjectedDpiSource()
{
    return InjectedDpi();
}

// The main program's user store (where "ResizeAppforDPI" lives) and its
// product key, in a memory provider.
inline QString UserStoreKey()
{
    return QStringLiteral("Vorlith|DiroRavoreroZuzi");
}

inline QString ProductKeyKey()
{
    const platform::SettingsLocation location =
        platform::SettingsLocationForRegistryPath(ProductKeyPath(ProductDataRecovery));
    return location.organisation + QLatin1Char('|') + location.application;
}

// Settings, DPI and language for the windows a test builds next.
class ScreenAndStores
{
public:
    ScreenAndStores() : m_settings(&provider) { SetScreenDpiSource(InjectedDpiSource); }
    ~ScreenAndStores()
    {
        SetScreenDpiSource(nullptr);
        gBootable.Language = LanguageEN;
        gBootable.UiScale = 1.0f;
    }

    // The scale ComputeUiScale then gives, through "ResizeAppforDPI" and the DPI.
    void Use(double dpi, bool resizeOn, int language = LanguageEN)
    {
        InjectedDpi() = dpi;
        provider.stores[UserStoreKey()].insert(QStringLiteral("ResizeAppforDPI"), resizeOn);
        gBootable.Language = language;
        ComputeUiScale();
    }

    fakes::MemorySettingsProvider provider;

private:
    platform::ScopedSettings m_settings;
};

} // namespace bootabletest

#include "bootable/QCreateBootable.h"
#include "platform/DeviceWatcher.h"

#include "FakeSysfs.h"

#include <QTemporaryDir>

#include <memory>

namespace bootabletest {

// A made-up sysfs tree as the disks the window lists.
class DriveTree
{
public:
    DriveTree()
        : sys(m_dir.filePath(QStringLiteral("sys"))),
          m_enumerator(sys.Root(), m_dir.filePath(QStringLiteral("dev"))), m_disks(&m_enumerator)
    {
    }

    UsbDriveSource Source(const QStringList &systemDisks = {}) const
    {
        UsbDriveSource source;
        source.sysRoot = sys.Root();
        source.systemDisks = systemDisks;
        return source;
    }

    platform::DiskEnumerator &Disks() { return m_enumerator; }

    // The window over this tree, deaf to the kernel's own device events.
    std::unique_ptr<QCreateBootable> Window()
    {
        auto window = std::make_unique<QCreateBootable>(nullptr, Source());
        window->DriveWatcher()->Close();
        return window;
    }

private:
    QTemporaryDir m_dir;

public:
    fakes::FakeSysfs sys;

private:
    platform::LinuxDiskEnumerator m_enumerator;
    platform::ScopedDisks m_disks;
};

} // namespace bootabletest
