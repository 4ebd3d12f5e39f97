// Folders the programs find their data files in, and the names of the
// sibling programs on this system.
#pragma once

#include <QString>

namespace platform {

class PlatformPaths
{
public:
    virtual ~PlatformPaths() = default;
    // Folder of the running executable (the installation folder).
    virtual QString ApplicationDir() const = 0;
    virtual QString TempDir() const = 0;
    // "Translation" under the data folder (DataDirOf); one sub-folder per language code.
    virtual QString TranslationDir() const = 0;
};

class LinuxPlatformPaths final : public PlatformPaths
{
public:
    QString ApplicationDir() const override;
    QString TempDir() const override;
    QString TranslationDir() const override;
};

// The folder of a program's signature list, translations, HTML templates,
// licence texts and media: share/salvorix beside the bin folder of an
// installed program (<prefix>/bin/Salvorix finds <prefix>/share/salvorix);
// for a program of the build tree (the build folder or one under it, as the
// benches and tests are) the build folder, where the build writes them
// (BuildDataDir()); else the program's own folder.
QString DataDirOf(const QString &programDir);
// The same with the build folder given (tests).
QString DataDirOf(const QString &programDir, const QString &buildDir);
// DataDirOf(Paths().ApplicationDir()).
QString DataDir();
// The built-in signature list in DataDir().
QString SignatureListPath();
// Whether `programDir` is the build folder or a folder under it.
bool InBuildTree(const QString &programDir, const QString &buildDir);

// The folder a program keeps its own logs in, per the XDG base directories:
// $XDG_STATE_HOME/<program> ($HOME/.local/state/<program> when the
// variable is unset or not absolute). Not created here.
QString ProgramLogFolder(const QString &program);

// The executable name of a sibling program on this system: the Windows name
// ("Spindlewarde.exe") without its ".exe".
QString SiblingProgramName(const QString &windowsName);

} // namespace platform
