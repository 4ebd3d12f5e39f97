/*
 * Turns a page and the current theme into entries of gApp.ThemeStyleStrings. Dark and Light use
 * fixed numbers, while Vibrant looks the page up in one table that serves both public functions,
 * so chrome and option menu share the same grouping of pages.
 */
#include "ui/main/ThemeChrome.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"

namespace {

// The first of the three Vibrant chrome strings (frame, title, strip) and
// the Vibrant option-menu background of a page.
struct VibrantSet
{
    int chrome;
    int optionMenu;
};

VibrantSet VibrantSetFor(int pageId)
{
    switch (pageId) {
    case 2: case 10: case 11: return {31, 19};
    case 8: case 20: return {34, 24};
    case 7: return {37, 23};
    case 5: case 12: return {40, 20};
    case 6: return {43, 21};
    case 13: case 14: return {46, 22};
    case 3: return {49, 25};
    case 4: return {52, 26};
    case 15: case 16: return {58, 27};
    case 17: return {62, 61};
    case 18: case 21: case 27: case 28: return {66, 65};
    case 19: case 22: return {70, 69};
    case 23: case 24: case 25: case 26: return {74, 73};
    // Pages not listed share strings 28 to 30 and menu background 18.
    default: return {28, 18};
    }
}

const QString &Sheet(int number)
{
    return gApp.ThemeStyleStrings[size_t(number)];
}

} // namespace

ChromeSheets ChromeSheetsFor(int pageId)
{
    switch (gApp.Theme) {
    case ThemeDark: return {Sheet(10), Sheet(11), Sheet(12)};
    case ThemeLight: return {Sheet(13), Sheet(14), Sheet(15)};
    case ThemeVibrant: {
        // The three chrome strings lie next to each other: page 7 gives 37, so frame, title and
        // strip are 37, 38 and 39.
        const int first = VibrantSetFor(pageId).chrome;
        return {Sheet(first), Sheet(first + 1), Sheet(first + 2)};
    }
    default: return {};
    }
}

QString OptionMenuBackgroundFor(int pageId)
{
    switch (gApp.Theme) {
    case ThemeDark: return Sheet(16);
    case ThemeLight: return Sheet(17);
    case ThemeVibrant: return Sheet(VibrantSetFor(pageId).optionMenu);
    default: return QString();
    }
}
