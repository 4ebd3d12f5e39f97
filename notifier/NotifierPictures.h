// The warning dialogs' scale and picture sets: the screen's logical DPI / 96
// raised to the next of 1.25 and 1.5 in between, 1 unless the main
// program's display choice is on; pictures from ":/images/96/", "120/" or
// "144/".
#pragma once

#include <QString>

// Registers the notifier's pictures, once before the first dialog.
void InitNotifierPictures();

float DialogScaleFactorFor(double dpiX, bool resizeOn);
// The folder of a factor (read back from its six-digit text): exactly 1 the
// 96 set, exactly 1.25 the 120 set, 1.5 or more the 144 set; empty for any
// other factor.
QString NotifierPictureFolder(float factor);

// Where the screen's horizontal logical DPI comes from (the primary screen;
// tests put their own); nullptr restores the screen.
using NotifierDpiSource = double (*)();
void SetNotifierDpiSource(NotifierDpiSource source);
// DialogScaleFactorFor(the screen, "ResizeAppforDPI"), stored in
// gNotifier.DialogScaleFactor.
float ComputeDialogScaleFactor();
// The same factor for the tray icon and its menu, not stored.
float ScreenScaleFactor();
