// What the new-case options page and the case details page share: the
// back button, the frame around their form (option menu room, title and
// the form below it), the themed sheets of their text boxes and their
// label colours; the title and the hint under it of the Create Hash and
// Load Image pages.
#pragma once

#include <QList>
#include <QString>

class MyButton;
class QGridLayout;
class QLabel;
class QMainWindow;
class QWidget;

// Sheet pixels at the current scale, e.g. "14px".
QString CaseSheetPixels(float designPixels);
// The theme's picture folder below ":/images/Res/", empty for an unknown
// theme.
QString CaseThemeFolder();

// The "Back" button (tooltip "Go back"): blanks, size and font by language,
// the theme's back pictures.
MyButton *CreateCaseBackButton(QWidget *page, const QString &back);
void ApplyCaseBackButtonText(MyButton *button, const QString &back);
void ApplyCaseBackButtonStyle(MyButton *button);

// The page's title label, Roboto 16, centred, transparent for the mouse.
QLabel *CreateCaseTitle(QWidget *page);
// The hint under a page's title ("HintLabel"): Roboto 10, wrapped, 30·s
// high, translucent.
QLabel *CreateCaseHint(QWidget *page);

// The back button, a row of 30·s less the button's height, the title, 20·s,
// `form`, 60·s and a stretching row, inside the page frame (option menu
// room, the spacer, 40·s on the right).
void InstallCasePageFrame(QMainWindow *page, MyButton *back, QLabel *title, QWidget *form, QLabel **background,
                          QLabel **spacer);

// A line edit's sheet: transparent, 1px border in the theme's colour,
// radius 4px, white context menus; empty for an unknown theme.
QString CaseLineEditSheet(const char *widgetClass);
// A field the user does not type into (filled by a chooser): no frame, a
// tinted strip, the theme's text colour.
QString CaseReadOnlyFieldSheet(const char *widgetClass);

// Title grey 19 in Light and white otherwise; the labels black in Light,
// grey 223 otherwise.
void ApplyCaseLabelColours(QLabel *title, const QList<QLabel *> &labels);
