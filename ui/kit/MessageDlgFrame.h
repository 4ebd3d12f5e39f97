// What the two information dialogs share: their themed frame with a title
// bar, a text area and the buttons below it.
#pragma once

#include <QStringList>

class QDialog;
class QLabel;

// Builds the dialog's frame at `width` x `height` (times the scale): title
// label (returned), "textEdit", and one push button per object name in
// `buttons` ("OkButton" accepts the dialog).
QLabel *BuildMessageDlgFrame(QDialog *dialog, int pageId, int width, int height, const QStringList &buttons);
