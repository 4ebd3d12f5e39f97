// The back button of the lost-partition and forensic pages: its text (leading
// blanks by language), size, font and the themed sheet of the
// img_LostScreenBack pictures.
#pragma once

class QPushButton;
class QString;

// `back` (the translated "Back") after four blanks in German and French (65 x 25), five in
// Italian (68 x 25) and two otherwise, Roboto 9; `frenchLikeGerman`
// false gives French the two blanks of the other languages.
void ApplyLostBackButtonText(QPushButton *button, const QString &back, bool frenchLikeGerman);
// Transparent, borderless, radius 4px, the theme's back pictures (hover and
// checked share one), white text in Vibrant and Dark, black in Light.
void ApplyLostBackButtonStyle(QPushButton *button);
