/*
 * Finds the manual's folder from the program's folder and builds local page addresses from it.
 * Nothing is cached: each call looks at the disk again, and the missing-manual text names the
 * folder found by the same rule.
 */
#include "platform/HelpManual.h"

#include "platform/Platform.h"
#include "platform/PlatformPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

QString ManualDirOf(const QString &programDir)
{
    const QString installed = QDir::cleanPath(programDir + QStringLiteral("/../share/doc/salvorix/manual"));
    // The fallback is returned without a check that it exists; ManualPageUrl tests for the page
    // itself.
    return QFileInfo(installed).isDir() ? installed : programDir + QStringLiteral("/manual");
}

QString ManualDir()
{
    return ManualDirOf(Paths().ApplicationDir());
}

QUrl ManualPageUrl(const QString &page, const QString &anchor)
{
    const QString file = ManualDir() + QLatin1Char('/') + page + QStringLiteral(".html");
    if (!QFileInfo(file).isFile())
        return {};
    QUrl address = QUrl::fromLocalFile(file);
    if (!anchor.isEmpty())
        address.setFragment(anchor);
    return address;
}

QString ManualMissingText()
{
    return QCoreApplication::translate("HelpManual", "The help manual is not installed on this system (%1).")
        .arg(QDir::toNativeSeparators(ManualDir()));
}

} // namespace platform
