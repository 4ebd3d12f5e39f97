#include "ui/kit/FileTypeIcon.h"

#include "platform/SystemIcons.h"

QHash<QString, QIcon> &FileIconCache()
{
    static QHash<QString, QIcon> cache;
    return cache;
}

QIcon GetFileTypeIcon(const QString &fileName)
{
    const int dot = fileName.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QIcon(QStringLiteral(":/images/Resources/img_File.png"));
    const QString key = QStringLiteral("1.") + fileName.mid(dot + 1);
    QHash<QString, QIcon> &cache = FileIconCache();
    const auto it = cache.constFind(key);
    if (it != cache.cend() && !it->isNull())
        return *it;
    const QIcon icon = platform::SystemIconForName(key, false);
    cache.insert(key, icon);
    return icon;
}
