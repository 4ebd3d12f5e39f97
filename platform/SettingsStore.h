// Named settings in place of the registry stores: each store is an INI file
// under the user's configuration folder, with the value names unchanged.
#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace platform {

// Where a store lives: <config>/<organisation>/<application>.ini
struct SettingsLocation
{
    QString organisation;
    QString application;

    bool operator==(const SettingsLocation &other) const
    {
        return organisation == other.organisation && application == other.application;
    }
};

// A registry key path such as
// "HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\Salvorix for Windows"
// as a store location: the hive, "Software" and the "Wow6432Node" level are
// dropped (this system has one view of the settings), the last level names
// the file and the rest its folder.
SettingsLocation SettingsLocationForRegistryPath(const QString &registryPath);

class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    virtual QVariant Value(const QString &name, const QVariant &defaultValue = QVariant()) const = 0;
    virtual void SetValue(const QString &name, const QVariant &value) = 0;
    virtual bool Contains(const QString &name) const = 0;
    virtual void Remove(const QString &name) = 0;
    // Writes pending changes; false when the store cannot be written.
    virtual bool Sync() = 0;
};

class SettingsProvider
{
public:
    virtual ~SettingsProvider() = default;
    virtual std::unique_ptr<SettingsStore> Open(const SettingsLocation &location) = 0;
};

class IniSettingsProvider final : public SettingsProvider
{
public:
    std::unique_ptr<SettingsStore> Open(const SettingsLocation &location) override;
};

} // namespace platform
