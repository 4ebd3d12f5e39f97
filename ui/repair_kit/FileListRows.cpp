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
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("ddd MMM dd yyyy hh:mm:ss")) : QString();
}
