// The File Type view's oracle on NTFS images: from an `fls -r -p` listing, the number of
// regular files (deleted ones too; no named streams, no orphans) per
// upper-cased text after the last dot, or "NO EXTENSION FILES", counted by
// awk, a program of its own.
#pragma once

#include "ProgramOutput.h"
#include "TestPaths.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// The image of tests/fixtures/make_ntfs_types_fixture.sh built in `folder`
// (types.img there): 0 when built, 77 when this machine cannot build it or
// has no fls (the test skips), else the script's exit code.
inline int MakeNtfsTypesImage(const QString &folder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("fls")).isEmpty())
        return 77;
    int code = 0;
    RunProgram(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_ntfs_types_fixture.sh")), folder}, &code);
    return code;
}

inline QMap<QString, int> ExtensionCountsOfListing(const QString &listing)
{
    static const char kAwkGrouping[] = R"AWK(
BEGIN { FS = "\t" }
$1 ~ /^.\/r/ && $2 !~ /^\$OrphanFiles/ && $2 !~ /:/ {
  n = split($2, part, "/"); name = part[n]
  gsub(/^[ \t]+|[ \t]+$/, "", name)
  ext = ""
  dot = 0
  for (i = length(name); i > 0; i--) if (substr(name, i, 1) == ".") { dot = i; break }
  if (dot > 0) { ext = substr(name, dot + 1); gsub(/^[ \t]+|[ \t]+$/, "", ext); ext = toupper(ext) }
  if (ext == "") ext = "NO EXTENSION FILES"
  count[ext]++
}
END { for (e in count) printf "%s\t%d\n", e, count[e] }
)AWK";
    QProcess awk;
    awk.start(QStringLiteral("awk"), {QString::fromLatin1(kAwkGrouping)});
    awk.write(listing.toUtf8());
    awk.closeWriteChannel();
    QMap<QString, int> counts;
    if (!awk.waitForFinished(30000) || awk.exitCode() != 0)
        return counts;
    const QString out = QString::fromUtf8(awk.readAllStandardOutput());
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int tab = line.lastIndexOf(QLatin1Char('\t'));
        if (tab > 0)
            counts.insert(line.left(tab), line.mid(tab + 1).toInt());
    }
    return counts;
}
