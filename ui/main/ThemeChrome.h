// The chrome of the main window in the current theme: the style sheets of
// its central frame, title bar and toolbar strip, and the background of the
// option menu. Dark and Light have one set each; in the Vibrant theme every
// group of pages has its own. The texts are GlobalApp::ThemeStyleStrings,
// read and never composed here.
#pragma once

#include <QString>

struct ChromeSheets
{
    QString frame;
    QString title;
    QString strip;
};

// The set of `pageId` in the current theme (the What To Recover set for a
// page without its own Vibrant set); empty texts for another theme.
ChromeSheets ChromeSheetsFor(int pageId);

// The option menu's background beside `pageId` in the current theme (Dark
// and Light: one for all pages); empty for another theme.
QString OptionMenuBackgroundFor(int pageId);
