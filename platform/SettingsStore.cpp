/*
 * Turns registry-style paths into store locations and serves each store through QSettings in INI
 * format. Changes collect in the QSettings object; Sync writes them out and then hands the file to
 * the invoking user, and the destructor does the same for stores that are simply dropped.
 */
#include "platform/SettingsStore.h"

#include "platform/InvokingUser.h"

#include <QFileInfo>
#include <QSettings>

namespace platform {

SettingsLocation SettingsLocationForRegistryPath(const QString &registryPath)
{
    // Either slash separates levels, and doubled, leading or trailing ones add no empty level.
    QStringList levels = QString(registryPath).replace(QLatin1Char('/'), QLatin1Char('\\'))
                             .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // The three prefixes are tested in path order, each only at the front, so a later level named
    // "Software" is kept.
    if (!levels.isEmpty() && levels.first().startsWith(QLatin1String("HKEY_"), Qt::CaseInsensitive))
        levels.removeFirst();
    if (!levels.isEmpty() && levels.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        levels.removeFirst();
    if (!levels.isEmpty() && levels.first().compare(QLatin1String("Wow6432Node"), Qt::CaseInsensitive) == 0)
        levels.removeFirst();

    SettingsLocation location;
    if (levels.isEmpty())
        return location;
    // "HKEY_CURRENT_USER\Software\Suite\Tools\Viewer" gives application "Viewer" and organisation
    // "Suite/Tools"; a single level leaves the organisation empty.
    location.application = levels.takeLast();
    location.organisation = levels.join(QLatin1Char('/'));
    return location;
}

namespace {

class IniSettingsStore final : public SettingsStore
{
public:
    explicit IniSettingsStore(const SettingsLocation &location)
        : m_settings(QSettings::IniFormat, QSettings::UserScope, location.organisation,
                     location.application)
    {
    }
    // Written now, and given back to the user pkexec started the program for.
    ~IniSettingsStore() override { IniSettingsStore::Sync(); }

    QVariant Value(const QString &name, const QVariant &defaultValue) const override
    {
        return m_settings.value(name, defaultValue);
    }
    void SetValue(const QString &name, const QVariant &value) override
    {
        m_settings.setValue(name, value);
    }
    bool Contains(const QString &name) const override { return m_settings.contains(name); }
    void Remove(const QString &name) override { m_settings.remove(name); }
    bool Sync() override
    {
        m_settings.sync();
        // Must follow the sync, which may only now have created the file; a store without a file
        // has nothing to hand over.
        if (QFileInfo::exists(m_settings.fileName()))
            GiveToInvokingUser(m_settings.fileName());
        return m_settings.status() == QSettings::NoError;
    }

private:
    QSettings m_settings;
};

} // namespace

std::unique_ptr<SettingsStore> IniSettingsProvider::Open(const SettingsLocation &location)
{
    return std::make_unique<IniSettingsStore>(location);
}

} // namespace platform
