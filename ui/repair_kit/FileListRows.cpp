#include "ui/repair_kit/FileListRows.h"

#include <QDir>
#include <QFileInfo>

QString ListedPathKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString ListDateText(const QDateTime &time)
{
    // Short enough for the date columns at the default size.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString();
}
