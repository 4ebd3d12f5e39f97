// Runs the image builders of tests/fixtures.
#pragma once

#include "TestPaths.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <limits>

// Runs the fixture script `name` (python3 for a .py, else bash) with `args`; true when it ended
// with 0. `timeoutMs` is a limit for an idle machine: on a busy one a script
// may take many times as long, so it counts as hung only after ten times
// that. Otherwise `error` holds its error output.
inline bool RunFixtureScript(const QString &name, const QStringList &args, int timeoutMs, QString *error)
{
    QProcess p;
    const QString program = name.endsWith(QLatin1String(".py")) ? QStringLiteral("python3") : QStringLiteral("bash");
    p.start(program, QStringList{FixtureScript(name)} + args);
    if (!p.waitForFinished(int(std::min<qint64>(qint64(timeoutMs) * 10, std::numeric_limits<int>::max())))) {
        *error = name + QStringLiteral(" did not finish: ") + p.errorString();
        return false;
    }
    *error = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitCode() == 0;
}

// The fixture script `name` run into `dir` the first time a test asks
// (`made` -1 until then, then 1 or 0); a warning tells why it failed.
inline bool MakeFixtureOnce(int &made, const QString &name, const QString &dir, int timeoutMs)
{
    if (made < 0) {
        QString error;
        made = RunFixtureScript(name, {dir}, timeoutMs, &error) ? 1 : 0;
        if (!made)
            qWarning("%s failed: %s", qPrintable(name), qPrintable(error));
    }
    return made == 1;
}
