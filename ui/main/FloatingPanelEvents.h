// What the floating panels of the main window (option menu, scan bar, More
// Tools and Scan Details) do alike with keys and with the application's
// active state.
#pragma once

#include <Qt>

class QKeyEvent;
class QWidget;

// Runs after the panel's base key handler: every key is taken, except the
// space bar, which is left ignored so that it reaches the main window.
void KeepOnlySpaceBarIgnored(QKeyEvent *event);

// Only while the panel is a visible window of its own: the stay-on-top flag
// is set while the application is active and removed otherwise, with
// updates suspended, and the panel is shown again (a flag change hides a
// window). A panel that is a part of the main window is left as it is.
// Returns whether the flag was changed.
bool ChangeAlwaysOnTop(QWidget *panel, Qt::ApplicationState state);

// Picture folder of the current theme: "Rainbow" (Vibrant), "Dark" or
// "Light"; empty for no theme.
const char *ThemeFolderName();

// `path` with "Dark" before its ".png": the hover and highlight pictures.
QString HoverPicturePath(const QString &path);
