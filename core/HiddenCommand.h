// Runs an outside program without a window and waits for it. The program and
// its arguments are passed as a list straight to the process runner, never
// through a command interpreter, so no argument can change what runs and
// there is no limit on the length of the command line.
#pragma once

#include "platform/ProcessRunner.h"

#include <QString>
#include <QStringList>

// Waits without time limit; the exit code is dropped. Returns false at once
// when the program cannot be started, true once it has ended.
bool RunHiddenCommand(const QString &program, const QStringList &arguments);

// The same, returning the exit code and the captured output. A program still
// running after timeoutMs (when not negative) is killed.
platform::ProcessResult RunHiddenCommandWithOutput(const QString &program,
                                                   const QStringList &arguments,
                                                   int timeoutMs = -1);
