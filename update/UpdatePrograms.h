// What differs between the programs that carry the update checker, in one
// table: names, the product-key values they read, where the installed
// version comes from, whether a check that finds nothing says so, and the
// font and progress bar of the dialogs (each program hands its pictures).
#pragma once

#include <QString>

namespace update {

enum class UpdateProgram { Salvorix, Lumarine, Mendolith, Kinoveld, Spindlewarde };

// The installer files are Debian packages.
inline constexpr char kInstallerSuffix[] = ".deb";
// "AverageUpdateSize" when missing, empty, 0 or not a number: 10 MiB.
inline constexpr quint64 kDefaultMinimumInstallerSize = 10485760;

struct UpdateProgramValues
{
    const char *displayName;       // window titles and the notice's heading
    const char *productBaseName;   // the version file is this plus ".txt"
    const char *baseLinkValue;     // per-language value of the update base location
    const char *versionValue;      // product-key value of the installed version; null: built in
    const char *installerBaseName; // the installer fetched: this plus the suffix
    const char *storedBaseName;    // the installer's name in the download folder
    bool mainProgram;              // silent when nothing is found or the check fails
    bool checksNetwork;            // the checker tests the network itself first
    const char *fontFamily;
    const char *progressBarStyle;
};

const UpdateProgramValues &ValuesOf(UpdateProgram program);

// The installed version of the main program: the suite's (platform::SuiteVersion).

// The file names a program asks the server for.
QString VersionFileName(UpdateProgram program);
QString InstallerFileName(UpdateProgram program);
QString StoredInstallerName(UpdateProgram program);

} // namespace update
