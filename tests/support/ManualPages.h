// The HTML manual of the source tree standing in for the installed one, and
// a check that an address the Help buttons opened names one of its
// sections.
#pragma once

#include "FakePlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace fakes {

// Program folder paths whose "manual" folder is the source tree's
// resources/manual (platform::ManualDirOf), or, with `present` false, a
// folder without a manual.
inline FakePlatformPaths ManualPaths(bool present = true)
{
    FakePlatformPaths paths;
    const QString source = qEnvironmentVariable("SX_SOURCE_DIR");
    paths.applicationDir = present ? source + QStringLiteral("/resources") : source + QStringLiteral("/cmake");
    paths.tempDir = QDir::tempPath();
    return paths;
}

// Whether `url` is `page`.html of the manual at the id of a section.
inline bool IsManualSection(const QUrl &url, const QString &page)
{
    if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).fileName() != page + QStringLiteral(".html")
        || url.fragment().isEmpty())
        return false;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString html = QString::fromUtf8(file.readAll());
    return html.contains(QRegularExpression(QStringLiteral("<section id=\"%1\">")
                                                .arg(QRegularExpression::escape(url.fragment()))));
}

} // namespace fakes
