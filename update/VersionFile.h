// The version file of the update server: plain text whose first two lines
// name the latest update of the running release line and the latest major
// release, each as M.m.p.b (a major number of one or two digits, then one
// digit each). Only the first 7 or 8 characters of a line count, so
// "12.3.0.25" reads as 12.3.0.2; a line whose first field is not one or two
// characters long is ignored. QtCore only; every input is outside input.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace update {

struct UpdateVersion
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    int build = 0;
    QString text; // the line cut to its version, as the notice shows it
};

// One line (white space around it removed first); nothing when it is ignored.
std::optional<UpdateVersion> ParseVersionLine(const QString &line);

enum class VersionNewer { No, MinorUpdate, MajorRelease };
// Whether `line` is newer than `installed`: a greater major number is a
// major release; the same major and a greater first differing minor, patch
// or build digit a minor update.
VersionNewer CompareVersions(const UpdateVersion &line, const UpdateVersion &installed);

// What one version file offers against the installed version.
struct VersionFileVerdict
{
    bool readable = false; // more than 3 bytes and an installed version to compare
    bool majorReleaseFound = false;
    bool minorUpdateFound = false;
    QString latestUpdateVersion; // line 1 when it is newer
    QString latestMajorVersion;  // line 2 when it is newer
};
VersionFileVerdict EvaluateVersionFile(const QByteArray &file, const QString &installedVersion);

} // namespace update
