/*
 * Builds the style sheets, picture paths and colours of the kit from the current theme. Nothing is
 * cached: the functions read gApp.Theme, and some also gApp.UiScale, at the call, so a widget must
 * be given its sheet again after either changes. Sheets come from two sources, literals filled in
 * here and numbered strings in gApp.ThemeStyleStrings, and several functions join the two.
 */
#include "ui/kit/KitStyles.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"

#include <QAbstractItemView>
#include <QPalette>
#include <QWidget>

namespace {

// The folder of the Vibrant theme is named Rainbow. A theme value outside the enum falls back to
// Light, so a picture path always has a folder.
QString ThemeFolderName()
{
    switch (gApp.Theme) {
    case ThemeVibrant: return QStringLiteral("Rainbow");
    case ThemeDark: return QStringLiteral("Dark");
    default: return QStringLiteral("Light");
    }
}

// One push-button sheet: the normal picture, then hover, pressed and checked
// on the hover picture, all in `colour`.
QString PictureButtonStyle(const QString &picture, const QString &colour)
{
    const QString folder = ThemePictureFolder();
    const QString normal = folder + picture + QStringLiteral(".png");
    const QString hover = folder + picture + QStringLiteral("Hover.png");
    QString sheet =
        QStringLiteral("QPushButton{background-color: transparent; border: 0px;color:%1;border-radius: 0px;}"
                       "QPushButton{border-image: url(%2);color:%1}")
            .arg(colour, normal);
    // A state rule is more specific than the plain rule above, so it wins while the state holds.
    // With the Dark theme and img_BackPage, all three states show
    // :/images/Res/Dark/img_BackPageHover.png.
    for (const char *state : {"hover", "pressed", "checked"})
        sheet +=
            QStringLiteral("QPushButton:%1 { border-image: url(%2);color:%3}").arg(QLatin1String(state), hover, colour);
    return sheet;
}

// Defined by exclusion, so an unknown theme value counts as light. This matches the fallback in
// ThemeFolderName and keeps text colours in step with the pictures.
bool LightTheme()
{
    return gApp.Theme != ThemeVibrant && gApp.Theme != ThemeDark;
}

} // namespace

QString ThemePictureFolder()
{
    return QStringLiteral(":/images/Res/") + ThemeFolderName() + QLatin1Char('/');
}

QString ThemePicture(const QString &fileName)
{
    return ThemePictureFolder() + fileName;
}

QString ThemeStyleString(int vibrant, int dark, int light)
{
    // Only the number for the current theme is used, and it must be a valid index of
    // ThemeStyleStrings. Unlike the picture folder, an unknown theme does not fall back to Light
    // here.
    switch (gApp.Theme) {
    case ThemeVibrant: return gApp.ThemeStyleStrings[size_t(vibrant)];
    case ThemeDark: return gApp.ThemeStyleStrings[size_t(dark)];
    case ThemeLight: return gApp.ThemeStyleStrings[size_t(light)];
    default: return QString();
    }
}

void SetThemeListSheets(QAbstractItemView *view, int vibrantList, int vibrantScroll)
{
    // In Vibrant a vibrantList of 0 drops the scroll-bar sheet as well, whatever vibrantScroll is,
    // and clears a sheet left from another theme. In Dark the result is string 101 followed by 77,
    // in Light 100 followed by 79.
    const bool sheet = gApp.Theme != ThemeVibrant || vibrantList != 0;
    view->setStyleSheet(sheet ? ThemeStyleString(vibrantList, 101, 100) + ThemeStyleString(vibrantScroll, 77, 79)
                              : QString());
    view->setAlternatingRowColors(gApp.Theme == ThemeLight || gApp.Theme == ThemeDark);
}

QString ActionButtonStyle()
{
    // The reverse of ContentTextColor: white in Light and black in the other two themes.
    return PictureButtonStyle(QStringLiteral("img_ActiveButton"),
                              LightTheme() ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000"));
}

QString BackButtonStyle()
{
    return PictureButtonStyle(QStringLiteral("img_BackPage"), QStringLiteral("#FFFFFF"));
}

QString DialogCornerRadii()
{
    // Bare declarations without selector or braces, so that they can be appended to another string
    // of declarations.
    return QStringLiteral("border-top-left-radius: 10px;border-top-right-radius: 10px;"
                          "border-bottom-left-radius: 10px;border-bottom-right-radius: 10px;");
}

QString DialogFrameStyle(int pageId)
{
    return gApp.GetDialogBorderStyle(pageId, false) + DialogCornerRadii();
}

QString DialogBackground(int pageId, int vibrantFixed)
{
    // Since 0 means "follow the page", string 0 cannot be chosen as a fixed background. With
    // VibrantResultDialogBackground the result is string 2 in Vibrant, 4 in Dark and 5 otherwise;
    // the page id then plays no part.
    switch (gApp.Theme) {
    case ThemeVibrant:
        return vibrantFixed ? gApp.ThemeStyleStrings[size_t(vibrantFixed)] : gApp.GetPageBackgroundStyle(pageId);
    case ThemeDark: return gApp.ThemeStyleStrings[DarkDialogBackground];
    default: return gApp.ThemeStyleStrings[LightDialogBackground];
    }
}

QString TextAreaStyle(int pageId)
{
    // The arg() call binds to the literal alone, so a percent sign in the page's own string is
    // left untouched.
    return gApp.GetTextEditStyle(pageId)
           + QStringLiteral("QTextEdit{background-color: transparent; border: 0px;color:%1}")
                 .arg(LightTheme() ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF"));
}

QString CheckBoxStyle()
{
    // Six significant digits cut off the float's tail: at a scale of 1.1 the product 17.6000004
    // becomes "17.6". At 1.25 the text is "20".
    const QString size = QString::number(double(16.0f * gApp.UiScale), 'g', 6);
    const QString folder = ThemePictureFolder();
    // Each literal has its own arg() call because %1 is the size in the first and the colour in
    // the second.
    return QStringLiteral("QCheckBox::indicator { width: %1px; height:%1px;}").arg(size)
           + QStringLiteral("QCheckBox{background-color: transparent; border: 0px;spacing: 10px;color:%1;}"
                            "QCheckBox::indicator:checked {image: url(%2img_Select.png);}"
                            "QCheckBox::indicator:unchecked {image: url(%2img_Unselect.png);}")
                 .arg(LightTheme() ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF"), folder);
}

QString FullCheckBoxStyle(float designSize)
{
    const QString size = QString::number(double(designSize * gApp.UiScale), 'g', 6);
    // The disabled rules name two states and are thus more specific than the plain checked and
    // unchecked ones, so they win on a disabled box.
    return QStringLiteral("QCheckBox::indicator{width: %1px; height: %1px;}").arg(size)
           + QStringLiteral("QCheckBox{background-color: transparent; border: 0px; spacing: 10px; color: %1;}"
                            "QCheckBox::indicator:checked{image: url(%2img_Select.png);}"
                            "QCheckBox::indicator:checked:disabled{image: url(%2img_SelectDisabled.png);}"
                            "QCheckBox::indicator:unchecked{image: url(%2img_Unselect.png);}"
                            "QCheckBox::indicator:unchecked:disabled{image: url(%2img_UnselectDisabled.png);}")
                 .arg(LightTheme() ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF"), ThemePictureFolder());
}

QColor TitleTextColor()
{
    return LightTheme() ? QColor(60, 60, 60) : QColor(255, 255, 255);
}

QColor ContentTextColor()
{
    return LightTheme() ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

void SetWindowTextColor(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    // All three groups are set so that the text keeps its colour when the window loses focus or
    // the widget is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QString GeneralComboSheet(const QString &border, const QString &text, const QString &arrowWidth,
                          const QString &arrowHeight, const QString &folder)
{
    // The folder must end in a slash, as ThemePictureFolder's does, because the file name follows
    // it directly. The arrow sizes go in as they are and must carry their unit.
    return QStringLiteral(
               "QComboBox{background-color: transparent; border: 1px solid %1; border-radius: 4px; color: %2;}"
               "QComboBox QAbstractItemView::item{background-color: white; color: black;}"
               "QComboBox::drop-down{subcontrol-origin: padding; subcontrol-position: top right; "
               "width: %3; height: %4; border: 0px; border-top-right-radius: 4px; "
               "border-bottom-right-radius: 4px; image: url(%5img_GeneralCombo.png);}"
               "QComboBox::drop-down:hover{image: url(%5img_GeneralComboHover.png);}")
        .arg(border, text, arrowWidth, arrowHeight, folder);
}

QString GeneralComboListSheet(bool bordered)
{
    return QStringLiteral("QListView{border: %1; border-radius: 2px; color: black; background-color: white; "
                          "selection-background-color: rgb(1,169,255); margin: 0px;}")
        .arg(bordered ? QStringLiteral("1px solid #444444") : QStringLiteral("none"));
}
