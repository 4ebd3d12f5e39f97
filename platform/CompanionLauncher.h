// Starts a sibling program of the suite on its own, without waiting for it.
#pragma once

#include <QString>

namespace platform {

class CompanionLauncher
{
public:
    virtual ~CompanionLauncher() = default;
    // `program` is a path; it is started detached in `workingDir`.
    // Returns whether the program could be started.
    virtual bool StartDetached(const QString &program, const QString &workingDir) = 0;
};

class LinuxCompanionLauncher final : public CompanionLauncher
{
public:
    bool StartDetached(const QString &program, const QString &workingDir) override;
};

} // namespace platform
