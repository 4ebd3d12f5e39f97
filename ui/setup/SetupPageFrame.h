// The frame the plain setup pages share: a heading column beside the
// option menu's room, and the spacer the main window shows only while it
// is maximised.
#pragma once

#include "ui/kit/ThemedFileDialog.h"

class QFileDialog;

class QGridLayout;
class QLabel;
class QMainWindow;
class QString;
class QWidget;

// The form of a setup page: the object name (unless one is set), 1050 by
// 553 pixels and at least that, an empty central widget and no title.
void PrepareSetupForm(QMainWindow *page, const QString &objectName);

// "heading" label: Roboto 16, translucent, centred, 30·s high when
// `fixedHeight`.
QLabel *CreatePageHeading(QWidget *parent, bool fixedHeight);

// The heading grid (heading in column 0, column 1 stretching).
QGridLayout *HeadingGrid(QLabel *heading);

// The outer grid on a new content label that becomes the page's central
// widget: column 0 at least 260·s (the option menu's room), the spacer in
// column 1, `column` in column 2, column 3 at least 40·s. Creates the
// spacer (30·s wide, int(s) high, hidden) and the content label.
void InstallPageFrame(QMainWindow *page, QGridLayout *column, QLabel **contentLabel, QLabel **spacer);

// Heading colour: grey 255 in Vibrant and Dark, grey 19 in Light.
void ApplyHeadingPalette(QLabel *heading);

class ProgressDlg;

// The wait of a drive-list refresh that a page started. While it runs the
// page and the scan bar's round button are disabled and show the busy
// pointer, so that a click then is visibly refused, never silently lost;
// after kDriveRefreshNoticeMs the dialog (one per page, made on first use
// with the page as owner, centred on the main window) shows "Refreshing
// drive list, please wait..." under "Refreshing drive" with the busy
// animation. The dialog is not modal: the window can be closed under it.
constexpr int kDriveRefreshNoticeMs = 400;
void ShowDriveRefreshDialog(ProgressDlg *&dialog, QWidget *page);
// Hides the dialog and gives the page and the round button back as they
// were (the button only while the bar still serves that page).
void HideDriveRefreshDialog(ProgressDlg *dialog);
// An existing file to open: the system's dialog in English (starting in
// `systemStart`), Qt's own in the program's look in the other languages
// (starting in `themedStart` unless the desktop is there), which also
// takes a name that does not exist. Empty when cancelled.
QString AskOpenFileName(const QString &caption, const QString &filter, const QString &systemStart,
                        const QString &themedStart);
// A file to write, offered as `defaultPath`: the system's dialog in
// English, Qt's own in the program's look in the other languages. Empty
// when cancelled.
QString AskSaveFileName(const QString &caption, const QString &defaultPath, const QString &filter);
