// Handing the user over to the suite's other programs and switching the
// computer off. Programs are looked for in the notifier's own folder, by
// absolute path, and started detached with an argument list (no command
// interpreter); nothing starts while this user already runs it.
#pragma once

#include <QString>
#include <QStringList>

// The absolute path of a sibling in the notifier's folder
// (platform::Paths().ApplicationDir()).
QString CompanionProgramPath(const QString &name);

// Whether this user runs the program at that absolute path.
bool IsCompanionRunning(const QString &programPath);

// Starts the sibling `name` with `arguments` unless it runs already. True
// when it was started now.
bool LaunchCompanion(const QString &name, const QStringList &arguments = {});

// The drive monitor's clone request for a disk model: "CloneDisk####" and
// the model with every blank removed.
QString CloneRequestFor(const QString &diskName);

// Asks the system to power off; empty when it took the request, else the
// sentence the user reads.
QString RequestPowerOff();
