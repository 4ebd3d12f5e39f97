// The looks that the kit's dialogs and widgets share: the theme's picture
// folder, the two push-button sheets, the dialog frame's border, background
// and text-area sheets, the check-box sheet and the text colours.
#pragma once

#include <QColor>
#include <QString>

class QAbstractItemView;

class QWidget;

// Indexes into GlobalApp::ThemeStyleStrings of the fixed dialog
// backgrounds (the Vibrant ones for the dialogs that do not follow the page).
enum DialogBackgroundString : int {
    VibrantResultDialogBackground = 2,
    VibrantImagingDialogBackground = 3,
    DarkDialogBackground = 4,
    LightDialogBackground = 5,
};

// ":/images/Res/Rainbow/" (Vibrant), ":/images/Res/Dark/" or
// ":/images/Res/Light/" (Light and anything unknown).
QString ThemePictureFolder();
QString ThemePicture(const QString &fileName);

// The string of GlobalApp::ThemeStyleStrings numbered for the current
// theme; empty without a theme.
QString ThemeStyleString(int vibrant, int dark, int light);

// A page's list or tree in the theme's list sheet, then its scroll-bar
// sheet (Vibrant's numbers given, none when `vibrantList` is 0; Dark's and
// Light's fixed), with alternating rows in Light and Dark.
void SetThemeListSheets(QAbstractItemView *view, int vibrantList, int vibrantScroll);

// Push buttons on a picture: the action style (dark text on the bright
// picture, white in Light) and the back style (white text).
QString ActionButtonStyle();
QString BackButtonStyle();

// The themed combo box of the settings-like pages: transparent, a 1px
// `border` and `text` colour, the img_GeneralCombo drop-down of `folder`
// (`arrowWidth` by `arrowHeight`, e.g. "24px"); and its white drop-down list
// (a #444444 border with `bordered`).
QString GeneralComboSheet(const QString &border, const QString &text, const QString &arrowWidth,
                          const QString &arrowHeight, const QString &folder);
QString GeneralComboListSheet(bool bordered);

// "border-top-left-radius: 10px;..." for all four corners.
QString DialogCornerRadii();
// The dialog's own sheet: the theme's border for the page, then the corners.
QString DialogFrameStyle(int pageId);
// The background of a dialog's frame and title strip: in Vibrant the page's
// gradient, or the string `vibrantFixed` of GlobalApp::ThemeStyleStrings
// when it is not 0; the fixed Dark or Light background otherwise.
QString DialogBackground(int pageId, int vibrantFixed = 0);
// The scroll bars of the page's text areas followed by a transparent,
// borderless text rule in the content colour.
QString TextAreaStyle(int pageId);
// Indicator sized for the scale, then the theme's check pictures and colour.
QString CheckBoxStyle();
// The same with the disabled pictures too, the indicator `designSize`
// pixels square times the scale.
QString FullCheckBoxStyle(float designSize);

// Title text: white, (60, 60, 60) in Light. Content labels: white, black
// in Light.
QColor TitleTextColor();
QColor ContentTextColor();
// The window-text colour in the active, inactive and disabled groups.
void SetWindowTextColor(QWidget *widget, const QColor &colour);
