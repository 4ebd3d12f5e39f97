/*
 * Keeps the per-program differences in one constant table and derives the three file names from
 * it. ValuesOf picks the row by the enum's number, and the name functions append a suffix to one
 * of the row's base names. A new program therefore needs an enum value and a row at the same
 * position.
 */
#include "update/UpdatePrograms.h"

namespace update {

namespace {

constexpr char kMainProgressBar[] =
    "QProgressBar:horizontal{border: 1px solid gray; border-radius: 2px; background-color:#676767;padding: 0px;}"
    "QProgressBar::chunk:horizontal{background-color: rgb(61,158,255);margin-right: 0px;width: 1px}";
constexpr char kGreenProgressBar[] =
    "QProgressBar:horizontal{border: 1px solid gray; border-radius: 3px; background: white;padding: 0px;}"
    "QProgressBar::chunk:horizontal{background-color: rgb(1,169,26);margin-right: 0px;width: 1px}";

// In the order of UpdateProgram. The three other programs fetch the main
// program's installer.
const UpdateProgramValues kPrograms[] = {
    {"Salvorix", "Salvorix", "UpdateNewLink", nullptr, "Salvorix", "Salvorix", true, false, "Roboto", kMainProgressBar},
    {"Lumarine", "Lumarine", "UpdateNewLink", nullptr, "Lumarine", "Lumarine", true, false, "Roboto", kMainProgressBar},
    {"Mendolith", "Mendolith", "UpdateNewLink", "Version", "Salvorix", "Mendolith", false, true, "Arial",
     kMainProgressBar},
    {"Kinoveld", "Kinoveld", "UpdateNewLink", "Version", "Salvorix", "Salvorix", false, true, "Segoe UI",
     kGreenProgressBar},
    {"Spindlewarde", "Spindlewarde", "dmUpdateNewLink", "dmVersion", "Salvorix", "Salvorix", false, true, "Segoe UI",
     kGreenProgressBar},
};

} // namespace

const UpdateProgramValues &ValuesOf(UpdateProgram program)
{
    // A value outside the table falls back to row 0, so the reference returned is valid for any
    // input.
    const int index = int(program);
    return kPrograms[index >= 0 && index < int(std::size(kPrograms)) ? index : 0];
}

QString VersionFileName(UpdateProgram program)
{
    return QLatin1String(ValuesOf(program).productBaseName) + QStringLiteral(".txt");
}

QString InstallerFileName(UpdateProgram program)
{
    // For Mendolith this gives "Salvorix.deb", while its version file is "Mendolith.txt" and the
    // download is stored as "Mendolith.deb".
    return QLatin1String(ValuesOf(program).installerBaseName) + QLatin1String(kInstallerSuffix);
}

QString StoredInstallerName(UpdateProgram program)
{
    return QLatin1String(ValuesOf(program).storedBaseName) + QLatin1String(kInstallerSuffix);
}

} // namespace update
