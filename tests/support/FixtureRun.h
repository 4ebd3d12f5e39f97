// Runs the image builders of tests/fixtures.
#pragma once

#include "TestPaths.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the fixture script `name` with bash and `args`; true when it ended
// with 0 within `timeoutMs`. Otherwise `error` holds its error output.
inline bool RunFixtureScript(const QString &name, const QStringList &args, int timeoutMs, QString *error)
{
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{FixtureScript(name)} + args);
    if (!p.waitForFinished(timeoutMs)) {
        *error = name + QStringLiteral(" did not finish: ") + p.errorString();
        return false;
    }
    *error = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitCode() == 0;
}
