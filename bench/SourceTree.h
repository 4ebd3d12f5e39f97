// Where the bench programs find the source tree (fixture scripts): the
// environment's SX_SOURCE_DIR, else two levels above the program
// (build/bench/).
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

inline QString SourceTree()
{
    const QString env = qEnvironmentVariable("SX_SOURCE_DIR");
    if (!env.isEmpty())
        return env;
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
}
