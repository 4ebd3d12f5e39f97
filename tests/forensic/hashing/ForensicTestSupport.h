// What the forensic page tests share: settings on real INI files under a
// temporary configuration folder (set before any store is opened), the
// embedded pictures and fonts, the data product at scale 1, and the
// messages a page gave.
#pragma once

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "app/Startup.h"
#include "platform/SettingsStore.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class ForensicTestEnvironment
{
public:
    ForensicTestEnvironment()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        InitStartupResources();
        RegisterEmbeddedFonts();
        UseProduct(ProductDataRecovery);
        gApp.UiScale = 1.0f;
        gApp.Theme = ThemeDark;
    }

    void UseProduct(quint8 product) { SetProductKeyPaths(product); }

    // The INI file of the user store of `product`, read by QSettings.
    std::unique_ptr<QSettings> UserIni(quint8 product) const
    {
        const platform::SettingsLocation where = UserStoreLocation(product);
        return std::make_unique<QSettings>(IniPath(where), QSettings::IniFormat);
    }
    std::unique_ptr<QSettings> ProductIni() const
    {
        return std::make_unique<QSettings>(IniPath(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath)),
                                           QSettings::IniFormat);
    }
    QString IniPath(const platform::SettingsLocation &where) const
    {
        return m_config.path() + QLatin1Char('/') + where.organisation + QLatin1Char('/') + where.application
            + QStringLiteral(".ini");
    }
    // Every store emptied, the mirrors back to nothing.
    void ClearStores()
    {
        QDir(m_config.path()).removeRecursively();
        QDir().mkpath(m_config.path());
        gApp.HashAlgorithmList.clear();
        gApp.HashAlgorithmSelected.fill(0);
    }
    QString ConfigPath() const { return m_config.path(); }

private:
    QTemporaryDir m_config;
};

// The messages a page told, as "title|heading|body".
struct ToldMessages
{
    QStringList lines;
    std::function<void(const QString &, const QString &, const QString &)> Teller()
    {
        return [this](const QString &title, const QString &heading, const QString &body) {
            lines << title + QLatin1Char('|') + heading + QLatin1Char('|') + body;
        };
    }
};
