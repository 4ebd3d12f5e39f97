// What the two ways of adding a file type share: the group and unit combo
// boxes and their themed look, the line edits' look, the messages of the
// Add File Type view, the duplicate-extension question, and the one way a
// new type reaches the lists (the user's list written whole through the
// file-type tables' checked save, then the tables opened at its group).
#pragma once

#include "core/FileHeaderRecord.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QWidget;
class RawFileFormatsWdgt;

namespace UserTypeForms {

// The group entries of the running edition (translated in `context`) and
// the group each entry writes; the default entry of the edition.
void FillGroupCombo(QComboBox *box, const char *context);
quint8 GroupOfEntry(int index);
int DefaultGroupEntry();
// "KB", "MB".
void FillUnitCombo(QComboBox *box, const char *context);

// Once per combo box: editable with a read-only, centred line edit whose
// selection is never shown, a frameless popup list with the kit's item
// delegate; `filter` watches the box and its list.
void SetUpCombo(QComboBox *box, QObject *filter);
// A design length at the scale, for a style sheet ("24px").
QString SheetPixels(float design);
// The theme's sheets of a form's combo boxes, their lists and line edits.
void ApplyComboTheme(QComboBox *box);
void ApplyLineEditTheme(QLineEdit *edit);
// Sends a leave event and repaints, so that a combo box does not keep its
// hover look after a choice.
void DropHoverLook(QComboBox *box);
// The eventFilter part the forms share: a left or right press raises the
// floating windows; a visible drop-down list losing the focus closes.
void FilterFormEvent(QObject *watched, int eventType, int button, const QList<QComboBox *> &boxes);

// The messages of the Add File Type view, over the main window.
void ShowNotice(const QString &text);
void ShowHeadedMessage(const QString &heading, const QString &body);
// The success message (with `note` as its last paragraph when not empty).
void ShowAdded(const QString &note = QString());

// Asks whether a type with an extension already listed is to be added
// anyway; true to go on.
bool ConfirmDuplicateExtension(QWidget *parent);

// The page that holds `form`; null outside one.
RawFileFormatsWdgt *OwningPage(QWidget *form);
// The id for a new type; 0 (the user told) when no id is left.
quint16 TakeNewTypeId();
// Appends `record` to the lists: refused while a scan runs, the user's
// list written whole and the lists reloaded. False, with the user told and
// nothing changed, when refused or not saved.
bool CommitNewType(QWidget *form, const FileHeaderRecord &record);
// The page switches to its tables opened at `group`.
void ShowNewTypeGroup(QWidget *form, quint8 group);

} // namespace UserTypeForms
