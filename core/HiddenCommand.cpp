#include "core/HiddenCommand.h"

#include "platform/Platform.h"

platform::ProcessResult RunHiddenCommandWithOutput(const QString &program,
                                                   const QStringList &arguments, int timeoutMs)
{
    return platform::Processes().Run(program, arguments, timeoutMs);
}

bool RunHiddenCommand(const QString &program, const QStringList &arguments)
{
    const platform::ProcessResult result = RunHiddenCommandWithOutput(program, arguments);
    return result.started;
}
