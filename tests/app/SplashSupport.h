// The splash as its tests build it.
#pragma once

#include "app/QWaitClass.h"
#include "platform/DeviceWatcher.h"

#include <QString>
#include <QtGlobal>

// A splash deaf to the system's device events (other tests attach loop
// devices meanwhile); tests hand datagrams to its watcher themselves.
inline QWaitClass *NewSplash()
{
    auto *splash = new QWaitClass;
    splash->findChild<platform::DeviceWatcher *>()->Close();
    return splash;
}

// The offscreen platform can neither fade nor raise windows; the splash
// asks it on every step. Other messages pass.
inline void QuietOffscreenWarnings()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (!message.contains(QLatin1String("This plugin does not support")))
            previous(type, context, message);
    });
}
