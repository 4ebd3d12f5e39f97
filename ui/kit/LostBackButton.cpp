/*
 * Sets the text, size, font and theme look of a back button the caller owns. The two functions are
 * independent of each other: the text depends on the active language, the sheet on the theme, so
 * each is called again when its own source changes.
 */
#include "ui/kit/LostBackButton.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QFont>
#include <QPushButton>

void ApplyLostBackButtonText(QPushButton *button, const QString &back, bool frenchLikeGerman)
{
    const int language = ActiveLanguage();
    QString lead = QStringLiteral("  ");
    int width = 65;
    // French takes this branch only with the flag set; otherwise it keeps the two blanks. The
    // width stays 65 in both cases.
    if (language == LanguageDE || (frenchLikeGerman && language == LanguageFR)) {
        lead = QStringLiteral("    ");
    } else if (language == LanguageIT) {
        lead = QStringLiteral("     ");
        width = 68;
    }
    button->setText(lead + back);
    button->setFixedSize(Scaled(width), Scaled(25));
    button->setFont(QFont(QStringLiteral("Roboto"), 9));
}

void ApplyLostBackButtonStyle(QPushButton *button)
{
    // An unknown theme clears the sheet, where ThemePictureFolder would have fallen back to Light.
    if (gApp.Theme != ThemeVibrant && gApp.Theme != ThemeDark && gApp.Theme != ThemeLight) {
        button->setStyleSheet(QString());
        return;
    }
    const QString folder = ThemePictureFolder();
    const QString text = gApp.Theme == ThemeLight ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    // Hover and pressed rules are equally specific and both match during a click, so pressed must
    // come last to show its picture.
    button->setStyleSheet(
        QStringLiteral("QPushButton{background-color: transparent; border: 0px; border-radius: 4px; color: %1;"
                       "border-image: url(%2img_LostScreenBack.png);}"
                       "QPushButton:hover{border-image: url(%2img_LostScreenBackHover.png);}"
                       "QPushButton:checked{border-image: url(%2img_LostScreenBackHover.png);}"
                       "QPushButton:pressed{border-image: url(%2img_LostScreenBackPressed.png);}")
            .arg(text, folder));
}
