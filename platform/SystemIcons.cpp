#include "platform/SystemIcons.h"

#include <QDir>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStringList>

namespace platform {

namespace {

// Without a desktop (the offscreen and minimal platforms) Qt names no icon
// theme and searches no system folder: the XDG data folders' "icons"
// folders are added once and Adwaita is taken when no theme is set.
void PrepareIconTheme()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = QDir(dir).filePath(QStringLiteral("icons"));
        if (!paths.contains(icons) && QDir(icons).exists())
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

} // namespace

QIcon SystemIconForName(const QString &fileName, bool folder)
{
    PrepareIconTheme();
    if (folder)
        return QIcon::fromTheme(QStringLiteral("folder"));
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid())
        return QIcon();
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
}

} // namespace platform
