/*
 * Reads version lines by character position and compares them with the installed version.
 * EvaluateVersionFile cuts the file into lines, ParseVersionLine turns each of the first two into
 * numbers, and CompareVersions says which kind of step it is. Bad input yields a zero digit, an
 * ignored line or an unreadable verdict, not an exception.
 */
#include "update/VersionFile.h"

#include <QStringList>

namespace update {

namespace {

// A digit at `position` of the cut text; 0 when missing or not a digit.
int DigitAt(const QString &cut, int position)
{
    if (position >= cut.size())
        return 0;
    const QChar c = cut.at(position);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

// A field of decimal digits as a number; 0 when any character is not one.
int NumberOf(const QString &field)
{
    // An empty field gives 0 as well. The caller passes at most two characters, so the sum cannot
    // overflow.
    int value = 0;
    for (const QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

std::optional<UpdateVersion> ParseVersionLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    const QStringList parts = trimmed.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    // The length is tested, not the content: a first field of two letters passes and counts as
    // major 0.
    const int majorLength = parts.first().size();
    if (majorLength != 1 && majorLength != 2)
        return std::nullopt;
    UpdateVersion version;
    version.text = trimmed.left(majorLength == 2 ? 8 : 7);
    // The major number is what stands before the minor digit's place.
    version.major = NumberOf(version.text.left(majorLength));
    version.minor = DigitAt(version.text, majorLength + 1);
    version.patch = DigitAt(version.text, majorLength + 3);
    version.build = DigitAt(version.text, majorLength + 5);
    return version;
}

VersionNewer CompareVersions(const UpdateVersion &line, const UpdateVersion &installed)
{
    if (line.major > installed.major)
        return VersionNewer::MajorRelease;
    if (line.major < installed.major)
        return VersionNewer::No;
    const int mine[] = {line.minor, line.patch, line.build};
    const int theirs[] = {installed.minor, installed.patch, installed.build};
    for (int i = 0; i < 3; ++i) {
        if (mine[i] != theirs[i])
            return mine[i] > theirs[i] ? VersionNewer::MinorUpdate : VersionNewer::No;
    }
    return VersionNewer::No;
}

VersionFileVerdict EvaluateVersionFile(const QByteArray &file, const QString &installedVersion)
{
    VersionFileVerdict verdict;
    if (file.size() <= 3)
        return verdict;
    const std::optional<UpdateVersion> installed = ParseVersionLine(installedVersion);
    if (installedVersion.trimmed().isEmpty() || !installed)
        return verdict;
    // Set only once there is something to compare, so a caller can tell an unusable file from one
    // that offers nothing newer.
    verdict.readable = true;
    // Only the first two lines count; a CR before the LF goes with the trim.
    const QList<QByteArray> lines = file.split('\n');
    for (int index = 0; index < 2 && index < lines.size(); ++index) {
        // Latin-1 maps each byte to one character, so arbitrary bytes convert without error and
        // positions stay byte positions.
        const std::optional<UpdateVersion> version = ParseVersionLine(QString::fromLatin1(lines.at(index)));
        // A skipped line still uses up its index; the second line does not move up into the place
        // of the first.
        if (!version)
            continue;
        const VersionNewer newer = CompareVersions(*version, *installed);
        if (newer == VersionNewer::No)
            continue;
        if (newer == VersionNewer::MajorRelease)
            verdict.majorReleaseFound = true;
        else
            verdict.minorUpdateFound = true;
        (index == 0 ? verdict.latestUpdateVersion : verdict.latestMajorVersion) = version->text;
    }
    return verdict;
}

} // namespace update
