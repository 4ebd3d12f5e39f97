// Starts a sibling program of the suite on its own, without waiting for it.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

class CompanionLauncher
{
public:
    virtual ~CompanionLauncher() = default;
    // `program` is a path; it is started detached in `workingDir` with
    // `arguments`, each handed over whole (no command interpreter).
    // Returns whether the program could be started.
    virtual bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingDir) = 0;
    // The same without arguments.
    bool StartDetached(const QString &program, const QString &workingDir)
    {
        return StartDetached(program, QStringList(), workingDir);
    }
};

class LinuxCompanionLauncher final : public CompanionLauncher
{
public:
    using CompanionLauncher::StartDetached;
    bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingDir) override;
};

} // namespace platform
