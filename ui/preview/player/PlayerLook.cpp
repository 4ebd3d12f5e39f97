/*
 * Builds style sheet text from the current theme's picture folder. PlayerButtonSheet and
 * PlayerSliderSheet both ask PlayerPictureFolder first and return an empty sheet when it is empty.
 * The theme and scale are read from gApp at each call, so a sheet set earlier keeps its old
 * pictures until it is built and set again.
 */
#include "ui/preview/player/PlayerLook.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"

QString PlayerPictureFolder()
{
    switch (gApp.Theme) {
    case ThemeLight: return QStringLiteral(":/images/Player/Light/");
    case ThemeDark: return QStringLiteral(":/images/Player/Dark/");
    case ThemeVibrant: return QStringLiteral(":/images/Player/Vibrant/");
    default: return QString();
    }
}

QString PlayerButtonSheet(const char *widgetClass, const QString &base, const QString &hover, const QString &disabled)
{
    const QString folder = PlayerPictureFolder();
    if (folder.isEmpty())
        return QString();
    const QString type = QLatin1String(widgetClass);
    QString sheet = QStringLiteral("%1{background-color: transparent; border: 0px;color:#FFFFFF;border-radius: 0px;}"
                                   "%1{border-image: url(%2%3.png)}"
                                   "%1:hover { border-image: url(%2%4.png)}"
                                   "%1:pressed { border-image: url(%2%4.png);}"
                                   "%1:checked { border-image: url(%2%4.png);}")
                        .arg(type, folder, base, hover);
    // Comes last because the later of equally specific rules wins: should hover or checked apply
    // too, the disabled picture prevails.
    if (!disabled.isEmpty())
        sheet += QStringLiteral("%1:disabled { border-image: url(%2%3.png);}").arg(type, folder, disabled);
    return sheet;
}

QString PlayerSliderSheet(const QString &handle)
{
    const QString folder = PlayerPictureFolder();
    if (folder.isEmpty())
        return QString();
    // The handle's -6px margin offsets the groove's 6px, letting the handle reach beyond the
    // groove. A UiScale of 1.25 gives a groove height of 6.25px.
    return QStringLiteral("QSlider::groove:horizontal {border: 1px;height:")
           + QString::number(double(gApp.UiScale) * 5, 'g', 6)
           + QStringLiteral("px;background-color: rgb(220,220,220);margin: 6px 0;}")
           + QStringLiteral("QSlider::handle:horizontal {image: url(%1%2.png);margin: -6px 0;border-radius: 0px;}")
                 .arg(folder, handle);
}
