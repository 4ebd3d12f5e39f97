// The built-in signature list for the fuzz targets that dispatch sectors:
// HeaderFile64.cfg next to the build's fuzz folder, or SX_HEADER_FILE.
#pragma once

#include "core/GlobalApp.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <unistd.h>

inline QString FuzzSignatureListPath()
{
    const QString fromEnv = qEnvironmentVariable("SX_HEADER_FILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    QString dir = n > 0 ? QString::fromLocal8Bit(exe, int(n)) : QString();
    dir = dir.left(dir.lastIndexOf(QLatin1Char('/')));
    return dir + QStringLiteral("/../HeaderFile64.cfg");
}

// Loads the list as the data-recovery program does; quiets Qt's messages.
inline void LoadFuzzSignatureList()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    gApp.Product = ProductDataRecovery;
    QFile f(FuzzSignatureListPath());
    gApp.LoadFileHeaderRecordsFromBytes(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}
