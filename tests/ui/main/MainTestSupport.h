// What the main window's and option menu's tests share: settings in memory,
// the embedded fonts, the edition and scale a window is built for, a clean
// program-wide state after each window, and pictures under the build
// folder's screenshots for a person to look at.
#pragma once

#include "FakePlatform.h"
#include "FixtureRun.h"
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "app/Startup.h"
#include "ui/main/MainWindow.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QtTest>

#include <memory>

// Offscreen windows cannot be raised or activated: that message is
// expected here, others pass.
inline void QuietMainWindowWarnings()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (!message.contains(QLatin1String("This plugin does not support")))
            previous(type, context, message);
    });
}

// Settings in memory for the whole test program; the product key of the
// data product.
class MainWindowEnvironment
{
public:
    MainWindowEnvironment()
    {
        QuietMainWindowWarnings();
        m_scoped = std::make_unique<platform::ScopedSettings>(&settings);
        InitStartupResources();
        RegisterEmbeddedFonts();
        UseEdition(ProductDataRecovery, 0, false);
    }

    // The product, edition (0 the product's own) and build the next window
    // is made for, at scale 1 in the Dark theme with the option menu
    // unlocked.
    void UseEdition(quint8 product, quint8 edition, bool peBuild)
    {
        SetProductKeyPaths(product);
        ApplyEdition(product, edition, peBuild);
        gApp.UiScale = 1.0f;
        gApp.Theme = ThemeDark;
        gApp.HomeOptionsEnabled = 1;
    }

    void SetProductKeyValue(const QString &name, const QVariant &value)
    {
        settings.Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath))->SetValue(name, value);
    }

    // What a window leaves behind in GlobalApp goes with it.
    static void Forget(MainWindow *&window)
    {
        delete window;
        window = nullptr;
        gApp.ForensicToolList.clear();
        gApp.TopWindowList.clear();
    }

    fakes::MemorySettingsProvider settings;

private:
    std::unique_ptr<platform::ScopedSettings> m_scoped;
};

// Keeps a picture under <build>/screenshots/main/.
inline void KeepPicture(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QVERIFY(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// A label whose text is wider than the label itself is clipped on screen.
inline bool TextFits(const QLabel *label)
{
    return label->fontMetrics().horizontalAdvance(label->text()) <= label->width();
}
