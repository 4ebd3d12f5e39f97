// The file dialogs of the pages: Qt's own in the program's look where the
// texts must follow the translation, the system's own in English.
#pragma once

class QFileDialog;
class QString;

// Qt's own file dialog in the program's look (used where the texts must
// follow the translation): the theme's sheet, the program font, the usual
// places in the side bar, opened on the desktop when there is one.
void ApplyThemedFileDialogLook(QFileDialog &dialog);
// Runs `dialog` as the system's own file dialog (the English interface):
// the desktop's native picker where it offers one. Where it offers none Qt
// draws the dialog; it is then made without a parent, since a parent's
// style sheet would frame and cut every label and button of it, and it
// gets the theme's file-dialog sheet and a size that shows its lists.
// Returns the first chosen path, empty when cancelled.
QString RunSystemFileDialog(QFileDialog &dialog);
// An existing folder, starting in "/home": the system's dialog in English,
// Qt's own in the program's look in the other languages. Empty when
// cancelled.
QString AskExistingFolder(const QString &caption);
